#pragma once
// Reading the files of a .zip archive held in memory: entries stored or
// compressed with deflate, as every common zip tool writes them. The
// archive's central directory is trusted for names; each entry's data is
// inflated in pieces as it is read, never beyond the size the directory
// states, and checked against its CRC-32 at its end.
#include "gtfs/GtfsCsv.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace gtfs {

class ZipArchive {
public:
    // Reads the directory of the archive. A file that is no zip archive, a
    // damaged directory or a ZIP64 archive is a GtfsError naming `name`.
    ZipArchive(std::string name, std::string bytes);

    const std::string& name() const { return name_; }
    // The entry names in directory order (folders end in "/").
    std::vector<std::string> names() const;
    bool contains(const std::string& entry) const;
    // The size the directory states for an entry (0 for none).
    std::uint64_t statedSize(const std::string& entry) const;

    // The entry's uncompressed bytes as a stream. An encrypted entry, an
    // unknown compression method or an entry stated larger than
    // kMaxFileBytes is a GtfsError at once; data that does not inflate to
    // the stated size or fails its CRC-32 is one while reading.
    std::unique_ptr<ByteStream> open(const std::string& entry) const;
    // The whole entry, with the same checks.
    std::string read(const std::string& entry) const;

private:
    struct Entry {
        std::string name;
        std::uint16_t flags = 0;
        std::uint16_t method = 0;
        std::uint32_t crc = 0;
        std::uint32_t compressedSize = 0;
        std::uint32_t size = 0;
        std::uint32_t localOffset = 0;
    };
    class EntryStream;
    const Entry* find(const std::string& entry) const;
    std::string name_;
    std::string bytes_;
    std::vector<Entry> entries_;
    std::unordered_map<std::string, std::size_t> byName_;  // the first entry of each name
};

}  // namespace gtfs
