#pragma once
// The routes of a fare folder, for choosing a route by name.
//
// Every fare file NNNNN.hy3 of the folder is a route (names without leading
// zeros, the names a reset reads). Where `hy3 from-gtfs --all` wrote an
// index.csv into the folder, its lines give the first and last stop, the
// number of stops, the route's long name, the headsign and a via stop (which
// tells routes with the same ends apart); any other route is described from
// its fare file. The English stop names of NNNNNen.csv beside a fare file
// are searched too.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace app {

struct RouteEntry {
    std::string number;     // "12": the route field's text and the file's base name
    std::string firstStop;  // UTF-8
    std::string lastStop;
    int stops = 0;
    std::string routeId;  // from index.csv, empty otherwise
    bool fromIndex = false;
    std::vector<std::string> stopNames;     // every stop of the fare file, in order
    std::string longName, headsign, via;    // from index.csv, empty otherwise
    std::vector<std::string> englishNames;  // from NNNNNen.csv, empty otherwise
};

// The routes of `folder` (empty: the current folder), by route number.
// Unreadable files are left out; a damaged index.csv is ignored.
std::vector<RouteEntry> loadRouteCatalog(const std::string& folder);

// A text reduced for matching: full width and half width alike (so ﾄｳｷｮｳ is
// トウキョウ), hiragana as katakana, long vowels written as ー (so ほんちょう
// matches the spoken ホンチョー), Latin letters in lower case, blanks and
// punctuation dropped.
std::string matchKey(std::string_view text);

// The kana reading of a name (for example the speech layer's), used so that
// a filter typed in kana finds names written in kanji. May be empty.
using ReadingOf = std::function<std::string(std::string_view)>;

// True when the route matches the filter text: an empty filter matches
// everything; digits match route numbers starting with them; any text
// matches when it is part of the name, reading or English name of a stop of
// the route (the first and last stop at least), or of the route id.
bool routeMatches(const RouteEntry& route, std::string_view filter, const ReadingOf& readingOf = {});

// Caches readings and filters a catalog; readings are asked once per name.
class RouteFilter {
public:
    RouteFilter(std::vector<RouteEntry> routes, ReadingOf readingOf);
    const std::vector<RouteEntry>& routes() const { return routes_; }
    // Positions in routes() of the entries that match: for a number, the
    // route of that number first, then those it begins, then the rest in
    // order.
    std::vector<int> matching(std::string_view filter) const;

private:
    struct Keys {
        std::string number, names, readings, english, routeId;
    };
    std::vector<RouteEntry> routes_;
    std::vector<Keys> keys_;
};

}  // namespace app
