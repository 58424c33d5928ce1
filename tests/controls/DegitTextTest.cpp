#include "controls/DegitText.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using controls::degittext::Format;
using controls::degittext::litText;
using controls::degittext::numberOf;
using controls::degittext::textOf;
using fare::DegitValue;

namespace {

std::string describe(const DegitValue& v) {
    if (auto* i = std::get_if<long long>(&v)) return std::to_string(*i);
    if (auto* d = std::get_if<double>(&v)) return "double " + std::to_string(*d);
    return "\"" + std::get<std::string>(v) + "\"";
}

struct Case {
    DegitValue value;
    Format format;  // zeroMode, fillZero, shift, keta
    std::string lit;
};

void expectAll(const std::vector<Case>& cases) {
    for (const Case& c : cases)
        EXPECT_EQ(litText(c.value, c.format), c.lit)
            << describe(c.value) << " mode " << c.format.zeroMode << " fill " << c.format.fillZero << " shift "
            << c.format.shift << " keta " << c.format.keta;
}

}  // namespace

// The lit text for the display's typical cases, Keta 3 unless stated.
TEST(DegitText, LitTextOfTheFareCells) {
    expectAll({
        {120LL, {0, 0, 0, 3}, "120"},
        {120LL, {1, 0, 0, 3}, "120"},
        {120LL, {2, 0, 0, 3}, "120"},
        {120LL, {3, 0, 0, 3}, "120"},
        {0LL, {0, 0, 0, 3}, ""},
        {0LL, {1, 0, 0, 3}, "0"},
        {-1LL, {2, 0, 0, 3}, "0"},
        {0LL, {2, 0, 0, 3}, ""},
        {std::string(), {3, 0, 0, 3}, "0"},
        {-1LL, {0, 0, 0, 3}, "-1"},
        {std::string(" "), {1, 0, 0, 3}, " "},
        {1234LL, {0, 0, 0, 3}, "234"},
        {5LL, {0, 3, 0, 3}, "005"},
        {5LL, {0, 0, 1, 3}, "5 "},
        {std::string("888"), {0, 0, 0, 3}, "888"},
        // The clock's minutes are doubles.
        {7.0, {0, 0, 0, 2}, "7"},
        {7.0, {0, 2, 0, 2}, "07"},
        // The zero rule runs before the fill, and the empty text is no number.
        {0LL, {0, 3, 0, 3}, ""},
    });
}

// Numbers held as texts compare as numbers; other texts never equal one.
TEST(DegitText, ZeroRulesOnEveryKindOfValue) {
    expectAll({
        {std::string(" 0"), {0, 0, 0, 3}, ""},
        {std::string("0"), {1, 0, 0, 3}, "0"},
        {std::string(" 0"), {1, 0, 0, 3}, "0"},
        {std::string("-1"), {2, 0, 0, 3}, "0"},
        {std::string("-1"), {3, 0, 0, 3}, "0"},
        {0.0, {0, 0, 0, 3}, ""},
        {-1.0, {3, 0, 0, 3}, "0"},
        {std::string(), {0, 0, 0, 3}, ""},
        {std::string(), {1, 0, 0, 3}, "0"},
        {std::string(), {2, 0, 0, 3}, ""},
        {std::string(" "), {3, 0, 0, 3}, " "},
        {std::string("abc"), {3, 0, 0, 3}, "abc"},
        {-1LL, {1, 0, 0, 3}, "-1"},
        // Modes outside 0..3 apply no rule.
        {0LL, {-1, 0, 0, 3}, "0"},
        {std::string(), {-1, 0, 0, 3}, ""},
        {-1LL, {7, 0, 0, 3}, "-1"},
    });
}

TEST(DegitText, ZeroFillShiftAndCutting) {
    expectAll({
        {120LL, {0, 3, 0, 4}, "120"},
        {1234LL, {0, 3, 0, 4}, "1234"},
        {-1LL, {0, 3, 0, 4}, "-001"},
        {-1LL, {0, 3, 0, 3}, "001"},
        {std::string("12"), {0, 3, 0, 3}, "012"},
        {std::string(" 7 "), {0, 2, 0, 2}, "07"},
        {2.5, {0, 3, 0, 3}, "003"},  // whole numbers, halves away from zero
        {std::string(" "), {0, 3, 0, 3}, " "},
        {std::string("A1"), {0, 3, 0, 3}, "A1"},
        // Zero mode 1 turns 0 into a number, which is then filled.
        {0LL, {1, 3, 0, 3}, "000"},
        {5LL, {0, 3, 1, 3}, "05 "},
        {5LL, {0, 0, 2, 3}, "5  "},
        // A shift beyond the cells leaves them all unlit.
        {5LL, {0, 0, 9, 3}, "   "},
        // A negative fill (never set by the program) is no fill.
        {5LL, {0, -2, 0, 3}, "5"},
        {-5LL, {0, -1, 0, 3}, "-5"},
        // No cells, nothing lit.
        {120LL, {0, 0, 0, 0}, ""},
        {120LL, {0, 0, 0, -1}, ""},
        // Cut by characters, not bytes.
        {std::string("駅前12"), {0, 0, 0, 3}, "前12"},
        {std::string("駅前"), {0, 0, 1, 2}, "前 "},
    });
}

TEST(DegitText, WhichTextsReadAsNumbers) {
    const std::vector<std::pair<std::string, std::optional<double>>> cases = {
        {"0", 0.0},   {" 0", 0.0}, {"0 ", 0.0},   {"-1", -1.0},   {"+5", 5.0},   {"12", 12.0},
        {"1.5", 1.5}, {".5", 0.5}, {"-.5", -0.5}, {"1e2", 100.0}, {"2E-1", 0.2}, {"", {}},
        {" ", {}},    {"abc", {}}, {"12a", {}},   {"0x10", {}},   {"1,000", {}}, {"inf", {}},
        {"nan", {}},  {"1e", {}},  {"-", {}},     {".", {}},      {"1 2", {}},   {"--1", {}},
    };
    for (const auto& [text, expected] : cases) {
        auto n = numberOf(DegitValue(text));
        ASSERT_EQ(n.has_value(), expected.has_value()) << "\"" << text << "\"";
        if (n) {
            EXPECT_DOUBLE_EQ(*n, *expected) << "\"" << text << "\"";
        }
    }
}

TEST(DegitText, NumbersReadInTheirOrdinaryDecimalForm) {
    EXPECT_EQ(textOf(120LL), "120");
    EXPECT_EQ(textOf(-1LL), "-1");
    EXPECT_EQ(textOf(7.0), "7");
    EXPECT_EQ(textOf(-3.0), "-3");
    EXPECT_EQ(textOf(7.5), "7.5");
    EXPECT_EQ(textOf(1e20), "1E+20");
    EXPECT_EQ(textOf(std::string(" 0")), " 0");
}
