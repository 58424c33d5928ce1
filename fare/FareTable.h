#pragma once
// The fare table: one row per stop of the route set last, filled from the
// route's fare file (NNNNN.hy3).
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace fare {

inline constexpr int kRowCount = 301;                // rows 1..301
inline constexpr int kCellCount = 150;               // cells 1..150
inline constexpr int kColumnCount = kCellCount + 2;  // 1 name, 2 ticket, 3..152 cells

struct StopRow {
    std::string StopName;  // UTF-8
    std::int16_t TicketNumber = 0;
    std::array<std::int16_t, kCellCount + 1> Cells{};  // Cells[1..150]; Cells[0] unused

    // Cell j (1..150); raises error 9 outside.
    std::int16_t cell(int j) const;
};

class FareTable {
public:
    // Row n (1..301); raises error 9 outside.
    const StopRow& row(int n) const;

    // Column 1 stores the text as the name, column 2 the number as the ticket
    // number, column k (3..152) the number into cell k - 2. A row outside
    // 1..301 or a column outside 1..152 raises error 9; a text that is not a
    // number where a number belongs raises 13, a number outside 16 bits 6.
    void SetTableItem(int row, int column, const std::string& value);
    void SetTableItem(int row, int column, long long value);

    // Every row empty: no name, ticket number 0, all cells 0.
    void ClearTable();

    // ClearTable, then record e (1-based) into row e: what a load does once
    // a file was read and accepted. More than 301 records raise error 9 at
    // row 302 (rows 1..301 are filled by then).
    void FillTable(const std::vector<StopRow>& records);

private:
    StopRow& mutableRow(int n);
    std::array<StopRow, kRowCount + 1> rows_{};  // rows_[1..301]
};

// How a load ended.
enum class LoadStatus {
    Loaded,             // the table holds the file's records
    NoFile,             // the file does not exist
    ZeroRecords,        // the record count is 0
    SectionBeyondData,  // the start section is not below the record count
    OtherError,         // any other error, with its number and description
};

struct LoadResult {
    LoadStatus status = LoadStatus::OtherError;
    std::int16_t recordCount = 0;  // N when loaded
    int errorNumber = 0;           // for OtherError
    std::string description;       // for OtherError

    bool ok() const { return status == LoadStatus::Loaded; }
    // The text the console shows for a failure (empty when loaded).
    std::string message() const;
};

// Reads fareFolder + routeFileName + ".hy3" into the table. fareFolder
// already ends in "/" when it is not empty. Nothing in the table changes
// unless the whole file was read and accepted.
LoadResult LoadFareFile(FareTable& table, const std::string& fareFolder, const std::string& routeFileName,
                        std::int16_t startSection);

}  // namespace fare
