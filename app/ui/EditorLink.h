#pragma once
// The simulator's end of the route editor: it answers the editor's "try
// it" (the fare and broadcast folders, and a reset to a route at a stop),
// and starts the editor from the console (the E key, and the second entry
// of the console's pop-up menu).
#include <QString>

namespace app {

class Simulator;

// Listens for the editor while the simulator lives and adds the ways to
// start it. Every simulator has a link of its own.
void startEditorLink(Simulator& simulator);

// Starts Zuv4Editor beside this program, opening `file` when not empty,
// with its broadcast file looked for in `broadcastFolder` when that is given.
bool startRouteEditor(const QString& file, const QString& broadcastFolder = {});

}  // namespace app
