// What the departure and the stops are announced as, from small hand-made
// feeds: the forms of headsigns (loops, a route's label before its
// destination), readings of stops reused inside a headsign, platforms
// announced by their station, names on one line, and an id that a byte
// order mark in the middle of a file hides.
#include "gtfs/GtfsCsv.h"
#include "gtfs/GtfsFeed.h"
#include "gtfs/GtfsRoute.h"
#include "platform/Cp932.h"
#include "tests/gtfs/OneRoute.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace gtfs;

namespace {

// A feed of route R with one trip T1 calling at S1, S2, S3 under
// `headsign`; stops.txt, fares and translations as given (CSV lines).
FeedFiles feedOf(const std::string& stops, const std::string& headsign, const std::string& translations,
                 const std::string& rules = "F1,,,,\n") {
    FeedFiles f;
    f["stops.txt"] = "stop_id,stop_name,zone_id,location_type,parent_station\n" + stops;
    f["routes.txt"] = "route_id,route_short_name\nR,5\n";
    f["trips.txt"] = "route_id,trip_id,trip_headsign\nR,T1," + headsign + "\n";
    f["stop_times.txt"] = "trip_id,stop_id,stop_sequence\nT1,S1,1\nT1,S2,2\nT1,S3,3\n";
    f["fare_attributes.txt"] = "fare_id,price\nF1,100\nF2,200\n";
    f["fare_rules.txt"] = "fare_id,route_id,origin_id,destination_id,contains_id\n" + rules;
    f["translations.txt"] = "table_name,field_name,language,translation,record_id,field_value\n" + translations;
    return f;
}

RouteData build(const FeedFiles& files) { return gtfstest::buildRouteR(files); }

// The departure of the first announcement: 「このバスは…です。」
std::string departure(const RouteData& d) {
    const std::string& text = d.announcements.at(0).text;
    const std::string from = "このバスは", to = "です。次は";
    std::size_t a = text.find(from), b = text.find(to);
    if (a == std::string::npos || b == std::string::npos) return text;
    return text.substr(a, b - a) + "です。";
}

const char* const kStops = "S1,岐阜駅,,,\nS2,市役所前,,,\nS3,忠節橋,,,\nS9,名鉄柳津駅,,,\nS8,みゆき,,,\n";
const char* const kReadings =
    "stops,stop_name,ja-Hrkt,めいてつやないづえき,S9,\n"
    "stops,stop_name,ja-Hrkt,ちゅうせつばし,S3,\n";

}  // namespace

TEST(GtfsHeadsigns, LoopsAndRouteLabelsAreAnnouncedAsTheySound) {
    struct Case {
        std::string headsign, translations, want;
    } cases[] = {
        {"右回り", "", "このバスは右回りです。"},
        {"内回り行き", "", "このバスは内回りです。"},
        {"市内循環", "", "このバスは市内循環です。"},
        {"循環行", "", "このバスは循環です。"},
        // A label, then a stop of the feed (not of this trip), read as that stop is.
        {"赤ルート　名鉄柳津駅", "", "このバスは赤ルート、｜名鉄柳津駅《めいてつやないづえき》行きです。"},
        {"赤ルート 名鉄柳津駅行き", "", "このバスは赤ルート、｜名鉄柳津駅《めいてつやないづえき》行きです。"},
        {"名鉄柳津駅行", "", "このバスは｜名鉄柳津駅《めいてつやないづえき》行きです。"},
        {"青ルート　右回り", "", "このバスは青ルート、右回りです。"},
        // A loop with a note in brackets; a note naming the way makes no loop.
        {"市内循環（右回り）", "", "このバスは市内循環（右回り）です。"},
        {"岐阜駅(左回り)", "", "このバスは岐阜駅(左回り)です。"},
        {"循環（市役所経由）", "", "このバスは循環（市役所経由）です。"},
        {"名鉄柳津駅（市役所回り）", "", "このバスは名鉄柳津駅（市役所回り）行きです。"},
        // A reading of the whole headsign that splits as it does reads each part.
        {"赤ルート　名鉄柳津駅", "trips,trip_headsign,ja-Hrkt,あかるーと　めいてつやないづえき,T1,\n",
         "このバスは｜赤ルート《あかるーと》、｜名鉄柳津駅《めいてつやないづえき》行きです。"},
        // One that does not reads the headsign as one word.
        {"赤ルート　名鉄柳津駅", "trips,trip_headsign,ja-Hrkt,あかるーとめいてつやないづえき,T1,\n",
         "このバスは｜赤ルート　名鉄柳津駅《あかるーとめいてつやないづえき》行きです。"},
        // The word of going apart, in kana, or before a note: said once.
        {"忠節橋 行", "", "このバスは｜忠節橋《ちゅうせつばし》行きです。"},
        {"忠節橋ゆき", "", "このバスは｜忠節橋《ちゅうせつばし》行きです。"},
        {"忠節橋　ゆき", "trips,trip_headsign,ja-Hrkt,ちゅうせつばし　ゆき,T1,\n",
         "このバスは｜忠節橋《ちゅうせつばし》行きです。"},
        {"忠節橋行き（急行）", "", "このバスは｜忠節橋《ちゅうせつばし》行き（急行）です。"},
        {"忠節橋行(市役所経由)", "", "このバスは｜忠節橋《ちゅうせつばし》行(市役所経由)です。"},
        {"忠節橋 方面", "", "このバスは忠節橋方面行きです。"},
        // A stop whose name ends so keeps it.
        {"みゆき", "", "このバスはみゆき行きです。"},
        // The last stop, and no headsign at all.
        {"忠節橋", "", "このバスは｜忠節橋《ちゅうせつばし》行きです。"},
        {"", "", "このバスは｜忠節橋《ちゅうせつばし》行きです。"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(departure(build(feedOf(kStops, c.headsign, kReadings + c.translations))), c.want) << c.headsign;
}

// A trip without a trip_headsign is announced by the stop_headsign of its
// first stop, read as translations.txt reads it there.
TEST(GtfsHeadsigns, ATripWithoutOneTakesTheStopHeadsignOfItsFirstStop) {
    struct Case {
        std::string stopTimes, translations, want;
    } cases[] = {
        {"T1,S2,2,市役所経由　名鉄柳津駅\nT1,S1,1,名鉄柳津駅\nT1,S3,3,\n", "",
         "このバスは｜名鉄柳津駅《めいてつやないづえき》行きです。"},
        {"T1,S1,1,市内循環\nT1,S2,2,\nT1,S3,3,\n", "stop_times,stop_headsign,ja-Hrkt,しないじゅんかん,,市内循環\n",
         "このバスは｜市内循環《しないじゅんかん》です。"},
        {"T1,S1,1,\nT1,S2,2,\nT1,S3,3,\n", "", "このバスは｜忠節橋《ちゅうせつばし》行きです。"},
    };
    for (const Case& c : cases) {
        FeedFiles f = feedOf(kStops, "", kReadings + c.translations);
        f["stop_times.txt"] = "trip_id,stop_id,stop_sequence,stop_headsign\n" + c.stopTimes;
        EXPECT_EQ(departure(build(f)), c.want) << c.stopTimes;
    }
    // The trip's own headsign comes first.
    FeedFiles f = feedOf(kStops, "市内循環", kReadings);
    f["stop_times.txt"] = "trip_id,stop_id,stop_sequence,stop_headsign\nT1,S1,1,名鉄柳津駅\nT1,S2,2,\nT1,S3,3,\n";
    EXPECT_EQ(departure(build(f)), "このバスは市内循環です。");
}

TEST(GtfsPlatforms, AnnouncedByTheirStationAndNamedByItWhereTheFaresAreTheSame) {
    // Two platforms of 川崎駅 in one zone, and 市役所 whose platforms lie in
    // two zones; the short names and readings are on the stations.
    const std::string stops =
        "ST1,川崎駅,,1,\n"
        "S1,川崎駅西口１番のりば,A,0,ST1\n"
        "S8,川崎駅西口２番のりば,A,0,ST1\n"
        "ST2,市役所,,1,\n"
        "S2,市役所北口のりば,B,0,ST2\n"
        "S7,市役所南口のりば,C,0,ST2\n"
        "S3,港町,C,0,\n";
    const std::string readings =
        "stops,stop_name,ja-Hrkt,かわさきえき,ST1,\n"
        "stops,stop_name,ja-Hrkt,しやくしょ,ST2,\n"
        "stops,stop_name,ja-Hrkt,みなとまち,S3,\n";
    RouteData d = build(feedOf(stops, "", readings, "F1,,A,B,\nF2,,A,C,\nF1,,B,C,\n"));
    ASSERT_EQ(d.rows.size(), 3u);
    EXPECT_EQ(d.rows[0].StopName, "川崎駅");
    EXPECT_EQ(d.rows[1].StopName, "市役所北口のりば");  // its station's platforms differ in fares
    EXPECT_EQ(d.rows[2].StopName, "港町");
    EXPECT_EQ(
        d.announcements[0].text,
        "毎度ご乗車ありがとうございます。このバスは｜港町《みなとまち》行きです。次は、｜市役所《しやくしょ》です。");
    EXPECT_TRUE(d.unreadNames.empty());
    EXPECT_EQ(d.rows[2].Cells[1], 200);
    EXPECT_EQ(d.rows[2].Cells[2], 100);

    // Platforms without a zone_id of their own are in their station's zone.
    RouteData zoned =
        build(feedOf("ST1,川崎駅,A,1,\nS1,川崎駅西口１番のりば,,0,ST1\nST2,市役所,B,1,\n"
                     "S2,市役所北口のりば,,0,ST2\nS3,港町,C,0,\n",
                     "", readings, "F1,,A,B,\nF2,,A,C,\nF1,,B,C,\n"));
    EXPECT_EQ(zoned.rows[1].Cells[1], 100);
    EXPECT_EQ(zoned.rows[2].Cells[1], 200);
    EXPECT_EQ(zoned.rows[2].Cells[2], 100);

    // A platform with a reading of its own under a station without one keeps its name.
    RouteData own =
        build(feedOf(stops, "", "stops,stop_name,ja-Hrkt,かわさきにしぐち,S1,\n", "F1,,A,B,\nF2,,A,C,\nF1,,B,C,\n"));
    EXPECT_EQ(own.rows[0].StopName, "川崎駅西口１番のりば");
    EXPECT_EQ(own.unreadNames, (std::vector<std::string>{"市役所", "港町"}));
}

TEST(GtfsNamesOnOneLine, LineBreaksOfQuotedFieldsAreTakenOut) {
    struct Case {
        std::string field, want;
    } cases[] = {
        {"\"川崎駅\n西口\"", "川崎駅西口"},
        {"\"川崎駅 \r\n 西口\"", "川崎駅西口"},
        {"\"Kawasaki\r\nStation\"", "Kawasaki Station"},
        {"\"川崎駅\nWest\"", "川崎駅West"},
        // Full-width blanks a feed leaves at the ends go; those inside stay.
        {"川崎駅　西口　　", "川崎駅　西口"},
        {"　川崎駅", "川崎駅"},
    };
    for (const Case& c : cases) {
        RouteData d = build(feedOf("S1," + c.field + ",,,\nS2,市役所前,,,\nS3,忠節橋,,,\n", "", ""));
        EXPECT_EQ(d.rows[0].StopName, c.want) << c.field;
        EXPECT_EQ(d.announcements.back().text.find('\n'), std::string::npos);
    }
    // A headsign too.
    RouteData d = build(feedOf(kStops, "\"赤ルート\n名鉄柳津駅\"", kReadings));
    EXPECT_EQ(departure(d), "このバスは赤ルート名鉄柳津駅行きです。");
}

// The board's strip cuts a name two bytes of code page 932 a cell: a run of
// an odd number of half-width characters is written in full width, so that
// no full-width character after it is split across two cells.
TEST(GtfsNames, NoFullWidthCharacterIsSplitAcrossTheStripsCells) {
    struct Case {
        std::string name, want;
    } cases[] = {
        {"中央1丁目", "中央１丁目"},
        {"北山駅(東口)", "北山駅（東口）"},
        {"ｼﾘﾂﾋﾞｮｳｲﾝ前", "シリツビョウイン前"},
        {"北山 駅", "北山　駅"},
        {"\"市役所\"\"前\"\"\"", "市役所＂前＂"},
        // Pairs share a cell as meant.
        {"停留所01", "停留所01"},
        {"JR北山駅", "JR北山駅"},
        {"ﾊﾞｽ停", "バス停"},
        {"ﾊﾞ停", "ﾊﾞ停"},
    };
    for (const Case& c : cases) {
        RouteData d = build(feedOf("S1," + c.name + ",,,\nS2,市役所前,,,\nS3,忠節橋,,,\n", "", ""));
        EXPECT_EQ(d.rows[0].StopName, c.want) << c.name;
        EXPECT_NE(d.announcements.back().text.find("です。"), std::string::npos);
        const std::string bytes = platform::cp932::encode(d.rows[0].StopName);
        for (std::size_t i = 0; i < bytes.size(); ++i)
            if (platform::cp932::isLeadByte(static_cast<unsigned char>(bytes[i]))) {
                EXPECT_EQ(i % 2, 0u) << c.name << ": a character at byte " << i;
                ++i;
            }
    }
    // The name is announced as the board writes it.
    RouteData d = build(feedOf("S1,北山駅,,,\nS2,中央1丁目,,,\nS3,忠節橋,,,\n", "", ""));
    EXPECT_EQ(d.announcements[0].text.substr(d.announcements[0].text.rfind("次は、")), "次は、中央１丁目です。");
}

TEST(GtfsIds, AByteOrderMarkInTheMiddleOfAFileIsNamed) {
    const std::string bom = "\xEF\xBB\xBF";
    // stops.txt joined from two files: the second's mark stays before S2.
    FeedFiles joined = feedOf("S1,岐阜駅,,,\n" + bom + "S2,市役所前,,,\nS3,忠節橋,,,\n", "", "");
    try {
        parseFeed(joined, true);
        FAIL() << "S2 is not in stops.txt as such";
    } catch (const GtfsError& e) {
        EXPECT_EQ(e.file(), "stop_times.txt");
        EXPECT_EQ(e.line(), 3);
        EXPECT_EQ(e.message(),
                  "stop_id \"S2\" is not in stops.txt; stops.txt gives it on line 3 as \"<U+FEFF>S2\", with a byte "
                  "order mark (U+FEFF) before it: a file joined from two, each with its mark");
    }
    // The mark on the side that names the id.
    FeedFiles naming = feedOf(kStops, "", "");
    naming["stop_times.txt"] = "trip_id,stop_id,stop_sequence\nT1,S1,1\n" + bom + "T1,S2,2\n";
    try {
        parseFeed(naming, true);
        FAIL() << "the trip id holds the mark";
    } catch (const GtfsError& e) {
        EXPECT_EQ(e.line(), 3);
        EXPECT_EQ(e.message().rfind("trip_id \"<U+FEFF>T1\" is not in trips.txt (the id holds a byte order mark", 0),
                  0u)
            << e.message();
    }
}
