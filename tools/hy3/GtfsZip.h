#pragma once
// Reading the files of a .zip archive held in memory: entries stored or
// compressed with deflate, as every common zip tool writes them. The
// archive's central directory is trusted for names and sizes; each entry's
// data is checked against its CRC-32.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace hy3::gtfs {

class ZipArchive {
public:
    // Reads the directory of the archive. A file that is no zip archive, a
    // damaged directory or a ZIP64 archive is a GtfsError naming `name`.
    ZipArchive(std::string name, std::string bytes);

    // The entry names in directory order (folders end in "/").
    std::vector<std::string> names() const;
    bool contains(const std::string& entry) const;
    // The uncompressed bytes of an entry. An encrypted entry, an unknown
    // compression method, data that does not inflate to the stated size or
    // fails its CRC-32, or an entry larger than kMaxEntryBytes is a GtfsError.
    std::string read(const std::string& entry) const;

    // No feed file this tool reads comes near this size.
    static constexpr std::uint64_t kMaxEntryBytes = 1024ull * 1024 * 1024;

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
    const Entry* find(const std::string& entry) const;
    std::string name_;
    std::string bytes_;
    std::vector<Entry> entries_;
};

}  // namespace hy3::gtfs
