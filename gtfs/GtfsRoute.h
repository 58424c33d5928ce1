#pragma once
// One stop sequence of a feed turned into what the simulator reads: the
// rows of a fare file and the entries of a broadcast file.
//
// Fares are found per stretch: a run of stops of one fare zone (zone_id),
// all of which pay the same. Ticket numbers: ticket 1 is issued at the
// first stop, and the next number only where boarding gives other fares
// than boarding at the stop before: a stretch keeps the ticket of the
// stretch before when the fares from both to every later stop are the same
// (a flat fare has one ticket number; the last stop, where nobody boards,
// keeps the number before it). Each stop's row carries the number issued
// there.
//
// Fares: cell j of the row of stop s is the fare from the stretch where
// ticket j was first issued to the stretch of s. At stops up to and
// including the one where ticket j is first issued the cell is 0 (nobody
// alighting there can hold it yet); cells above the last ticket number are
// 0 too.
//
// A fare between two zones comes from fare_rules.txt: a rule matches when
// each of its route_id, origin_id and destination_id is empty or equal to
// the route and the two zones, and its fare's agency_id is empty, that of
// the route, or one no route names (rules with a contains_id are not used).
// Rules naming the route come before rules without route_id; among those,
// rules naming both zones before rules naming one, before rules naming
// none. Rules that are equal so far and give different prices are how a
// feed prices a route that passes a zone twice: the rides of the stop
// sequence from the one zone to the other (from where a ticket is issued to
// the first stop of a stretch in the other zone) are ordered by the number
// of stops travelled, the prices by amount, and the k-th shortest length
// of ride takes the k-th lowest price (rides of the same length the same
// price, longer rides than prices the highest); a single ride takes the
// lowest. Two zones that no rule matches
// are an error, since the board would show a wrong fare, unless the cells
// are asked to be written as 0.
//
// Broadcast entries, one per stop: entry k is spoken when the bus leaves
// stop k and announces stop k + 1, with link flag 1 so that it steps the
// board to row k + 1. Entry 1 is worded as the departure (with the trip's
// headsign, or the last stop when it has none or one that code page 932
// cannot hold: 「このバスは…行きです。」; a loop's name, ending in 循環 or
// 回り, without 行き; a route's label and its destination, split by a
// blank, with 「、」 between them), the entry before the last
// announces the terminal, and the last entry is the arrival there (link
// flag 0). Each stop name is followed by its kana reading from
// translations.txt as ｜name《reading》, so the speech reads the whole name
// that way; a platform is announced by its station (Feed::announced), and a
// part of a headsign that is the name of a stop takes that stop's reading. The first and the last two entries have
// sound flag 2, the others 1.
//
// The timetable is that of `headsignTrip`, the trip converted: its
// arrival and departure at each stop. A stop without one of the two takes
// the other; a stop without either takes times shared out evenly, by the
// number of stops, between the stops around it that give one. A trip whose
// first or last stop gives no time, or a feed without times, has none.
//
// English texts, when translations.txt gives English (en) names for stops
// of the sequence: the name of each such stop (long vowels written plain,
// Ōdōri as Odori), and for each entry that
// announces a next stop "The next stop is <its English name>." (none for
// the arrival, nor for a next stop without an English name).
#include "fare/FareTable.h"
#include "gtfs/GtfsCsv.h"
#include "gtfs/GtfsFeed.h"
#include "gtfs/TripTimes.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace gtfs {

inline constexpr int kMaxTickets = fare::kCellCount;  // 150
inline constexpr int kMaxStops = fare::kRowCount;     // 301
inline constexpr int kBoardCells = 24;                // fare cells on the board

struct Announcement {
    std::string text;  // UTF-8
    std::int16_t linkFlag = 0;
    std::int16_t soundFlag = 0;
};

// Something the files hold that the user should know: `brief` for the
// index file, `detail` naming route, stops and fares.
struct Warning {
    std::string brief;
    std::string detail;
};

struct RouteData {
    std::vector<fare::StopRow> rows;  // one per stop, names as code page 932 reads them back
    std::vector<Announcement> announcements;
    int ticketCount = 0;
    std::vector<Warning> warnings;
    std::vector<std::string> unreadNames;     // stop names without a reading in the feed
    std::optional<TripTimes> times;           // the converted trip's timetable
    std::map<int, std::string> englishNames;  // stop number (1-based) → English name
    std::vector<std::string> tapeEnglish;     // per announcement, "" = none; empty without English names
};

struct BuildOptions {
    // Cells of two zones without a fare are written as 0 (blank on the
    // board under the default zero mode) with a warning, not refused.
    bool missingAsZero = false;
};

// Finds fares by the rules above. The rules are kept by route and sorted
// by zones (Feed::fareRules), so that a lookup reads the few rules of that
// route and pair of zones, however many routes the feed holds.
class FareFinder {
public:
    explicit FareFinder(const Feed& feed);
    // The prices on `routeId` from zone `origin` to zone `destination` of
    // the best rules, distinct and lowest first; empty when no rule matches.
    std::vector<int> fares(const std::string& routeId, const std::string& origin, const std::string& destination) const;
    // The same by position in Feed::routes (kNone: none) and zone number
    // (kNone: a stop without a zone, kNoSuchZone: a zone no rule names).
    static constexpr std::uint32_t kNoSuchZone = kNone - 1;
    std::vector<int> fares(std::uint32_t routePos, std::uint32_t origin, std::uint32_t destination) const;
    // The lowest of them; nothing when no rule matches.
    std::optional<int> fare(const std::string& routeId, const std::string& origin,
                            const std::string& destination) const;
    // How many rules were left out for their contains_id.
    std::size_t containsRules() const { return feed_.containsRules; }

private:
    const Feed& feed_;
    std::vector<bool> agencyNamedByRoute_;  // per fare: its agency_id is one that routes.txt names
};

// Fares that no rule gives, for a route converted without
// BuildOptions::missingAsZero: how many of the pattern's zone pairs (a
// zone of boarding and one of alighting) have none, and, when a stop
// without a zone_id is the cause, which ("市役所前 on line 6 of stops.txt has
// no zone_id").
class UnpricedError : public GtfsError {
public:
    UnpricedError(const std::string& message, std::size_t missingPairs, std::size_t zonePairs, std::string cause = {});
    std::size_t missingPairs() const { return missingPairs_; }
    std::size_t zonePairs() const { return zonePairs_; }
    const std::string& cause() const { return cause_; }

private:
    std::size_t missingPairs_, zonePairs_;
    std::string cause_;
};

// A stop name that code page 932 cannot hold: the fare file cannot be
// written, but the other patterns of a feed can.
class UnwritableNameError : public GtfsError {
public:
    using GtfsError::GtfsError;
};

// The fare rows and announcements of `pattern` of `routeId`; the departure
// names the headsign of `headsignTrip` (its last stop when it has none). A
// feed read without fares, a sequence of fewer than two or more than 301
// stops, more than 150 ticket numbers, two zones without a fare (unless
// options.missingAsZero), a stop name that code page 932 cannot hold are
// GtfsErrors naming what is at fault. Warnings: fares chosen by the length
// of the ride, cells written as 0, ticket numbers above the board's 24
// cells, readings that code page 932 cannot hold (left out).
RouteData buildRoute(const Feed& feed, const std::string& routeId, const Pattern& pattern, const Trip& headsignTrip,
                     const BuildOptions& options = {});
// The same with the rules already indexed (quicker for many patterns).
RouteData buildRoute(const Feed& feed, const FareFinder& fares, const std::string& routeId, const Pattern& pattern,
                     const Trip& headsignTrip, const BuildOptions& options = {});

// A broadcast file's bytes: each entry as "text",link,sound with CR LF, in
// code page 932.
std::string encodeBroadcastFile(const std::vector<Announcement>& entries);

}  // namespace gtfs
