// The broadcast file reader (NNtp.csv): any bytes give entries or one of
// the failures (a line with more than three fields, UTF-16); entries are
// UTF-8 texts, never more than the file has lines, the line-by-line check
// reads the same entries, and reading the file from disk gives what reading
// its bytes gives.
#include "FuzzCheck.h"
#include "FuzzFiles.h"

#include "media/BroadcastFile.h"

#include <algorithm>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    media::BroadcastData parsed = media::parseBroadcastData(bytes);

    const std::size_t lines = static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\n')) + 1;
    switch (parsed.status) {
    case media::BroadcastStatus::Loaded:
        FUZZ_CHECK(parsed.entries.size() <= lines);
        for (const auto& e : parsed.entries) FUZZ_CHECK(fuzzcheck::isUtf8(e.Text));
        break;
    case media::BroadcastStatus::TooManyFields:
        FUZZ_CHECK(parsed.entries.empty());
        FUZZ_CHECK(parsed.line >= 1 && static_cast<std::size_t>(parsed.line) <= lines);
        break;
    case media::BroadcastStatus::Utf16: FUZZ_CHECK(parsed.entries.empty()); break;
    case media::BroadcastStatus::CannotOpen: FUZZ_CHECK(!"bytes in memory can always be read"); break;
    }

    // The check of hy3 tp-check reads what the program reads.
    const media::BroadcastCheck check = media::checkBroadcastData(bytes);
    FUZZ_CHECK(check.readable() == (parsed.status == media::BroadcastStatus::Loaded));
    if (check.readable()) {
        FUZZ_CHECK(check.lines.size() == parsed.entries.size());
        for (std::size_t i = 0; i < check.lines.size(); ++i) FUZZ_CHECK(check.lines[i].entry == parsed.entries[i]);
    } else if (parsed.status == media::BroadcastStatus::TooManyFields) {
        FUZZ_CHECK(check.tooManyFieldsLine == parsed.line);
    }

    const std::string& path = fuzzfiles::writeScratch("tp.csv", data, size);
    media::BroadcastData fromDisk = media::readBroadcastFile(path);
    FUZZ_CHECK(fromDisk.status == parsed.status);
    FUZZ_CHECK(fromDisk.entries == parsed.entries);
    FUZZ_CHECK(fromDisk.line == parsed.line);
    return 0;
}
