#pragma once
// The simulator's help: F1 opens the user's guide from either window, and
// the display's right-click menu has a ヘルプ submenu with the guide, the
// list of keys and the About box.
class QMenu;

namespace app {

class Simulator;

// Binds F1 (an application-wide key, like the console's others).
void wireHelpKey(Simulator& simulator);

// Appends the ヘルプ submenu to `menu`.
void addHelpMenu(QMenu& menu, Simulator& simulator);

}  // namespace app
