#pragma once
// The first start of an installed program: a hint over the empty board that
// says how to set the first route, gone at the first key or click.
#include <string>

class QWidget;

namespace app {

// Shows the hint over `display`; `samplesFolder` is where the sample routes
// are, whose lowest route number the hint uses as its example.
void showFirstStartHint(QWidget& display, const std::string& samplesFolder);

}  // namespace app
