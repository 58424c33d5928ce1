#pragma once
// What the passenger page shows: the board's stop name and fares as the
// console's logic last wrote them, with what a passenger display adds (the
// stops after the next one, every ticket's fare, the route, the headsign,
// the stop-request lamp).
#include <QByteArray>

#include <string>
#include <vector>

namespace web {

struct BoardFare {
    int ticket = 0;    // ticket number 1..150
    std::string text;  // what the cell lights, blanks trimmed; empty: unlit
    bool operator==(const BoardFare&) const = default;
};

struct BoardView {
    bool routeSet = false;    // a route was set and loaded
    bool cleared = false;     // 表示消去 is pressed: the page shows nothing
    std::string route;        // the route number as entered
    std::string headsign;     // the route's last stop
    std::string stopName;     // the strip's text
    std::string englishName;  // shown by turns with stopName when not empty
    bool tsugiwa = false;     // 「次は」 in front of the name
    int englishSwitchMs = 4000;
    std::vector<std::string> nextStops;  // up to three stops after the next
    std::vector<BoardFare> fares;
    bool stopRequested = false;  // 「次、止まります」
    bool operator==(const BoardView&) const = default;
};

// The view as the compact JSON object the page reads.
QByteArray toJson(const BoardView& view);

}  // namespace web
