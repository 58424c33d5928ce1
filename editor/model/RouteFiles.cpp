/*
 * Reads a bus route from a fare file, a fare CSV, a broadcast file or a GTFS feed into an Opened,
 * and encodes a Route back into the files it is saved as. The openers put what went wrong into
 * Opened::error, and finish() comes last in them because it works from the stops, announcements
 * and fare path already filled in. Raw bytes picked up while reading (stop names, the fare file's
 * tail, the broadcast file) travel inside the Route, so that the encoders can hand them back on
 * saving. saveRoute encodes each file before saveTogether gets them in one call, so an encoding
 * error stops the save before that call.
 */
#include "editor/model/RouteFiles.h"

#include "editor/model/SafeSave.h"
#include "fare/FareCsv.h"
#include "fare/FareFile.h"
#include "platform/AppPaths.h"
#include "platform/FileIo.h"
#include "gtfs/GtfsCsv.h"
#include "gtfs/GtfsFeed.h"
#include "gtfs/GtfsRoute.h"
#include "platform/AppPaths.h"
#include "platform/Csv.h"
#include "platform/FileIo.h"

#include <filesystem>
#include <regex>
#include <fstream>
#include <sstream>

namespace editor {

namespace fs = std::filesystem;

namespace {

// Changes only ASCII letters, whatever the locale, so the bytes of a Japanese file name in UTF-8
// pass through untouched.
std::string lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// The size test has to come first: with a tail longer than `s` the subtraction would wrap around.
bool endsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// One to five ASCII digits. The length limit also keeps std::stoi in fileBase within range: the
// largest number let through is 99999.
bool isRouteNumber(const std::string& s) {
    if (s.empty() || s.size() > 5) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// "00012" → "12", as the simulator names the files.
std::string fileBase(const std::string& number) { return std::to_string(number.empty() ? 0 : std::stoi(number)); }

// A whole input file, with the limits and refusals of every reader of the
// program (no folder, FIFO or device; at most `maxBytes`).
bool readText(const std::string& path, std::size_t maxBytes, std::string& bytes, std::string& error) {
    platform::files::Failure failure;
    const platform::files::ReadStatus status = platform::files::readFile(path, maxBytes, bytes, &failure);
    if (status == platform::files::ReadStatus::Read) return true;
    std::string why;
    switch (status) {
    case platform::files::ReadStatus::Missing:
        why = failure.noFolder ? "フォルダーがありません" : "ファイルがありません";
        break;
    case platform::files::ReadStatus::NotAFile: why = "通常のファイルではありません"; break;
    case platform::files::ReadStatus::TooLarge:
        why = std::to_string(failure.size) + " バイトあります（" + std::to_string(maxBytes) + " バイトまで読みます）";
        break;
    default: why = describeError(failure.error); break;
    }
    error = path + ": 開けません（" + why + "）";
    return false;
}

// 64 MiB. finish() treats a larger readings file like one that cannot be read, and the readings
// then come from the announcements.
constexpr std::size_t kMaxReadingsBytes = 64u << 20;

// The readings kept beside a fare file, then those of the announcements.
// A readings file that cannot be read leaves the readings to the
// announcements: it holds nothing the fare file needs.
void finish(Opened& o) {
    // Needs the stops in place, so callers run finish() only after filling them.
    o.route.soundColumn = guessSoundColumn(o.route.stops);
    // One flag per stop, true where the readings file named it. Without such a file they all stay
    // false, and each stop takes its reading from the announcements.
    std::vector<bool> kept(o.route.stops.size(), false);
    if (!o.farePath.empty()) {
        std::string text, ignored;
        if (platform::paths::fileExists(readingsFileName(o.farePath)) &&
            readText(readingsFileName(o.farePath), kMaxReadingsBytes, text, ignored))
            kept = readingsFromText(o.route, text);
    }
    // A reading emptied on purpose stays empty: the announcements fill only
    // the stops the readings file does not name.
    Route fromAnnouncements = o.route;
    // Runs on a copy so that whatever it writes cannot reach the stops flagged in `kept`; the loop
    // below takes over only the others.
    readingsFromAnnouncements(fromAnnouncements);
    for (std::size_t i = 0; i < kept.size(); ++i)
        if (!kept[i]) o.route.stops[i].Reading = fromAnnouncements.stops[i].Reading;
}

// On failure only `error` is set in `o`; the route and broadcastPath are filled after the last
// check has passed.
bool readBroadcastInto(const std::string& path, Opened& o) {
    std::string bytes;
    if (!readText(path, media::kMaxBroadcastFileBytes, bytes, o.error)) return false;
    media::BroadcastData d = media::parseBroadcastData(bytes);
    if (d.status == media::BroadcastStatus::Utf16) {
        o.error = path + ": UTF-16 のファイルは読めません（UTF-8 か Shift_JIS で保存し直してください）";
        return false;
    }
    if (d.status == media::BroadcastStatus::TooManyFields) {
        o.error = path + ": " + std::to_string(d.line) +
                  "行目の項目が3つより多くあります（カンマを含む文は \"...\" で囲みます）";
        return false;
    }
    o.route.announcements = std::move(d.entries);
    // Copied from the route because d.entries has just been moved away. The entries as read and
    // the raw bytes are kept side by side, so that encodeBroadcast can return the bytes themselves
    // while keepsBroadcastBytes() holds.
    o.route.broadcastRead = o.route.announcements;
    o.route.broadcastBytes = std::move(bytes);
    o.broadcastPath = path;
    return true;
}

// The broadcast file of a numbered route's fare file, if there is one.
// One that is there but cannot be read fails the open: saving would replace
// it with the route's (empty) announcements.
bool readSiblingBroadcast(Opened& o, const std::string& broadcastFolder) {
    // A fare file whose name is not a number has no broadcast file to look for, which counts as
    // success. So does a numbered one without a broadcast file, below.
    if (o.routeNumber.empty()) return true;
    // An empty folder argument means the folder of the fare file, so farePath must be set before
    // this call.
    const std::string dir = broadcastFolder.empty() ? fs::path(o.farePath).parent_path().string() : broadcastFolder;
    std::string bc = media::locateBroadcastFile(dir, fileBase(o.routeNumber));
    std::error_code ec;
    if (!fs::exists(bc, ec)) return true;
    // Read into an Opened of its own, so that the fares in `o` are touched only once the broadcast
    // file has been read whole.
    Opened b;
    if (!readBroadcastInto(bc, b)) {
        o.error =
            b.error + "\n放送ファイルを読めないため、運賃ファイルも開きません（保存で放送ファイルを消さないように）。";
        return false;
    }
    o.route.announcements = std::move(b.route.announcements);
    o.route.broadcastRead = std::move(b.route.broadcastRead);
    o.route.broadcastBytes = std::move(b.route.broadcastBytes);
    o.broadcastPath = bc;
    return true;
}

}  // namespace

// One spelling per file, for comparing paths. weakly_canonical resolves links in the part that
// exists and tidies the rest, so a file not yet written gets a key too. If that fails, the
// absolute path is only tidied as text ("/a/b/../c" becomes "/a/c"); if even that path cannot be
// made, the text comes back as given.
std::string pathKey(const std::string& path) {
    std::error_code ec;
    fs::path abs = fs::absolute(path, ec);
    if (ec) return path;
    fs::path canonical = fs::weakly_canonical(abs, ec);
    return (ec ? abs.lexically_normal() : canonical).string();
}

// Forgets the paths of the previous route. An empty `readFrom` means no broadcast file was read,
// so no existing file counts as ours.
void BroadcastSource::reset(const std::string& readFrom) {
    paths_.clear();
    if (!readFrom.empty()) wrote(readFrom);
}

// Adds the path once, however often the route is saved there.
void BroadcastSource::wrote(const std::string& path) {
    if (!holdsOurs(path)) paths_.push_back(pathKey(path));
}

bool BroadcastSource::holdsOurs(const std::string& path) const {
    const std::string key = pathKey(path);
    for (const std::string& p : paths_)
        if (p == key) return true;
    return false;
}

// What saving to `path` would overwrite: nullopt when nothing is there or the file is one this
// route was read from or written to, -1 when a file is there but cannot be read as a broadcast
// file, otherwise its number of announcements. Callers must tell -1 and 0 apart from nullopt.
std::optional<int> BroadcastSource::entriesToReplace(const std::string& path) const {
    std::error_code ec;
    // symlink_status looks at the link itself, so a link whose target is gone still counts as
    // something there.
    if (!fs::exists(fs::symlink_status(path, ec)) || holdsOurs(path)) return std::nullopt;
    Opened there;
    if (!readBroadcastInto(path, there)) return -1;
    return static_cast<int>(there.route.announcements.size());
}

// Leading zeros drop out: "00012" gives 12.hy3 in the folder. An empty number gives 0.hy3, and
// anything else must be digits, since std::stoi throws on other text.
std::string fareFileName(const std::string& folder, const std::string& number) {
    return platform::paths::withTrailingSlash(folder) + fileBase(number) + ".hy3";
}

std::string broadcastFileName(const std::string& folder, const std::string& number) {
    return platform::paths::withTrailingSlash(folder) + fileBase(number) + "tp.csv";
}

// Reads the bytes first and decodes them only if that worked; `r` carries the result of whichever
// step came last. The stops, farePath and routeNumber must be set before readSiblingBroadcast and
// finish, which build on them.
Opened openFareFile(const std::string& path, const std::string& broadcastFolder) {
    Opened o;
    std::string bytes;
    fare::LoadResult r = fare::readFareFileBytes(path, bytes);
    std::vector<fare::StopRow> rows;
    fare::RecordBytes raw;
    if (r.ok()) r = fare::readFareFile(bytes, rows, &raw);
    // A file with zero records is let through and opens as a route, although saveRoute refuses to
    // save one without stops.
    if (!r.ok() && r.status != fare::LoadStatus::ZeroRecords) {
        o.error = path + ": " + (r.status == fare::LoadStatus::OtherError ? r.description : r.message());
        return o;
    }
    o.route.stops = stopsOf(rows);
    // The original bytes of each name go with its stop, so they follow it when stops are moved or
    // deleted; encodeFare passes them back to the encoder. The loop ends at the shorter of the two
    // lists.
    for (std::size_t k = 0; k < o.route.stops.size() && k < raw.names.size(); ++k)
        o.route.stops[k].NameBytes = std::move(raw.names[k]);
    o.route.fareTail = std::move(raw.tail);
    o.farePath = path;
    // The number keeps the zeros of the file name here: "00012.hy3" gives "00012", and fileBase
    // shortens it when a name is built.
    std::string stem = fs::path(path).stem().string();
    if (isRouteNumber(stem)) o.routeNumber = stem;
    if (!readSiblingBroadcast(o, broadcastFolder)) {
        // A fresh Opened carries only the error, so the caller does not get fares without their
        // announcements.
        Opened failed;
        failed.error = o.error;
        return failed;
    }
    finish(o);
    return o;
}

// Takes the fares alone: no broadcast file is looked for, and there are no raw name bytes or tail
// to keep. finish() still finds readings beside the CSV, so 12.csv is paired with 12yomi.csv.
Opened openFareCsv(const std::string& path) {
    Opened o;
    std::string text;
    if (!readText(path, fare::kMaxFareCsvBytes, text, o.error)) return o;
    // UTF-8 or Shift_JIS by the same rule as hy3 build; UTF-16 is refused.
    fare::CsvParseResult r = fare::parseFareCsvBytes(text);
    if (!r.ok()) {
        o.error = path + ": " + japaneseFareCsvError(r.error);
        return o;
    }
    o.route.stops = stopsOf(r.records);
    o.farePath = path;
    std::string stem = fs::path(path).stem().string();
    if (isRouteNumber(stem)) o.routeNumber = stem;
    finish(o);
    return o;
}

Opened openBroadcastFile(const std::string& path) {
    Opened o;
    if (!readBroadcastInto(path, o)) return o;
    // Lower case lets "12TP.CSV" match as well. The 6 cut off below is the length of "tp.csv",
    // which leaves "12".
    std::string name = lower(fs::path(path).filename().string());
    if (endsWith(name, "tp.csv") && isRouteNumber(name.substr(0, name.size() - 6)))
        o.routeNumber = name.substr(0, name.size() - 6);
    finish(o);
    return o;
}

Opened openRouteInFolder(const std::string& folder, const std::string& number, const std::string& broadcastFolder) {
    // Checked before any name is built, because fileBase turns the text into an int.
    if (!isRouteNumber(number)) {
        Opened o;
        o.error = "系統番号は5桁までの数字です";
        return o;
    }
    std::string farePath = fareFileName(folder, number);
    Opened o;
    // The fare file comes first, as opening it brings in the broadcast file too. A broadcast file
    // is opened by itself only when there is no fare file.
    if (platform::paths::fileExists(farePath)) {
        o = openFareFile(farePath, broadcastFolder);
    } else {
        std::string bc =
            media::locateBroadcastFile(broadcastFolder.empty() ? folder : broadcastFolder, fileBase(number));
        if (!platform::paths::fileExists(bc)) {
            o.error = "系統 " + number + " の運賃ファイルも放送ファイルも " + folder + " にありません";
            return o;
        }
        o = openBroadcastFile(bc);
    }
    // Keeps the number as the caller wrote it: asked for "00012", the file 12.hy3 would have given
    // "12".
    o.routeNumber = number;
    return o;
}

Opened openFile(const std::string& path, const std::string& broadcastFolder) {
    std::string name = lower(fs::path(path).filename().string());
    if (endsWith(name, ".hy3")) return openFareFile(path, broadcastFolder);
    // Must stand before the ".csv" test: "12tp.csv" ends with both and would otherwise be read as
    // a fare CSV.
    if (endsWith(name, "tp.csv")) return openBroadcastFile(path);
    if (endsWith(name, ".csv")) return openFareCsv(path);
    if (endsWith(name, ".zip") || fs::is_directory(path)) {
        Opened o;
        o.error = path + ": GTFS-JP は「GTFS-JP から開く」で系統を選んで開きます";
        return o;
    }
    Opened o;
    o.error = path + ": 運賃ファイル (.hy3)、運賃CSV (.csv)、放送ファイル (tp.csv) のどれでもありません";
    return o;
}

std::string japaneseFareCsvError(const std::string& error) {
    // Compiled on the first call and kept, since building the regexes costs far more than applying
    // them to one message.
    static const std::vector<std::pair<std::regex, std::string>> rules = [] {
        std::vector<std::pair<std::regex, std::string>> r;
        auto add = [&](const char* english, const char* japanese) { r.emplace_back(std::regex(english), japanese); };
        add("^line (\\d+): ", "$1行目: ");
        add("a record needs a record number, a stop name and a ticket number",
            "レコードには番号、停留所名、整理券番号が要ります");
        add("more than (\\d+) records; a fare file holds at most \\d+",
            "レコードが $1 件を超えています（運賃ファイルは $1 件まで）");
        add("(\\d+) fields after the ticket number; a record holds at most (\\d+) cells and an English name",
            "整理券番号の後に $1 項目あります（運賃 $2 個と英語名まで）");
        add("record number \"(.*)\" where (\\d+) was expected", "レコード番号が「$1」です（$2 のはずです）");
        add("the stop name is (\\d+) bytes in code page 932; at most (\\d+) fit",
            "停留所名がシフトJISで $1 バイトあります（$2 バイトまで）");
        add("the stop name holds (.*), which code page 932 cannot hold",
            "停留所名の $1 はシフトJIS（コードページ932）で書けません");
        add("the stop name holds (.*), which code page 932 reads back as (.*); write that instead",
            "停留所名の $1 はシフトJISでは $2 になります。そちらで書いてください");
        add("ticket number: ", "整理券番号: ");
        add("cell (\\d+): ", "運賃 $1: ");
        add("\"(.*)\" is not a whole number", "「$1」は整数ではありません");
        add("(\\S+) does not fit in 16 bits \\(-32768\\.\\.32767\\)",
            "$1 は16ビットの範囲（-32768～32767）を超えています");
        // The group carries along whatever stands before the message, including a prefix already
        // translated.
        add("^(.*)no records$", "$1レコードがありません");
        add("the file is UTF-16; save it as UTF-8 or as Shift_JIS \\(code page 932\\)",
            "UTF-16 のファイルは読めません（UTF-8 か Shift_JIS で保存し直してください）");
        add("byte (0x[0-9A-F]{2}) is neither UTF-8 nor code page 932",
            "バイト $1 は UTF-8 でもシフトJISでもありません");
        add("byte (0x[0-9A-F]{2}) is not UTF-8", "バイト $1 は UTF-8 ではありません");
        return r;
    }();
    std::string out = error;
    for (const auto& [english, japanese] : rules) out = std::regex_replace(out, english, japanese);
    return out;
}

// On a GtfsError the patterns gathered so far are still returned, with `error` set. `error` is not
// cleared on success, so the caller passes in an empty string.
std::vector<GtfsPattern> listGtfsPatterns(const std::string& feedPath, std::string& error) {
    std::vector<GtfsPattern> out;
    try {
        gtfs::Feed feed = gtfs::parseFeed(*gtfs::openFeed(feedPath), false);
        for (const gtfs::Route& r : feed.routes) {
            // The short name is preferred, then the id, and neither is used unless it could name a
            // file: short name "急行" with id "12" gives "12". Otherwise the number stays empty.
            std::string number = isRouteNumber(r.shortName) ? r.shortName : isRouteNumber(r.id) ? r.id : "";
            for (const gtfs::Pattern& p : gtfs::routePatterns(feed, r.id)) {
                GtfsPattern g;
                g.routeId = r.id;
                g.pattern = p.number;
                g.number = number;
                // A pattern holds indexes into feed.stops, not the stops themselves.
                const gtfs::Stop* first = &feed.stops[p.stops.front()];
                const gtfs::Stop* last = &feed.stops[p.stops.back()];
                g.label = (r.shortName.empty() ? r.id : r.shortName) + " " + r.longName + "  " +
                          (first ? first->name : "") + " → " + (last ? last->name : "") + "（" +
                          std::to_string(p.stops.size()) + "停留所）";
                out.push_back(std::move(g));
            }
        }
    } catch (const gtfs::GtfsError& e) {
        error = e.what();
    }
    return out;
}

Opened openGtfsPattern(const std::string& feedPath, const std::string& routeId, int pattern) {
    Opened o;
    try {
        gtfs::Feed feed = gtfs::parseFeed(*gtfs::openFeed(feedPath), true);
        const gtfs::Route* route = feed.route(routeId);
        if (!route) {
            o.error = "routes.txt: 系統「" + routeId + "」がありません";
            return o;
        }
        std::vector<gtfs::Pattern> patterns = gtfs::routePatterns(feed, routeId);
        // Patterns count from 1: with three of them, 1 to 3 are accepted and 3 takes patterns[2].
        // The test for less than 1 comes first, so the cast never sees a negative number.
        if (pattern < 1 || static_cast<size_t>(pattern) > patterns.size()) {
            o.error = "系統「" + routeId + "」に経路 " + std::to_string(pattern) + " はありません";
            return o;
        }
        const gtfs::Pattern& p = patterns[static_cast<size_t>(pattern - 1)];
        // The first trip of the pattern stands for the whole of it when the route is built.
        gtfs::RouteData data = gtfs::buildRoute(feed, routeId, p, *p.trips.front());
        o.route.stops = stopsOf(data.rows);
        // Only the entries are filled in. broadcastBytes stays unset because there is no broadcast
        // file behind them, and farePath stays empty, so finish() takes the readings from these
        // announcements.
        for (const gtfs::Announcement& a : data.announcements)
            o.route.announcements.push_back({a.text, a.linkFlag, a.soundFlag});
        o.routeNumber = isRouteNumber(route->shortName) ? route->shortName : isRouteNumber(route->id) ? route->id : "";
        finish(o);
    } catch (const gtfs::GtfsError& e) {
        // Drops whatever was filled in before the exception, leaving only the error.
        o = Opened{};
        o.error = e.what();
    }
    return o;
}

// Overwrites `error` with the encoder's result and returns an empty string on failure, so callers
// test `error` rather than the bytes.
std::string encodeFare(const Route& route, std::string& error) {
    fare::RecordBytes raw;
    // One entry per stop, in the order of the stops, so that names and rows line up by index.
    for (const Stop& s : route.stops) raw.names.push_back(s.NameBytes);
    raw.tail = route.fareTail;
    fare::EncodeResult r = fare::encodeFareFile(rowsOf(route.stops), &raw);
    error = r.error;
    return r.ok() ? r.bytes : std::string();
}

std::string encodeBroadcast(const Route& route, std::string& error) {
    error.clear();
    // Announcements that still count as unchanged go back as the very bytes read, which keeps the
    // file's own encoding and quoting.
    if (route.keepsBroadcastBytes()) return *route.broadcastBytes;
    std::vector<gtfs::Announcement> entries;
    for (const media::AnnouncementEntry& e : route.announcements) entries.push_back({e.Text, e.LinkFlag, e.SoundFlag});
    try {
        error.clear();
        return gtfs::encodeBroadcastFile(entries);
    } catch (const gtfs::GtfsError& e) {
        error = e.what();
        return "";
    }
}

std::string fareCsvText(const Route& route) {
    std::string text;
    // Record numbers start at 1 and follow the present order of the stops, whatever was inserted
    // or moved.
    for (size_t k = 0; k < route.stops.size(); ++k)
        text += fare::formatFareCsvLine(static_cast<int>(k + 1), route.stops[k]) + "\n";
    return text;
}

// "dir/12.hy3" gives "dir/12yomi.csv". Only the stem counts, so 12.hy3 and 12.csv in one folder
// share a readings file.
std::string readingsFileName(const std::string& farePath) {
    const fs::path p(farePath);
    return (p.parent_path() / (p.stem().string() + "yomi.csv")).string();
}

// Empty when no stop has a reading. Otherwise each stop gets a line, even one without a reading:
// that keeps line and row numbers in step and records a reading emptied on purpose.
std::string readingsText(const Route& route) {
    bool any = false;
    for (const Stop& s : route.stops) any = any || !s.Reading.empty();
    if (!any) return "";
    std::string text;
    for (const Stop& s : route.stops)
        text += platform::csv::quoteField(s.StopName) + "," + platform::csv::quoteField(s.Reading) + "\n";
    return text;
}

std::vector<bool> readingsFromText(Route& route, const std::string& text) {
    std::vector<std::pair<std::string, std::string>> lines;
    try {
        platform::csv::CsvOptions options;
        // A blank line must count, or the lines after it would move up a row and miss their stops
        // in the first pass.
        options.skipBlankLines = false;
        platform::csv::CsvReader reader(text, options);
        platform::csv::CsvRecord record;
        while (reader.next(record))
            lines.emplace_back(record.fields.empty() ? "" : record.fields[0],
                               record.fields.size() > 1 ? record.fields[1] : "");
    } catch (const platform::csv::CsvError&) {
        // What was read before the fault still counts.
    }
    std::vector<bool> used(lines.size(), false), matched(route.stops.size(), false);
    auto take = [&](std::size_t stop, std::size_t k) {
        // Marks both sides, so a line serves one stop only and a stop is not filled twice.
        used[k] = matched[stop] = true;
        route.stops[stop].Reading = lines[k].second;
    };
    // Has to finish before the search by name, which could otherwise take a line belonging to a
    // later stop of the same name in the same row.
    for (std::size_t i = 0; i < route.stops.size() && i < lines.size(); ++i)
        if (lines[i].first == route.stops[i].StopName) take(i, i);
    for (std::size_t i = 0; i < route.stops.size(); ++i) {
        if (matched[i]) continue;
        for (std::size_t k = 0; k < lines.size(); ++k)
            if (!used[k] && lines[k].first == route.stops[i].StopName) {
                take(i, k);
                break;
            }
    }
    return matched;
}

std::string saveRoute(const Route& route, const std::string& farePath, const std::string& broadcastPath) {
    if (route.stops.empty()) return "停留所がないので保存できません";
    std::string error;
    // `paths` and `contents` run in parallel: whatever is added to one must be added to the other
    // at the same position.
    std::vector<std::string> paths{farePath}, contents{encodeFare(route, error)};
    if (!error.empty()) return error;
    // An empty broadcastPath saves the route without its announcements.
    if (!broadcastPath.empty()) {
        contents.push_back(encodeBroadcast(route, error));
        if (!error.empty()) return error;
        paths.push_back(broadcastPath);
    }
    // Readings that the announcements give again on opening need no file:
    // a route saved unchanged writes no file it was not read from.
    Route fromAnnouncements = route;
    // Emptied first, so that what remains afterwards comes from the announcements alone and can be
    // compared with the route's own readings.
    for (Stop& stop : fromAnnouncements.stops) stop.Reading.clear();
    readingsFromAnnouncements(fromAnnouncements);
    bool ownReadings = false;
    for (std::size_t k = 0; k < route.stops.size(); ++k)
        ownReadings = ownReadings || route.stops[k].Reading != fromAnnouncements.stops[k].Reading;
    const std::string readings = readingsText(route), readingsPath = readingsFileName(farePath);
    // An existing readings file is rewritten even with empty text; left alone, its old readings
    // would come back at the next opening.
    if ((ownReadings && !readings.empty()) || platform::paths::fileExists(readingsPath)) {
        paths.push_back(readingsPath);
        contents.push_back(readings);
    }
    return saveTogether(paths, contents);
}

// Writes the fares only; announcements and readings are not saved with the CSV.
std::string saveFareCsv(const Route& route, const std::string& path) {
    if (route.stops.empty()) return "停留所がないので保存できません";
    return saveTogether({path}, {fareCsvText(route)});
}

}  // namespace editor
