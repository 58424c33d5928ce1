// The fare file reader (.hy3): any bytes give records or a failure, never a
// read past the end; a rejected file leaves the fare table as it was; what
// is accepted writes back and reads again to the same records.
#include "FuzzCheck.h"
#include "FuzzFiles.h"

#include "fare/FareFile.h"
#include "fare/FareTable.h"
#include "platform/Cp932.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

bool sameRow(const fare::StopRow& a, const fare::StopRow& b) {
    return a.StopName == b.StopName && a.TicketNumber == b.TicketNumber && a.Cells == b.Cells;
}

bool isEmpty(const fare::StopRow& r) { return sameRow(r, fare::StopRow{}); }

// A table that holds another route, as after an earlier reset.
const fare::FareTable& earlierTable() {
    static const std::unique_ptr<fare::FareTable> t = [] {
        auto table = std::make_unique<fare::FareTable>();
        std::vector<fare::StopRow> rows(5);
        for (int k = 0; k < 5; ++k) {
            rows[static_cast<std::size_t>(k)].StopName = "前の停留所" + std::to_string(k + 1);
            rows[static_cast<std::size_t>(k)].TicketNumber = static_cast<std::int16_t>(k + 1);
            for (int j = 1; j <= fare::kCellCount; ++j)
                rows[static_cast<std::size_t>(k)].Cells[static_cast<std::size_t>(j)] =
                    static_cast<std::int16_t>(100 * (k + 1) + j);
        }
        table->FillTable(rows);
        return table;
    }();
    return *t;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    // The bytes alone.
    std::vector<fare::StopRow> records;
    fare::LoadResult read = fare::readFareFile(bytes, records);
    if (read.ok()) {
        FUZZ_CHECK(read.recordCount >= 1 && read.recordCount <= fare::kRowCount);
        FUZZ_CHECK(records.size() == static_cast<std::size_t>(read.recordCount));
        std::size_t least = fare::kCountBytes;
        for (const auto& r : records) {
            FUZZ_CHECK(fuzzcheck::isUtf8(r.StopName));
            least += fare::kRecordFixedBytes;
        }
        FUZZ_CHECK(least <= size);
        // Names that code page 932 can hold again write back to bytes that
        // read as the same records.
        fare::EncodeResult written = fare::encodeFareFile(records);
        if (written.ok()) {
            std::vector<fare::StopRow> again;
            FUZZ_CHECK(fare::readFareFile(written.bytes, again).ok());
            FUZZ_CHECK(again.size() == records.size());
            for (std::size_t k = 0; k < records.size(); ++k) FUZZ_CHECK(sameRow(again[k], records[k]));
        }
    } else {
        FUZZ_CHECK(records.empty());
        FUZZ_CHECK(!read.message().empty());
    }

    // The same bytes as the route's file, loaded the way a reset loads it,
    // from a start section taken from the first byte.
    const std::string& path = fuzzfiles::writeScratch(".hy3", data, size);
    const std::size_t slash = path.rfind('/');
    const std::string folder = path.substr(0, slash + 1);
    const std::string route = path.substr(slash + 1, path.size() - slash - 1 - 4);
    const std::int16_t start = size > 0 ? static_cast<std::int16_t>(1 + data[0] % 40) : 1;

    auto table = std::make_unique<fare::FareTable>(earlierTable());
    fare::LoadResult load = fare::LoadFareFile(*table, folder, route, start);
    if (load.ok()) {
        FUZZ_CHECK(read.ok() && load.recordCount == read.recordCount);
        FUZZ_CHECK(load.recordCount - 1 >= start);
        for (int r = 1; r <= fare::kRowCount; ++r) {
            if (r <= load.recordCount)
                FUZZ_CHECK(sameRow(table->row(r), records[static_cast<std::size_t>(r - 1)]));
            else
                FUZZ_CHECK(isEmpty(table->row(r)));
        }
    } else {
        FUZZ_CHECK(!load.message().empty());
        for (int r = 1; r <= fare::kRowCount; ++r) FUZZ_CHECK(sameRow(table->row(r), earlierTable().row(r)));
    }
    return 0;
}
