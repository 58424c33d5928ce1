// The ticket bar codes: NW-7 and ITF patterns and check digits, and what
// digits a ticket's bar code holds in each route mode.
#include "companion/plugin/Barcode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

using namespace companion::plugin::barcode;

namespace {
int wides(std::string_view elements, std::size_t from, std::size_t step, std::size_t count) {
    int n = 0;
    for (std::size_t i = from; i < from + count * step && i < elements.size(); i += step) n += elements[i] == 'w';
    return n;
}
}  // namespace

TEST(Nw7, KnownSymbolHasItsBarsAndSpaces) {
    // A, 1, 2, A with a narrow space between the characters.
    EXPECT_EQ(encodeNw7("A12A"), std::string("nnwwnwn") + "n" + "nnnnwwn" + "n" + "nnnwnnw" + "n" + "nnwwnwn");
    EXPECT_EQ(encodeNw7("a12b"), encodeNw7("A12B"));  // letters of either case
}

TEST(Nw7, EveryCharacterFollowsTheSymbologysWidthRules) {
    // Digits, '-' and '$' have one wide bar and one wide space; ':' '/' '.'
    // '+' three wide bars; the start/stop letters one wide bar and two wide
    // spaces. Every character is different.
    std::set<std::string> seen;
    for (char c : std::string_view("0123456789-$:/.+ABCD")) {
        SCOPED_TRACE(c);
        bool letter = c >= 'A';
        auto e = letter ? encodeNw7(std::string(1, c) + "0" + c) : encodeNw7(std::string("A") + c + "A");
        ASSERT_TRUE(e);
        ASSERT_EQ(e->size(), 7u * 3 + 2);
        std::string_view ch = letter ? std::string_view(*e).substr(0, 7) : std::string_view(*e).substr(8, 7);
        int bars = wides(ch, 0, 2, 4), spaces = wides(ch, 1, 2, 3);
        if (letter) {
            EXPECT_EQ(bars, 1);
            EXPECT_EQ(spaces, 2);
        } else if (std::string_view(":/.+").find(c) != std::string_view::npos) {
            EXPECT_EQ(bars, 3);
            EXPECT_EQ(spaces, 0);
        } else {
            EXPECT_EQ(bars, 1);
            EXPECT_EQ(spaces, 1);
        }
        EXPECT_TRUE(seen.insert(std::string(ch)).second);
    }
}

TEST(Nw7, SymbolsThatCannotBeWrittenAreRefused) {
    for (const char* bad : {"", "A", "1234", "A12", "A1E2A", "A1B2A", "A 1A"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(encodeNw7(bad));
    }
}

TEST(Nw7, Modulus16CheckCharacter) {
    // The check character makes the sum of all values a multiple of 16.
    EXPECT_EQ(nw7CheckCharacter("A1234B"), '5');   // 16+1+2+3+4+17 = 43 → 5
    EXPECT_EQ(nw7CheckCharacter("A0A"), '0');      // 32
    EXPECT_EQ(nw7CheckCharacter("A1A"), '+');      // 33 → 15
    EXPECT_EQ(nw7CheckCharacter("A01203A"), '-');  // 38 → 10
    EXPECT_FALSE(nw7CheckCharacter("A1*A"));
    auto s = makeSymbol(Symbology::Nw7, true, 'A', 'A', "01203");
    ASSERT_TRUE(s);
    EXPECT_EQ(s->readable, "01203-");
    EXPECT_EQ(s->elements, encodeNw7("A01203-A"));
    EXPECT_EQ(makeSymbol(Symbology::Nw7, false, 'C', 'D', "7")->elements, encodeNw7("C7D"));
}

TEST(Itf, KnownSymbolInterleavesPairs) {
    // Start, then 1 in the bars (wnnnw) and 2 in the spaces (nwnnw), stop.
    EXPECT_EQ(encodeItf("12"), std::string("nnnn") +
                                   "wn"
                                   "nw"
                                   "nn"
                                   "nn"
                                   "ww" +
                                   "wnn");
    // Every digit has two wide elements of five, all different.
    std::set<std::string> seen;
    for (char d = '0'; d <= '9'; ++d) {
        auto e = encodeItf(std::string(1, d) + "0");
        ASSERT_TRUE(e);
        std::string bars;
        for (std::size_t i = 4; i < 14; i += 2) bars.push_back((*e)[i]);
        EXPECT_EQ(std::count(bars.begin(), bars.end(), 'w'), 2) << d;
        EXPECT_TRUE(seen.insert(bars).second) << d;
    }
    EXPECT_FALSE(encodeItf("123"));  // odd count
    EXPECT_FALSE(encodeItf("1a"));
    EXPECT_FALSE(encodeItf(""));
}

TEST(Itf, Modulus10CheckDigitAndEvenLength) {
    EXPECT_EQ(itfCheckDigit("400638133393"), '1');  // the retail number 4006381333931
    EXPECT_EQ(itfCheckDigit("03600029145"), '2');   // 036000291452
    EXPECT_EQ(itfCheckDigit("12"), '3');
    EXPECT_FALSE(itfCheckDigit("1x"));
    // Digits and check digit make three, so a zero goes in front.
    EXPECT_EQ(makeSymbol(Symbology::Itf, true, 'A', 'A', "12")->readable, "0123");
    EXPECT_EQ(makeSymbol(Symbology::Itf, true, 'A', 'A', "123")->readable, "1236");
    EXPECT_EQ(makeSymbol(Symbology::Itf, false, 'A', 'A', "123")->readable, "0123");
}

TEST(TicketBarcode, DigitsFollowTheRouteModeAndRanges) {
    PlgInfo serial{};
    serial.MaxRoute = 999;
    serial.BarcodeRouteMode = 1;
    serial.StopRangeLow = 1;
    serial.StopRangeHigh = 99;
    PlgInfo flagged = serial;
    flagged.BarcodeRouteMode = 0;
    struct Case {
        const PlgInfo* info;
        Part part;
        int flag;
        int route, stop;
        std::optional<std::string> digits;
    };
    const Case cases[] = {
        {&serial, Part::All, 1, 12, 3, "01203"},
        {&serial, Part::Route, 1, 12, 3, "012"},
        {&serial, Part::Stop, 1, 12, 3, "03"},
        {&serial, Part::All, 1, 999, 99, "99999"},
        {&flagged, Part::All, 1, 12, 3, "012103"},
        {&flagged, Part::All, 2, 12, 3, "012203"},
        {&flagged, Part::Route, 2, 12, 3, "0122"},
        // Outside the plug-in's ranges: no bar code at all.
        {&serial, Part::All, 1, 0, 3, std::nullopt},
        {&serial, Part::All, 1, 1000, 3, std::nullopt},
        {&serial, Part::Stop, 1, 1000, 3, std::nullopt},
        {&serial, Part::All, 1, 12, 0, std::nullopt},
        {&serial, Part::All, 1, 12, 100, std::nullopt},
        {&serial, Part::All, 1, -5, -5, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.route) + "/" + std::to_string(c.stop));
        EXPECT_EQ(ticketDigits(*c.info, c.part, c.flag, c.route, c.stop), c.digits);
        if (c.digits) {
            EXPECT_EQ(ticketDigitCount(*c.info, c.part), static_cast<int>(c.digits->size()));
        }
    }
}

TEST(TicketBarcode, WidestBarsThatFitWithQuietZones) {
    std::string e = *encodeItf("1234");  // 27 elements: 18 narrow, 9 wide
    ASSERT_EQ(elementsWidth(e, 1, 3), 18 + 27);
    struct Case {
        int available;
        int narrow, wide;
    };
    const Case cases[] = {
        {130, 2, 6},  // 36 + 54 + 2 × 20 quiet
        {129, 2, 5},  // 36 + 45 + 40
        {120, 2, 4},  // 36 + 36 + 40
        {111, 1, 3},  // 18 + 27 + 2 × 10
        {64, 1, 2},   // 18 + 18 + 20
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.available);
        auto w = fitWidths(e, c.available);
        ASSERT_TRUE(w);
        EXPECT_EQ(w->narrow, c.narrow);
        EXPECT_EQ(w->wide, c.wide);
        EXPECT_EQ(w->quiet, 10 * c.narrow);
    }
    EXPECT_FALSE(fitWidths(e, 55));
}
