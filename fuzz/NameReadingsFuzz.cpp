// The user's reading dictionary (Zuv4.yomi.csv): any bytes give entries of a
// kana reading each, or a refusal that names the file and a line of it and
// keeps nothing; reading the file from disk gives what reading its bytes
// gives, and an entry added to a file that was read reads back.
#include "FuzzCheck.h"
#include "FuzzFiles.h"

#include "platform/NameReadings.h"

#include <algorithm>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace r = platform::reading;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    // Lines end at LF, CR LF or a lone CR.
    const std::size_t lines = static_cast<std::size_t>(std::count_if(bytes.begin(), bytes.end(),
                                                                     [](char c) { return c == '\n' || c == '\r'; })) +
                              1;

    const r::NameReadings parsed = r::parseNameReadings(bytes, "Zuv4.yomi.csv");
    if (parsed.ok()) {
        FUZZ_CHECK(parsed.byName.size() <= lines && parsed.byName.size() <= r::kMaxNameReadingsEntries);
        for (const auto& [name, entry] : parsed.byName) {
            FUZZ_CHECK(!name.empty() && fuzzcheck::isUtf8(name) && name.size() <= r::kMaxNameBytes);
            FUZZ_CHECK(!entry.reading.empty() && fuzzcheck::isUtf8(entry.reading));
            FUZZ_CHECK(fuzzcheck::isUtf8(entry.english));
        }
    } else {
        FUZZ_CHECK(parsed.byName.empty());
        FUZZ_CHECK(parsed.error.rfind("Zuv4.yomi.csv, line ", 0) == 0);
    }

    if (size <= r::kMaxNameReadingsBytes) {
        const std::string& path = fuzzfiles::writeScratch("Zuv4.yomi.csv", data, size);
        const r::NameReadings fromDisk = r::readNameReadings(path);
        FUZZ_CHECK(fromDisk.ok() == parsed.ok());
        std::string error;
        const bool added = r::addNameReading(path, "錦町", {"にしきちょう", ""}, error);
        FUZZ_CHECK(added == parsed.ok());
        if (added) {
            const r::NameReadings after = r::readNameReadings(path);
            FUZZ_CHECK(after.ok() && after.find("錦町") && after.find("錦町")->reading == "にしきちょう");
            for (const auto& [name, entry] : parsed.byName)
                if (name != "錦町") FUZZ_CHECK(after.find(name) && after.find(name)->reading == entry.reading);
        }
    }
    return 0;
}
