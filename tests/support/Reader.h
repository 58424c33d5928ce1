#pragma once
// One reader with the program's dictionary for the suites that read text,
// opened at first use and kept for the suite's run; null without MeCab.
#include "platform/JapaneseReading.h"

namespace testsupport {

inline platform::reading::JapaneseReader* programReader() {
    static const auto reader = platform::reading::JapaneseReader::open();
    return reader.get();
}

}  // namespace testsupport
