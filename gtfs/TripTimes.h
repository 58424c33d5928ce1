#pragma once
// The timetable of one trip of a route, beside its fare file as NNNNNtt.csv,
// for the simulator's timed run. `hy3 from-gtfs` writes it from the trip it
// converts; it can be written by hand as well. UTF-8, one line per stop of
// the fare file in order, after a header line:
//
//   stop,arrival,departure
//   1,07:58:00,08:00:00
//   2,08:03:00,08:03:20
//
// Times are H:MM:SS and may pass 24:00:00 for trips after midnight, as in
// GTFS. A departure before its arrival, or an arrival before the previous
// stop's departure, is an error naming the line.
#include <string>
#include <string_view>
#include <vector>

namespace gtfs {

struct TripStopTime {
    long long arrival = 0;  // seconds after midnight of the service day
    long long departure = 0;
};

struct TripTimes {
    std::vector<TripStopTime> stops;  // stop 1 first

    // Seconds at stop `row` (1-based) and from it to the next; 0 where the
    // timetable does not reach.
    long long dwellSeconds(int row) const;
    long long travelSeconds(int row) const;
};

struct TripTimesResult {
    TripTimes times;
    std::string error;  // "line N: ..." naming the first fault; empty on success
    bool ok() const { return error.empty(); }
};

TripTimesResult parseTripTimes(std::string_view text);
std::string formatTripTimes(const TripTimes& times);

// "HH:MM:SS" of seconds after midnight, and back (-1 when malformed).
std::string formatTripTime(long long seconds);
long long parseTripTime(std::string_view text);

// The file name beside the fare file: "12" gives "12tt.csv".
inline std::string tripTimesFileName(const std::string& route) { return route + "tt.csv"; }

// Reads a route's timetable file; a missing file is no error (empty times,
// empty error), a larger file than any timetable needs is refused.
TripTimesResult readTripTimesFile(const std::string& path);

}  // namespace gtfs
