#pragma once
// A GTFS-JP feed as the import needs it: stops with their fare zones,
// routes, trips with their stop sequences, fares and fare rules, and the
// kana readings of translations.txt.
//
// Reading is lenient (see GtfsCsv.h), checking is strict: a required file
// or column that is missing, an empty or repeated id, a trip naming an
// unknown route, a stop_time naming an unknown trip or stop, a stop_sequence
// that is no whole number or repeats within its trip, a fare rule naming an
// unknown fare or route, or a price that is no whole number of yen is a
// GtfsError naming the file and the line.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace platform::csv {
class CsvSource;
}

namespace gtfs {

using ByteStream = platform::csv::CsvSource;
class ZipArchive;

// Where the files of a feed are read from: a folder, a .zip, or memory.
class FeedSource {
public:
    virtual ~FeedSource() = default;
    // Whether the feed holds a file of that name ("stops.txt").
    virtual bool has(const std::string& name) const = 0;
    // The file's bytes as a stream. A file that is there but cannot be read
    // (a folder, a named pipe, a device, no permission) is a GtfsError
    // saying what it is.
    virtual std::unique_ptr<ByteStream> open(const std::string& name) const = 0;
};

// The feed of a folder or a .zip. In a .zip whose files lie in one folder
// (feed/stops.txt) that folder is taken. A path that is neither, or cannot
// be read, is a GtfsError naming the path, and so is a feed whose files
// would take more than kMaxFeedBytes together (a .zip by the sizes its
// directory states).
std::unique_ptr<FeedSource> openFeed(const std::string& path);
// The feed of an archive, taken as openFeed takes a .zip.
std::unique_ptr<FeedSource> zipFeed(std::unique_ptr<ZipArchive> zip);

// Feed files in memory by name ("stops.txt"), their bytes as read.
using FeedFiles = std::map<std::string, std::string>;
// A feed of files in memory, which must outlive it.
std::unique_ptr<FeedSource> memoryFeed(const FeedFiles& files);

// The names of the files read (the others are not looked at).
const std::vector<std::string>& feedFileNames();

inline constexpr std::uint32_t kNone = 0xFFFFFFFFu;  // no stop, route or zone

struct Stop {
    std::string id;
    std::string name;  // on one line: line breaks of a quoted field are taken out
    std::string zone;  // zone_id; empty when the stop has none
    int line = 0;
    int locationType = 0;          // location_type: 0 a stop or platform, 1 a station, ...
    std::uint32_t parent = kNone;  // the station (location_type 1) of a platform, as a position in Feed::stops
    // Of a station: its platforms lie in different fare zones (or in
    // another zone than the station's own), so they are told apart by name.
    bool platformsDifferInFares = false;
};

struct Route {
    std::string id;
    std::string shortName;
    std::string longName;
    std::string agencyId;  // empty when routes.txt gives none
    int line = 0;
};

struct Trip {
    std::string id;
    std::string routeId;
    std::string directionId;  // "0", "1" or empty
    std::string headsign;
    int line = 0;
    std::vector<std::uint32_t> stops;  // in stop_sequence order, as positions in Feed::stops
    // The arrival and departure of each stop (as seconds after midnight of
    // the service day, -1 where stop_times.txt leaves it empty), beside
    // `stops`; empty when the feed gives no times.
    struct Times {
        std::int32_t arrival = -1, departure = -1;
    };
    std::vector<Times> times;
    // Beside `stops`: true where pickup_type is 1 (a stop where nobody
    // boards, 降車専用); empty when stop_times.txt has no pickup_type.
    std::vector<bool> noPickup;
};

struct Fare {
    std::string id;
    int price = 0;         // yen
    std::string agencyId;  // the agency whose routes it is for; empty: any
    int line = 0;
};

// A rule of fare_rules.txt, kept small: a feed of a whole region holds
// millions. Rules with a contains_id are only counted (Feed::containsRules).
struct FareRule {
    std::uint32_t fare = 0;             // position in Feed::fares
    std::uint32_t origin = kNone;       // zone number (Feed::zones); kNone: any zone
    std::uint32_t destination = kNone;  // the same
};

struct Reading {
    std::string kana;
    int line = 0;  // of translations.txt
};

struct Feed {
    std::vector<Stop> stops;
    std::vector<Route> routes;
    std::vector<Trip> trips;  // in the order of trips.txt
    std::vector<Fare> fares;
    // The rules of each route by its position in `routes`, the rules
    // without route_id last; each list sorted by origin and destination
    // (kNone last), so that the rules of one pair of zones lie together.
    // A whole-feed conversion drops a route's list once it is done with it.
    std::vector<std::vector<FareRule>> fareRules;
    std::size_t containsRules = 0;  // rules left out for their contains_id
    bool hasFares = false;          // fare_attributes.txt and fare_rules.txt were read
    // The zone_ids of stops and fare rules, numbered in the order first met.
    std::vector<std::string> zones;
    std::unordered_map<std::string, std::uint32_t> zoneIndex;
    // The zone's number, or kNone when the feed names no such zone.
    std::uint32_t zoneNumber(const std::string& zone) const;

    const Stop* stop(const std::string& id) const;
    const Route* route(const std::string& id) const;
    const Trip* trip(const std::string& id) const;
    const Fare* fare(const std::string& id) const;
    // The first stop of that name, or nullptr.
    const Stop* stopNamed(const std::string& name) const;
    // The stop as it is announced: a platform's station (location_type 1),
    // unless the platform has a reading of its own and the station none;
    // else the stop itself.
    const Stop& announced(const Stop& s) const;
    // The stop's name in a fare file: the name of the station it is
    // announced by, unless the platforms of that station differ in fares.
    const std::string& fareName(const Stop& s) const;

    // The kana reading (ja-Hrkt) of a stop's name, or of a trip's headsign;
    // one given for the record's id comes before one given for the text.
    std::optional<Reading> stopReading(const Stop& s) const;
    std::optional<Reading> headsignReading(const Trip& t) const;
    // The English name (language en) of a stop, looked up the same way;
    // Reading::kana holds the English text.
    std::optional<Reading> stopEnglish(const Stop& s) const;

    // Readings: "table/field" → id → reading, and "table/field" → text → reading.
    std::map<std::string, std::unordered_map<std::string, Reading>> readingsById;
    std::map<std::string, std::unordered_map<std::string, Reading>> readingsByText;
    // English names, kept alike.
    std::map<std::string, std::unordered_map<std::string, Reading>> englishById;
    std::map<std::string, std::unordered_map<std::string, Reading>> englishByText;

    // feed_info.txt's feed_start_date and feed_end_date as written
    // (YYYYMMDD), empty when the feed gives none.
    std::string feedStartDate, feedEndDate;

    std::unordered_map<std::string, std::size_t> stopIndex, routeIndex, tripIndex, fareIndex, stopNameIndex;
    // The trips of each route, in the order of trips.txt.
    std::unordered_map<std::string, std::vector<std::size_t>> routeTrips;
};

// Builds the feed from its files. Without `withFares` the fare files are
// neither needed nor read (enough for listing the routes).
Feed parseFeed(const FeedSource& files, bool withFares);
Feed parseFeed(const FeedFiles& files, bool withFares);

// A warning when the dates feed_info.txt gives for the feed do not cover
// `today` (year, month, day): its fares and times may not be those the
// buses run; empty when they do, or when the feed gives no such dates.
std::string feedDatesWarning(const Feed& feed, int year, int month, int day);

// A distinct stop sequence of a route: the trips of one direction that call
// at the same stops in the same order.
struct Pattern {
    int number = 0;  // 1-based, as --list shows it
    std::string directionId;
    std::vector<std::uint32_t> stops;  // positions in Feed::stops
    std::vector<const Trip*> trips;    // in the order of trips.txt
};

// The route's patterns: direction 0 before 1 before none, and within a
// direction in the order their first trip appears in trips.txt. Trips
// without stop times are left out. Takes time in proportion to the stop
// times of the route's trips, however many patterns there are.
std::vector<Pattern> routePatterns(const Feed& feed, const std::string& routeId);

}  // namespace gtfs
