#pragma once
// A route as the editor holds it: the stops (the records of the fare file,
// each with a kana reading of its own), and the announcements of the
// broadcast file. Plain data with the rules and helpers that need no window.
#include "fare/FareTable.h"
#include "media/BroadcastFile.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace editor {

inline constexpr int kMaxStops = fare::kRowCount;  // 301 records
inline constexpr int kCells = fare::kCellCount;    // 150 cells a record
inline constexpr int kBoardCells = 24;             // cells the board shows
inline constexpr int kDefaultSoundColumn = 30;     // step-sound selector in the samples

struct Stop : fare::StopRow {
    // Kana reading of the name, spoken as ｜name《reading》; not part of the
    // fare file.
    std::string Reading;
    // The name's bytes in the fare file it was read from, written back as
    // they were while they still read as the name (see fare::RecordBytes).
    std::string NameBytes;
    // True when NameBytes is what saving writes for the name.
    bool keepsNameBytes() const;

    bool operator==(const Stop& o) const {
        return StopName == o.StopName && TicketNumber == o.TicketNumber && Cells == o.Cells && Reading == o.Reading;
    }
};

struct Route {
    std::vector<Stop> stops;
    std::vector<media::AnnouncementEntry> announcements;
    // The cell that selects the step sound (0: none) and the cells the
    // information options read: they hold no fares.
    int soundColumn = kDefaultSoundColumn;
    std::vector<int> infoColumns;
    // What the files were read from, written back unchanged where the route
    // has not changed: the fare file's bytes after its last record, and the
    // broadcast file's bytes with the announcements they read as (their
    // quotes, blank lines, line ends and encoding stay as they were).
    std::string fareTail;
    std::optional<std::string> broadcastBytes;
    std::vector<media::AnnouncementEntry> broadcastRead;
    // True when saving writes broadcastBytes as they are.
    bool keepsBroadcastBytes() const { return broadcastBytes && announcements == broadcastRead; }

    bool operator==(const Route&) const = default;

    // The cell that selects the step sound: soundColumn while no ticket
    // reaches it, else 0 (the cell is a ticket's fare then, as a route
    // read back from its file takes it).
    int stepSoundColumn() const;
    // True when cell c (1..150) carries fares rather than other values.
    bool isFareColumn(int c) const;
    // The highest ticket number of the stops.
    int highestTicket() const;
    // The highest ticket number issued at the stops before row (0-based).
    int issuedBefore(int row) const;
    // The cells the fare grid shows: 1..the highest ticket number, or the
    // highest fare cell holding a value when that lies further right.
    int fareColumnCount() const;
};

// The stops of fare-file records (no readings) and back.
std::vector<Stop> stopsOf(const std::vector<fare::StopRow>& rows);
std::vector<fare::StopRow> rowsOf(const std::vector<Stop>& stops);

// The sound column a route read from a file most likely uses: 30 while the
// tickets stay below it, else none (cell 30 is a fare then).
int guessSoundColumn(const std::vector<Stop>& stops);

// ---- Validation -------------------------------------------------------

enum class CellIssue {
    None,
    NotIssued,          // a fare for a ticket that no earlier stop issued
    Falls,              // lower than the same ticket's fare one stop before
    Negative,           // below 0 and not -1
    BeyondBoard,        // a board cell (1..24) the three digits cannot show
    LateNightOverflow,  // above 16383: doubled at night it leaves 16 bits
};

inline constexpr int kBoardDigits = 3;  // digits of a fare cell of the board
// What a board cell lights for a value: the last three characters of its
// decimal text (1200 lights "200").
std::string boardText(int value);

CellIssue cellIssue(const Route& route, int row, int cell);  // row 0-based, cell 1..150
// A short text for the issue ("" for None), in Japanese as the window shows.
std::string describeIssue(CellIssue issue);
// The issue of one cell with its value: what the board shows instead.
std::string describeCell(const Route& route, int row, int cell);

struct Problem {
    int row = 0;   // 1-based; 0 for the whole route
    int cell = 0;  // 1..150; 0 for the stop itself
    std::string text;
};
// Everything that keeps the route from being saved or shown right: too
// many or no stops, names and announcements code page 932 cannot hold, and
// every suspicious fare cell.
std::vector<Problem> validate(const Route& route);

// "" when the name can be written in a fare file; otherwise the reason,
// naming the first character code page 932 cannot hold.
std::string checkName(std::string_view name);
// A typed number for a 16-bit field: "" and value set, or the reason.
std::string parseValue(std::string_view text, std::int16_t& value);

// ---- Fill helpers -----------------------------------------------------

// Sets every fare cell of rows first..last (0-based, inclusive) from the
// fare for the number of zones travelled: a passenger with ticket j at a
// stop with ticket number t has travelled t - j zones and pays
// zoneFares[t - j] (the last entry for longer trips). Tickets not issued
// before the stop get 0. Fails on an empty table.
std::string fillByZones(Route& route, const std::vector<int>& zoneFares, int first, int last);
// The zone fares of a base fare and a step: the shortest ride (one zone)
// pays `base`, each further zone `perZone` more, never above `cap` (0: no
// cap); 0 zones (a ticket of the stop itself) pays `base` too. For up to
// 150 zones; fails when one leaves 16 bits or the cap is below the base.
std::string basePlusPerZone(int base, int perZone, int cap, std::vector<int>& zoneFares);
// Continues, in each of cells firstCell..lastCell, the series its rows
// first and first+1 begin: row first+k gets v0 + k (v1 - v0), down to row
// `last`. Fails when fewer than three rows are given or a value leaves 16 bits.
std::string fillSeries(Route& route, int first, int last, int firstCell, int lastCell);
// Copies cells firstCell..lastCell of row `from` into rows from+1..last.
std::string copyRowDown(Route& route, int from, int last, int firstCell, int lastCell);

// ---- Announcements ----------------------------------------------------

// A stop name as announcements write it: ｜name《reading》 with a reading.
std::string spokenName(const Stop& stop);
// One entry per stop after the first: 「次は、〇〇です。」 (the last
// 「次は、終点、〇〇です。」), each stepping the board to that stop; sound
// flag 2 for the terminal, 1 otherwise.
std::vector<media::AnnouncementEntry> generateAnnouncements(const std::vector<Stop>& stops);
// Takes the readings of stops without one from announcements that write
// the stop's name as name《reading》.
void readingsFromAnnouncements(Route& route);

// ---- Finding text -----------------------------------------------------

// Where a text was found: a stop's name or reading, or an announcement.
enum class FoundIn { StopName, Reading, Announcement };
struct Found {
    FoundIn in = FoundIn::StopName;
    int row = -1;  // 0-based; -1 before the first place
    bool operator==(const Found&) const = default;
};
// The next place after `after` whose text holds `text`, in the order of the
// stops (each one's name, then its reading) and then the announcements,
// going on from the start after the last; nothing when no place holds it
// (or `text` is empty). `after` itself is looked at last.
std::optional<Found> findText(const Route& route, std::string_view text, const Found& after);

// ---- Tab-separated text (what spreadsheets copy) ----------------------

using TextGrid = std::vector<std::vector<std::string>>;
// Rows end in LF or CR LF, fields are separated by tabs; a field in double
// quotes may hold tabs and line breaks ("" is one quote). A final line
// end does not start another row.
TextGrid parseTsv(std::string_view text);
// The grid as a spreadsheet pastes it: fields quoted when they need it,
// every row ended by LF.
std::string formatTsv(const TextGrid& grid);

}  // namespace editor
