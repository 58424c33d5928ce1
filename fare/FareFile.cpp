/*
 * Reads and writes the binary fare file and loads one into a fare table. LoadFareFile fetches the
 * bytes, checks the count, compares it with the start section, reads the records into a local
 * vector and fills the table last. readFareFile does the count and record steps on bytes already
 * in memory, with no start section and no table. Faults found in the bytes travel as LoadResult
 * values, and LoadFareFile also turns runtime errors and memory exhaustion into one.
 * encodeFareFile goes the other way, and the RecordBytes kept by a read let it restore name bytes
 * and trailing data that the decoded records do not hold.
 */
#include "fare/FareFile.h"

#include "platform/Cp932.h"
#include "platform/Errors.h"
#include "platform/FileIo.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <new>
#include <optional>

namespace fare {
namespace {

LoadResult failure(LoadStatus status) {
    LoadResult r;
    r.status = status;
    return r;
}

LoadResult otherError(int number) {
    LoadResult r;
    r.status = LoadStatus::OtherError;
    r.errorNumber = number;
    r.description = platform::errorDescription(number);
    return r;
}

LoadResult loaded(std::int16_t count) {
    LoadResult r;
    r.status = LoadStatus::Loaded;
    r.recordCount = count;
    return r;
}

// The caller must have checked that at + 1 lies inside the bytes. Going through unsigned char
// keeps a byte of 0x80 or more from spreading its sign into the high half. The bytes 2D 01 give
// 0x012D, which is 301.
std::uint16_t readU16(std::string_view bytes, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                      (static_cast<unsigned char>(bytes[at + 1]) << 8));
}

std::int16_t readI16(std::string_view bytes, std::size_t at) { return static_cast<std::int16_t>(readU16(bytes, at)); }

// The unsigned copy makes the shift yield the plain high byte: -2 is written as FE FF.
void appendI16(std::string& out, std::int16_t v) {
    auto u = static_cast<std::uint16_t>(v);
    out += static_cast<char>(u & 0xFF);
    out += static_cast<char>(u >> 8);
}

}  // namespace

std::string LoadResult::message() const {
    switch (status) {
    case LoadStatus::Loaded: return {};
    case LoadStatus::NoFile: return "指定した系統のデータがありません...";
    case LoadStatus::ZeroRecords: return "指定した系統はデータの数が0(未登録)の可能性があります...";
    case LoadStatus::SectionBeyondData:
        return "指定した区間はデータの数よりも多いです...\r\n  解決法：正しい区間を入力して下さい.";
    case LoadStatus::OtherError: return description;
    }
    return description;
}

LoadResult readRecordCount(std::string_view bytes) {
    if (bytes.empty()) return failure(LoadStatus::ZeroRecords);
    if (bytes.size() < kCountBytes) return otherError(platform::err::kInputPastEnd);
    std::int16_t n = readI16(bytes, 0);
    if (n == 0) return failure(LoadStatus::ZeroRecords);
    // The start-section test computes N - 1, which -32768 cannot give in 16 bits.
    if (n == INT16_MIN) return otherError(platform::err::kOverflow);
    // -32768 has to be caught before this test, which would otherwise report it as
    // SectionBeyondData.
    if (n < 0) return failure(LoadStatus::SectionBeyondData);
    return loaded(n);
}

LoadResult readRecords(std::string_view bytes, std::int16_t count, std::vector<StopRow>& records, RecordBytes* raw) {
    // Both limits are tested before the vector is sized, as a negative count cast to size_t would
    // ask for an enormous one.
    if (count < 0) return otherError(platform::err::kSubscriptOutOfRange);
    if (count > kRowCount) return otherError(platform::err::kSubscriptOutOfRange);

    // Rows and raw bytes are built in locals and handed over after the last record, so a failure
    // halfway leaves both of the caller's objects untouched.
    std::vector<StopRow> read(static_cast<std::size_t>(count));
    RecordBytes kept;
    std::size_t at = kCountBytes;
    for (StopRow& row : read) {
        if (bytes.size() < at + 2) return otherError(platform::err::kInputPastEnd);
        std::size_t nameBytes = readU16(bytes, at);
        at += 2;
        // The length field is already consumed, hence the minus 2: the name plus 302 bytes of
        // ticket number and cells must remain, so a 6-byte name needs 308. This one test covers
        // the reads below, which check nothing themselves.
        if (bytes.size() - at < nameBytes + kRecordFixedBytes - 2) return otherError(platform::err::kInputPastEnd);
        row.StopName = platform::cp932::decode(bytes.substr(at, nameBytes));
        // Empty names are kept too, so that names[k] stays the name of record k.
        if (raw) kept.names.emplace_back(bytes.substr(at, nameBytes));
        at += nameBytes;
        row.TicketNumber = readI16(bytes, at);
        at += 2;
        for (int j = 1; j <= kCellCount; ++j, at += 2) row.Cells[static_cast<std::size_t>(j)] = readI16(bytes, at);
    }
    records.insert(records.end(), std::make_move_iterator(read.begin()), std::make_move_iterator(read.end()));
    if (raw) {
        kept.tail = bytes.substr(at);
        *raw = std::move(kept);
    }
    return loaded(count);
}

LoadResult readFareFile(std::string_view bytes, std::vector<StopRow>& records, RecordBytes* raw) {
    LoadResult count = readRecordCount(bytes);
    if (!count.ok()) return count;
    return readRecords(bytes, count.recordCount, records, raw);
}

LoadResult readFareFileBytes(const std::string& path, std::string& bytes) {
    // A text with a NUL would name another file than the one asked for.
    if (path.empty() || path.find('\0') != std::string::npos) return otherError(platform::err::kBadFileNameOrNumber);

    // The file's first kMaxFareFileBytes are all a load can use.
    namespace files = platform::files;
    files::Failure why;
    switch (files::readFile(path, kMaxFareFileBytes, bytes, &why, {.truncate = true})) {
    // The 0 only marks success; the real record count is still to be read from the bytes.
    case files::ReadStatus::Read: return loaded(0);
    case files::ReadStatus::Missing:
        // Only ENOENT is split into a missing folder and a missing file. Another cause leaves the
        // switch and is numbered from its errno below.
        if (why.error != ENOENT) break;
        if (why.noFolder) return otherError(platform::err::kPathNotFound);
        return failure(LoadStatus::NoFile);
    case files::ReadStatus::NotAFile:
        // A folder or what the open refused is numbered after the cause.
        if (!why.kind.empty() && why.error != EISDIR) return otherError(platform::err::kPathFileAccess);
        break;
    case files::ReadStatus::TooLarge:
    case files::ReadStatus::Failed: break;
    }
    return otherError(platform::errorFromErrno(why.error));
}

EncodeResult encodeFareFile(const std::vector<StopRow>& records, const RecordBytes* raw) {
    EncodeResult r;
    if (records.size() > static_cast<std::size_t>(kRowCount)) {
        r.error = std::to_string(records.size()) + " records; a fare file holds at most " + std::to_string(kRowCount);
        return r;
    }
    std::string out;
    // The limit tested above keeps the count well inside 16 bits.
    appendI16(out, static_cast<std::int16_t>(records.size()));
    for (std::size_t k = 0; k < records.size(); ++k) {
        const StopRow& row = records[k];
        std::optional<std::string> name;
        // The stored bytes are reused while they still decode to the current name, so an unedited
        // name keeps its spelling and an edited one is encoded afresh. Matching is by position:
        // after a row is inserted, later names meet a neighbour's bytes and go to tryEncode unless
        // the two names read the same.
        if (raw && k < raw->names.size() && !raw->names[k].empty() &&
            platform::cp932::decode(raw->names[k]) == row.StopName)
            name = raw->names[k];
        else
            name = platform::cp932::tryEncode(row.StopName);
        if (!name) {
            r.error = "record " + std::to_string(k + 1) + ": the name holds \"" +
                      platform::cp932::firstUnmappable(row.StopName) + "\", which code page 932 cannot hold";
            return r;
        }
        if (name->size() > kMaxNameBytes) {
            r.error = "record " + std::to_string(k + 1) + ": the name is " + std::to_string(name->size()) +
                      " bytes long; at most " + std::to_string(kMaxNameBytes) + " fit";
            return r;
        }
        // The length is unsigned and may reach 65535, beyond what appendI16 takes, so its two
        // bytes are written here, low one first: 300 becomes 2C 01.
        out += static_cast<char>(name->size() & 0xFF);
        out += static_cast<char>(name->size() >> 8);
        out += *name;
        appendI16(out, row.TicketNumber);
        for (int j = 1; j <= kCellCount; ++j) appendI16(out, row.Cells[static_cast<std::size_t>(j)]);
    }
    if (raw) out += raw->tail;
    // The bytes reach the result only now, so a refused record leaves it with an error and no
    // partial file.
    r.bytes = std::move(out);
    return r;
}

LoadResult LoadFareFile(FareTable& table, const std::string& fareFolder, const std::string& routeFileName,
                        std::int16_t startSection) {
    try {
        std::string bytes;
        LoadResult file = readFareFileBytes(fareFolder + routeFileName + ".hy3", bytes);
        if (!file.ok()) return file;

        // The count is read apart from the records so that the start section can be judged first:
        // one that is too high is reported as such even when the records after it are cut short.
        LoadResult count = readRecordCount(bytes);
        if (!count.ok()) return count;
        // With N = 10, start section 9 passes and 10 is refused.
        std::int16_t n = count.recordCount;
        // The last record can be reached by stepping but not chosen as the start.
        if (n - 1 < startSection) return failure(LoadStatus::SectionBeyondData);

        std::vector<StopRow> records;
        LoadResult read = readRecords(bytes, n, records);
        if (!read.ok()) return read;

        // Everything is read and accepted: only now is the table touched.
        table.FillTable(records);
        return loaded(n);
    } catch (const platform::RuntimeError& e) {
        // The exception brings its own description, which is kept instead of the one otherError
        // would look up by number.
        LoadResult r;
        r.status = LoadStatus::OtherError;
        r.errorNumber = e.number();
        r.description = e.description();
        return r;
    } catch (const std::bad_alloc&) {
        return otherError(platform::err::kOutOfMemory);
    }
}

}  // namespace fare
