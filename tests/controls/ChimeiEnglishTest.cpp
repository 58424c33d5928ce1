#include "controls/ChimeiCtl_C2.h"

#include <gtest/gtest.h>

#include <stdexcept>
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
QImage shown(ChimeiCtl_C2& c) { return c.Picture2()->grab().toImage().convertToFormat(QImage::Format_RGB32); }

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
    {"市役所前", {}, 0x2942ab60242ec03full, 0xba14611b360c4bfull, 0xba14611b360c4bfull},
    {"市役所前", {1}, 0x30656dbe751a17e3ull, 0xcbf8d87866610f63ull, 0xcbf8d87866610f63ull},
    {"市役所前", {2, 0, 1, false, true}, 0x86379057bb84af4bull, 0xfa8f0a1616bfcecbull, 0xfa8f0a1616bfcecbull},
    {"本町三丁目", {1, 2, 0, true, false}, 0xda7230c484c84d97ull, 0x1398ae8f27cba617ull, 0x1398ae8f27cba617ull},
    {"中央病院前バスターミナル", {1}, 0xd2886daa37ae51dbull, 0xffbb5d657c0ebbabull, 0x9a3718d41ac9820full},
    {"系統設定", {}, 0x7b6102407acd5633ull, 0x70762e768fe2f8b3ull, 0x70762e768fe2f8b3ull},
    {"JR駅前", {0, 4}, 0x7fba3e11ccc12c7bull, 0xed89287518af84fbull, 0xed89287518af84fbull},
    {"Shiyakusho-mae", {1, 0, 3}, 0xa26d2a684ba3fc43ull, 0xb73f913ccc5519ffull, 0x669c840e2dd1a8c7ull},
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

namespace {

constexpr std::int32_t kOrange = 8438015;
constexpr std::int32_t kPrefixColour = 7977471;

// A control on a clock the test moves.
struct Alternating : testing::Test {
    std::int64_t now = 0;
    ChimeiCtl_C2 ctl;
    Alternating() {
        ctl.setScrollClock([this] { return now; });
    }
    QTimer* switchTimer() { return ctl.findChild<QTimer*>("languageSwitchTimer"); }
    void at(std::int64_t ms) {
        now = ms * kMs;
        ctl.advanceAlternation();
    }
    std::uint64_t surfaceHash() { return pictureHash(ctl.Picture1()->image()); }
};

GlyphRaster reference(const char* text, Face face = Face::Gothic) {
    GlyphRaster r;
    r.setFace(face);
    r.draw(text);
    return r;
}

// Whether the cell at (x, 0) of the surface holds exactly the raster's dots
// in the colour, and nothing else of that colour.
bool cellShows(const ChimeiCtl_C2& c, int x, const GlyphRaster& r, std::int32_t colour) {
    const QImage& img = c.Picture1()->image();
    int dots = 0;
    for (int i = 0; i < kRasterSize; ++i)
        for (int j = 0; j < kRasterSize; ++j) {
            const bool lit = img.pixel(x + 3 * i, 3 * j) == rgbOf(colour);
            if (lit != r.isBlack(i, j)) return false;
            dots += lit;
        }
    return dots > 0;
}

const PictureCase& today(const char* text, std::int16_t tsugiwaMode) {
    for (const PictureCase& pc : kToday)
        if (std::string(pc.text) == text && pc.look.tsugiwaMode == tsugiwaMode && pc.look.fontMode == 0 &&
            pc.look.tsugiwaFontMode == 0)
            return pc;
    throw std::logic_error("no such picture");
}

}  // namespace

TEST(ChimeiEnglishLayout, HalfWidthCellsCentredOrScrolling) {
    struct Case {
        int bytes;
        bool prefix;
        std::int32_t x0, surfaceWidth;
        bool scrolls;
    };
    const Case cases[] = {
        {14, false, 27, 432, false},  // Shiyakusho-mae: 378 of 432 pixels
        {16, false, 0, 432, false},   // exactly the strip
        {17, false, 0, 486, true},    // 459 pixels: nine cells
        {11, true, 135, 432, false},  // exactly the 297 pixels after "Next" and a blank
        {12, true, 135, 486, true},  {14, true, 135, 540, true},
        {5, false, 147, 432, false},  // centred on the dots' grid
        {0, true, 282, 432, false},
    };
    for (const Case& c : cases) {
        const Layout l = englishLayoutFor(c.bytes, c.prefix);
        EXPECT_EQ(l.x0, c.x0) << c.bytes;
        EXPECT_EQ(l.pitch, kCellWidth);
        EXPECT_EQ(l.textCells, (c.bytes + 1) / 2);
        EXPECT_EQ(l.surfaceWidth, c.surfaceWidth) << c.bytes;
        EXPECT_EQ(l.scrolls, c.scrolls) << c.bytes;
    }
}

TEST_F(Alternating, NameThatFitsSwitchesAfterTheSetTimeAndComesBackAsToday) {
    const PictureCase& ja = today("市役所前", 0);
    ctl.SetChimeiWithEnglish("市役所前", "Shiyakusho-mae");
    EXPECT_TRUE(ctl.alternating());
    EXPECT_FALSE(ctl.showingEnglish());
    EXPECT_EQ(surfaceHash(), ja.surface);
    ASSERT_TRUE(switchTimer()->isActive());
    EXPECT_EQ(switchTimer()->interval(), 4000);

    at(3999);
    EXPECT_FALSE(ctl.showingEnglish());
    at(4000);
    ASSERT_TRUE(ctl.showingEnglish());
    EXPECT_FALSE(ctl.isScrolling());
    // Two letters to a raster cell, cells 54 pixels apart: one letter every
    // 27 pixels, from the middle of the strip.
    EXPECT_TRUE(cellShows(ctl, 27, reference("Sh"), kOrange));
    EXPECT_TRUE(cellShows(ctl, 27 + 54, reference("iy"), kOrange));
    EXPECT_TRUE(cellShows(ctl, 27 + 6 * 54, reference("ae"), kOrange));

    ctl.setEnglishSwitchMs(2000);
    at(5999);
    EXPECT_TRUE(ctl.showingEnglish());
    at(6000);
    EXPECT_FALSE(ctl.showingEnglish());
    EXPECT_EQ(surfaceHash(), ja.surface);
    EXPECT_EQ(pictureHash(shown(ctl)), ja.atRest);
}

TEST_F(Alternating, NextTakesThePrefixPlaceAndColourAndALongEnglishNameScrollsOnePass) {
    const PictureCase& ja = today("市役所前", 1);
    ctl.setTsugiwaMode(1);
    ctl.SetChimeiWithEnglish("市役所前", "Shiyakusho-mae");
    ctl.setTsugiwaMode(0);  // as the fare board puts it back: the shown texts keep their look
    at(4000);
    ASSERT_TRUE(ctl.showingEnglish());
    EXPECT_TRUE(cellShows(ctl, 0, reference("Ne"), kPrefixColour));
    EXPECT_TRUE(cellShows(ctl, 54, reference("xt"), kPrefixColour));
    EXPECT_TRUE(cellShows(ctl, 135, reference("Sh"), kOrange));
    // "Next", a blank and 14 letters: 540 pixels, a scroll with its rest.
    EXPECT_TRUE(ctl.isScrolling());
    EXPECT_EQ(ctl.Picture1()->width(), 540);
    EXPECT_FALSE(switchTimer()->isActive());
    const std::uint64_t englishAtRest = pictureHash(shown(ctl));

    now = (4000 + 1500) * kMs + 4000 * ScrollModel::kStepPeriodNs;
    ctl.advanceScroll();
    EXPECT_EQ(ctl.Picture1()->x(), -100);
    EXPECT_TRUE(ctl.showingEnglish());
    // The pass ends at -972: the Japanese name again, as today, for its time.
    now = (4000 + 1500) * kMs + 38880 * ScrollModel::kStepPeriodNs - 1;
    ctl.advanceScroll();
    EXPECT_TRUE(ctl.showingEnglish());
    now += 1;
    ctl.advanceScroll();
    EXPECT_FALSE(ctl.showingEnglish());
    EXPECT_FALSE(ctl.isScrolling());
    EXPECT_EQ(surfaceHash(), ja.surface);
    EXPECT_EQ(pictureHash(shown(ctl)), ja.atRest);
    at(now / kMs + 4000);
    EXPECT_TRUE(ctl.showingEnglish());
    EXPECT_EQ(pictureHash(shown(ctl)), englishAtRest);
}

TEST_F(Alternating, LongJapaneseNameSwitchesAfterItsPass) {
    ctl.setTsugiwaMode(1);
    ctl.SetChimeiWithEnglish("中央病院前バスターミナル", "Chuo Byoin-mae Bus Terminal");
    EXPECT_TRUE(ctl.isScrolling());
    EXPECT_FALSE(switchTimer()->isActive());  // no set time for a scrolling name
    // 12 cells and the prefix: 756 pixels; the pass ends at -1188.
    now = 1500 * kMs + (1188 * 200 / 5) * ScrollModel::kStepPeriodNs - 1;
    ctl.advanceScroll();
    EXPECT_FALSE(ctl.showingEnglish());
    now += 1;
    ctl.advanceScroll();
    EXPECT_TRUE(ctl.showingEnglish());
    EXPECT_EQ(ctl.Picture1()->x(), 0);
    EXPECT_TRUE(ctl.isScrolling());  // a new pass, with its rest
    EXPECT_TRUE(ctl.scrollModel().resting());
}

TEST_F(Alternating, AnyNewTextEndsItAndNoEnglishNameIsTodaysStrip) {
    ctl.SetChimeiWithEnglish("市役所前", "");
    EXPECT_FALSE(ctl.alternating());
    EXPECT_EQ(surfaceHash(), today("市役所前", 0).surface);
    EXPECT_FALSE(switchTimer()->isActive());

    ctl.SetChimeiWithEnglish("市役所前", "Shiyakusho-mae");
    ctl.SetChimei("系統設定");
    EXPECT_FALSE(ctl.alternating());
    EXPECT_FALSE(switchTimer()->isActive());
    at(60000);
    EXPECT_EQ(surfaceHash(), today("系統設定", 0).surface);

    // The cleared strip stays clear, and so does one whose colour changed.
    for (int blank = 0; blank < 2; ++blank) {
        ctl.SetChimeiWithEnglish("市役所前", "Shiyakusho-mae");
        if (blank == 0)
            ctl.SetChimei("");
        else
            ctl.setBackColor(ctl.BackColor());
        at(now / kMs + 60000);
        EXPECT_FALSE(ctl.alternating());
        EXPECT_FALSE(ctl.showingEnglish());
    }
}
