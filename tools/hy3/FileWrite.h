#pragma once
// hy3 writes its output files with the program's one safe writer.
#include "platform/FileWrite.h"

namespace hy3 {

using platform::files::replaceFile;
using platform::files::writeTemporaryBeside;

}  // namespace hy3
