#include "editor/model/TryIt.h"

#include "editor/model/RouteFiles.h"
#include "simlink/SimulatorLink.h"

namespace editor {

std::string tryOnSimulator(const Route& route, const std::string& number, int section,
                           const std::function<bool(const std::string& broadcastPath)>& mayWrite,
                           std::string* wroteBroadcast) {
    if (section < 1 || section > static_cast<int>(route.stops.size()) - 1)
        return "区間は 1 から最後の一つ前の停留所（" + std::to_string(route.stops.size() > 1 ? route.stops.size() - 1 : 1) +
               "）までです";
    simlink::Folders folders;
    if (auto e = simlink::askFolders(folders); !e.empty()) return e;
    const std::string broadcastPath = broadcastFileName(folders.broadcast, number);
    if (mayWrite && !mayWrite(broadcastPath)) return "";
    if (auto e = saveRoute(route, fareFileName(folders.fare, number), broadcastPath); !e.empty()) return e;
    if (wroteBroadcast) *wroteBroadcast = broadcastPath;
    return simlink::askReset(number, section);
}

}  // namespace editor
