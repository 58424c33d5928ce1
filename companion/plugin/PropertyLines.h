#pragma once
// The lines the options dialog lists for a plug-in's capability record.
#include "companion/ZeR4Iri.h"

#include <string>
#include <vector>

namespace companion::plugin {

// Five printing lines, the four bar code lines when CanPrintBarcode is 1,
// then the company-switching line. A capability counts as possible only
// when its field holds exactly 1.
std::vector<std::string> propertyLines(const PlgInfo& info);

}  // namespace companion::plugin
