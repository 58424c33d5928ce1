#include "gtfs/GtfsRoute.h"

#include "media/EnglishNames.h"
#include "platform/Cp932.h"
#include "gtfs/GtfsCsv.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <tuple>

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
        throw GtfsError(file, line,
                        what + " \"" + text + "\" holds " +
                            describeCharacter(platform::cp932::firstUnmappable(text)) +
                            ", which code page 932 cannot hold");
    return platform::cp932::decode(*bytes);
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
        {"ā", "a"}, {"ī", "i"}, {"ū", "u"}, {"ē", "e"}, {"ō", "o"}, {"Ā", "A"}, {"Ī", "I"}, {"Ū", "U"},
        {"Ē", "E"}, {"Ō", "O"}, {"â", "a"}, {"î", "i"}, {"û", "u"}, {"ê", "e"}, {"ô", "o"}, {"Â", "A"},
        {"Î", "I"}, {"Û", "U"}, {"Ê", "E"}, {"Ô", "O"}};
    for (const auto& [from, to] : marked)
        for (std::size_t at; (at = text.find(from)) != std::string::npos;) text.replace(at, std::string(from).size(), to);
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

std::string stripSuffix(const std::string& s, std::initializer_list<const char*> tails) {
    for (const char* t : tails)
        if (endsWith(s, t) && s.size() > std::string(t).size()) return s.substr(0, s.size() - std::string(t).size());
    return s;
}

std::string routeLabel(const std::string& routeId, const Pattern& p) {
    return "route " + routeId + ", pattern " + std::to_string(p.number) + " (trip " + p.trips.front()->id + ")";
}

std::string zoneKey(const std::string& origin, const std::string& destination) {
    return origin + '\x1F' + destination;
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
    for (const Route& r : feed.routes)
        if (!r.agencyId.empty()) routeAgencies_.insert(r.agencyId);
    for (const FareRule& r : feed.fareRules) {
        if (r.containsId.empty()) byZones_[zoneKey(r.originId, r.destinationId)].push_back(&r);
        else ++containsRules_;
    }
}

std::vector<int> FareFinder::fares(const std::string& routeId, const std::string& origin,
                                   const std::string& destination) const {
    std::optional<std::pair<int, int>> best;  // (route rank, open zones)
    std::vector<int> prices;
    // Rules naming both zones, one of them, or none (once each, as a stop
    // without a zone makes some of these the same).
    std::vector<std::string> keys;
    for (const auto& [o, d] : {std::pair<std::string, std::string>{origin, destination},
                               {origin, ""}, {"", destination}, {"", ""}}) {
        std::string key = zoneKey(o, d);
        if (std::find(keys.begin(), keys.end(), key) == keys.end()) keys.push_back(std::move(key));
    }
    // In a feed of several agencies a fare is for the routes of its agency
    // only, whatever zones the agencies share. An agency_id that no route
    // names (a slip in a feed of one agency) keeps the fare for every route.
    const Route* route = feed_.route(routeId);
    const std::string agency = route ? route->agencyId : std::string();
    for (const std::string& key : keys) {
        auto it = byZones_.find(key);
        if (it == byZones_.end()) continue;
        for (const FareRule* r : it->second) {
            if (!r->routeId.empty() && r->routeId != routeId) continue;
            const Fare* fare = feed_.fare(r->fareId);
            if (!fare) continue;
            if (!agency.empty() && fare->agencyId != agency && routeAgencies_.count(fare->agencyId)) continue;
            std::pair<int, int> rank{r->routeId.empty() ? 1 : 0,
                                     (r->originId.empty() ? 1 : 0) + (r->destinationId.empty() ? 1 : 0)};
            if (!best || rank < *best) {
                best = rank;
                prices.clear();
            }
            if (rank == *best) prices.push_back(fare->price);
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

RouteData buildRoute(const Feed& feed, const std::string& routeId, const Pattern& pattern, const Trip& headsignTrip,
                     const BuildOptions& options) {
    if (!feed.hasFares) throw GtfsError("", 0, "the feed was read without its fares");
    return buildRoute(feed, FareFinder(feed), routeId, pattern, headsignTrip, options);
}

RouteData buildRoute(const Feed& feed, const FareFinder& fares, const std::string& routeId, const Pattern& pattern,
                     const Trip& headsignTrip, const BuildOptions& options) {
    if (!feed.hasFares) throw GtfsError("", 0, "the feed was read without its fares");
    const std::size_t n = pattern.stops.size();
    if (n < 2)
        throw GtfsError("", 0, routeLabel(routeId, pattern) + ": a stop sequence needs at least two stops");
    if (n > static_cast<std::size_t>(kMaxStops))
        throw GtfsError("", 0,
                        routeLabel(routeId, pattern) + ": " + std::to_string(n) +
                            " stops; a fare file holds at most " + std::to_string(kMaxStops));

    std::vector<const Stop*> stops;
    for (std::uint32_t s : pattern.stops) stops.push_back(&feed.stops[s]);

    // Ticket numbers: a new one at the first stop and at every change of zone.
    std::vector<int> ticketAt(n);
    std::vector<std::size_t> issuedAt;  // issuedAt[j - 1]: stop where ticket j is first issued
    for (std::size_t s = 0; s < n; ++s) {
        if (s == 0 || stops[s]->zone != stops[s - 1]->zone) issuedAt.push_back(s);
        ticketAt[s] = static_cast<int>(issuedAt.size());
    }
    if (issuedAt.size() > static_cast<std::size_t>(kMaxTickets))
        throw GtfsError("", 0,
                        routeLabel(routeId, pattern) + ": the fare zone changes so often that " +
                            std::to_string(issuedAt.size()) + " ticket numbers are needed; a fare file holds at most " +
                            std::to_string(kMaxTickets));

    const std::string label = routeLabel(routeId, pattern);
    RouteData data;
    const std::size_t tickets = issuedAt.size();
    data.ticketCount = static_cast<int>(tickets);
    if (tickets > static_cast<std::size_t>(kBoardCells))
        data.warnings.push_back(
            {std::to_string(tickets) + " ticket numbers for " + std::to_string(kBoardCells) + " cells",
             label + ": " + std::to_string(tickets) + " ticket numbers; the board has " +
                 std::to_string(kBoardCells) + " fare cells, so tickets " + std::to_string(kBoardCells + 1) + " to " +
                 std::to_string(tickets) + " never show a fare"});

    // A ride: holding ticket j (issued at the start of stretch j of one zone)
    // and alighting in stretch r >= j. Every stop of a stretch pays the same.
    auto zoneOf = [&](std::size_t run) -> const std::string& { return stops[issuedAt[run]]->zone; };
    auto runEnd = [&](std::size_t run) { return run + 1 < tickets ? issuedAt[run + 1] : n; };
    struct Ride {
        std::size_t ticket, run;  // 0-based
    };
    std::vector<std::pair<std::string, std::string>> pairs;  // in order of first ride
    std::map<std::pair<std::string, std::string>, std::vector<Ride>> rides;
    for (std::size_t j = 0; j < tickets; ++j)
        for (std::size_t r = j; r < tickets; ++r) {
            if (r == j && runEnd(j) - issuedAt[j] < 2) continue;  // nobody alights within it
            auto key = std::make_pair(zoneOf(j), zoneOf(r));
            auto& list = rides[key];
            if (list.empty()) pairs.push_back(key);
            list.push_back({j, r});
        }
    std::vector<std::optional<int>> rideFare(tickets * tickets);
    auto stopNumbered = [&](std::size_t s) { return stops[s]->name + " (stop " + std::to_string(s + 1) + ")"; };
    for (const auto& key : pairs) {
        std::vector<Ride>& list = rides[key];
        std::vector<int> prices = fares.fares(routeId, key.first, key.second);
        if (prices.empty()) continue;
        auto travelled = [&](const Ride& x) { return issuedAt[x.run] - issuedAt[x.ticket]; };
        std::stable_sort(list.begin(), list.end(),
                         [&](const Ride& a, const Ride& b) { return travelled(a) < travelled(b); });
        std::string detail;
        // Rides of the same length are one step of the order.
        std::size_t rank = 0;
        for (std::size_t k = 0; k < list.size(); ++k) {
            if (k > 0 && travelled(list[k]) != travelled(list[k - 1])) ++rank;
            int yen = prices[std::min(rank, prices.size() - 1)];
            rideFare[list[k].ticket * tickets + list[k].run] = yen;
            std::size_t stopsTravelled = travelled(list[k]);
            detail += std::string(k ? "; " : "") + stopNumbered(issuedAt[list[k].ticket]) + " → " +
                      stopNumbered(issuedAt[list[k].run]) + ", " + std::to_string(stopsTravelled) +
                      (stopsTravelled == 1 ? " stop: " : " stops: ") + std::to_string(yen) + " yen";
        }
        if (prices.size() > 1 && rank > 0) {
            std::string amounts;
            for (int p : prices) amounts += (amounts.empty() ? "" : ", ") + std::to_string(p);
            data.warnings.push_back(
                {"zones " + key.first + "→" + key.second + " fared by ride length",
                 label + ": the feed gives " + std::to_string(prices.size()) + " fares (" + amounts +
                     " yen) from zone \"" + key.first + "\" to zone \"" + key.second +
                     "\"; given by the length of the ride: " + detail});
        }
    }

    std::map<std::pair<std::string, std::string>, std::pair<std::string, int>> zeroed;  // pair → (stops, cells)
    std::vector<std::pair<std::string, std::string>> zeroedOrder;
    std::vector<std::string> names;
    for (std::size_t s = 0; s < n; ++s) {
        fare::StopRow row;
        row.StopName = writable(stops[s]->name, "stops.txt", stops[s]->line, "the stop name");
        names.push_back(row.StopName);
        row.TicketNumber = static_cast<std::int16_t>(ticketAt[s]);
        const std::size_t run = static_cast<std::size_t>(ticketAt[s]) - 1;
        for (std::size_t j = 0; j <= run; ++j) {
            if (s <= issuedAt[j]) continue;  // not yet held by anyone alighting here
            std::optional<int> yen = rideFare[j * tickets + run];
            const Stop* from = stops[issuedAt[j]];
            if (!yen) {
                std::string what = "from zone \"" + from->zone + "\" (" + from->name + ") to zone \"" +
                                   stops[s]->zone + "\" (" + stops[s]->name + ")";
                if (!options.missingAsZero) {
                    // Say so when the feed prices its rides by the zones they pass through.
                    std::string unused;
                    if (std::size_t k = fares.containsRules())
                        unused = "; " + std::to_string(k) + (k == 1 ? " rule gives" : " rules give") +
                                 " a contains_id, and such rules are not used";
                    throw GtfsError("fare_rules.txt", 0,
                                    "no rule gives the fare on route " + routeId + " " + what + unused +
                                        " (--missing-as-zero writes such cells as 0)");
                }
                auto key = std::make_pair(from->zone, stops[s]->zone);
                auto [it, fresh] = zeroed.emplace(key, std::make_pair(what, 0));
                if (fresh) zeroedOrder.push_back(key);
                ++it->second.second;
                yen = 0;
            }
            row.Cells[j + 1] = static_cast<std::int16_t>(*yen);
        }
        data.rows.push_back(std::move(row));
    }
    for (const auto& key : zeroedOrder) {
        const auto& [what, cells] = zeroed[key];
        data.warnings.push_back({"no fare " + key.first + "→" + key.second + " (written as 0)",
                                 label + ": no rule gives the fare " + what + "; " + std::to_string(cells) +
                                     (cells == 1 ? " cell is" : " cells are") + " written as 0"});
    }

    // The spoken names, each with its reading when the feed gives one.
    std::vector<std::string> spoken;
    for (std::size_t s = 0; s < n; ++s) {
        std::optional<Reading> r = writableReading(feed.stopReading(*stops[s]), stops[s]->name, label, data.warnings);
        if (!r || r->kana.empty()) data.unreadNames.push_back(stops[s]->name);
        spoken.push_back(withReading(names[s], r));
    }
    std::string destination;
    // A headsign that code page 932 cannot hold gives way to the last stop.
    const bool headsignWritable = platform::cp932::tryEncode(headsignTrip.headsign).has_value();
    if (!headsignWritable)
        data.warnings.push_back(
            {"headsign not written",
             label + ": the trip_headsign \"" + headsignTrip.headsign + "\" (trips.txt, line " +
                 std::to_string(headsignTrip.line) + ") holds " +
                 describeCharacter(platform::cp932::firstUnmappable(headsignTrip.headsign)) +
                 ", which code page 932 cannot hold; the departure names the last stop instead"});
    if (headsignTrip.headsign.empty() || headsignTrip.headsign == stops.back()->name || !headsignWritable) {
        destination = spoken.back();
    } else {
        std::string head = writable(headsignTrip.headsign, "trips.txt", headsignTrip.line, "the trip_headsign");
        std::optional<Reading> r = feed.headsignReading(headsignTrip);
        for (std::size_t s = 0; !r && s < n; ++s)
            if (stops[s]->name == headsignTrip.headsign) r = feed.stopReading(*stops[s]);
        // 「…行き」 is added below; a headsign that already ends so loses it.
        std::string bare = stripSuffix(head, {"行き", "行"});
        // 「山の上団地行き」 is read as the stop 山の上団地 is, with no 「ゆき」 to drop.
        bool readsSuffix = true;
        const std::string bareName = stripSuffix(headsignTrip.headsign, {"行き", "行"});
        for (std::size_t s = 0; !r && bare != head && s < n; ++s)
            if (stops[s]->name == bareName) {
                r = feed.stopReading(*stops[s]);
                readsSuffix = false;
            }
        r = writableReading(r, headsignTrip.headsign, label, data.warnings);
        if (r && bare != head && readsSuffix) r->kana = stripSuffix(r->kana, {"ゆき", "いき", "ユキ", "イキ"});
        destination = withReading(bare, r);
    }

    for (std::size_t k = 0; k < n; ++k) {
        Announcement a;
        bool last = k + 1 == n;
        if (last) {
            a.text = "ご乗車ありがとうございました。終点、" + spoken[k] + "です。";
        } else {
            std::string next = "次は、" + std::string(k + 2 == n ? "終点、" : "") + spoken[k + 1] + "です。";
            a.text = k == 0 ? "毎度ご乗車ありがとうございます。このバスは" + destination + "行きです。" + next : next;
        }
        a.linkFlag = last ? 0 : 1;
        a.soundFlag = (k == 0 || k + 2 >= n) ? 2 : 1;
        data.announcements.push_back(std::move(a));
    }

    data.times = timetable(headsignTrip);

    for (std::size_t s = 0; s < n; ++s) {
        std::optional<Reading> english = feed.stopEnglish(*stops[s]);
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
