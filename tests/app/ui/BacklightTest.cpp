// The console's backlight switch on the real windows: the panel picture of
// each state, user panels drawn unscaled from the top-left on the window's
// grey, and the label colours, which change even when a picture fails.
#include "app/ui/Simulator.h"
#include "media/ui/PanelPictures.h"
#include "tests/support/TestSupport.h"

#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>

using app::Simulator;
using testsupport::MessageRecorder;
namespace fs = std::filesystem;

namespace {

// The lowest byte is red and the third is blue, so 0x00102030 becomes red 48, green 32, blue 16.
QColor rgb(std::int32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

// The tolerance applies to each channel separately and includes its limit. It is needed because
// JPEG does not keep a fill colour exactly.
bool near(QColor a, QColor b, int tolerance) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

// Each test gets its own folder and a freshly started simulator, so options and panel choices do
// not carry over. Tests set options, press a switch state, then read the display's picture and
// label palette.
class BacklightTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = testsupport::makeTempDir();
        sim = std::make_unique<Simulator>();
        sim->start();
    }
    void TearDown() override {
        // The simulator goes first, so its windows are destroyed before the folder holding their
        // panel files is deleted.
        sim.reset();
        fs::remove_all(dir);
    }

    app::Form1& d() { return sim->display(); }
    settings::Options& o() { return sim->options(); }
    // A real mouse click is sent, so the button's own handler runs just as it does for an
    // operator.
    void press(int state) {
        QPushButton* b = sim->console().Option4(state);
        QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(5, 5));
    }
    QColor labelColour(int i) { return d().lblSeiriNum(i)->palette().color(QPalette::WindowText); }
    // Compares pixels, not pixmap identity, so a separate copy of the built-in panel also counts.
    bool showsBuiltIn() { return d().picture().toImage() == app::Form1::builtInPanel().toImage(); }

    // A user panel for ON1, chosen in the dialog's per-state frame.
    std::string userPanelOn1(const std::string& name) {
        // Only the options are set here. The caller must write the file at the returned path
        // before pressing state 1, unless a missing file is the case under test.
        const std::string path = dir + "/" + name;
        o().setOption3(1, true);
        o().setOption3(2, true);
        o().setTxtSelectPanel(1, path);
        return path;
    }

    std::string dir;
    MessageRecorder messages;
    std::unique_ptr<Simulator> sim;
};

TEST_F(BacklightTest, BuiltInPanelInEveryStateWithTheStatesLabelColour) {
    const QColor off(0, 128, 0), on(0, 192, 0);
    // Covers off to on, one on state to the other, back to off, and off straight to state 2.
    const std::pair<int, QColor> steps[] = {{1, on}, {2, on}, {0, off}, {2, on}};
    EXPECT_TRUE(showsBuiltIn());
    EXPECT_EQ(labelColour(1), off);
    for (const auto& [state, colour] : steps) {
        SCOPED_TRACE(state);
        press(state);
        EXPECT_TRUE(showsBuiltIn());
        for (int i : {1, 12, 24}) EXPECT_EQ(labelColour(i), colour) << i;
    }
    EXPECT_TRUE(messages.messages().empty());
}

TEST_F(BacklightTest, UserPanelsAreDrawnUnscaledFromTheTopLeftOnTheWindowsGrey) {
    struct Case {
        const char* name;
        const char* format;
        QSize size;
    };
    const QColor blue(20, 40, 220);
    for (Case c : {Case{"small.bmp", "BMP", {100, 24}}, Case{"small.jpg", "JPEG", {100, 24}},
                   Case{"large.bmp", "BMP", {700, 400}}}) {
        SCOPED_TRACE(c.name);
        QImage image(c.size, QImage::Format_RGB32);
        image.fill(blue);
        const std::string path = userPanelOn1(c.name);
        ASSERT_TRUE(image.save(QString::fromStdString(path), c.format));
        // From the second case on, state 1 is still selected from the case before; going through 0
        // makes the next press a real change.
        press(0);
        press(1);
        ASSERT_TRUE(messages.messages().empty());
        EXPECT_EQ(d().picture().size(), c.size);
        // Above the stop-name strip only the background shows.
        QImage shown = d().grab().toImage();
        EXPECT_TRUE(near(shown.pixelColor(5, 5), blue, 6));
        // True when the picture reaches the window's right edge. The 100-pixel pictures end before
        // x = 300 and leave grey there; the 700-pixel one must cover both probes, so the window
        // may be at most 700 wide.
        const bool cut = c.size.width() >= d().width();
        const QColor right = shown.pixelColor(d().width() - 3, 10);
        EXPECT_EQ(near(shown.pixelColor(300, 10), blue, 6), cut);
        EXPECT_EQ(near(right, blue, 6), cut);
        if (!cut) {
            EXPECT_EQ(right, QColor(192, 192, 192));
        }
    }
}

TEST_F(BacklightTest, MissingUserPanelKeepsTheBackgroundWithoutAMessage) {
    // A panel chosen once and deleted since, and an empty path.
    const std::string path = userPanelOn1("gone.bmp");
    QImage image(50, 50, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(QString::fromStdString(path), "BMP"));
    press(1);
    // The key identifies this pixmap, so the later comparison shows that the user picture was
    // really replaced.
    const qint64 user = d().picture().cacheKey();
    press(0);
    ASSERT_TRUE(showsBuiltIn());
    fs::remove(path);
    // A colour not used before shows that the labels are recoloured even though the panel file is
    // gone.
    o().setCommand5(1, 0x00FF00FF);
    press(1);
    EXPECT_TRUE(showsBuiltIn());
    EXPECT_NE(d().picture().cacheKey(), user);
    EXPECT_EQ(labelColour(7), QColor(255, 0, 255));

    o().setTxtSelectPanel(1, "");
    press(1);
    EXPECT_TRUE(showsBuiltIn());
    EXPECT_TRUE(messages.messages().empty());
}

TEST_F(BacklightTest, TextInAJpgShowsTheInvalidPictureMessageAndStillRecolours) {
    testsupport::writeFile(userPanelOn1("panel.jpg"), "this is a note, not a picture\n");
    o().setCommand5(1, 0x00102030);
    press(1);
    // Must stop the test on failure, since the next line reads the first message.
    ASSERT_EQ(messages.messages().size(), 1u);
    const platform::MessageRequest& m = messages.messages()[0];
    EXPECT_EQ(m.title, "エラー");
    EXPECT_EQ(m.icon, platform::MsgIcon::Critical);
    EXPECT_EQ(m.text,
              "エラーです。\r\n\r\nエラーコード：481\u3000指定した画像の内容が不正です。この部分では扱えません。");
    EXPECT_TRUE(showsBuiltIn());
    EXPECT_EQ(labelColour(1), rgb(0x00102030));
}

TEST_F(BacklightTest, AutomaticPanelsIgnoreTheUserPanelChoices) {
    const std::string path = userPanelOn1("panel.bmp");
    QImage image(50, 50, QImage::Format_RGB32);
    image.fill(Qt::red);
    // The file is a valid picture, so the built-in panel below results from the automatic option
    // and not from a failed load.
    ASSERT_TRUE(image.save(QString::fromStdString(path), "BMP"));
    o().setOption3(0, true);  // 内蔵しているパネルを自動で割り当てる
    press(1);
    EXPECT_TRUE(showsBuiltIn());
    EXPECT_TRUE(o().Option3(2));  // the per-state choice is kept for later
}

}  // namespace
