#pragma once
// Shows the program's message boxes as Qt message boxes.
namespace app {
void installQtMessageBoxes();
}
