/*
 * Reads entries out of a zip archive held entirely in memory. The constructor finds the end record
 * by searching backwards, checks it and walks the central directory into a list of entries.
 * Reading an entry looks it up there, follows its offset to the local header, then copies or
 * inflates the data and checks its CRC. Offsets and lengths come from the archive itself, so they
 * are compared with its size before the bytes they lead to are read.
 */
#include "tools/hy3/GtfsZip.h"

#include "tools/hy3/GtfsCsv.h"

#include <zlib.h>

#include <algorithm>
#include <climits>

namespace hy3::gtfs {
namespace {

constexpr std::uint32_t kEndSignature = 0x06054b50;
constexpr std::uint32_t kCentralSignature = 0x02014b50;
constexpr std::uint32_t kLocalSignature = 0x04034b50;
constexpr std::size_t kEndBytes = 22;
constexpr std::size_t kCentralBytes = 46;
constexpr std::size_t kLocalBytes = 30;

// Zip numbers are little-endian: bytes 50 4B give 0x4B50. The casts to unsigned char keep bytes
// from 0x80 up from turning negative. Callers check that the bytes exist.
std::uint16_t u16(const std::string& b, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) |
                                      (static_cast<unsigned char>(b[at + 1]) << 8));
}
std::uint32_t u32(const std::string& b, std::size_t at) {
    return static_cast<std::uint32_t>(u16(b, at)) | (static_cast<std::uint32_t>(u16(b, at + 2)) << 16);
}

}  // namespace

ZipArchive::ZipArchive(std::string name, std::string bytes) : name_(std::move(name)), bytes_(std::move(bytes)) {
    auto damaged = [this](const std::string& what) { return GtfsError(name_, 0, what); };
    if (bytes_.size() < kEndBytes) throw damaged("not a zip archive");
    // The end record sits at the very end, after a comment of up to 65535 bytes.
    std::size_t last = bytes_.size() - kEndBytes;
    std::size_t first = last > 0xFFFF ? last - 0xFFFF : 0;
    std::size_t end = std::string::npos;
    // The decrement happens after the test, so this visits last down to first inclusive, even when
    // first is 0. For 100 bytes it tries 78 to 0.
    for (std::size_t at = last + 1; at-- > first;) {
        // The comment length must lead exactly to the end of the file, which passes over most
        // chance signatures inside a comment.
        if (u32(bytes_, at) == kEndSignature && at + kEndBytes + u16(bytes_, at + 20) == bytes_.size()) {
            end = at;
            break;
        }
    }
    if (end == std::string::npos) throw damaged("not a zip archive");
    std::uint16_t count = u16(bytes_, end + 10);
    std::uint32_t dirSize = u32(bytes_, end + 12);
    std::uint32_t dirOffset = u32(bytes_, end + 16);
    // Fields filled with ones mean that the real values are in ZIP64 records.
    if (count == 0xFFFF || dirSize == 0xFFFFFFFF || dirOffset == 0xFFFFFFFF)
        throw damaged("a ZIP64 archive, which this tool cannot read; pack the feed as a plain zip");
    if (u16(bytes_, end + 4) != 0 || u16(bytes_, end + 6) != 0 || u16(bytes_, end + 8) != count)
        throw damaged("a zip archive split over several files, which this tool cannot read");
    // Widened to 64 bits, since the sum of two 32-bit values could wrap and pass the check.
    if (static_cast<std::uint64_t>(dirOffset) + dirSize > end) throw damaged("the zip directory is damaged");

    std::size_t at = dirOffset;
    for (std::uint16_t k = 0; k < count; ++k) {
        if (at + kCentralBytes > end || u32(bytes_, at) != kCentralSignature)
            throw damaged("the zip directory is damaged");
        Entry e;
        e.flags = u16(bytes_, at + 8);
        e.method = u16(bytes_, at + 10);
        e.crc = u32(bytes_, at + 16);
        e.compressedSize = u32(bytes_, at + 20);
        e.size = u32(bytes_, at + 24);
        std::size_t nameLen = u16(bytes_, at + 28);
        std::size_t extraLen = u16(bytes_, at + 30);
        std::size_t commentLen = u16(bytes_, at + 32);
        e.localOffset = u32(bytes_, at + 42);
        // The three variable parts follow the fixed 46 bytes, so an entry named stops.txt with no
        // extra or comment takes 46 + 9 = 55 bytes.
        std::size_t next = at + kCentralBytes + nameLen + extraLen + commentLen;
        if (next > end) throw damaged("the zip directory is damaged");
        e.name = bytes_.substr(at + kCentralBytes, nameLen);
        entries_.push_back(std::move(e));
        at = next;
    }
}

std::vector<std::string> ZipArchive::names() const {
    std::vector<std::string> n;
    for (const Entry& e : entries_) n.push_back(e.name);
    return n;
}

// Names must match exactly, including case and any folder prefix; of duplicates the first in the
// directory wins. The pointer refers into entries_.
const ZipArchive::Entry* ZipArchive::find(const std::string& entry) const {
    auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.name == entry; });
    return it == entries_.end() ? nullptr : &*it;
}

bool ZipArchive::contains(const std::string& entry) const { return find(entry) != nullptr; }

std::string ZipArchive::read(const std::string& entry) const {
    const Entry* e = find(entry);
    auto fail = [&](const std::string& what) { return GtfsError(name_, 0, entry + ": " + what); };
    if (!e) throw fail("no such entry");
    if (e->flags & 0x0001) throw fail("the entry is encrypted");
    if (e->method != 0 && e->method != 8)
        throw fail("compressed with method " + std::to_string(e->method) + ", which this tool cannot read");
    // Checked before out is resized, so a false size in the directory cannot ask for a huge
    // allocation.
    if (e->size > kMaxEntryBytes) throw fail("the entry is too large");

    std::size_t at = e->localOffset;
    if (static_cast<std::uint64_t>(at) + kLocalBytes > bytes_.size() || u32(bytes_, at) != kLocalSignature)
        throw fail("the entry's header is damaged");
    // The name and extra lengths come from the local header, as its extra field may differ from
    // the directory's. The data sizes come from the directory, because a local header may leave
    // them zero.
    std::uint64_t data = static_cast<std::uint64_t>(at) + kLocalBytes + u16(bytes_, at + 26) + u16(bytes_, at + 28);
    if (data + e->compressedSize > bytes_.size()) throw fail("the archive ends inside the entry");
    const char* src = bytes_.data() + data;

    std::string out;
    if (e->method == 0) {
        if (e->compressedSize != e->size) throw fail("the entry's sizes do not agree");
        out.assign(src, e->size);
    } else {
        out.resize(e->size);
        z_stream z{};
        // Negative window bits select raw deflate, as zip stores it without the zlib header and
        // trailer.
        if (inflateInit2(&z, -MAX_WBITS) != Z_OK) throw fail("the inflater could not be started");
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(src));
        z.avail_in = e->compressedSize;
        z.next_out = reinterpret_cast<Bytef*>(out.data());
        z.avail_out = e->size;
        int rc = inflate(&z, Z_FINISH);
        // One more byte of room tells data that inflates beyond the stated size.
        unsigned char extra = 0;
        // A full buffer may just mean that the end marker is still unread. With a stated size of
        // 10, data of 10 bytes now reaches the stream end, while an 11th byte lands in extra and
        // is refused.
        if ((rc == Z_OK || rc == Z_BUF_ERROR) && z.avail_out == 0) {
            z.next_out = &extra;
            z.avail_out = 1;
            rc = inflate(&z, Z_FINISH);
            if (z.avail_out == 0) rc = Z_DATA_ERROR;
        }
        // Comparing total_out also catches data that ends early, such as 8 bytes where 10 were
        // stated. The result is kept so that inflateEnd frees the state before the throw.
        bool whole = rc == Z_STREAM_END && z.total_out == e->size;
        inflateEnd(&z);
        if (!whole) throw fail("the compressed data is damaged");
    }
    // Stored and inflated entries both pass through this check; the first call only fetches the
    // starting value.
    uLong crc = crc32(0L, Z_NULL, 0);
    crc = crc32(crc, reinterpret_cast<const Bytef*>(out.data()), static_cast<uInt>(out.size()));
    if (crc != e->crc) throw fail("the data fails its CRC check");
    return out;
}

}  // namespace hy3::gtfs
