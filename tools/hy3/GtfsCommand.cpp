/*
 * Lists the routes and stop patterns of a GTFS-JP feed, or converts patterns into fare, broadcast,
 * timetable and English-name files. runFromGtfs parses the arguments, checks the output folder,
 * reads the feed, and then lists, converts one pattern or leaves the work to convertAll. Both
 * conversions build a pattern's data with buildRoute, turn it into bytes with encode and hand all
 * files to writeAll at once, so nothing is written until everything has been encoded. With --all
 * the numbers can be given out only after the last pattern is built. Trouble with the feed travels
 * as GtfsError to one handler, which sets the exit code.
 */
#include "tools/hy3/GtfsCommand.h"

#include "platform/AppPaths.h"
#include "platform/Clock.h"
#include "platform/Csv.h"
#include "platform/JapaneseReading.h"
#include "tools/hy3/FileWrite.h"
#include "gtfs/TripTimes.h"
#include "media/EnglishNames.h"

#include "fare/FareFile.h"
#include "gtfs/GtfsCsv.h"
#include "gtfs/GtfsFeed.h"
#include "gtfs/GtfsRoute.h"
#include "tools/hy3/Hy3.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <new>
#include <optional>
#include <set>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace hy3 {
using namespace ::gtfs;

namespace {

// An empty string or pattern 0 means "not given", which is why parseArgs refuses an empty value
// and a pattern of 0.
struct Options {
    std::string feed;
    bool list = false, all = false, force = false, missingAsZero = false;
    std::string route, trip, out, number;
    int pattern = 0;
};

// Takes ASCII digits only, with no sign or space. The length limit also keeps the std::stoi calls
// that follow in range: five digits reach 99999 at most.
bool isDigits(const std::string& s, std::size_t maxLen) {
    if (s.empty() || s.size() > maxLen) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// The arguments, or a message saying what is wrong with them.
std::optional<Options> parseArgs(const std::vector<std::string>& args, std::string& problem) {
    Options o;
    // `value` notices a repeated option by its target being filled already. --pattern reads into a
    // fresh local string each time, so it needs a flag of its own.
    bool patternGiven = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](std::string& into) {
            if (i + 1 >= args.size() || args[i + 1].empty()) {
                problem = a + " needs a value";
                return false;
            }
            if (!into.empty()) {
                problem = a + " is given twice";
                return false;
            }
            // Moves the loop's index on as well, so the value is not read again as an argument of
            // its own.
            into = args[++i];
            return true;
        };
        if (a == "--list") {
            o.list = true;
        } else if (a == "--all") {
            o.all = true;
        } else if (a == "--force") {
            o.force = true;
        } else if (a == "--missing-as-zero") {
            o.missingAsZero = true;
        } else if (a == "--route") {
            if (!value(o.route)) return std::nullopt;
        } else if (a == "--trip") {
            if (!value(o.trip)) return std::nullopt;
        } else if (a == "--out") {
            if (!value(o.out)) return std::nullopt;
        } else if (a == "--number") {
            if (!value(o.number)) return std::nullopt;
            if (!isDigits(o.number, 5)) {
                problem = "--number takes a route number of one to five digits, not \"" + o.number + "\"";
                return std::nullopt;
            }
        } else if (a == "--pattern") {
            std::string n;
            if (patternGiven) {
                problem = "--pattern is given twice";
                return std::nullopt;
            }
            if (!value(n)) return std::nullopt;
            // At most four digits, so std::stoi cannot overflow. "0" and "0000" are refused
            // because 0 stands for no pattern chosen.
            if (!isDigits(n, 4) || std::stoi(n) == 0) {
                problem = "--pattern takes a pattern number as --list shows it, not \"" + n + "\"";
                return std::nullopt;
            }
            o.pattern = std::stoi(n);
            patternGiven = true;
        } else if (a.rfind("--", 0) == 0) {
            problem = "unknown option " + a;
            return std::nullopt;
        } else if (o.feed.empty()) {
            o.feed = a;
        } else {
            problem = "only one feed can be read at a time";
            return std::nullopt;
        }
    }
    // Checks of the options against each other, after all are read, so their order on the command
    // line does not matter. Only the first rule broken is reported. --route is allowed with
    // --list, where it narrows the listing to one route.
    if (o.feed.empty())
        problem = "the feed (a folder or a .zip) is missing";
    else if (o.list && o.all)
        problem = "give --list or --all, not both";
    else if (o.list &&
             (!o.out.empty() || !o.trip.empty() || o.pattern || !o.number.empty() || o.force || o.missingAsZero))
        problem = "--list takes no --out, --pattern, --trip, --number, --force or --missing-as-zero";
    else if (o.all && (!o.trip.empty() || o.pattern || !o.number.empty()))
        problem = "--all takes no --pattern, --trip or --number: it numbers every pattern itself";
    else if (!o.list && !o.all && o.route.empty())
        problem = "give --list, --all, or --route ID with --out DIR";
    else if (!o.all && o.route.find(',') != std::string::npos)
        problem = "several routes (--route ID,ID...) are converted with --all";
    else if (!o.list && o.out.empty())
        problem = "--out DIR is missing";
    else if (o.pattern && !o.trip.empty())
        problem = "give --pattern or --trip, not both";
    // Success is judged by the message being empty, so the caller has to pass in an empty string.
    if (!problem.empty()) return std::nullopt;
    return o;
}

std::string routeName(const Route& r) {
    std::string name = r.shortName;
    // The space is added only between two names: "12" and "Harbour Line" give "12 Harbour Line",
    // while a long name alone stands without a leading space.
    if (!r.longName.empty()) name += (name.empty() ? "" : " ") + r.longName;
    return name;
}

// An empty `onlyRoute` lists every route. An unknown ID would print nothing at all, so runFromGtfs
// checks it first.
void list(const Feed& feed, const std::string& onlyRoute, std::ostream& out) {
    for (const Route& r : feed.routes) {
        if (!onlyRoute.empty() && r.id != onlyRoute) continue;
        std::string name = routeName(r);
        out << "route " << r.id << (name.empty() ? "" : " (" + name + ")") << '\n';
        std::vector<Pattern> patterns = routePatterns(feed, r.id);
        if (patterns.empty()) out << "  no trips\n";
        for (const Pattern& p : patterns) {
            std::size_t trips = p.trips.size();
            // A pattern's stops are indexes into feed.stops. Taking the first and last of them,
            // and the first trip, relies on routePatterns giving no pattern without stops or
            // trips.
            out << "  pattern " << p.number << ": direction " << (p.directionId.empty() ? "-" : p.directionId) << ", "
                << trips << (trips == 1 ? " trip, " : " trips, ") << feed.stops[p.stops.front()].name << " → "
                << feed.stops[p.stops.back()].name << ", " << p.stops.size()
                << (p.stops.size() == 1 ? " stop" : " stops") << " (trip " << p.trips.front()->id << ")\n";
        }
    }
}

}  // namespace

std::string fromGtfsUsage() {
    return "  hy3 from-gtfs FEED --list [--route ID]\n"
           "                              list the routes of a GTFS-JP feed (a folder or\n"
           "                              a .zip) and the stop sequences (patterns) of each\n"
           "  hy3 from-gtfs FEED --route ID [--pattern N | --trip ID] --out DIR [--number NNNNN]\n"
           "                 [--missing-as-zero] [--force]\n"
           "                              write NNNNN.hy3 and NNNNNtp.csv for one pattern, with\n"
           "                              its timetable NNNNNtt.csv and, when the feed has English\n"
           "                              names, NNNNNen.csv and NNNNNtpen.txt\n"
           "  hy3 from-gtfs FEED --all [--route ID[,ID...]] --out DIR [--missing-as-zero] [--force]\n"
           "                              write every pattern of the feed (or of those routes),\n"
           "                              numbered without collisions, and DIR/index.csv\n";
}

namespace {

// The route number a route names itself by: its route_short_name, else its
// route_id, when that is a number of up to five digits; else empty.
std::string ownNumber(const Route& route) {
    // Full-width digits (系統 "５０") are the same number.
    const std::string shortName = platform::reading::normaliseWidth(route.shortName);
    // The short name wins over the ID: a route with short name "12" and ID "7" is number 12. An ID
    // is not width-normalised, so it counts only when written in ASCII digits.
    std::string n = isDigits(shortName, 5) ? shortName : isDigits(route.id, 5) ? route.id : "";
    // Going through an integer drops leading zeros, so "00050" and "050" both become "50" and are
    // seen as the same number when numbers are claimed.
    return n.empty() ? n : std::to_string(std::stoi(n));
}

// One pattern converted, and the number its files get. With --all the
// files are encoded as soon as the pattern is built, and the rows dropped,
// so that a feed of thousands of patterns never holds them all at once.
struct Conversion {
    // Points into the feed's routes, so the feed must outlive the conversion.
    const Route* route = nullptr;
    Pattern pattern;
    RouteData data;
    // Empty until a number is given; assignNumbers takes an empty number to mean that the pattern
    // still needs one.
    std::string number;
    std::vector<std::pair<std::string, std::string>> files;  // (name after the number, bytes)
};

// Warns when feed_info.txt dates the feed out of today; true when it did.
bool warnOfFeedDates(const Feed& feed, std::ostream& err) {
    const platform::clock::DateTime today = platform::clock::now();
    // Empty when the feed's dates give no cause for a warning.
    const std::string w = feedDatesWarning(feed, today.year, today.month, today.day);
    if (!w.empty()) err << "hy3: warning: " << w << '\n';
    return !w.empty();
}

// Numbers for conversions: a route's own number goes to its first pattern
// when no route before it claimed the number; every other pattern takes the
// next number above all numbers claimed so far (or, past 99999, the lowest
// one free).
void assignNumbers(std::vector<Conversion>& all) {
    std::set<int> used;
    // Own numbers are all claimed before any other is given out, so a pattern without one cannot
    // take a number that a later route names itself by.
    for (Conversion& c : all) {
        std::string own = ownNumber(*c.route);
        // insert reports whether the number was new, so of two routes called 5 only the first in
        // order gets it. A route called "0" is numbered like one without a number.
        if (c.pattern.number == 1 && !own.empty() && std::stoi(own) > 0 && used.insert(std::stoi(own)).second)
            c.number = own;
    }
    // One above the highest claimed. Where routes 5 and 12 have two patterns each, their first
    // patterns get 5 and 12, and the second ones 13 and 14.
    int next = used.empty() ? 1 : *used.rbegin() + 1;
    for (Conversion& c : all) {
        if (!c.number.empty()) continue;
        // If a route is itself 99999, `next` begins at 100000 and starts over from 1, and the loop
        // below steps over the numbers in use.
        if (next > 99999) next = 1;
        while (used.count(next)) ++next;
        used.insert(next);
        c.number = std::to_string(next++);
    }
}

// The unread names of the conversions, each name once.
std::size_t unreadNames(const std::vector<Conversion>& all) {
    // A set, because the same stop usually appears in several patterns and should count once.
    std::set<std::string> names;
    for (const Conversion& c : all) names.insert(c.data.unreadNames.begin(), c.data.unreadNames.end());
    return names.size();
}

std::string readingsLine(std::size_t unread) {
    if (unread == 0) return "every stop name has its reading in the feed\n";
    return std::to_string(unread) + (unread == 1 ? " stop name has" : " stop names have") +
           " no reading in the feed and will be read by the dictionary\n";
}

// Writes the files together; without `force` a file already there stops it
// all before anything is written.
bool writeAll(const std::vector<std::string>& paths, const std::vector<std::string>& contents, bool force,
              std::ostream& err) {
    // Looks at all paths before giving up, so the message can name the first file and count the
    // others: three files there read as one name "and 2 more".
    if (!force) {
        std::vector<std::string> there;
        for (const std::string& p : paths) {
            struct stat st {};
            // lstat does not follow links, so a link whose target is gone also counts as a file
            // that is there.
            if (::lstat(p.c_str(), &st) == 0) there.push_back(p);
        }
        if (!there.empty()) {
            err << "hy3: " << there.front() << " exists already";
            if (there.size() > 1) err << " (and " << there.size() - 1 << " more of the files to write)";
            err << "; nothing was written (--force replaces them)\n";
            return false;
        }
    }
    std::string error;
    // The files are replaced as one group, so the failure of one leaves no mixture of new and old
    // output.
    if (!writeFilesReplacing(paths, contents, error)) {
        err << "hy3: " << error << '\n';
        return false;
    }
    return true;
}

// A file to write: its path and bytes.
struct OutputFile {
    std::string path, bytes;
    std::string what;  // for the report of a single conversion
};

// The files of a conversion, encoded, in `dir`: the fare and broadcast files,
// then those the feed gives the data for: the timetable and the English
// stop names and announcements.
std::vector<OutputFile> encode(const Conversion& c, const std::string& dir, const Trip& trip) {
    // `trip` serves only to name the timetable in the report; the times themselves are in c.data
    // already. The result depends on c.number for the file names, so the number must be set before
    // the call.
    fare::EncodeResult fareBytes = fare::encodeFareFile(c.data.rows);
    if (!fareBytes.ok()) throw GtfsError("", 0, fareBytes.error);
    // The fare file first and the broadcast file second: runFromGtfs reports these two by position
    // and goes through the rest from the third on.
    std::vector<OutputFile> files = {{dir + c.number + ".hy3", fareBytes.bytes, ""},
                                     {dir + c.number + "tp.csv", encodeBroadcastFile(c.data.announcements), ""}};
    if (c.data.times)
        files.push_back(
            {dir + tripTimesFileName(c.number), formatTripTimes(*c.data.times), "the timetable of trip " + trip.id});
    if (!c.data.englishNames.empty()) {
        std::string names, tape, error;
        // Both texts are formatted before either file is added. The short-circuit leaves `error`
        // with the message of the first one that failed, and the exception then names the route
        // and pattern.
        if (!media::formatEnglishNames(c.data.englishNames, names, error) ||
            !media::formatTapeEnglish(c.data.tapeEnglish, tape, error))
            throw GtfsError(
                "translations.txt", 0,
                "route " + c.route->id + ", pattern " + std::to_string(c.pattern.number) + ": English text " + error);
        std::size_t count = c.data.englishNames.size();
        files.push_back({media::englishNamesPath(dir, c.number), names,
                         std::to_string(count) + (count == 1 ? " English stop name" : " English stop names")});
        files.push_back({media::tapeEnglishPath(dir, c.number), tape, "the English announcements"});
    }
    return files;
}

// The conversion's files encoded under a placeholder number, kept as names
// after the number, and the data the summary does not need dropped.
void encodeAndDrop(Conversion& c) {
    // The final number is not known yet, so the files are encoded as "D/0tp.csv" and the like, and
    // the folder and "0" are cut off again: "tp.csv" remains. This works because each name is the
    // folder, then the number, then a fixed ending.
    const std::string folder = "D/";
    c.number = "0";
    for (OutputFile& f : encode(c, folder, *c.pattern.trips.front()))
        c.files.emplace_back(f.path.substr(folder.size() + c.number.size()), std::move(f.bytes));
    // Left at "0", the number would look given to assignNumbers, and every pattern would keep it.
    c.number.clear();
    // Warnings, the ticket count and the unread names stay, since convertAll still needs them for
    // the index and the summary.
    c.data.rows = {};
    c.data.announcements = {};
    c.data.times.reset();
    c.data.englishNames = {};
    c.data.tapeEnglish = {};
}

// The via stop of each conversion: for patterns whose first and last stops
// have the same names, the first stop of the pattern that one of the others
// does not call at; empty for a pattern whose ends no other shares.
std::vector<std::string> viaStops(const Feed& feed, const std::vector<Conversion>& all) {
    // Grouped by the names of the ends and not by the stops themselves, so two stops of one name,
    // such as the two sides of a road, count as the same end.
    std::map<std::pair<std::string, std::string>, std::vector<std::size_t>> byEnds;
    for (std::size_t k = 0; k < all.size(); ++k) {
        const Pattern& p = all[k].pattern;
        byEnds[{feed.stops[p.stops.front()].name, feed.stops[p.stops.back()].name}].push_back(k);
    }
    std::vector<std::string> via(all.size());
    for (const auto& [ends, group] : byEnds) {
        if (group.size() < 2) continue;
        // How many patterns of the group call at each stop name: a name that
        // not all of them call at tells its patterns from another.
        std::unordered_map<std::string_view, std::size_t> calling;
        for (std::size_t k : group) {
            // A set for each pattern, so a stop called at twice on a loop counts once. Counted
            // twice, it could look as if the whole group called there.
            std::unordered_set<std::string_view> names;
            for (std::uint32_t s : all[k].pattern.stops) names.insert(feed.announced(feed.stops[s]).name);
            for (std::string_view name : names) ++calling[name];
        }
        for (std::size_t k : group)
            for (std::uint32_t s : all[k].pattern.stops) {
                const std::string& name = feed.announced(feed.stops[s]).name;
                // For A-B-D and A-C-D the counts are A 2, B 1, C 1, D 2, so the via stops are B
                // and C. A third pattern A-D has no name of its own to offer and keeps an empty
                // via.
                if (calling[name] < group.size()) {
                    via[k] = name;
                    break;
                }
            }
    }
    return via;
}

// Takes the feed as changeable because it gives up each route's fare rules once the route is
// converted. Nothing that needs those rules can run on this feed afterwards.
int convertAll(Feed& feed, const Options& o, std::ostream& out, std::ostream& err) {
    // The routes in the order of routes.txt, however they were named.
    std::set<const Route*> named;
    // Walks the comma-separated IDs: for "A,B" it takes "A" up to the comma, goes on behind it,
    // takes "B" and stops. With no --route the loop is not entered and `named` stays empty, which
    // stands for all routes.
    for (std::size_t at = 0; !o.route.empty();) {
        std::size_t comma = o.route.find(',', at);
        std::string id = o.route.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
        const Route* r = feed.route(id);
        if (!r) throw GtfsError("routes.txt", 0, "there is no route \"" + id + "\" (see --list)");
        // A set of pointers, so an ID given twice is converted once.
        named.insert(r);
        if (comma == std::string::npos) break;
        at = comma + 1;
    }
    std::vector<const Route*> routes;
    for (const Route& r : feed.routes)
        if (named.empty() || named.count(&r)) routes.push_back(&r);
    // One finder serves all patterns of the run.
    FareFinder fares(feed);
    BuildOptions options;
    options.missingAsZero = o.missingAsZero;
    std::vector<Conversion> all;
    // A trip of one stop is valid GTFS but no fare file: it is left out
    // rather than stopping the whole feed. So is a pattern the feed gives
    // no fares for (unless --missing-as-zero), with a line saying so.
    // So is a pattern with a stop name that code page 932 cannot hold.
    std::vector<std::string> skipped, unpriced, unwritable;
    std::set<std::string> unread;  // stop names without a reading, each once
    for (const Route* r : routes) {
        for (Pattern& p : routePatterns(feed, r->id)) {
            // Built at the start of each round, so all the reasons for leaving a pattern out below
            // name it in the same way.
            const std::string label =
                "route " + r->id + ", pattern " + std::to_string(p.number) + " (trip " + p.trips.front()->id + ")";
            // Checked before buildRoute, so that a pattern of one stop is left out with a warning.
            if (p.stops.size() < 2) {
                skipped.push_back(label + ": a single stop, " + feed.stops[p.stops.front()].name +
                                  "; no fare file can be made of it, so it is not converted");
                continue;
            }
            Conversion c;
            c.route = r;
            try {
                // The pattern's first trip stands for all of its trips. Only the two errors caught
                // here leave out a single pattern; any other GtfsError ends the whole run before
                // anything is written.
                c.data = buildRoute(feed, fares, r->id, p, *p.trips.front(), options);
            } catch (const UnpricedError& e) {
                unpriced.push_back(label + ": " + std::to_string(e.missingPairs()) + " of " +
                                   std::to_string(e.zonePairs()) + " zone pairs " +
                                   (e.missingPairs() == 1 ? "has" : "have") + " no fare" +
                                   (e.cause().empty() ? "" : " (" + e.cause() + ")") + "; skipped");
                continue;
            } catch (const UnwritableNameError& e) {
                unwritable.push_back(label + ": " + e.what() + "; skipped");
                continue;
            }
            // Moved only now, because buildRoute still reads `p`. encodeAndDrop takes its trip
            // from c.pattern, so the move has to come before that call.
            c.pattern = std::move(p);
            encodeAndDrop(c);
            // Collected in the shared set before the pattern's own list is dropped, for the count
            // at the end.
            unread.insert(c.data.unreadNames.begin(), c.data.unreadNames.end());
            c.data.unreadNames = {};
            all.push_back(std::move(c));
        }
        // Each route is converted once: its own rules are not needed again.
        std::vector<FareRule>().swap(feed.fareRules[feed.routeIndex.at(r->id)]);
    }
    // Printed before the check for an empty result, so the reasons are seen even when no pattern
    // is left and the run ends with an error.
    for (const std::string& u : unpriced) err << "hy3: " << u << '\n';
    for (const std::string& u : unwritable) err << "hy3: " << u << '\n';
    if (all.empty()) {
        if (unpriced.empty() && !unwritable.empty())
            throw GtfsError("stops.txt", 0,
                            "every pattern chosen has a stop name that code page 932 cannot hold; nothing was written");
        // Missing fares are named first, then trips that are too short, then routes without any
        // trips. The case where unwritable names alone are to blame, perhaps beside single-stop
        // patterns, has been dealt with above.
        throw GtfsError(unpriced.empty() ? "trips.txt" : "fare_rules.txt", 0,
                        !unpriced.empty() ? "no pattern chosen has its fares in the feed; nothing was written "
                                            "(--missing-as-zero writes missing fares as 0)"
                        : skipped.empty() ? "no route chosen has trips with stop times"
                                          : "no route chosen has a trip of two stops or more");
    }
    // Has to wait for the complete list: a number is free only once the own numbers of all routes
    // are known.
    assignNumbers(all);
    const std::vector<std::string> via = viaStops(feed, all);

    const std::string dir = platform::paths::withTrailingSlash(o.out);
    std::vector<std::string> paths, contents;
    std::string index =
        "number,route_id,pattern,direction_id,first_stop,last_stop,stops,tickets,warnings,route_"
        "long_name,headsign,"
        "via\n";
    std::size_t timetables = 0, english = 0;
    // Names, headsigns and warnings come from the feed and may hold commas or quotes, so the text
    // fields of the index go through this.
    auto q = [](const std::string& text) { return platform::csv::quoteField(text); };
    for (std::size_t k = 0; k < all.size(); ++k) {
        Conversion& c = all[k];
        for (auto& [name, bytes] : c.files) {
            // The files carry only their endings here. Asking for the timetable's name with an
            // empty number gives the same ending, so the two can be compared.
            timetables += name == tripTimesFileName("") ? 1 : 0;
            english += name == "en.csv" ? 1 : 0;
            paths.push_back(dir + c.number + name);
            contents.push_back(std::move(bytes));
        }
        c.files.clear();
        std::string briefs;
        // A pattern's short warnings share one field, parted by "; ".
        for (const Warning& w : c.data.warnings) briefs += (briefs.empty() ? "" : "; ") + w.brief;
        // The fields have to follow the order of the header line above.
        index += c.number + "," + q(c.route->id) + "," + std::to_string(c.pattern.number) + "," +
                 q(c.pattern.directionId) + "," + q(feed.stops[c.pattern.stops.front()].name) + "," +
                 q(feed.stops[c.pattern.stops.back()].name) + "," + std::to_string(c.pattern.stops.size()) + "," +
                 std::to_string(c.data.ticketCount) + "," + q(briefs) + "," + q(c.route->longName) + "," +
                 q(c.pattern.trips.front()->headsign) + "," + q(via[k]) + "\n";
    }
    // The index is written together with the pattern files, so it appears only if they do, and an
    // old index.csv also stops a run without --force.
    paths.push_back(dir + "index.csv");
    contents.push_back(index);
    if (!writeAll(paths, contents, o.force, err)) return kFailed;

    // The total takes in single-stop patterns, the feed's dates and each pattern's own warnings.
    // Patterns without fares or with unwritable names are counted apart. The call prints its line
    // at once, ahead of the other warnings.
    std::size_t warnings = skipped.size() + (warnOfFeedDates(feed, err) ? 1 : 0);
    for (const std::string& s : skipped) err << "hy3: warning: " << s << '\n';
    for (const Conversion& c : all)
        for (const Warning& w : c.data.warnings) {
            err << "hy3: warning: " << w.detail << '\n';
            ++warnings;
        }
    // Starts at the length of the heading "route" and grows to the longest route ID.
    std::size_t routeWidth = 5;
    for (const Conversion& c : all) routeWidth = std::max(routeWidth, c.route->id.size());
    // Fills up to `w` bytes: "50" at width 7 gets five spaces. A longer text is left whole; the
    // comparison is needed because the unsigned difference would otherwise wrap to a huge count.
    auto pad = [](const std::string& s, std::size_t w) {
        return s + std::string(w > s.size() ? w - s.size() : 0, ' ');
    };
    out << pad("number", 7) << pad("route", routeWidth + 2)
        << "pattern  direction  stops  tickets  warnings  first → last\n";
    for (const Conversion& c : all) {
        std::string dirText = c.pattern.directionId.empty() ? "-" : c.pattern.directionId;
        // The widths are those of the headings with their two spaces, such as 9 for "pattern  "
        // and 11 for "direction  ". A changed heading needs its width changed here.
        out << pad(c.number, 7) << pad(c.route->id, routeWidth + 2) << pad(std::to_string(c.pattern.number), 9)
            << pad(dirText, 11) << pad(std::to_string(c.pattern.stops.size()), 7)
            << pad(std::to_string(c.data.ticketCount), 9) << pad(std::to_string(c.data.warnings.size()), 10)
            << feed.stops[c.pattern.stops.front()].name << " → " << feed.stops[c.pattern.stops.back()].name << '\n';
    }
    out << "wrote " << all.size() << (all.size() == 1 ? " pattern" : " patterns") << " as fare and broadcast files and "
        << dir << "index.csv, " << warnings << (warnings == 1 ? " warning" : " warnings") << '\n'
        << timetables << " of them with a timetable (NNNNNtt.csv), " << english
        << " with English names (NNNNNen.csv and NNNNNtpen.txt)\n"
        << readingsLine(unread.size());
    if (!unpriced.empty())
        out << "skipped " << unpriced.size() << (unpriced.size() == 1 ? " pattern" : " patterns")
            << " without fares in the feed (--missing-as-zero writes missing fares as 0)\n";
    if (!unwritable.empty())
        out << "skipped " << unwritable.size() << (unwritable.size() == 1 ? " pattern" : " patterns")
            << " with a stop name that code page 932 cannot hold\n";
    out.flush();
    // A summary that could not be printed makes the run count as failed, though the files are in
    // place by then.
    if (!out) return kFailed;
    // Leaving out patterns for missing fares or unwritable names has an exit code of its own, even
    // though the others were written. Single-stop patterns alone still give kOk.
    return unpriced.empty() && unwritable.empty() ? kOk : kSkipped;
}

}  // namespace

int runFromGtfs(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    std::string problem;
    std::optional<Options> o = parseArgs(args, problem);
    if (!o) {
        err << "hy3: from-gtfs: " << problem << "\nusage:\n" << fromGtfsUsage();
        return kUsage;
    }
    auto report = [&](const GtfsError& e) {
        err << "hy3: ";
        // The feed is put in front of errors about a file within it, such as routes.txt, but not
        // of errors about the feed itself.
        if (e.file() != o->feed) err << o->feed << ": ";
        err << e.what() << '\n';
        return kFailed;
    };
    try {
        // Done before the feed is read, so a mistyped folder is reported without waiting for a
        // large feed. The folder is not created.
        if (!o->list) {
            struct stat st {};
            int rc = ::stat(o->out.c_str(), &st);
            // Saved at once, because writing the message could change errno.
            int cause = errno;
            if (rc != 0 || !S_ISDIR(st.st_mode)) {
                err << "hy3: " << o->out << ": " << (rc != 0 ? std::strerror(cause) : "not a folder") << '\n';
                return kFailed;
            }
        }
        Feed feed = parseFeed(*openFeed(o->feed), !o->list);
        // Goes before the check of the route below, since with --all the option may hold several
        // IDs, which convertAll takes apart and checks itself.
        if (o->all) return convertAll(feed, *o, out, err);
        if (!o->route.empty() && !feed.route(o->route))
            throw GtfsError("routes.txt", 0, "there is no route \"" + o->route + "\" (see --list)");
        if (o->list) {
            list(feed, o->route, out);
            out.flush();
            return out ? kOk : kFailed;
        }

        // The route exists at this point: parseArgs demands one when neither --list nor --all is
        // given, and the ID was looked up above.
        const Route& route = *feed.route(o->route);
        std::vector<Pattern> patterns = routePatterns(feed, route.id);
        if (patterns.empty()) throw GtfsError("trips.txt", 0, "route " + route.id + " has no trips with stop times");
        // Points into `patterns`, which must therefore stay unchanged until the files are encoded.
        const Pattern* chosen = nullptr;
        const Trip* headsignTrip = nullptr;
        if (!o->trip.empty()) {
            const Trip* t = feed.trip(o->trip);
            if (!t) throw GtfsError("trips.txt", 0, "there is no trip \"" + o->trip + "\"");
            // A trip of another route is refused with the line that says so, rather than quietly
            // converting the other route.
            if (t->routeId != route.id)
                throw GtfsError("trips.txt", t->line,
                                "trip " + t->id + " runs on route " + t->routeId + ", not on " + route.id);
            for (const Pattern& p : patterns)
                for (const Trip* pt : p.trips)
                    if (pt == t) chosen = &p;
            if (!chosen) throw GtfsError("stop_times.txt", 0, "trip " + t->id + " has no stop times");
            // Keeps the trip asked for. Another trip of the same pattern could have a different
            // headsign and different times.
            headsignTrip = t;
        } else if (o->pattern) {
            // Pattern numbers start at 1, so with three patterns 3 is the last one allowed and is
            // found at index 2.
            if (static_cast<std::size_t>(o->pattern) > patterns.size())
                throw GtfsError("", 0,
                                "route " + route.id + " has " + std::to_string(patterns.size()) +
                                    (patterns.size() == 1 ? " pattern" : " patterns") + "; there is no pattern " +
                                    std::to_string(o->pattern) + " (see --list)");
            chosen = &patterns[static_cast<std::size_t>(o->pattern - 1)];
        } else if (patterns.size() == 1) {
            chosen = &patterns.front();
        } else {
            // With several patterns and no choice made, none is picked by default.
            throw GtfsError(
                "", 0,
                "route " + route.id + " has " + std::to_string(patterns.size()) +
                    " patterns; choose one with --pattern N or --trip ID (see --list), or convert all with --all");
        }
        // Without --trip, the first trip of the pattern stands for it, as with --all.
        if (!headsignTrip) headsignTrip = chosen->trips.front();

        Conversion c;
        c.route = &route;
        // --number wins over the route's own number and loses leading zeros in the same way, so
        // 00050 writes 50.hy3.
        c.number = o->number.empty() ? ownNumber(route) : std::to_string(std::stoi(o->number));
        if (c.number.empty())
            throw GtfsError("", 0,
                            "route " + route.id + " has no number of up to five digits; give one with --number NNNNN");
        BuildOptions options;
        options.missingAsZero = o->missingAsZero;
        c.data = buildRoute(feed, route.id, *chosen, *headsignTrip, options);
        std::vector<OutputFile> files = encode(c, platform::paths::withTrailingSlash(o->out), *headsignTrip);
        std::vector<std::string> paths, contents;
        for (const OutputFile& f : files) {
            paths.push_back(f.path);
            contents.push_back(f.bytes);
        }
        // Comes before the warnings and the report, so a run stopped by an existing file prints
        // that one message only.
        if (!writeAll(paths, contents, o->force, err)) return kFailed;
        warnOfFeedDates(feed, err);
        for (const Warning& w : c.data.warnings) err << "hy3: warning: " << w.detail << '\n';
        out << "wrote " << paths[0] << " (" << c.data.rows.size() << " stops, " << c.data.ticketCount
            << (c.data.ticketCount == 1 ? " ticket number" : " ticket numbers") << ") and " << paths[1] << " ("
            << c.data.announcements.size() << " announcements)\n";
        // Skips the fare and broadcast files reported above; the timetable and the English files
        // are there only when the feed has the data.
        for (std::size_t i = 2; i < files.size(); ++i)
            out << "wrote " << files[i].path << " (" << files[i].what << ")\n";
        // Unlike the summary of --all, this says nothing when every name has its reading.
        if (!c.data.unreadNames.empty()) out << readingsLine(unreadNames({c}));
        out.flush();
        return kOk;
    } catch (const GtfsError& e) {
        return report(e);
    } catch (const std::bad_alloc&) {
        // The feed is held in memory while it is converted, so a very large one can exhaust it.
        // Caught here, that ends in a message and an exit code like other failures.
        err << "hy3: " << o->feed << ": there is not enough memory to read the feed\n";
        return kFailed;
    }
}

}  // namespace hy3
