#include "controls/ChimeiCtl_C2.h"

#include <gtest/gtest.h>

#include <string>

using controls::ChimeiCtl_C2;
using namespace controls::chimei;

namespace {

constexpr std::int64_t kMs = 1'000'000;

// FNV-1a over the pixel values of an image, row by row.
std::uint64_t pictureHash(const QImage& img) {
    std::uint64_t h = 1469598103934665603ull;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QRgb p = img.pixel(x, y) & 0xFFFFFF;
            for (int b = 0; b < 3; ++b) {
                h ^= (p >> (8 * b)) & 0xFF;
                h *= 1099511628211ull;
            }
        }
    return h;
}

// What the strip shows: the bezel with the dot surface in it.
QImage shown(ChimeiCtl_C2& c) {
    return c.Picture2()->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

struct Look {
    std::int16_t tsugiwaMode = 0, fontMode = 0, tsugiwaFontMode = 0;
    bool fontBold = false, tsugiwaBold = false;
};

void apply(ChimeiCtl_C2& c, const Look& l) {
    c.setTsugiwaMode(l.tsugiwaMode);
    c.setFontMode(l.fontMode);
    c.setFontBold(l.fontBold);
    c.setTsugiwaFontMode(l.tsugiwaFontMode);
    c.setTsugiwaBold(l.tsugiwaBold);
}

// The stop names of the pictures below, in the looks they are shown in.
struct PictureCase {
    const char* text;
    Look look;
    std::uint64_t surface;   // the dot surface's whole image
    std::uint64_t atRest;    // the strip as it first shows
    std::uint64_t scrolled;  // the strip 2.5 s later (equal to atRest when it fits)
};

// Recorded from the strip as it was before English names came in.
const PictureCase kToday[] = {
    {"市役所前", {},
     0x2942ab60242ec03full, 0xba14611b360c4bfull, 0xba14611b360c4bfull},
    {"市役所前", {1},
     0x30656dbe751a17e3ull, 0xcbf8d87866610f63ull, 0xcbf8d87866610f63ull},
    {"市役所前", {2, 0, 1, false, true},
     0x86379057bb84af4bull, 0xfa8f0a1616bfcecbull, 0xfa8f0a1616bfcecbull},
    {"本町三丁目", {1, 2, 0, true, false},
     0xda7230c484c84d97ull, 0x1398ae8f27cba617ull, 0x1398ae8f27cba617ull},
    {"中央病院前バスターミナル", {1},
     0xd2886daa37ae51dbull, 0xffbb5d657c0ebbabull, 0x9a3718d41ac9820full},
    {"系統設定", {},
     0x7b6102407acd5633ull, 0x70762e768fe2f8b3ull, 0x70762e768fe2f8b3ull},
    {"JR駅前", {0, 4},
     0x7fba3e11ccc12c7bull, 0xed89287518af84fbull, 0xed89287518af84fbull},
    {"Shiyakusho-mae", {1, 0, 3},
     0xa26d2a684ba3fc43ull, 0xb73f913ccc5519ffull, 0x669c840e2dd1a8c7ull},
};

}  // namespace

TEST(ChimeiEnglishOff, StripShowsTodaysPicturesByteForByte) {
    for (const PictureCase& pc : kToday) {
        std::int64_t now = 0;
        ChimeiCtl_C2 c;
        c.setScrollClock([&now] { return now; });
        apply(c, pc.look);
        c.SetChimei(pc.text);
        const std::uint64_t surface = pictureHash(c.Picture1()->image());
        const std::uint64_t atRest = pictureHash(shown(c));
        now = 2500 * kMs;
        c.advanceScroll();
        const std::uint64_t scrolled = pictureHash(shown(c));
        EXPECT_EQ(surface, pc.surface) << pc.text;
        EXPECT_EQ(atRest, pc.atRest) << pc.text;
        EXPECT_EQ(scrolled, pc.scrolled) << pc.text;
    }
}
