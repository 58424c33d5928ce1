#include "gtfs/GtfsRoute.h"

#include "media/EnglishNames.h"
#include "platform/Cp932.h"
#include "platform/JapaneseReading.h"
#include "gtfs/GtfsCsv.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

namespace gtfs {
namespace {

// A character as messages name it: "𠮷" (U+20BB7).
std::string describeCharacter(const std::string& ch) {
    char32_t cp = 0;
    unsigned char lead = ch.empty() ? 0 : static_cast<unsigned char>(ch[0]);
    std::size_t n = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : 4;
    cp = n == 1 ? lead : n == 2 ? (lead & 0x1F) : n == 3 ? (lead & 0x0F) : (lead & 0x07);
    for (std::size_t i = 1; i < n && i < ch.size(); ++i) cp = (cp << 6) | (static_cast<unsigned char>(ch[i]) & 0x3F);
    char buf[16];
    std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(cp));
    return "\"" + ch + "\" (" + buf + ")";
}

// The text as code page 932 gives it back (〜 becomes ～ and so on), or a
// GtfsError naming `what` and the character that cannot be written.
std::string writable(const std::string& text, const std::string& file, int line, const std::string& what) {
    std::optional<std::string> bytes = platform::cp932::tryEncode(text);
    if (!bytes)
        throw UnwritableNameError(file, line,
                                  what + " \"" + text + "\" holds " +
                                      describeCharacter(platform::cp932::firstUnmappable(text)) +
                                      ", which code page 932 cannot hold");
    return platform::cp932::decode(*bytes);
}

// A stop name as the board's strip can draw it. The strip cuts the code
// page 932 text two bytes a cell, so a run of an odd number of half-width
// characters (中央1丁目, 北山駅(東口), ｼﾘﾂ前) would split every full-width
// character after it in two. Such a run is written in full width; an even
// one (01, JR) shares its cells, two characters each, as meant.
std::string boardName(const std::string& name) {
    std::string out, run;
    std::size_t runLength = 0;
    auto endRun = [&] {
        out += runLength % 2 ? platform::reading::toFullWidth(run) : run;
        run.clear();
        runLength = 0;
    };
    for (std::size_t i = 0; i < name.size();) {
        const unsigned char lead = static_cast<unsigned char>(name[i]);
        const std::size_t n = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : 4;
        const std::string ch = name.substr(i, n);
        i += n;
        // One byte in code page 932: ASCII and half-width katakana (U+FF61..U+FF9F, EF BD A1 .. EF BE 9F).
        const bool half = n == 1 || (ch >= "\xEF\xBD\xA1" && ch <= "\xEF\xBE\x9F" && n == 3);
        if (half) {
            run += ch;
            ++runLength;
        } else {
            endRun();
            out += ch;
        }
    }
    endRun();
    return out;
}

// A reading as code page 932 writes it, hiragana it lacks (ゔ ゕ ゖ) as
// katakana. A reading it still cannot hold is dropped with a warning, once
// per name: the name is then read by the dictionary, as one without.
std::optional<Reading> writableReading(std::optional<Reading> r, const std::string& name, const std::string& label,
                                       std::vector<Warning>& warnings) {
    if (!r) return r;
    const std::string given = r->kana;
    for (const auto& [hiragana, katakana] : {std::pair{"ゔ", "ヴ"}, {"ゕ", "ヵ"}, {"ゖ", "ヶ"}})
        for (std::size_t at; (at = r->kana.find(hiragana)) != std::string::npos;)
            r->kana.replace(at, std::string(hiragana).size(), katakana);
    if (std::optional<std::string> bytes = platform::cp932::tryEncode(r->kana)) {
        r->kana = platform::cp932::decode(*bytes);
        return r;
    }
    std::string brief = "reading of " + name + " not written";
    if (std::none_of(warnings.begin(), warnings.end(), [&](const Warning& w) { return w.brief == brief; }))
        warnings.push_back({brief, label + ": the reading \"" + given + "\" of " + name + " (translations.txt, line " +
                                       std::to_string(r->line) + ") holds " +
                                       describeCharacter(platform::cp932::firstUnmappable(r->kana)) +
                                       ", which code page 932 cannot hold; the name is read by the dictionary"});
    return std::nullopt;
}

// An English name with the long vowels of Hepburn (Ōdōri, Chūō) written
// plain, as signs and the board's letters write them: the board has no
// letter for ō and would show "?".
std::string plainVowels(std::string text) {
    static const std::pair<const char*, const char*> marked[] = {
        {"ā", "a"}, {"ī", "i"}, {"ū", "u"}, {"ē", "e"}, {"ō", "o"}, {"Ā", "A"}, {"Ī", "I"},
        {"Ū", "U"}, {"Ē", "E"}, {"Ō", "O"}, {"â", "a"}, {"î", "i"}, {"û", "u"}, {"ê", "e"},
        {"ô", "o"}, {"Â", "A"}, {"Î", "I"}, {"Û", "U"}, {"Ê", "E"}, {"Ô", "O"}};
    for (const auto& [from, to] : marked)
        for (std::size_t at; (at = text.find(from)) != std::string::npos;)
            text.replace(at, std::string(from).size(), to);
    return text;
}

bool endsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// A name with its reading in the notation the announcements understand.
// ｜ marks the start of the word so that the reading covers the whole name,
// kana and all. A name holding the marks themselves is left as it is.
std::string withReading(const std::string& name, const std::optional<Reading>& reading) {
    if (!reading || reading->kana.empty()) return name;
    for (const char* mark : {"《", "》", "｜", "|"})
        if (name.find(mark) != std::string::npos || reading->kana.find(mark) != std::string::npos) return name;
    return "｜" + name + "《" + reading->kana + "》";
}

// The words of a headsign: its parts between blanks (full-width or not).
std::vector<std::string> words(const std::string& text) {
    std::vector<std::string> out(1);
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] == ' ' || text.compare(i, 3, "\u3000") == 0) {
            i += text[i] == ' ' ? 1 : 3;
            if (!out.back().empty()) out.emplace_back();
            continue;
        }
        out.back() += text[i++];
    }
    if (out.back().empty() && out.size() > 1) out.pop_back();
    return out;
}

// A loop's name (市内循環, 右回り), also with a note in brackets after it:
// 市内循環（右回り）, 循環(駅経由), or a place and the loop's sense,
// 北山団地（右回り）. Such a headsign names no destination; a note that
// names the way (中央公園（北山回り）) does not make one a loop.
bool isLoopName(const std::string& text) {
    auto loopWord = [](const std::string& t) { return endsWith(t, "循環") || endsWith(t, "回り"); };
    if (loopWord(text)) return true;
    for (const auto& [open, close] : {std::pair{"（", "）"}, {"(", ")"}}) {
        const std::size_t at = text.rfind(open);
        if (at == std::string::npos || at == 0 || !endsWith(text, close)) continue;
        const std::size_t inside = at + std::string(open).size();
        const std::string note = text.substr(inside, text.size() - std::string(close).size() - inside);
        if (loopWord(text.substr(0, at)) || endsWith(note, "循環")) return true;
        for (const char* sense : {"右回り", "左回り", "内回り", "外回り", "時計回り", "反時計回り"})
            if (note == sense) return true;
    }
    return false;
}

std::string stripSuffix(const std::string& s, std::initializer_list<const char*> tails) {
    for (const char* t : tails)
        if (endsWith(s, t) && s.size() > std::string(t).size()) return s.substr(0, s.size() - std::string(t).size());
    return s;
}

// The words of going a headsign may end in: 行き, 行, ゆき, and 方面 before
// one of them is added.
bool isDestinationWord(const std::string& word) {
    return word == "行き" || word == "行" || word == "ゆき" || word == "方面";
}

// The destination without the word of going it ends in (北山台行き, 北山台行,
// 北山台ゆき), unless the whole is the name of a stop of the feed (みゆき).
std::string stripGoing(const std::string& text, const Feed& feed) {
    if (feed.stopNamed(text)) return text;
    return stripSuffix(text, {"行き", "行", "ゆき"});
}

// A note in brackets at the end of a text (（急行）, (中町経由)), or "".
std::string bracketNote(const std::string& text) {
    for (const auto& [open, close] : {std::pair{"（", "）"}, {"(", ")"}}) {
        const std::size_t at = text.rfind(open);
        if (at != std::string::npos && at > 0 && endsWith(text, close)) return text.substr(at);
    }
    return {};
}

// Items for a message, at most `most` of them: "a, b, c and 5 more".
std::string listed(const std::vector<std::string>& items, std::size_t most, const char* comma = ", ") {
    std::string text;
    for (std::size_t k = 0; k < items.size() && k < most; ++k) text += (k ? comma : "") + items[k];
    if (items.size() > most) text += " and " + std::to_string(items.size() - most) + " more";
    return text;
}

std::string routeLabel(const std::string& routeId, const Pattern& p) {
    return "route " + routeId + ", pattern " + std::to_string(p.number) + " (trip " + p.trips.front()->id + ")";
}

// The trip's timetable by the rules of the header, or nothing.
std::optional<TripTimes> timetable(const Trip& trip) {
    const std::size_t n = trip.times.size();
    if (n == 0 || n != trip.stops.size()) return std::nullopt;
    auto arrives = [](const Trip::Times& t) { return t.arrival >= 0 ? t.arrival : t.departure; };
    auto leaves = [](const Trip::Times& t) { return t.departure >= 0 ? t.departure : t.arrival; };
    if (arrives(trip.times.front()) < 0 || arrives(trip.times.back()) < 0) return std::nullopt;
    TripTimes times;
    times.stops.resize(n);
    std::size_t known = 0;  // the last stop that gives a time
    for (std::size_t s = 0; s < n; ++s) {
        if (arrives(trip.times[s]) < 0) continue;
        times.stops[s] = {arrives(trip.times[s]), leaves(trip.times[s])};
        // The stops between the two share the time between them evenly.
        const long long from = times.stops[known].departure, to = times.stops[s].arrival;
        for (std::size_t g = known + 1; g < s; ++g) {
            long long at = from + (to - from) * static_cast<long long>(g - known) / static_cast<long long>(s - known);
            times.stops[g] = {at, at};
        }
        known = s;
    }
    return times;
}

}  // namespace

FareFinder::FareFinder(const Feed& feed) : feed_(feed) {
    std::unordered_set<std::string> agencies;  // the agency_ids routes.txt names
    for (const Route& r : feed.routes)
        if (!r.agencyId.empty()) agencies.insert(r.agencyId);
    for (const Fare& f : feed.fares) agencyNamedByRoute_.push_back(agencies.count(f.agencyId) != 0);
}

std::vector<int> FareFinder::fares(const std::string& routeId, const std::string& origin,
                                   const std::string& destination) const {
    auto routeAt = feed_.routeIndex.find(routeId);
    const std::uint32_t routePos =
        routeAt == feed_.routeIndex.end() ? kNone : static_cast<std::uint32_t>(routeAt->second);
    // A zone the feed never names matches only the rules open to any zone.
    auto number = [&](const std::string& zone) {
        if (zone.empty()) return kNone;
        std::uint32_t n = feed_.zoneNumber(zone);
        return n == kNone ? kNoSuchZone : n;
    };
    return fares(routePos, number(origin), number(destination));
}

std::vector<int> FareFinder::fares(std::uint32_t routePos, std::uint32_t o, std::uint32_t d) const {
    std::optional<std::pair<int, int>> best;  // (route rank, open zones)
    std::vector<int> prices;
    // Rules naming both zones, one of them, or none (once each, as a stop
    // without a zone makes some of these the same).
    std::pair<std::uint32_t, std::uint32_t> keys[4];
    std::size_t keyCount = 0;
    for (auto key : {std::pair{o, d}, std::pair{o, kNone}, std::pair{kNone, d}, std::pair{kNone, kNone}})
        if (key.first != kNoSuchZone && key.second != kNoSuchZone &&
            std::find(keys, keys + keyCount, key) == keys + keyCount)
            keys[keyCount++] = key;
    // In a feed of several agencies a fare is for the routes of its agency
    // only, whatever zones the agencies share. An agency_id that no route
    // names (a slip in a feed of one agency) keeps the fare for every route.
    static const std::string none;
    const std::string& agency = routePos == kNone ? none : feed_.routes[routePos].agencyId;
    for (int routeRank : {0, 1}) {
        if (routeRank == 0 && routePos == kNone) continue;
        const std::size_t list = routeRank == 0 ? routePos : feed_.routes.size();
        if (list >= feed_.fareRules.size()) continue;
        const std::vector<FareRule>& rules = feed_.fareRules[list];
        for (std::size_t k = 0; k < keyCount; ++k) {
            const auto key = keys[k];
            auto lo = std::lower_bound(rules.begin(), rules.end(), key,
                                       [](const FareRule& r, const std::pair<std::uint32_t, std::uint32_t>& k) {
                                           return std::pair{r.origin, r.destination} < k;
                                       });
            for (auto it = lo; it != rules.end() && it->origin == key.first && it->destination == key.second; ++it) {
                const Fare& fare = feed_.fares[it->fare];
                if (!agency.empty() && fare.agencyId != agency && agencyNamedByRoute_[it->fare]) continue;
                std::pair<int, int> rank{routeRank, (key.first == kNone ? 1 : 0) + (key.second == kNone ? 1 : 0)};
                if (!best || rank < *best) {
                    best = rank;
                    prices.clear();
                }
                if (rank == *best) prices.push_back(fare.price);
            }
        }
    }
    std::sort(prices.begin(), prices.end());
    prices.erase(std::unique(prices.begin(), prices.end()), prices.end());
    return prices;
}

std::optional<int> FareFinder::fare(const std::string& routeId, const std::string& origin,
                                    const std::string& destination) const {
    std::vector<int> prices = fares(routeId, origin, destination);
    if (prices.empty()) return std::nullopt;
    return prices.front();
}

UnpricedError::UnpricedError(const std::string& message, std::size_t missing, std::size_t pairs, std::string cause)
    : GtfsError("fare_rules.txt", 0, message), missingPairs_(missing), zonePairs_(pairs), cause_(std::move(cause)) {}

RouteData buildRoute(const Feed& feed, const std::string& routeId, const Pattern& pattern, const Trip& headsignTrip,
                     const BuildOptions& options) {
    if (!feed.hasFares) throw GtfsError("", 0, "the feed was read without its fares");
    return buildRoute(feed, FareFinder(feed), routeId, pattern, headsignTrip, options);
}

RouteData buildRoute(const Feed& feed, const FareFinder& fares, const std::string& routeId, const Pattern& pattern,
                     const Trip& headsignTrip, const BuildOptions& options) {
    if (!feed.hasFares) throw GtfsError("", 0, "the feed was read without its fares");
    const std::size_t n = pattern.stops.size();
    if (n < 2) throw GtfsError("", 0, routeLabel(routeId, pattern) + ": a stop sequence needs at least two stops");
    if (n > static_cast<std::size_t>(kMaxStops))
        throw GtfsError("", 0,
                        routeLabel(routeId, pattern) + ": " + std::to_string(n) + " stops; a fare file holds at most " +
                            std::to_string(kMaxStops));

    std::vector<const Stop*> stops;
    for (std::uint32_t s : pattern.stops) stops.push_back(&feed.stops[s]);
    const std::string label = routeLabel(routeId, pattern);
    RouteData data;
    // Sized once: a whole feed converts thousands of patterns, and rows grown
    // step by step would leave holes of every size behind.
    data.rows.reserve(n);
    data.announcements.reserve(n);

    // Stretches: runs of stops of one zone. Every stop of a stretch pays the
    // same, so fares are found per stretch of boarding and of alighting.
    std::vector<std::size_t> stretchStart, stretchOf(n);
    for (std::size_t s = 0; s < n; ++s) {
        if (s == 0 || stops[s]->zone != stops[s - 1]->zone) stretchStart.push_back(s);
        stretchOf[s] = stretchStart.size() - 1;
    }
    const std::size_t stretches = stretchStart.size();
    auto zoneOf = [&](std::size_t run) -> const std::string& { return stops[stretchStart[run]]->zone; };
    auto runEnd = [&](std::size_t run) { return run + 1 < stretches ? stretchStart[run + 1] : n; };
    // A ride: boarding in stretch `from` and alighting in stretch `to` >= from.
    struct Ride {
        std::size_t from, to;
    };
    // The rides of each pair of zones (by zone number), pairs in the order of their first ride.
    const auto routeAt = feed.routeIndex.find(routeId);
    const std::uint32_t routePos =
        routeAt == feed.routeIndex.end() ? kNone : static_cast<std::uint32_t>(routeAt->second);
    std::vector<std::uint32_t> zoneNumber(stretches);
    for (std::size_t j = 0; j < stretches; ++j) zoneNumber[j] = feed.zoneNumber(zoneOf(j));
    std::vector<std::pair<std::string, std::string>> pairs;
    std::vector<std::vector<Ride>> pairRides;
    std::unordered_map<std::uint64_t, std::size_t> pairIndex;
    for (std::size_t j = 0; j < stretches; ++j)
        for (std::size_t r = j; r < stretches; ++r) {
            if (r == j && runEnd(j) - stretchStart[j] < 2) continue;  // nobody alights within it
            auto [it, fresh] = pairIndex.try_emplace(std::uint64_t{zoneNumber[j]} << 32 | zoneNumber[r], pairs.size());
            if (fresh) {
                pairs.emplace_back(zoneOf(j), zoneOf(r));
                pairRides.emplace_back();
            }
            pairRides[it->second].push_back({j, r});
        }
    std::vector<std::optional<int>> rideFare(stretches * stretches);
    auto stopNumbered = [&](std::size_t s) { return stops[s]->name + " (stop " + std::to_string(s + 1) + ")"; };
    std::size_t unpricedPairs = 0;
    // A stop without a zone_id in a feed priced by zones is priced by no
    // rule naming zones; the first such stop of an unpriced pair is named.
    const Stop* zoneless = nullptr;
    auto zoneText = [](const Stop& s) {
        return s.zone.empty() ? s.name + " (no zone_id, stops.txt line " + std::to_string(s.line) + ")"
                              : "zone \"" + s.zone + "\" (" + s.name + ")";
    };
    std::vector<std::string> byLength, byLengthPairs;  // the pairs fared by the length of the ride
    for (std::size_t k0 = 0; k0 < pairs.size(); ++k0) {
        const auto& key = pairs[k0];
        std::vector<Ride>& list = pairRides[k0];
        std::vector<int> prices =
            fares.fares(routePos, zoneNumber[pairRides[k0].front().from], zoneNumber[pairRides[k0].front().to]);
        if (prices.empty()) {
            ++unpricedPairs;
            if (!zoneless && (key.first.empty() || key.second.empty()))
                zoneless = stops[stretchStart[key.first.empty() ? list.front().from : list.front().to]];
            continue;
        }
        auto travelled = [&](const Ride& x) { return stretchStart[x.to] - stretchStart[x.from]; };
        std::stable_sort(list.begin(), list.end(),
                         [&](const Ride& a, const Ride& b) { return travelled(a) < travelled(b); });
        std::string detail;
        // Rides of the same length are one step of the order.
        std::size_t rank = 0;
        for (std::size_t k = 0; k < list.size(); ++k) {
            if (k > 0 && travelled(list[k]) != travelled(list[k - 1])) ++rank;
            int yen = prices[std::min(rank, prices.size() - 1)];
            rideFare[list[k].from * stretches + list[k].to] = yen;
            if (prices.size() < 2) continue;  // a single fare needs no account of the rides
            std::size_t stopsTravelled = travelled(list[k]);
            detail += std::string(k ? "; " : "") + stopNumbered(stretchStart[list[k].from]) + " → " +
                      stopNumbered(stretchStart[list[k].to]) + ", " + std::to_string(stopsTravelled) +
                      (stopsTravelled == 1 ? " stop: " : " stops: ") + std::to_string(yen) + " yen";
        }
        if (prices.size() > 1 && rank > 0) {
            std::string amounts;
            for (int p : prices) amounts += (amounts.empty() ? "" : ", ") + std::to_string(p);
            byLengthPairs.push_back(key.first + "→" + key.second);
            byLength.push_back(std::to_string(prices.size()) + " fares (" + amounts + " yen) from zone \"" + key.first +
                               "\" to zone \"" + key.second + "\"; given by the length of the ride: " + detail);
        }
    }
    if (!byLength.empty())
        data.warnings.push_back({"zones " + listed(byLengthPairs, 3) + " fared by ride length",
                                 label + ": the feed gives " + listed(byLength, 3, " | ") +
                                     (byLength.size() > 3 ? " zone pairs fared so" : "")});

    // Ticket numbers: one is issued at the first stop, and the next where
    // boarding gives other fares than boarding at the stop before: stretch
    // j keeps the ticket of stretch j - 1 when the fares from both to every
    // later stop are the same (a flat fare has one ticket number).
    // Where nobody boards (every stop of the stretch drop-off only on the
    // trip converted, pickup_type 1) no ticket is issued either.
    const bool pickupGiven = headsignTrip.noPickup.size() == n && headsignTrip.stops == pattern.stops;
    auto boardsIn = [&](std::size_t j) {
        for (std::size_t s = stretchStart[j]; s < runEnd(j); ++s)
            if (!pickupGiven || !headsignTrip.noPickup[s]) return true;
        return false;
    };
    std::vector<std::size_t> ticketOf(stretches);  // 0-based ticket of each stretch
    std::vector<std::size_t> issuedAt;             // per ticket: the stretch where it is first issued
    for (std::size_t j = 0; j < stretches; ++j) {
        bool same = j > 0;
        const std::size_t held = j > 0 ? issuedAt.back() : 0;  // the stretch the ticket held was issued at
        if (same && boardsIn(j)) {
            for (std::size_t r = j + 1; same && r < stretches; ++r)
                same = rideFare[held * stretches + r] == rideFare[j * stretches + r];
            if (same && runEnd(j) - stretchStart[j] >= 2)
                same = rideFare[held * stretches + j] == rideFare[j * stretches + j];
        }
        if (!same) issuedAt.push_back(j);
        ticketOf[j] = issuedAt.size() - 1;
    }
    const std::size_t tickets = issuedAt.size();
    if (tickets > static_cast<std::size_t>(kMaxTickets))
        throw GtfsError("", 0,
                        label + ": the fare zone changes so often that " + std::to_string(tickets) +
                            " ticket numbers are needed; a fare file holds at most " + std::to_string(kMaxTickets));
    data.ticketCount = static_cast<int>(tickets);
    if (tickets > static_cast<std::size_t>(kBoardCells))
        data.warnings.push_back(
            {std::to_string(tickets) + " ticket numbers for " + std::to_string(kBoardCells) + " cells",
             label + ": " + std::to_string(tickets) + " ticket numbers; the board has " + std::to_string(kBoardCells) +
                 " fare cells, so tickets " + std::to_string(kBoardCells + 1) + " to " + std::to_string(tickets) +
                 " never show a fare"});

    std::map<std::pair<std::string, std::string>, std::pair<std::string, int>> zeroed;  // pair → (stops, cells)
    std::vector<std::pair<std::string, std::string>> zeroedOrder;
    std::vector<std::string> names;
    for (std::size_t s = 0; s < n; ++s) {
        fare::StopRow row;
        row.StopName = writable(boardName(feed.fareName(*stops[s])), "stops.txt", stops[s]->line, "the stop name");
        names.push_back(row.StopName);
        const std::size_t run = stretchOf[s];
        row.TicketNumber = static_cast<std::int16_t>(ticketOf[run] + 1);
        for (std::size_t t = 0; t <= ticketOf[run]; ++t) {
            const std::size_t from = issuedAt[t];
            if (s <= stretchStart[from]) continue;  // not yet held by anyone alighting here
            std::optional<int> yen = rideFare[from * stretches + run];
            if (!yen) {
                const Stop* boarding = stops[stretchStart[from]];
                std::string what = "from " + zoneText(*boarding) + " to " + zoneText(*stops[s]);
                if (!options.missingAsZero) {
                    // Say so when the feed prices its rides by the zones they pass through.
                    std::string unused;
                    if (std::size_t k = fares.containsRules())
                        unused = "; " + std::to_string(k) + (k == 1 ? " rule gives" : " rules give") +
                                 " a contains_id, and such rules are not used";
                    if (boarding->zone.empty() || stops[s]->zone.empty())
                        unused +=
                            "; a stop without a zone_id is priced only by a rule without origin_id and "
                            "destination_id";
                    throw UnpricedError("no rule gives the fare on route " + routeId + " " + what + unused +
                                            " (--missing-as-zero writes such cells as 0)",
                                        unpricedPairs, pairs.size(),
                                        zoneless ? zoneless->name + " on line " + std::to_string(zoneless->line) +
                                                       " of stops.txt has no zone_id"
                                                 : std::string());
                }
                auto key = std::make_pair(boarding->zone, stops[s]->zone);
                auto [it, fresh] = zeroed.emplace(key, std::make_pair(what, 0));
                if (fresh) zeroedOrder.push_back(key);
                ++it->second.second;
                yen = 0;
            }
            row.Cells[t + 1] = static_cast<std::int16_t>(*yen);
        }
        data.rows.push_back(std::move(row));
    }
    if (!zeroedOrder.empty()) {
        std::vector<std::string> briefs, whats;
        int cells = 0;
        for (const auto& key : zeroedOrder) {
            auto brief = [](const std::string& zone) { return zone.empty() ? std::string("(no zone_id)") : zone; };
            briefs.push_back(brief(key.first) + "→" + brief(key.second));
            whats.push_back(zeroed[key].first);
            cells += zeroed[key].second;
        }
        const std::size_t k = zeroedOrder.size();
        data.warnings.push_back(
            {"no fare " + listed(briefs, 3) + (k > 3 ? " zone pairs" : "") + " (written as 0)",
             label + ": no rule gives the fare " +
                 (k == 1 ? whats.front()
                         : "for " + std::to_string(k) + " zone pairs: " + listed(whats, 3) + (k > 3 ? " pairs" : "")) +
                 "; " + std::to_string(cells) + (cells == 1 ? " cell is" : " cells are") + " written as 0"});
    }

    // The board's fare cells have three digits: a fare of 1000 yen or more
    // shows its last three only, so a passenger would be shown too little.
    {
        std::size_t over = 0;
        int highest = 0;
        std::string ride;
        const std::size_t shown = std::min(tickets, static_cast<std::size_t>(kBoardCells));
        for (std::size_t s = 0; s < n; ++s)
            for (std::size_t t = 1; t <= shown; ++t) {
                const int yen = data.rows[s].Cells[t];
                if (yen < 1000) continue;
                ++over;
                if (yen <= highest) continue;
                highest = yen;
                ride = stops[stretchStart[issuedAt[t - 1]]]->name + " → " + stops[s]->name;
            }
        if (over > 0) {
            const std::string digits = std::to_string(highest);
            data.warnings.push_back({"fares of 1000 yen or more (3-digit cells)",
                                     label + ": " + std::to_string(over) +
                                         (over == 1 ? " fare cell holds" : " fare cells hold") +
                                         " 1000 yen or more (the highest " + digits + " yen, " + ride +
                                         "); the board's fare cells have three digits, so " + digits + " shows as " +
                                         digits.substr(digits.size() - 3)});
        }
    }

    // The spoken names, each with its reading when the feed gives one; a
    // platform is announced by its station's name.
    std::vector<std::string> spoken;
    for (std::size_t s = 0; s < n; ++s) {
        const Stop& said = feed.announced(*stops[s]);
        std::optional<Reading> r = writableReading(feed.stopReading(said), said.name, label, data.warnings);
        if (!r || r->kana.empty()) data.unreadNames.push_back(said.name);
        spoken.push_back(withReading(
            &said == stops[s] ? names[s] : writable(boardName(said.name), "stops.txt", said.line, "the stop name"), r));
    }
    // The reading of a stop of that name: one of the pattern, else any of the feed.
    auto stopReadingOf = [&](const std::string& name) -> std::optional<Reading> {
        for (const Stop* st : stops)
            if (feed.announced(*st).name == name) return feed.stopReading(feed.announced(*st));
        if (const Stop* st = feed.stopNamed(name)) return feed.stopReading(feed.announced(*st));
        return std::nullopt;
    };
    // The departure: 「このバスは<where>です。」, <where> being the last stop
    // or the headsign with 「行き」, a loop's name alone (「右回り」), or a
    // route's label and its destination (「赤ルート、名鉄柳津駅行き」).
    std::string where;
    // A headsign that code page 932 cannot hold gives way to the last stop.
    const bool headsignWritable = platform::cp932::tryEncode(headsignTrip.headsign).has_value();
    if (!headsignWritable)
        data.warnings.push_back({"headsign not written",
                                 label + ": the trip_headsign \"" + headsignTrip.headsign + "\" (trips.txt, line " +
                                     std::to_string(headsignTrip.line) + ") holds " +
                                     describeCharacter(platform::cp932::firstUnmappable(headsignTrip.headsign)) +
                                     ", which code page 932 cannot hold; the departure names the last stop instead"});
    if (headsignTrip.headsign.empty() || headsignTrip.headsign == feed.announced(*stops.back()).name ||
        !headsignWritable) {
        where = spoken.back() + "行き";
    } else {
        const std::string head = writable(headsignTrip.headsign, "trips.txt", headsignTrip.line, "the trip_headsign");
        std::optional<Reading> whole =
            writableReading(feed.headsignReading(headsignTrip), headsignTrip.headsign, label, data.warnings);
        std::vector<std::string> parts = words(head);
        std::vector<std::string> readings = whole ? words(whole->kana) : std::vector<std::string>{};
        // 「北山台　行」, 「北山台 ゆき」: the word of going belongs to the destination.
        if (parts.size() > 1 && isDestinationWord(parts.back())) {
            if (readings.size() == parts.size()) {
                readings[readings.size() - 2] += readings.back();
                readings.pop_back();
            }
            parts[parts.size() - 2] += parts.back();
            parts.pop_back();
        }
        // A reading for the whole headsign that does not split as it does
        // reads the headsign as one word.
        if (whole && readings.size() != parts.size()) {
            parts = {head};
            readings = {whole->kana};
        }
        for (std::size_t k = 0; k < parts.size(); ++k) {
            const bool lastPart = k + 1 == parts.size();
            // A note in brackets after 「…行き」 (北山台行き（急行）) stays after it.
            std::string note;
            if (lastPart) {
                note = bracketNote(parts[k]);
                const std::string before = parts[k].substr(0, parts[k].size() - note.size());
                if (note.empty() || stripGoing(before, feed) == before)
                    note.clear();
                else
                    parts[k] = before;
            }
            // 「…行き」 is added at the end; a headsign that already ends so loses it.
            const std::string bare = lastPart ? stripGoing(parts[k], feed) : parts[k];
            std::optional<Reading> r;
            if (!readings.empty()) {
                r = Reading{readings[k], whole->line};
                if (bare != parts[k]) r->kana = stripSuffix(r->kana, {"ゆき", "いき", "ユキ", "イキ"});
            } else {
                // 「山の上団地行き」 is read as the stop 山の上団地 is.
                r = stopReadingOf(bare);
                if (!r && bare != parts[k]) r = stopReadingOf(parts[k]);
                r = writableReading(r, bare, label, data.warnings);
            }
            const bool loop = lastPart && isLoopName(bare);
            if (!note.empty())
                where += (k ? "、" : "") + withReading(bare, r) + parts[k].substr(bare.size()) + note;
            else
                where += (k ? "、" : "") + withReading(bare, r) + (lastPart && !loop ? "行き" : "");
        }
    }

    for (std::size_t k = 0; k < n; ++k) {
        Announcement a;
        bool last = k + 1 == n;
        if (last) {
            a.text = "ご乗車ありがとうございました。終点、" + spoken[k] + "です。";
        } else {
            std::string next = "次は、" + std::string(k + 2 == n ? "終点、" : "") + spoken[k + 1] + "です。";
            a.text = k == 0 ? "毎度ご乗車ありがとうございます。このバスは" + where + "です。" + next : next;
        }
        a.linkFlag = last ? 0 : 1;
        a.soundFlag = (k == 0 || k + 2 >= n) ? 2 : 1;
        data.announcements.push_back(std::move(a));
    }

    data.times = timetable(headsignTrip);

    for (std::size_t s = 0; s < n; ++s) {
        std::optional<Reading> english = feed.stopEnglish(*stops[s]);
        if (!english) english = feed.stopEnglish(feed.announced(*stops[s]));
        if (!english) continue;
        const int number = static_cast<int>(s + 1);
        std::string text, error;
        if (!media::formatEnglishNames({{number, plainVowels(english->kana)}}, text, error))
            throw GtfsError("translations.txt", english->line,
                            "the English name of " + stops[s]->name + " cannot be used (" +
                                error.substr(error.find(": ") + 2) + ")");
        // The name as the file holds it, without blanks at its ends: "3,Name\n".
        const std::size_t comma = text.find(',');
        data.englishNames[number] = text.substr(comma + 1, text.size() - comma - 2);
    }
    if (!data.englishNames.empty())
        for (std::size_t k = 0; k < n; ++k) {
            auto next = data.englishNames.find(static_cast<int>(k + 2));
            data.tapeEnglish.push_back(next == data.englishNames.end() ? std::string()
                                                                       : "The next stop is " + next->second + ".");
        }
    return data;
}

std::string encodeBroadcastFile(const std::vector<Announcement>& entries) {
    std::string text;
    for (const Announcement& a : entries) {
        std::string quoted = "\"";
        for (char c : a.text) {
            // An entry is one line: a line break in a name becomes a blank.
            if (c == '\r' || c == '\n') c = ' ';
            if (c == '"') quoted += '"';
            quoted += c;
        }
        quoted += "\"";
        text += quoted + "," + std::to_string(a.linkFlag) + "," + std::to_string(a.soundFlag) + "\r\n";
    }
    std::optional<std::string> bytes = platform::cp932::tryEncode(text);
    if (!bytes)
        throw GtfsError("", 0,
                        "an announcement holds " + describeCharacter(platform::cp932::firstUnmappable(text)) +
                            ", which code page 932 cannot hold");
    return *bytes;
}

}  // namespace gtfs
