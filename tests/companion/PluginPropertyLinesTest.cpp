// The options dialog's list of a plug-in's properties.
#include "companion/plugin/PropertyLines.h"

#include <gtest/gtest.h>

using companion::plugin::propertyLines;

TEST(PluginPropertyLines, WithoutBarcodesSixLines) {
    // Value-initialisation zeroes every field, so the time, route and company entries left unset
    // below must read 不可.
    PlgInfo info{};
    info.CanPrintDate = 1;
    info.CanPrintStop = 1;
    info.BarcodeCount = 2;  // not listed while bar codes are off
    // Comparing the whole vector pins the order and the count as well as the wording.
    EXPECT_EQ(propertyLines(info), (std::vector<std::string>{
                                       "日付の印字 ---> 可能",
                                       "時刻の印字 ---> 不可",
                                       "系統番号の印字 ---> 不可",
                                       "停名の印字 ---> 可能",
                                       "バーコード印字 ---> 不可",
                                       "社名切り替え:---> 不可",
                                   }));
}

TEST(PluginPropertyLines, BarcodeLinesWithFullWidthTilde) {
    PlgInfo info{};
    info.CanPrintBarcode = 1;
    info.BarcodeCount = 2;
    info.BarcodeRouteMode = 0;
    info.MaxRoute = 999;
    info.StopRangeLow = 1;
    info.StopRangeHigh = 99;
    auto lines = propertyLines(info);
    // The four bar code details go in after index 4, so 6 lines become 10 and the company line
    // moves from index 5 to 9. ASSERT stops the test before a shorter vector is indexed out of
    // range.
    ASSERT_EQ(lines.size(), 10u);
    EXPECT_EQ(lines[4], "バーコード印字 ---> 可能");
    EXPECT_EQ(lines[5], "バーコード本数 ---> 2");
    EXPECT_EQ(lines[6], "バーコード系統方式 ---> 系統番号\xEF\xBC\x8B往復フラグ");  // full-width plus
    // The escape fixes the exact code point: the similar-looking wave dash U+301C has other bytes
    // and would fail the comparison.
    EXPECT_EQ(lines[7], "設定可能な系統範囲 ---> 1 \xEF\xBD\x9E 999");              // U+FF5E
    EXPECT_EQ(lines[8], "停留所認識範囲 ---> 1 \xEF\xBD\x9E 99");
    EXPECT_EQ(lines[9], "社名切り替え:---> 不可");

    info.BarcodeRouteMode = 1;
    EXPECT_EQ(propertyLines(info)[6], "バーコード系統方式 ---> 連番式");
}

TEST(PluginPropertyLines, OnlyOneMeansPossible) {
    PlgInfo info{};
    // 2 and -1 are both non-zero, so a plain truth test in propertyLines would fail here.
    info.CanPrintDate = 2;
    info.CanPrintTime = -1;
    info.CanPrintBarcode = 2;  // not 1: no bar code lines either
    info.CorpCount = 3;        // any count above 0 can be switched
    auto lines = propertyLines(info);
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0], "日付の印字 ---> 不可");
    EXPECT_EQ(lines[1], "時刻の印字 ---> 不可");
    EXPECT_EQ(lines[4], "バーコード印字 ---> 不可");
    EXPECT_EQ(lines[5], "社名切り替え:---> 可能");
}
