// User panel pictures: the three formats load at their own size, and each
// way a load can fail gives its error number and message text.
#include "media/ui/PanelPictures.h"
#include "platform/Errors.h"
#include "tests/support/TestSupport.h"

#include <QImage>
#include <QPixmap>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A one-colour GIF (Qt reads GIF but cannot write it): LZW codes of three
// bits, with a clear code before every two pixels so the width never grows.
std::string solidGif(int w, int h, QColor c) {
    // GIF stores its 16-bit numbers low byte first, so a width of 30 becomes the bytes 1E 00.
    auto le16 = [](int v) { return std::string{char(v & 0xFF), char(v >> 8)}; };
    // The byte 0x80 says that a global colour table follows, with its size bits at zero for the
    // smallest table, two entries. The second entry, black, is there only to fill it.
    std::string out = "GIF89a" + le16(w) + le16(h) + std::string{char(0x80), 0, 0};
    out += {char(c.red()), char(c.green()), char(c.blue()), 0, 0, 0};
    out += "," + le16(0) + le16(0) + le16(w) + le16(h) + std::string(1, '\0');
    std::vector<int> codes;
    // The codes start at a width of two bits for the pixels, which makes 4 the clear code, 5 the
    // end code and 6 the first free one. Without the repeated clear, the decoder's table would
    // fill up and it would expect four-bit codes. An odd count leaves one pixel for the last
    // round.
    for (int left = w * h; left > 0; left -= 2) {
        codes.push_back(4);
        codes.insert(codes.end(), std::min(2, left), 0);
    }
    codes.push_back(5);
    std::string data;
    unsigned acc = 0;
    int bits = 0;
    for (int code : codes) {
        // Codes are packed from the lowest bit up, and each full byte leaves as soon as it is
        // complete, so at most seven bits wait between codes.
        acc |= unsigned(code) << bits;
        for (bits += 3; bits >= 8; bits -= 8, acc >>= 8) data += char(acc & 0xFF);
    }
    if (bits) data += char(acc & 0xFF);
    out += char(2);
    // A data block carries its length in one byte, hence the cut at 255. For 30 by 20 pixels there
    // are 300 clears, 600 pixels and the end code: 901 codes, 2703 bits, 338 bytes, in blocks of
    // 255 and 83. The empty block appended at the end closes the list.
    for (std::size_t i = 0; i < data.size(); i += 255) {
        std::string block = data.substr(i, 255);
        out += char(block.size()) + block;
    }
    return out + std::string(1, '\0') + ";";
}

class PanelPicturesTest : public ::testing::Test {
protected:
    void SetUp() override { dir = testsupport::makeTempDir(); }
    void TearDown() override { fs::remove_all(dir); }
    // Gives 0 when the picture loads, so a case that wrongly succeeds shows up as a mismatch. An
    // exception of another type is not caught here and fails the test.
    int errorOf(const std::string& path) {
        try {
            media::loadPanelPicture(path);
        } catch (const platform::RuntimeError& e) {
            return e.number();
        }
        return 0;
    }
    std::string dir;
};

TEST_F(PanelPicturesTest, BmpGifAndJpegLoadWhateverTheirName) {
    QImage image(30, 20, QImage::Format_RGB32);
    image.fill(QColor(200, 40, 40));
    struct Case {
        const char* name;
        const char* format;
    };
    // The content decides, as a picture saved under another extension shows.
    for (Case c : {Case{"panel.bmp", "BMP"}, Case{"パネル.gif", "GIF"}, Case{"panel.jpg", "JPEG"},
                   Case{"really-a-gif.jpg", "GIF"}}) {
        SCOPED_TRACE(c.name);
        const std::string path = dir + "/" + c.name;
        if (std::string(c.format) == "GIF") {
            testsupport::writeFile(path, solidGif(30, 20, image.pixelColor(0, 0)));
        } else {
            ASSERT_TRUE(image.save(QString::fromStdString(path), c.format));
        }
        QPixmap p = media::loadPanelPicture(path);
        EXPECT_EQ(p.size(), QSize(30, 20));
        QColor centre = p.toImage().pixelColor(15, 10);
        // JPEG is lossy, so the colour may be off by a few steps; the same margin serves the exact
        // formats.
        EXPECT_NEAR(centre.red(), 200, 8);
        EXPECT_NEAR(centre.green(), 40, 8);
    }
}

TEST_F(PanelPicturesTest, FailuresCarryTheirErrorNumbers) {
    testsupport::writeFile(dir + "/text.jpg", "this is not a picture\n");
    testsupport::writeFile(dir + "/empty.gif", "");
    fs::create_directory(dir + "/folder.bmp");
    // The paths separate a missing file from a missing folder; a plain file used as a folder
    // counts as the latter. An empty path is a file not found.
    struct Case {
        std::string path;
        int error;
    };
    const Case cases[] = {
        {dir + "/missing.bmp", platform::err::kFileNotFound},
        {dir + "/no-such-folder/panel.bmp", platform::err::kPathNotFound},
        {dir + "/text.jpg/panel.bmp", platform::err::kPathNotFound},
        {dir + "/folder.bmp", platform::err::kPathFileAccess},
        {dir + "/text.jpg", platform::err::kInvalidPicture},
        {dir + "/empty.gif", platform::err::kInvalidPicture},
        {"", platform::err::kFileNotFound},
    };
    for (const Case& c : cases) EXPECT_EQ(errorOf(c.path), c.error) << c.path;
}

TEST_F(PanelPicturesTest, MessageTextsByErrorNumber) {
    const std::string head = "エラーです。\r\n\r\nエラーコード：";
    const std::string internal =
        "\u3000内部的なエラーです。ミズホシ堂へ報告してください。エラー場所：frmCtl.Option4_Click()";
    const std::string notFound = "\u3000画像ファイルが見つからないか、指定している場所が不正です。";
    const std::string device = "\u3000デバイスエラーもしくは準備が出来ていません。";
    const std::string invalid = "\u3000指定した画像の内容が不正です。この部分では扱えません。";
    // Several numbers share one text, and the number itself stands between the heading and that
    // text. For 52 and 380 the message ends right after the number.
    const std::pair<int, std::string> cases[] = {
        {7, internal}, {28, internal}, {51, internal}, {53, notFound}, {75, notFound}, {76, notFound},
        {57, device},  {68, device},   {481, invalid}, {52, ""},       {380, ""},
    };
    for (const auto& [number, text] : cases)
        EXPECT_EQ(media::backlightErrorText(number), head + std::to_string(number) + text) << number;
}

}  // namespace
