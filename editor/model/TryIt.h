#pragma once
// Try it: the route being edited, shown at once on a running simulator.
#include <functional>
#include <string>

namespace editor {
struct Route;
// Try it: writes the route as route `number` into the running simulator's
// fare and broadcast folders (both files together) and has it reset to
// that route at stop `section` (1-based). "" when done, else the reason.
// `mayWrite`, when given, is asked first with the broadcast file's path;
// when it says no, nothing is written or reset and "" is returned.
// `wroteBroadcast` gets the broadcast file's path once the files are
// written (also when the reset fails after).
std::string tryOnSimulator(const Route& route, const std::string& number, int section,
                           const std::function<bool(const std::string& broadcastPath)>& mayWrite = {},
                           std::string* wroteBroadcast = nullptr);
}  // namespace editor
