#include "gtfs/TripTimes.h"

#include "platform/FileIo.h"
#include "gtfs/GtfsCsv.h"

#include <charconv>
#include <cstdio>

namespace gtfs {

namespace {
// 301 stops of about 30 bytes each; anything far larger is no timetable.
constexpr std::uintmax_t kMaxTripTimesBytes = 256 * 1024;

bool number(std::string_view s, long long& out) {
    if (s.empty()) return false;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size() && out >= 0;
}
}  // namespace

long long TripTimes::dwellSeconds(int row) const {
    if (row < 1 || row > static_cast<int>(stops.size())) return 0;
    const auto& s = stops[static_cast<size_t>(row - 1)];
    return s.departure - s.arrival;
}

long long TripTimes::travelSeconds(int row) const {
    if (row < 1 || row >= static_cast<int>(stops.size())) return 0;
    return stops[static_cast<size_t>(row)].arrival - stops[static_cast<size_t>(row - 1)].departure;
}

long long parseTripTime(std::string_view text) {
    const size_t a = text.find(':');
    const size_t b = a == std::string_view::npos ? a : text.find(':', a + 1);
    if (b == std::string_view::npos) return -1;
    long long h = 0, m = 0, s = 0;
    if (!number(text.substr(0, a), h) || !number(text.substr(a + 1, b - a - 1), m) || !number(text.substr(b + 1), s))
        return -1;
    if (b - a - 1 != 2 || text.size() - b - 1 != 2 || m > 59 || s > 59 || h > 99) return -1;
    return h * 3600 + m * 60 + s;
}

std::string formatTripTime(long long seconds) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02lld:%02lld:%02lld", seconds / 3600, seconds / 60 % 60, seconds % 60);
    return buf;
}

TripTimesResult parseTripTimes(std::string_view text) {
    TripTimesResult r;
    auto fail = [&](int line, const std::string& what) {
        r.times.stops.clear();
        r.error = "line " + std::to_string(line) + ": " + what;
        return r;
    };
    try {
        gtfs::CsvReader reader("", text);
        const int cStop = reader.requireColumn("stop");
        const int cArr = reader.requireColumn("arrival");
        const int cDep = reader.requireColumn("departure");
        gtfs::CsvRow row;
        while (reader.next(row)) {
            auto field = [&](int c) {
                return c < static_cast<int>(row.fields.size()) ? row.fields[static_cast<size_t>(c)] : std::string();
            };
            long long stop = 0;
            if (!number(field(cStop), stop) || stop != static_cast<long long>(r.times.stops.size()) + 1)
                return fail(row.line,
                            "stop \"" + field(cStop) + "\" is not stop " + std::to_string(r.times.stops.size() + 1));
            if (r.times.stops.size() >= 301) return fail(row.line, "more than 301 stops");
            TripStopTime t;
            t.arrival = parseTripTime(field(cArr));
            t.departure = parseTripTime(field(cDep));
            if (t.arrival < 0) return fail(row.line, "arrival \"" + field(cArr) + "\" is not a time H:MM:SS");
            if (t.departure < 0) return fail(row.line, "departure \"" + field(cDep) + "\" is not a time H:MM:SS");
            if (t.departure < t.arrival) return fail(row.line, "departure before arrival");
            if (!r.times.stops.empty() && t.arrival < r.times.stops.back().departure)
                return fail(row.line, "arrival before the previous stop's departure");
            r.times.stops.push_back(t);
        }
    } catch (const gtfs::GtfsError& e) {
        return fail(e.line(), e.message());
    }
    return r;
}

std::string formatTripTimes(const TripTimes& times) {
    std::string out = "stop,arrival,departure\r\n";
    for (size_t i = 0; i < times.stops.size(); ++i)
        out += std::to_string(i + 1) + "," + formatTripTime(times.stops[i].arrival) + "," +
               formatTripTime(times.stops[i].departure) + "\r\n";
    return out;
}

TripTimesResult readTripTimesFile(const std::string& path) {
    namespace files = platform::files;
    TripTimesResult r;
    std::string bytes;
    switch (files::readFile(path, kMaxTripTimesBytes, bytes)) {
    case files::ReadStatus::Read: break;
    case files::ReadStatus::Missing: return r;
    case files::ReadStatus::NotAFile: r.error = path + ": not a regular file"; return r;
    case files::ReadStatus::TooLarge:
        r.error = path + ": larger than any timetable (" + std::to_string(kMaxTripTimesBytes) + " bytes at most)";
        return r;
    case files::ReadStatus::Failed: r.error = path + ": cannot be read"; return r;
    }
    r = parseTripTimes(bytes);
    if (!r.ok()) r.error = path + ": " + r.error;
    return r;
}

}  // namespace gtfs
