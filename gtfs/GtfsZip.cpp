#include "gtfs/GtfsZip.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstring>

namespace gtfs {
namespace {

constexpr std::uint32_t kEndSignature = 0x06054b50;
constexpr std::uint32_t kCentralSignature = 0x02014b50;
constexpr std::uint32_t kLocalSignature = 0x04034b50;
constexpr std::size_t kEndBytes = 22;
constexpr std::size_t kCentralBytes = 46;
constexpr std::size_t kLocalBytes = 30;

std::uint16_t u16(const std::string& b, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) | (static_cast<unsigned char>(b[at + 1]) << 8));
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
    for (std::size_t at = last + 1; at-- > first;) {
        if (u32(bytes_, at) == kEndSignature && at + kEndBytes + u16(bytes_, at + 20) == bytes_.size()) {
            end = at;
            break;
        }
    }
    if (end == std::string::npos) throw damaged("not a zip archive");
    std::uint16_t count = u16(bytes_, end + 10);
    std::uint32_t dirSize = u32(bytes_, end + 12);
    std::uint32_t dirOffset = u32(bytes_, end + 16);
    if (count == 0xFFFF || dirSize == 0xFFFFFFFF || dirOffset == 0xFFFFFFFF)
        throw damaged("a ZIP64 archive, which this tool cannot read; pack the feed as a plain zip");
    if (u16(bytes_, end + 4) != 0 || u16(bytes_, end + 6) != 0 || u16(bytes_, end + 8) != count)
        throw damaged("a zip archive split over several files, which this tool cannot read");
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
        std::size_t next = at + kCentralBytes + nameLen + extraLen + commentLen;
        if (next > end) throw damaged("the zip directory is damaged");
        e.name = bytes_.substr(at + kCentralBytes, nameLen);
        byName_.emplace(e.name, entries_.size());
        entries_.push_back(std::move(e));
        at = next;
    }
}

std::vector<std::string> ZipArchive::names() const {
    std::vector<std::string> n;
    for (const Entry& e : entries_) n.push_back(e.name);
    return n;
}

const ZipArchive::Entry* ZipArchive::find(const std::string& entry) const {
    auto it = byName_.find(entry);
    return it == byName_.end() ? nullptr : &entries_[it->second];
}

bool ZipArchive::contains(const std::string& entry) const { return find(entry) != nullptr; }

std::uint64_t ZipArchive::statedSize(const std::string& entry) const {
    const Entry* e = find(entry);
    return e ? e->size : 0;
}

// Inflates (or copies) an entry in pieces, keeping count of the bytes and
// their CRC-32; the end of the data is checked against the directory.
class ZipArchive::EntryStream : public ByteStream {
public:
    EntryStream(const ZipArchive& zip, const Entry& e, const char* data) : zip_(zip), e_(e), src_(data) {
        if (e_.method == 8 && inflateInit2(&z_, -MAX_WBITS) != Z_OK) throw fail("the inflater could not be started");
        started_ = e_.method == 8;
        z_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(src_));
        z_.avail_in = e_.compressedSize;
    }
    ~EntryStream() override {
        if (started_) inflateEnd(&z_);
    }
    std::size_t read(char* into, std::size_t size) override {
        if (done_ || size == 0) return 0;
        // Never more than the directory states, plus one byte that tells data
        // running beyond it.
        std::uint64_t left = static_cast<std::uint64_t>(e_.size) - produced_;
        std::size_t room = static_cast<std::size_t>(std::min<std::uint64_t>(size, left + 1));
        std::size_t got = 0;
        if (e_.method == 0) {
            got = static_cast<std::size_t>(std::min<std::uint64_t>(room, left));
            std::memcpy(into, src_ + produced_, got);
            if (got == left) done_ = true;
        } else {
            z_.next_out = reinterpret_cast<Bytef*>(into);
            z_.avail_out = static_cast<uInt>(std::min<std::size_t>(room, UINT_MAX));
            // A call may only take input (block headers) and give nothing yet.
            while (!done_ && z_.next_out == reinterpret_cast<Bytef*>(into)) {
                uInt inBefore = z_.avail_in;
                int rc = inflate(&z_, Z_NO_FLUSH);
                if (rc == Z_STREAM_END)
                    done_ = true;
                else if (rc != Z_OK || (z_.avail_in == inBefore && z_.next_out == reinterpret_cast<Bytef*>(into)))
                    throw fail("the compressed data is damaged");
            }
            got = static_cast<std::size_t>(z_.next_out - reinterpret_cast<Bytef*>(into));
            if (got > left) throw fail("the entry inflates beyond the size the archive states");
        }
        produced_ += got;
        crc_ = crc32(crc_, reinterpret_cast<const Bytef*>(into), static_cast<uInt>(got));
        if (done_) {
            if (produced_ != e_.size) throw fail("the compressed data is damaged");
            if (crc_ != e_.crc) throw fail("the data fails its CRC check");
        }
        return got;
    }

private:
    GtfsError fail(const std::string& what) const { return GtfsError(zip_.name_, 0, e_.name + ": " + what); }
    const ZipArchive& zip_;
    const Entry& e_;
    const char* src_;
    z_stream z_{};
    bool started_ = false;
    bool done_ = false;
    std::uint64_t produced_ = 0;
    uLong crc_ = crc32(0L, Z_NULL, 0);
};

std::unique_ptr<ByteStream> ZipArchive::open(const std::string& entry) const {
    const Entry* e = find(entry);
    auto fail = [&](const std::string& what) { return GtfsError(name_, 0, entry + ": " + what); };
    if (!e) throw fail("no such entry");
    if (e->flags & 0x0001) throw fail("the entry is encrypted");
    if (e->method != 0 && e->method != 8)
        throw fail("compressed with method " + std::to_string(e->method) + ", which this tool cannot read");
    if (e->size > kMaxFileBytes)
        throw fail("the entry would inflate to " + std::to_string(e->size >> 20) +
                   " MiB; a feed file may take at most " + std::to_string(kMaxFileBytes >> 20) + " MiB");

    std::size_t at = e->localOffset;
    if (static_cast<std::uint64_t>(at) + kLocalBytes > bytes_.size() || u32(bytes_, at) != kLocalSignature)
        throw fail("the entry's header is damaged");
    std::uint64_t data = static_cast<std::uint64_t>(at) + kLocalBytes + u16(bytes_, at + 26) + u16(bytes_, at + 28);
    if (data + e->compressedSize > bytes_.size()) throw fail("the archive ends inside the entry");
    if (e->method == 0 && e->compressedSize != e->size) throw fail("the entry's sizes do not agree");
    return std::make_unique<EntryStream>(*this, *e, bytes_.data() + data);
}

std::string ZipArchive::read(const std::string& entry) const {
    std::unique_ptr<ByteStream> in = open(entry);
    std::string out;
    char buffer[65536];
    while (std::size_t n = in->read(buffer, sizeof buffer)) out.append(buffer, n);
    return out;
}

}  // namespace gtfs
