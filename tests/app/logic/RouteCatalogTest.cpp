// The route list of a fare folder: from index.csv where there is one, from
// the fare files otherwise, and the filter over numbers, names and readings.
#include "app/logic/RouteCatalog.h"
#include "fare/FareFile.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using app::RouteEntry;
using testsupport::writeFile;

void writeRoute(const std::string& dir, const std::string& number, const std::vector<std::string>& names) {
    std::vector<fare::StopRow> rows;
    for (size_t i = 0; i < names.size(); ++i) {
        fare::StopRow r;
        r.StopName = names[i];
        r.TicketNumber = static_cast<std::int16_t>(i + 1);
        rows.push_back(r);
    }
    auto encoded = fare::encodeFareFile(rows);
    ASSERT_TRUE(encoded.ok()) << encoded.error;
    writeFile(dir + "/" + number + ".hy3", encoded.bytes);
}

std::vector<std::string> numbers(const std::vector<RouteEntry>& routes) {
    std::vector<std::string> out;
    for (const auto& r : routes) out.push_back(r.number);
    return out;
}

TEST(RouteCatalog, FromFareFilesWithoutIndex) {
    const std::string dir = testsupport::makeTempDir();
    writeRoute(dir, "12", {"中央駅前", "本町一丁目", "北部営業所"});
    writeRoute(dir, "3", {"ﾄｳｷｮｳｴｷ", "ｼﾌﾞﾔ"});
    writeRoute(dir, "00012", {"never read"});   // a reset never reads a name with leading zeros
    writeFile(dir + "/7.hy3", "\x01");          // damaged: left out
    writeFile(dir + "/12tp.csv", "x,1,1\r\n");  // not a fare file
    const auto routes = app::loadRouteCatalog(dir);
    ASSERT_EQ(numbers(routes), (std::vector<std::string>{"3", "12"}));
    EXPECT_EQ(routes[0].firstStop, "ﾄｳｷｮｳｴｷ");
    EXPECT_EQ(routes[1].firstStop, "中央駅前");
    EXPECT_EQ(routes[1].lastStop, "北部営業所");
    EXPECT_EQ(routes[1].stops, 3);
    EXPECT_FALSE(routes[1].fromIndex);
}

TEST(RouteCatalog, IndexGivesNamesForTheFilesItLists) {
    const std::string dir = testsupport::makeTempDir();
    writeRoute(dir, "1", {"a", "b"});
    writeRoute(dir, "2", {"c", "d", "e"});
    writeFile(dir + "/index.csv",
              "number,route_id,pattern,direction_id,first_stop,last_stop,stops,tickets,warnings\n"
              "1,R_LOOP,1,0,駅前ﾀｰﾐﾅﾙ,市役所,18,18,1\n"
              "9,R_GONE,2,1,x,y,4,4,0\n");  // no 9.hy3: not offered
    const auto routes = app::loadRouteCatalog(dir);
    ASSERT_EQ(numbers(routes), (std::vector<std::string>{"1", "2"}));
    EXPECT_TRUE(routes[0].fromIndex);
    EXPECT_EQ(routes[0].routeId, "R_LOOP");
    EXPECT_EQ(routes[0].firstStop, "駅前ﾀｰﾐﾅﾙ");
    EXPECT_EQ(routes[0].stops, 18);
    EXPECT_EQ(routes[1].lastStop, "e");  // from its fare file

    // What hy3 writes now: the long name, the headsign and the via stop too.
    writeRoute(dir, "3", {"工大", "室蘭港"});
    writeFile(dir + "/index.csv",
              "number,route_id,pattern,direction_id,first_stop,last_stop,stops,tickets,warnings,route_long_name,"
              "headsign,via\n"
              "2,R2,1,0,工大,室蘭港,3,1,,工大～東町～室蘭港,室蘭港,東町\n"
              "3,R3,1,0,工大,室蘭港,2,1,,工大～中島～室蘭港,\"室蘭港, 中島経由\",中島\n");
    const auto both = app::loadRouteCatalog(dir);
    ASSERT_EQ(numbers(both), (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_FALSE(both[0].fromIndex);
    EXPECT_EQ(both[1].longName, "工大～東町～室蘭港");
    EXPECT_EQ(both[1].via, "東町");
    EXPECT_EQ(both[2].headsign, "室蘭港, 中島経由");
    EXPECT_EQ(both[2].via, "中島");
    EXPECT_TRUE(routes[0].via.empty());  // the older index has no such columns

    writeFile(dir + "/index.csv", "\"unclosed\n");  // damaged index: fare files only
    EXPECT_FALSE(app::loadRouteCatalog(dir)[0].fromIndex);
}

TEST(RouteCatalog, TheEnglishNamesOfARouteAreSearchedToo) {
    const std::string dir = testsupport::makeTempDir();
    writeRoute(dir, "12", {"中央駅前", "本町一丁目", "北部営業所"});
    writeRoute(dir, "3", {"市役所", "大手門"});
    writeRoute(dir, "4", {"県立図書館", "公園"});
    writeFile(dir + "/12en.csv", "# English\n1,Chuo Station\n3, Hokubu Depot \n");
    writeFile(dir + "/3en.csv", "1,City Hall\n2\n");  // breaks the file's rules: nothing of it is used
    writeFile(dir + "/4en.csv", "2,Central Park\n");
    const app::RouteFilter filter(app::loadRouteCatalog(dir), {});
    ASSERT_EQ(numbers(filter.routes()), (std::vector<std::string>{"3", "4", "12"}));
    EXPECT_EQ(filter.routes()[2].englishNames, (std::vector<std::string>{"Chuo Station", "Hokubu Depot"}));
    EXPECT_TRUE(filter.routes()[0].englishNames.empty());
    const struct {
        const char* text;
        std::vector<int> hits;
    } cases[] = {
        {"depot", {2}},        {"HOKUBU DEP", {2}},  // case and blanks as for every name
        {"ｃｈｕｏ", {2}},                           // full-width letters
        {"park", {1}},         {"city hall", {}},    // from the broken file
        {"stationhokubu", {}},                       // a match does not run across two names
    };
    for (const auto& c : cases) EXPECT_EQ(filter.matching(c.text), c.hits) << c.text;
}

TEST(RouteCatalog, MissingFolderIsEmpty) {
    EXPECT_TRUE(app::loadRouteCatalog(testsupport::makeTempDir() + "/none").empty());
}

TEST(RouteCatalog, MatchKeyFoldsWidthKanaAndLongVowels) {
    struct Case {
        const char* a;
        const char* b;
    } same[] = {
        {"ﾄｳｷｮｳｴｷ", "とうきょうえき"}, {"ホンチョー", "ほんちょう"}, {"オーテモン", "おおてもん"},
        {"ケーエー", "けいえい"},      {"ＪＲ　駅前", "jr駅前"},     {"１２", "12"},
        {"市役所・前", "市役所前"},
    };
    for (const auto& c : same) EXPECT_EQ(app::matchKey(c.a), app::matchKey(c.b)) << c.a << " / " << c.b;
    EXPECT_NE(app::matchKey("ほんまち"), app::matchKey("ほんちょう"));
}

TEST(RouteFilter, NumbersNamesAndReadings) {
    std::vector<RouteEntry> routes = {
        {"12", "中央駅前", "北部営業所", 23, "", false, {}, "", "", "", {}},
        {"120", "本町", "ﾄｳｷｮｳｴｷ", 5, "", false, {}, "", "", "", {}},
        {"3", "市役所", "大手門", 8, "KITA_3", true, {}, "", "", "", {}},
    };
    // A reading as the speech layer gives it (pronunciation, long vowels as ー).
    auto reading = [](std::string_view name) -> std::string {
        if (name == "中央駅前") return "チューオーエキマエ";
        if (name == "大手門") return "オーテモン";
        if (name == "本町") return "ホンチョー";
        return {};
    };
    app::RouteFilter filter(routes, reading);
    struct Case {
        const char* text;
        std::vector<int> hits;
    } cases[] = {
        {"", {0, 1, 2}},     {"12", {0, 1}},  // number prefix
        {"１", {0, 1}},                       // full-width digits
        {"2", {}},                            // not a prefix of any number
        {"駅前", {0}},                        // part of a kanji name
        {"ちゅうおう", {0}},                  // kana against the reading
        {"おおて", {2}},     {"ﾎﾝﾁｮｳ", {1}},  // half-width kana against a reading
        {"とうきょう", {1}},                  // kana against a half-width kana name
        {"kita", {2}},                        // route id
        {"営業所", {0}},                      // last stop
        {"存在しない", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(filter.matching(c.text), c.hits) << c.text;
    EXPECT_TRUE(app::routeMatches(routes[0], "北部"));
}

TEST(RouteFilter, TheRouteOfTheNumberTypedComesFirst) {
    // A digit also matches stop names (２丁目 reads 2丁目); the route of
    // that number wins, then the numbers it begins.
    std::vector<RouteEntry> routes = {
        {"1", "中央２丁目", "駅", 3, "", false, {}, "", "", "", {}},
        {"2", "本町", "駅", 3, "", false, {}, "", "", "", {}},
        {"12", "本町", "駅", 3, "", false, {}, "", "", "", {}},
        {"21", "本町", "駅", 3, "", false, {}, "", "", "", {}},
    };
    app::RouteFilter filter(routes, {});
    EXPECT_EQ(filter.matching("2"), (std::vector<int>{1, 3, 0}));
    EXPECT_EQ(filter.matching("1"), (std::vector<int>{0, 2}));
    EXPECT_EQ(filter.matching("本町"), (std::vector<int>{1, 2, 3}));
}

}  // namespace
