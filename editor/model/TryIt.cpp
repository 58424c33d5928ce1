/*
 * Works out where a simulator has to start for one cell to be seen, then writes the route into
 * that simulator's folders and asks it to reset there. The start is checked before anything is
 * written, and the files are saved before the reset is asked for.
 */
#include "editor/model/TryIt.h"

#include "editor/model/RouteFiles.h"
#include "platform/AppPaths.h"
#include "simlink/SimulatorLink.h"

#include <algorithm>

namespace editor {

TryStart tryStartFor(const Route& route, int row, int cell) {
    const int n = static_cast<int>(route.stops.size());
    TryStart t;
    t.row = std::clamp(row + 1, 1, std::max(1, n));
    // With 10 stops, row 6 and cell 3 give stop 7 and section 3; cell 9 gives section 7, and so
    // does a cell past the board. At the last stop, row 9, the section is held at 9.
    t.section = cell >= 1 && cell <= kBoardCells ? std::min(cell, t.row) : t.row;
    t.section = std::clamp(t.section, 1, std::max(1, n - 1));
    t.row = std::max(t.row, t.section);
    return t;
}

std::string tryOnSimulator(const Route& route, const std::string& number, const simlink::Simulator& target,
                           TryStart start, const std::function<bool(const std::string& broadcastPath)>& mayWrite,
                           std::vector<std::string>* written) {
    const int n = static_cast<int>(route.stops.size());
    // A route of fewer than two stops is refused here whatever the section.
    if (start.section < 1 || start.section > n - 1)
        return "区間は 1 から最後の一つ前の停留所（" + std::to_string(n > 1 ? n - 1 : 1) + "）までです";
    if (start.row < start.section || start.row > n) return "停留所 " + std::to_string(start.row) + " はありません";
    std::string broadcastPath = broadcastFileName(target.folders.broadcast, number);
    if (route.announcements.empty() && !platform::paths::fileExists(broadcastPath)) broadcastPath.clear();
    // A "no" returns "" just as success does, so the caller has to note the refusal itself.
    if (mayWrite && !broadcastPath.empty() && !mayWrite(broadcastPath)) return "";
    const std::string farePath = fareFileName(target.folders.fare, number);
    if (auto e = saveRoute(route, farePath, broadcastPath); !e.empty()) return e;
    if (written) {
        *written = {farePath};
        if (!broadcastPath.empty()) written->push_back(broadcastPath);
        if (platform::paths::fileExists(readingsFileName(farePath))) written->push_back(readingsFileName(farePath));
    }
    return simlink::askReset(target.socket, number, start.section, start.row);
}

}  // namespace editor
