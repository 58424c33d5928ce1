#pragma once
// Try it: the route being edited, shown at once on a running simulator.
#include <functional>
#include <string>
#include <vector>

namespace simlink {
struct Simulator;
}

namespace editor {
struct Route;

// Where a simulator starts so that one cell is on its board: reset at
// `section` (cells from the section on are shown) and stepped forward to
// stop `row` (both 1-based).
struct TryStart {
    int section = 1;
    int row = 1;
};
// For cell `cell` (1..150; 0 for the stop alone) of stop `row` (0-based): a
// board cell is seen at its stop when the section is at most its ticket
// number, so the section is the ticket's (the stop's when that is lower),
// within what a reset accepts (1 to the last stop but one).
TryStart tryStartFor(const Route& route, int row, int cell);

// Try it: writes the route as route `number` into the fare and broadcast
// folders of `target` (the files together) and has it reset to that route
// at `start`. "" when done, else the reason. The broadcast file is left
// alone when the route has no announcements and there is none yet.
// `mayWrite`, when given, is asked first with the broadcast file's path;
// when it says no, nothing is written or reset and "" is returned.
// `written` gets the paths of the files written (also when the reset
// fails after).
std::string tryOnSimulator(const Route& route, const std::string& number, const simlink::Simulator& target,
                           TryStart start, const std::function<bool(const std::string& broadcastPath)>& mayWrite = {},
                           std::vector<std::string>* written = nullptr);
}  // namespace editor
