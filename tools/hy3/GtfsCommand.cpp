#include "tools/hy3/GtfsCommand.h"

#include "platform/AppPaths.h"
#include "tools/hy3/FileWrite.h"

#include "fare/FareFile.h"
#include "tools/hy3/GtfsCsv.h"
#include "tools/hy3/GtfsFeed.h"
#include "tools/hy3/GtfsRoute.h"
#include "tools/hy3/Hy3.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>

namespace hy3::gtfs {
namespace {

struct Options {
    std::string feed;
    bool list = false;
    std::string route, trip, out, number;
    int pattern = 0;
};

bool isDigits(const std::string& s, std::size_t maxLen) {
    if (s.empty() || s.size() > maxLen) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// The arguments, or a message saying what is wrong with them.
std::optional<Options> parseArgs(const std::vector<std::string>& args, std::string& problem) {
    Options o;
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
            into = args[++i];
            return true;
        };
        if (a == "--list") {
            o.list = true;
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
    if (o.feed.empty()) problem = "the feed (a folder or a .zip) is missing";
    else if (o.list && (!o.out.empty() || !o.trip.empty() || o.pattern || !o.number.empty()))
        problem = "--list takes no --out, --pattern, --trip or --number";
    else if (!o.list && o.route.empty()) problem = "give --list, or --route ID with --out DIR";
    else if (!o.list && o.out.empty()) problem = "--out DIR is missing";
    else if (o.pattern && !o.trip.empty()) problem = "give --pattern or --trip, not both";
    if (!problem.empty()) return std::nullopt;
    return o;
}

std::string routeName(const Route& r) {
    std::string name = r.shortName;
    if (!r.longName.empty()) name += (name.empty() ? "" : " ") + r.longName;
    return name;
}

void list(const Feed& feed, const std::string& onlyRoute, std::ostream& out) {
    for (const Route& r : feed.routes) {
        if (!onlyRoute.empty() && r.id != onlyRoute) continue;
        std::string name = routeName(r);
        out << "route " << r.id << (name.empty() ? "" : " (" + name + ")") << '\n';
        std::vector<Pattern> patterns = routePatterns(feed, r.id);
        if (patterns.empty()) out << "  no trips\n";
        for (const Pattern& p : patterns) {
            std::size_t trips = p.trips.size();
            out << "  pattern " << p.number << ": direction " << (p.directionId.empty() ? "-" : p.directionId)
                << ", " << trips << (trips == 1 ? " trip, " : " trips, ") << feed.stop(p.stopIds.front())->name
                << " → " << feed.stop(p.stopIds.back())->name << ", " << p.stopIds.size()
                << (p.stopIds.size() == 1 ? " stop" : " stops") << " (trip " << p.trips.front()->id << ")\n";
        }
    }
}

// A second name for an existing file, so that it can be put back; empty
// when there is no file at `path`.
std::string keepOld(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return {};
    std::string keep = path + ".old.XXXXXX";
    int fd = ::mkstemp(keep.data());
    if (fd < 0) return {};
    ::close(fd);
    ::unlink(keep.c_str());
    return ::link(path.c_str(), keep.c_str()) == 0 ? keep : std::string();
}

}  // namespace

bool writeFilesTogether(const std::vector<std::string>& paths, const std::vector<std::string>& contents,
                        std::string& error) {
    std::vector<std::string> temps;
    auto dropTemps = [&] {
        for (const std::string& t : temps)
            if (!t.empty()) ::unlink(t.c_str());
    };
    for (std::size_t i = 0; i < paths.size(); ++i) {
        std::string t = writeTemporaryBeside(paths[i], contents[i], error);
        if (t.empty()) {
            error = paths[i] + ": " + error;
            dropTemps();
            return false;
        }
        temps.push_back(t);
    }
    std::vector<std::string> kept;
    for (const std::string& p : paths) kept.push_back(keepOld(p));
    auto dropKept = [&] {
        for (const std::string& k : kept)
            if (!k.empty()) ::unlink(k.c_str());
    };
    for (std::size_t i = 0; i < paths.size(); ++i) {
        std::string why;
        if (replaceWithTemporary(temps[i], paths[i], why)) {
            temps[i].clear();
            continue;
        }
        error = paths[i] + ": " + why;
        // Put back what was already replaced.
        for (std::size_t k = 0; k < i; ++k) {
            if (!kept[k].empty() && ::rename(kept[k].c_str(), paths[k].c_str()) == 0) kept[k].clear();
            else if (kept[k].empty()) ::unlink(paths[k].c_str());
        }
        dropTemps();
        dropKept();
        return false;
    }
    dropKept();
    return true;
}

std::string fromGtfsUsage() {
    return "  hy3 from-gtfs FEED --list [--route ID]\n"
           "                              list the routes of a GTFS-JP feed (a folder or\n"
           "                              a .zip) and the stop sequences (patterns) of each\n"
           "  hy3 from-gtfs FEED --route ID [--pattern N | --trip ID] --out DIR [--number NNNNN]\n"
           "                              write NNNNN.hy3 and NNNNNtp.csv for one pattern\n";
}

int runFromGtfs(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    std::string problem;
    std::optional<Options> o = parseArgs(args, problem);
    if (!o) {
        err << "hy3: from-gtfs: " << problem << "\nusage:\n" << fromGtfsUsage();
        return kUsage;
    }
    auto report = [&](const GtfsError& e) {
        err << "hy3: ";
        if (e.file() != o->feed) err << o->feed << ": ";
        err << e.what() << '\n';
        return kFailed;
    };
    try {
        if (!o->list) {
            struct stat st {};
            int rc = ::stat(o->out.c_str(), &st);
            int cause = errno;
            if (rc != 0 || !S_ISDIR(st.st_mode)) {
                err << "hy3: " << o->out << ": " << (rc != 0 ? std::strerror(cause) : "not a folder") << '\n';
                return kFailed;
            }
        }
        Feed feed = parseFeed(readFeedFiles(o->feed), !o->list);
        if (!o->route.empty() && !feed.route(o->route))
            throw GtfsError("routes.txt", 0, "there is no route \"" + o->route + "\" (see --list)");
        if (o->list) {
            list(feed, o->route, out);
            out.flush();
            return out ? kOk : kFailed;
        }

        const Route& route = *feed.route(o->route);
        std::vector<Pattern> patterns = routePatterns(feed, route.id);
        if (patterns.empty()) throw GtfsError("trips.txt", 0, "route " + route.id + " has no trips with stop times");
        const Pattern* chosen = nullptr;
        const Trip* headsignTrip = nullptr;
        if (!o->trip.empty()) {
            const Trip* t = feed.trip(o->trip);
            if (!t) throw GtfsError("trips.txt", 0, "there is no trip \"" + o->trip + "\"");
            if (t->routeId != route.id)
                throw GtfsError("trips.txt", t->line,
                                "trip " + t->id + " runs on route " + t->routeId + ", not on " + route.id);
            for (const Pattern& p : patterns)
                for (const Trip* pt : p.trips)
                    if (pt == t) chosen = &p;
            if (!chosen) throw GtfsError("stop_times.txt", 0, "trip " + t->id + " has no stop times");
            headsignTrip = t;
        } else if (o->pattern) {
            if (static_cast<std::size_t>(o->pattern) > patterns.size())
                throw GtfsError("", 0,
                                "route " + route.id + " has " + std::to_string(patterns.size()) +
                                    (patterns.size() == 1 ? " pattern" : " patterns") + "; there is no pattern " +
                                    std::to_string(o->pattern) + " (see --list)");
            chosen = &patterns[static_cast<std::size_t>(o->pattern - 1)];
        } else if (patterns.size() == 1) {
            chosen = &patterns.front();
        } else {
            throw GtfsError("", 0,
                            "route " + route.id + " has " + std::to_string(patterns.size()) +
                                " patterns; choose one with --pattern N or --trip ID (see --list)");
        }
        if (!headsignTrip) headsignTrip = chosen->trips.front();

        std::string number = o->number;
        if (number.empty()) number = isDigits(route.shortName, 5) ? route.shortName : isDigits(route.id, 5) ? route.id : "";
        if (number.empty())
            throw GtfsError("", 0,
                            "route " + route.id + " has no number of up to five digits; give one with --number NNNNN");
        std::string base = std::to_string(std::stoi(number));

        RouteData data = buildRoute(feed, route.id, *chosen, *headsignTrip);
        fare::EncodeResult fareBytes = fare::encodeFareFile(data.rows);
        if (!fareBytes.ok()) throw GtfsError("", 0, fareBytes.error);
        std::string broadcast = encodeBroadcastFile(data.announcements);

        std::string farePath = platform::paths::withTrailingSlash(o->out) + base + ".hy3";
        std::string broadcastPath = platform::paths::withTrailingSlash(o->out) + base + "tp.csv";
        std::string error;
        if (!writeFilesTogether({farePath, broadcastPath}, {fareBytes.bytes, broadcast}, error)) {
            err << "hy3: " << error << '\n';
            return kFailed;
        }
        out << "wrote " << farePath << " (" << data.rows.size() << " stops, " << data.ticketCount
            << (data.ticketCount == 1 ? " ticket number" : " ticket numbers") << ") and " << broadcastPath << " ("
            << data.announcements.size() << " announcements)\n";
        out.flush();
        return kOk;
    } catch (const GtfsError& e) {
        return report(e);
    }
}

}  // namespace hy3::gtfs
