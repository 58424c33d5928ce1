// The GTFS import of hy3 from-gtfs: zip reading, CSV, feed parsing, pattern
// grouping and route building. Any bytes give a feed or a GtfsError, never
// a crash, a read past the end or unbounded work; what is built holds
// together and writes a fare file that reads back the same.
//
// An input starting with "PK" is a .zip of a feed. Any other input is a
// feed in sections, each starting with a line "=== NAME" (the file's
// name); an input without such lines is one file, tried in turn as each of
// the feed's files of a small good feed.
#include "FuzzCheck.h"

#include "fare/FareFile.h"
#include "media/EnglishNames.h"
#include "gtfs/TripTimes.h"
#include "gtfs/GtfsCsv.h"
#include "gtfs/GtfsFeed.h"
#include "gtfs/GtfsRoute.h"
#include "gtfs/GtfsZip.h"

#include <cstdint>
#include <memory>
#include <string>

using namespace gtfs;

namespace {

// At most this many routes and patterns are built per input.
constexpr std::size_t kMaxBuilt = 8;

const FeedFiles& goodFeed() {
    static const FeedFiles f = {
        {"stops.txt", "stop_id,stop_name,zone_id\nS1,駅前,A\nS2,本町,B\nS3,港,A\n"},
        {"routes.txt", "route_id,route_short_name\nR,5\n"},
        {"trips.txt", "route_id,trip_id,direction_id,trip_headsign\nR,T1,0,港\nR,T2,1,\n"},
        {"stop_times.txt",
         "trip_id,arrival_time,departure_time,stop_id,stop_sequence\nT1,23:50:00,23:51:00,S1,1\n"
         "T1,,,S2,2\nT1,24:10:00,,S3,3\nT2,6:00:00,6:00:00,S3,1\nT2,6:10:00,6:10:00,S1,2\n"},
        {"fare_attributes.txt", "fare_id,price\nF1,170\nF2,210\nF3,310\n"},
        {"fare_rules.txt", "fare_id,route_id,origin_id,destination_id\nF1,,A,A\nF2,,A,B\nF3,,A,B\nF2,,B,A\n"},
        {"translations.txt",
         "table_name,field_name,language,translation,record_id,field_value\n"
         "stops,stop_name,ja-Hrkt,えきまえ,S1,\nstops,stop_name,en,Ekimae,S1,\n"},
    };
    return f;
}

void checkRoute(const Pattern& p, const RouteData& d) {
    const std::size_t n = p.stops.size();
    FUZZ_CHECK(d.rows.size() == n && d.announcements.size() == n);
    FUZZ_CHECK(d.ticketCount >= 1 && d.ticketCount <= kMaxTickets);
    int last = 0;
    for (const fare::StopRow& row : d.rows) {
        FUZZ_CHECK(row.TicketNumber >= last && row.TicketNumber <= d.ticketCount);
        FUZZ_CHECK(fuzzcheck::isUtf8(row.StopName));
        last = row.TicketNumber;
        for (int j = d.ticketCount + 1; j <= fare::kCellCount; ++j)
            FUZZ_CHECK(row.Cells[static_cast<std::size_t>(j)] == 0);
    }
    FUZZ_CHECK(d.rows.front().TicketNumber == 1 && last == d.ticketCount);
    FUZZ_CHECK(d.announcements.back().linkFlag == 0);
    for (const Warning& w : d.warnings) FUZZ_CHECK(!w.brief.empty() && !w.detail.empty());
    // The timetable and the English names read back as written.
    if (d.times) {
        FUZZ_CHECK(d.times->stops.size() == n);
        gtfs::TripTimesResult back = gtfs::parseTripTimes(gtfs::formatTripTimes(*d.times));
        FUZZ_CHECK(back.ok() && back.times.stops.size() == n);
    }
    FUZZ_CHECK(d.tapeEnglish.size() == (d.englishNames.empty() ? 0 : n));
    std::string names, error;
    FUZZ_CHECK(media::formatEnglishNames(d.englishNames, names, error));
    FUZZ_CHECK(media::parseEnglishNames(names, "en.csv").byStop == d.englishNames);

    fare::EncodeResult bytes = fare::encodeFareFile(d.rows);
    if (!bytes.ok()) return;  // a name too long for a record: the command says so
    std::vector<fare::StopRow> again;
    FUZZ_CHECK(fare::readFareFile(bytes.bytes, again).ok());
    FUZZ_CHECK(again.size() == n);
    for (std::size_t s = 0; s < n; ++s)
        FUZZ_CHECK(again[s].StopName == d.rows[s].StopName && again[s].Cells == d.rows[s].Cells);
    try {
        encodeBroadcastFile(d.announcements);
    } catch (const GtfsError& e) {
        FUZZ_CHECK(!e.message().empty());
    }
}

// Parses the feed and builds what it can, as --list and --all would.
void convert(const FeedSource& source) {
    for (bool withFares : {false, true}) {
        try {
            Feed feed = parseFeed(source, withFares);
            if (!withFares) {
                for (const Route& r : feed.routes) routePatterns(feed, r.id);
                continue;
            }
            FareFinder fares(feed);
            std::size_t built = 0;
            for (const Route& r : feed.routes) {
                for (const Pattern& p : routePatterns(feed, r.id)) {
                    if (built++ >= kMaxBuilt) return;
                    FUZZ_CHECK(!p.trips.empty() && !p.stops.empty());
                    for (bool zero : {false, true}) {
                        try {
                            checkRoute(p, buildRoute(feed, fares, r.id, p, *p.trips.front(), {zero}));
                        } catch (const GtfsError& e) {
                            FUZZ_CHECK(!e.message().empty());
                        }
                    }
                }
            }
        } catch (const GtfsError& e) {
            FUZZ_CHECK(!e.message().empty());
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);

    if (bytes.rfind("PK", 0) == 0) {
        std::unique_ptr<FeedSource> feed;
        try {
            auto zip = std::make_unique<ZipArchive>("feed.zip", bytes);
            // Entries inflate to their stated size, or fail (the first few:
            // many entries may share one piece of data).
            std::vector<std::string> names = zip->names();
            if (names.size() > kMaxBuilt) names.resize(kMaxBuilt);
            for (const std::string& name : names) {
                try {
                    FUZZ_CHECK(zip->read(name).size() == zip->statedSize(name));
                } catch (const GtfsError& e) {
                    FUZZ_CHECK(!e.message().empty());
                }
            }
            feed = zipFeed(std::move(zip));
        } catch (const GtfsError& e) {
            FUZZ_CHECK(!e.message().empty());
            return 0;
        }
        convert(*feed);
        return 0;
    }

    // The CSV reader alone.
    try {
        CsvTable t = CsvTable::parse("t.txt", bytes);
        for (const CsvRow& row : t.rows()) FUZZ_CHECK(row.line >= 1);
    } catch (const GtfsError& e) {
        FUZZ_CHECK(!e.message().empty());
    }

    if (bytes.rfind("=== ", 0) == 0) {
        FeedFiles files;
        std::size_t at = 0;
        while (at < bytes.size()) {
            std::size_t eol = bytes.find('\n', at);
            std::string name = bytes.substr(at + 4, eol == std::string::npos ? std::string::npos : eol - at - 4);
            std::size_t body = eol == std::string::npos ? bytes.size() : eol + 1;
            std::size_t next = bytes.find("\n=== ", body);
            files[name] = bytes.substr(body, next == std::string::npos ? std::string::npos : next + 1 - body);
            at = next == std::string::npos ? bytes.size() : next + 1;
        }
        convert(*memoryFeed(files));
        return 0;
    }
    for (const std::string& name : feedFileNames()) {
        FeedFiles files = goodFeed();
        files[name] = bytes;
        convert(*memoryFeed(files));
    }
    return 0;
}
