/*
 * Builds a searchable list of the routes in a fare folder and filters it by number, stop name,
 * reading, English name or route id. Loading reads index.csv first, then walks the folder, merging
 * each fare file with its index line and its English names, and sorts the result by number. A
 * filter object turns the names into normalised keys once, at construction; each query is
 * normalised by the same function, so both sides must keep using it. The positions a query returns
 * index the filter's own copy of the list.
 */
#include "app/logic/RouteCatalog.h"

#include "fare/FareFile.h"
#include "platform/FileIo.h"
#include "gtfs/GtfsCsv.h"
#include "media/EnglishNames.h"

#include <QList>
#include <QString>

#include <algorithm>
#include <filesystem>
#include <map>

namespace app {

namespace {

namespace fs = std::filesystem;

// index.csv of a whole feed is a few kilobytes; anything far larger is not one.
constexpr std::uintmax_t kMaxIndexBytes = 4u << 20;

// Sets number on success and leaves it untouched otherwise. "12.hy3" gives "12" and "0.hy3" gives
// "0"; "012.hy3", "123456.hy3" and "12.HY3" are refused. The size test comes first so that the
// suffix position cannot go below zero.
bool isRouteFileName(const std::string& name, std::string& number) {
    if (name.size() < 5 || name.compare(name.size() - 4, 4, ".hy3") != 0) return false;
    std::string stem = name.substr(0, name.size() - 4);
    if (stem.empty() || stem.size() > 5) return false;
    if (!std::all_of(stem.begin(), stem.end(), [](char c) { return c >= '0' && c <= '9'; })) return false;
    // A reset reads the route's value without leading zeros: 00012.hy3 is never read.
    if (stem.size() > 1 && stem[0] == '0') return false;
    number = stem;
    return true;
}

// Maps a route number to its index line. A file that cannot be read, or that lacks the number
// column, gives an empty map, and the routes are then described from their fare files. When a
// number appears twice, the later line replaces the earlier one.
std::map<std::string, RouteEntry> readIndex(const fs::path& file) {
    std::map<std::string, RouteEntry> out;
    std::string bytes;
    if (platform::files::readFile(file.string(), kMaxIndexBytes, bytes) != platform::files::ReadStatus::Read)
        return out;
    try {
        gtfs::CsvReader reader("index.csv", bytes);
        const int cNumber = reader.requireColumn("number");
        const int cRoute = reader.column("route_id");
        const int cFirst = reader.column("first_stop");
        const int cLast = reader.column("last_stop");
        const int cStops = reader.column("stops");
        const int cLong = reader.column("route_long_name");
        const int cHeadsign = reader.column("headsign");
        const int cVia = reader.column("via");
        // An optional column that is absent, or a row too short to reach it, reads as empty text
        // instead of indexing outside the row.
        auto field = [](const gtfs::CsvRow& row, int c) -> std::string {
            return c >= 0 && c < static_cast<int>(row.fields.size()) ? row.fields[static_cast<size_t>(c)]
                                                                     : std::string();
        };
        gtfs::CsvRow row;
        while (reader.next(row)) {
            RouteEntry e;
            e.number = field(row, cNumber);
            e.routeId = field(row, cRoute);
            e.firstStop = field(row, cFirst);
            e.lastStop = field(row, cLast);
            e.longName = field(row, cLong);
            e.headsign = field(row, cHeadsign);
            e.via = field(row, cVia);
            // std::stoi throws on empty or non-numeric text. Catching it here costs this row its
            // stop count; the outer handler would discard the whole index.
            try {
                e.stops = std::stoi(field(row, cStops));
            } catch (...) {
                e.stops = 0;
            }
            e.fromIndex = true;
            if (!e.number.empty()) out[e.number] = e;
        }
    } catch (const std::exception&) {
        // Rows already read are dropped too, so a damaged index never describes just part of the
        // folder.
        return {};
    }
    return out;
}

// Both reads finish before e is changed, so a failure leaves the entry as it was. Index values for
// the ends and the stop count take precedence, but stopNames is filled either way, since the index
// has no intermediate stops to search.
bool describeFromFareFile(const fs::path& file, RouteEntry& e) {
    std::string bytes;
    if (fare::readFareFileBytes(file.string(), bytes).status != fare::LoadStatus::Loaded) return false;
    std::vector<fare::StopRow> records;
    if (fare::readFareFile(bytes, records).status != fare::LoadStatus::Loaded || records.empty()) return false;
    if (!e.fromIndex) {
        e.firstStop = records.front().StopName;
        e.lastStop = records.back().StopName;
        e.stops = static_cast<int>(records.size());
    }
    for (const auto& r : records) e.stopNames.push_back(r.StopName);
    return true;
}

// The vowel a katakana ends in, for writing long vowels alike.
char vowelOf(char32_t c) {
    static const std::u32string a = U"アカガサザタダナハバパマヤラワァャヮ";
    static const std::u32string i = U"イキギシジチヂニヒビピミリィ";
    static const std::u32string u = U"ウクグスズツヅヌフブプムユルゥュヴ";
    static const std::u32string e = U"エケゲセゼテデネヘベペメレェ";
    static const std::u32string o = U"オコゴソゾトドノホボポモヨロヲォョ";
    if (a.find(c) != std::u32string::npos) return 'a';
    if (i.find(c) != std::u32string::npos) return 'i';
    if (u.find(c) != std::u32string::npos) return 'u';
    if (e.find(c) != std::u32string::npos) return 'e';
    if (o.find(c) != std::u32string::npos) return 'o';
    return 0;
}

// Small vowels such as ァ are left out, unlike in vowelOf: they can carry the vowel being
// lengthened but are not themselves turned into ー.
char pureVowel(char32_t c) {
    switch (c) {
    case U'ア': return 'a';
    case U'イ': return 'i';
    case U'ウ': return 'u';
    case U'エ': return 'e';
    case U'オ': return 'o';
    default: return 0;
    }
}

bool isDigits(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool contains(const std::string& haystack, const std::string& needle) {
    return !needle.empty() && haystack.find(needle) != std::string::npos;
}

}  // namespace

// NFKC must run first: it turns half-width kana and full-width Latin into the forms the range
// tests below expect. Text made up of blanks and punctuation reduces to an empty key.
std::string matchKey(std::string_view text) {
    const QString normal =
        QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).normalized(QString::NormalizationForm_KC);
    std::u32string out;
    for (char32_t c : normal.toUcs4()) {
        if (c >= U'ぁ' && c <= U'ゖ') c += 0x60;  // hiragana to katakana
        if (c < 0x80) {
            if (c >= 'A' && c <= 'Z') c += 'a' - 'A';
            if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) continue;
        } else {
            const QChar::Category cat = QChar::category(c);
            if (QChar::isSpace(c) || QChar::isPunct(c) || cat == QChar::Symbol_Other || cat == QChar::Symbol_Math)
                continue;
        }
        if (const char v = pureVowel(c); v && !out.empty()) {
            const char p = vowelOf(out.back());
            // ホンチョウ: ョ ends in o and ウ follows, so the key is ホンチョー. エイ likewise becomes エー. The
            // test looks at the last character kept, so a dropped blank or hyphen does not
            // separate the two vowels.
            if (p && (p == v || (p == 'o' && v == 'u') || (p == 'e' && v == 'i'))) c = U'ー';
        }
        out.push_back(c);
    }
    return QString::fromUcs4(out.data(), static_cast<qsizetype>(out.size())).toStdString();
}

std::vector<RouteEntry> loadRouteCatalog(const std::string& folder) {
    const fs::path dir = folder.empty() ? fs::path(".") : fs::path(folder);
    std::error_code ec;
    std::vector<RouteEntry> routes;
    const auto index = readIndex(dir / "index.csv");
    // With the error code, a missing folder or a failure midway ends the loop without throwing,
    // and the routes found so far are returned.
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::string number;
        if (!isRouteFileName(it->path().filename().string(), number)) continue;
        RouteEntry e;
        if (auto found = index.find(number); found != index.end()) e = found->second;
        // A route whose fare file cannot be read stays if the index lists it; its stopNames are
        // then empty and its first and last stops remain searchable.
        if (!describeFromFareFile(it->path(), e) && !e.fromIndex) continue;
        e.number = number;
        // A file that breaks its rules gives nothing, as on the board.
        for (auto& [stop, name] : media::readEnglishNames(media::englishNamesPath(dir.string(), number)).byStop)
            e.englishNames.push_back(std::move(name));
        routes.push_back(std::move(e));
    }
    // Without leading zeros a shorter number is a smaller one, so comparing length first gives
    // numeric order: 9, 12, 100.
    std::sort(routes.begin(), routes.end(), [](const RouteEntry& a, const RouteEntry& b) {
        return a.number.size() != b.number.size() ? a.number.size() < b.number.size() : a.number < b.number;
    });
    return routes;
}

bool routeMatches(const RouteEntry& route, std::string_view filter, const ReadingOf& readingOf) {
    RouteFilter one({route}, readingOf);
    return !one.matching(filter).empty();
}

// Fills keys_ in step with routes_, one entry per route at the same position, which matching
// relies on. The readings cache lives for this constructor, so a stop shared by several routes is
// asked for once, even when its reading is empty.
RouteFilter::RouteFilter(std::vector<RouteEntry> routes, ReadingOf readingOf) : routes_(std::move(routes)) {
    std::map<std::string, std::string> readings;
    auto readingKey = [&](const std::string& name) -> std::string {
        if (!readingOf || name.empty()) return {};
        auto [it, fresh] = readings.try_emplace(name);
        if (fresh) it->second = matchKey(readingOf(name));
        return it->second;
    };
    for (const RouteEntry& r : routes_) {
        // "\n" keeps a match from running across two names.
        Keys k{r.number, {}, {}, {}, matchKey(r.routeId)};
        // The ends are added separately because stopNames may be empty or differ from the index;
        // repeated names do no harm in a substring search.
        std::vector<std::string> names = {r.firstStop, r.lastStop};
        names.insert(names.end(), r.stopNames.begin(), r.stopNames.end());
        for (const std::string& name : names) {
            k.names += matchKey(name) + "\n";
            k.readings += readingKey(name) + "\n";
        }
        for (const std::string& name : r.englishNames) k.english += matchKey(name) + "\n";
        keys_.push_back(std::move(k));
    }
}

std::vector<int> RouteFilter::matching(std::string_view filter) const {
    const std::string key = matchKey(filter);
    // The route of exactly that number first, then the numbers it begins,
    // then the routes it names.
    std::vector<int> exact, numbers, named;
    const bool digits = isDigits(key);
    for (size_t i = 0; i < routes_.size(); ++i) {
        const Keys& k = keys_[i];
        const int at = static_cast<int>(i);
        // For "12", route 12 goes to exact, 120 and 1234 to numbers, and route 312 to named if one
        // of its names or its id contains "12". An empty key puts every route in numbers, which
        // keeps catalog order.
        if (digits && k.number == key)
            exact.push_back(at);
        else if (key.empty() || (digits && k.number.rfind(key, 0) == 0))
            numbers.push_back(at);
        else if (contains(k.names, key) || contains(k.readings, key) || contains(k.english, key) ||
                 contains(k.routeId, key))
            named.push_back(at);
    }
    exact.insert(exact.end(), numbers.begin(), numbers.end());
    exact.insert(exact.end(), named.begin(), named.end());
    return exact;
}

}  // namespace app
