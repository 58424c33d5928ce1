#pragma once
// Reading a route from the files the simulator and hy3 use, and writing it
// back: the fare file (N.hy3), the broadcast file (Ntp.csv), the fare CSV
// of hy3 build, and one stop sequence of a GTFS-JP feed.
#include "editor/model/Route.h"

#include <optional>
#include <string>
#include <vector>

namespace editor {

struct Opened {
    Route route;
    std::string error;          // empty when opened
    std::string farePath;       // the fare file or fare CSV read, if any
    std::string broadcastPath;  // the broadcast file read, if any
    std::string routeNumber;    // the route's number when the name tells it
    bool ok() const { return error.empty(); }
};

// A fare file; the broadcast file of the same number is read too when there
// is one, from `broadcastFolder` (the simulator's own, which its options may
// set apart from the fare folder) or, when that is empty, beside the fare
// file. A file of 0 records opens as a route without stops.
Opened openFareFile(const std::string& path, const std::string& broadcastFolder = {});
// A fare CSV as hy3 build reads it.
Opened openFareCsv(const std::string& path);
// A broadcast file alone (the route has no stops then).
Opened openBroadcastFile(const std::string& path);
// Route `number` (leading zeros allowed) of a folder holding fare and
// broadcast files, as the simulator looks them up (the broadcast file in
// `broadcastFolder` when that is given).
Opened openRouteInFolder(const std::string& folder, const std::string& number, const std::string& broadcastFolder = {});
// By the name: *.hy3, *tp.csv (a broadcast file) or another *.csv (a fare
// CSV); `broadcastFolder` as for openFareFile.
Opened openFile(const std::string& path, const std::string& broadcastFolder = {});

// A fare CSV's error as hy3 words it (in English, for the command line),
// in Japanese for the editor's window; parts it does not know stay as they are.
std::string japaneseFareCsvError(const std::string& error);

// The stop sequences of a GTFS-JP feed (a folder or a .zip).
struct GtfsPattern {
    std::string routeId;
    int pattern = 0;     // 1-based, as hy3 from-gtfs --pattern counts
    std::string label;   // route name, first and last stop, number of stops
    std::string number;  // the route number hy3 would give it, or empty
};
std::vector<GtfsPattern> listGtfsPatterns(const std::string& feed, std::string& error);
// The same conversion as hy3 from-gtfs.
Opened openGtfsPattern(const std::string& feed, const std::string& routeId, int pattern);

// The bytes of the files; an empty result with `error` set when the route
// cannot be written (see fare::encodeFareFile, characters code page 932
// cannot hold).
std::string encodeFare(const Route& route, std::string& error);
std::string encodeBroadcast(const Route& route, std::string& error);
// The route as fare CSV (a record a line, all 150 cells).
std::string fareCsvText(const Route& route);

// The readings of the stops, which the fare file has no room for, are kept
// beside it in a file of the editor's own, "NNyomi.csv" beside "NN.hy3":
// a line of name and reading per stop, in the order of the stops, UTF-8.
std::string readingsFileName(const std::string& farePath);
// The file's text; empty when no stop has a reading.
std::string readingsText(const Route& route);
// Gives each stop the reading the file holds for it: the line of the same
// place when it names the stop, else the first unused line of the same
// name (stops moved or inserted by another program). True for each stop a
// line was found for.
std::vector<bool> readingsFromText(Route& route, const std::string& text);

// Writes the fare file, the broadcast file and the readings together:
// either all are replaced or none is. An empty `broadcastPath` leaves the
// broadcast file alone; the readings are written when a stop has one that
// the announcements do not give, or to empty the file when it is there. Nothing is written when the route has
// problems that keep it from loading (no stops, more than 301, bad names).
std::string saveRoute(const Route& route, const std::string& farePath, const std::string& broadcastPath);
// The fare CSV, safely.
std::string saveFareCsv(const Route& route, const std::string& path);

// Which broadcast files hold the announcements being edited: the one they
// were read from and those the editor wrote them to since. Any other
// broadcast file that exists holds announcements of its own, which writing
// the route would replace: the editor asks first.
class BroadcastSource {
public:
    // On opening a route; "" when no broadcast file was read.
    void reset(const std::string& readFrom);
    void wrote(const std::string& path);
    bool holdsOurs(const std::string& path) const;
    // The number of entries that writing `path` would replace (-1 when the
    // file is there but cannot be read), or nothing when writing it needs
    // no question: it is not there, or it holds our announcements.
    std::optional<int> entriesToReplace(const std::string& path) const;

private:
    std::vector<std::string> paths_;  // as pathKey() gives them
};

// One spelling per file: absolute, "." and ".." and links resolved as far
// as the path exists.
std::string pathKey(const std::string& path);

// The file names of route `number` in a folder.
std::string fareFileName(const std::string& folder, const std::string& number);
std::string broadcastFileName(const std::string& folder, const std::string& number);

}  // namespace editor
