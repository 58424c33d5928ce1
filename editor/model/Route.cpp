/*
 * Holds the rules of a bus route without any window: which cells carry fares, which values look
 * wrong, how typed or pasted text becomes 16-bit numbers, and how fares and announcements are
 * filled in. Most rules rest on the ticket numbers, since a ticket can only owe a fare at stops
 * after the one that issued it. The checks and the parser return a text that is empty on success
 * and otherwise the reason to show. The fill helpers change the route they are given only once
 * their input has passed. The tab-separated text functions at the end turn clipboard text into a
 * grid and back.
 */
#include "editor/model/Route.h"

#include "fare/FareFile.h"
#include "platform/Cp932.h"

#include <algorithm>
#include <charconv>
#include <functional>
#include <unordered_map>

namespace editor {

namespace {

// Takes a wide integer so that callers can compute a fare without overflow first and narrow it to
// 16 bits only after this test.
bool inRange(long long v) { return v >= INT16_MIN && v <= INT16_MAX; }

// Strips ASCII blanks only. A full-width space is several UTF-8 bytes, none of them listed here,
// so it stays and parseValue then refuses the text.
std::string trimmed(std::string_view s) {
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return std::string(s);
}

// Declared early because checkName calls it before its definition, which sits in a later unnamed
// namespace of the same source.
std::string checkNameNow(std::string_view name);

}  // namespace

// With soundColumn 30, a highest ticket of 29 gives 30 and a highest ticket of 30 gives 0. A
// soundColumn of 0 also gives 0, as highestTicket is never negative.
int Route::stepSoundColumn() const { return soundColumn > highestTicket() ? soundColumn : 0; }

// The sound column is excluded only while no ticket reaches it, but an information column is
// excluded even when a ticket has its number. stepSoundColumn walks the stops, so it is asked only
// when c is the configured column.
bool Route::isFareColumn(int c) const {
    if (c < 1 || c > kCells || (c == soundColumn && c == stepSoundColumn())) return false;
    return std::find(infoColumns.begin(), infoColumns.end(), c) == infoColumns.end();
}

// Starting from 0 leaves negative ticket numbers out, and the cap at kCells lets callers use the
// result as a cell index.
int Route::highestTicket() const {
    int high = 0;
    for (const Stop& s : stops) high = std::max<int>(high, s.TicketNumber);
    return std::min(high, kCells);
}

// The ticket of row itself does not count: a passenger boarding there owes nothing yet. Unlike
// highestTicket the result is not capped at kCells, so compare cells with it but do not index by
// it.
int Route::issuedBefore(int row) const {
    int high = 0;
    for (int r = 0; r < row && r < static_cast<int>(stops.size()); ++r)
        high = std::max<int>(high, stops[static_cast<size_t>(r)].TicketNumber);
    return high;
}

// Each stop is scanned from the right and only down to the count reached so far, so the count can
// only grow. With a highest ticket of 12 and a value in fare cell 20 the result is 20; a value in
// the active sound column does not widen the grid. An empty route still shows one column.
int Route::fareColumnCount() const {
    int count = std::max(1, highestTicket());
    for (const Stop& s : stops)
        for (int c = kCells; c > count; --c)
            if (isFareColumn(c) && s.Cells[static_cast<size_t>(c)] != 0) {
                count = c;
                break;
            }
    return count;
}

std::vector<Stop> stopsOf(const std::vector<fare::StopRow>& rows) {
    std::vector<Stop> stops;
    stops.reserve(rows.size());
    for (const fare::StopRow& r : rows) {
        Stop s;
        // Assigns only the base part, so Reading and NameBytes stay empty and have to be set by
        // whoever knows them.
        static_cast<fare::StopRow&>(s) = r;
        stops.push_back(std::move(s));
    }
    return stops;
}

// Nothing has to clear NameBytes when a name is edited: the bytes stop decoding to StopName, and
// count again if the old name is restored.
bool Stop::keepsNameBytes() const { return !NameBytes.empty() && platform::cp932::decode(NameBytes) == StopName; }

// Builds each record from the base part of a Stop, which drops Reading and NameBytes.
std::vector<fare::StopRow> rowsOf(const std::vector<Stop>& stops) {
    return std::vector<fare::StopRow>(stops.begin(), stops.end());
}

// The stops are copied into a temporary Route only to reuse highestTicket, with its cap and its
// treatment of negative tickets.
int guessSoundColumn(const std::vector<Stop>& stops) {
    Route r;
    r.stops = stops;
    return r.highestTicket() < kDefaultSoundColumn ? kDefaultSoundColumn : 0;
}

namespace {

// What the checks of one cell need of the whole route, worked out once for
// all its cells.
struct Issued {
    // Held by reference, so the route must outlive this object and its stops must not change while
    // it is in use.
    const Route& route;
    std::vector<int> before;  // [row]: the highest ticket issued before it
    int soundColumn;
    explicit Issued(const Route& r) : route(r), soundColumn(r.stepSoundColumn()) {
        int high = 0;
        for (const Stop& s : r.stops) {
            // Pushed before the stop's own ticket is counted, which makes the entry equal to
            // issuedBefore(row), apart from the cap at kCells.
            before.push_back(std::min(high, kCells));
            high = std::max<int>(high, s.TicketNumber);
        }
    }
    // Gives the same answer as Route::isFareColumn, but with the sound column worked out
    // beforehand, so that testing a cell does not walk the stops again. Change both together.
    bool isFare(int c) const {
        if (c < 1 || c > kCells || c == soundColumn) return false;
        return std::find(route.infoColumns.begin(), route.infoColumns.end(), c) == route.infoColumns.end();
    }
};

// Reports the first issue that applies, so the order of the tests is the order of importance:
// 20000 in cell 5 is NotIssued if ticket 5 is not out yet, otherwise LateNightOverflow rather than
// BeyondBoard. The value -1 passes every test.
CellIssue issueOf(const Issued& issued, int row, int cell) {
    const Route& route = issued.route;
    if (row < 0 || row >= static_cast<int>(route.stops.size()) || !issued.isFare(cell)) return CellIssue::None;
    const auto& cells = route.stops[static_cast<size_t>(row)].Cells;
    const int v = cells[static_cast<size_t>(cell)];
    if (v < -1) return CellIssue::Negative;
    if (v > 0 && cell > issued.before[static_cast<size_t>(row)]) return CellIssue::NotIssued;
    // A fare is compared with the row above only if the ticket was already issued before that row.
    // If stop 2 issues ticket 3, the fare at stop 3 is the first one owed and has no predecessor;
    // stop 4 is the first that can fall. A 0 is never reported as a fall.
    if (v > 0 && row > 0) {
        const int above = route.stops[static_cast<size_t>(row - 1)].Cells[static_cast<size_t>(cell)];
        if (above > v && cell <= issued.before[static_cast<size_t>(row - 1)]) return CellIssue::Falls;
    }
    if (v > INT16_MAX / 2) return CellIssue::LateNightOverflow;
    if (cell <= kBoardCells && (v > 999 || v < -99)) return CellIssue::BeyondBoard;
    return CellIssue::None;
}

}  // namespace

// Builds the table for the whole route to answer for one cell, so a loop over many cells should
// share one Issued as validate does.
CellIssue cellIssue(const Route& route, int row, int cell) {
    if (row < 0 || row >= static_cast<int>(route.stops.size()) || !route.isFareColumn(cell)) return CellIssue::None;
    return issueOf(Issued(route), row, cell);
}

// The minus sign counts as a character: -12 stays as it is, while -1234 becomes "234". Zeros are
// kept, so 1005 gives "005".
std::string boardText(int value) {
    std::string t = std::to_string(value);
    return t.size() > kBoardDigits ? t.substr(t.size() - kBoardDigits) : t;
}

std::string describeCell(const Route& route, int row, int cell) {
    const CellIssue issue = cellIssue(route, row, cell);
    if (issue != CellIssue::BeyondBoard) return describeIssue(issue);
    // Indexing needs no further test here, because cellIssue returns None for a row or cell out of
    // range.
    const int v = route.stops[static_cast<size_t>(row)].Cells[static_cast<size_t>(cell)];
    return describeIssue(issue) + "（" + std::to_string(v) + " は「" + boardText(v) + "」と表示されます）";
}

std::string describeIssue(CellIssue issue) {
    switch (issue) {
    case CellIssue::None: return "";
    case CellIssue::NotIssued: return "まだ発行されていない整理券番号の運賃です";
    case CellIssue::Falls: return "ひとつ前の停留所より運賃が下がっています";
    case CellIssue::Negative: return "-1 以外の負の値です";
    case CellIssue::BeyondBoard: return "表示器のコマは3桁までしか表示できません";
    case CellIssue::LateNightOverflow: return "深夜料金（2倍）が16ビットを超えます";
    }
    return "";
}

std::string checkName(std::string_view name) {
    // Names are checked on every change of the route, and may be 65,535
    // bytes each: the answers for long names are kept, by their hash and size.
    constexpr std::size_t kRemembered = 2048, kWorthRemembering = 256;
    // One map per thread, so no lock is needed.
    static thread_local std::unordered_map<std::size_t, std::pair<std::size_t, std::string>> known;
    std::size_t key = 0;
    if (name.size() >= kWorthRemembering) {
        key = std::hash<std::string_view>{}(name);
        auto it = known.find(key);
        // The size is compared as well as the hash; an entry under the same hash with another size
        // is ignored and then overwritten below.
        if (it != known.end() && it->second.first == name.size()) return it->second.second;
    }
    std::string answer = checkNameNow(name);
    if (name.size() >= kWorthRemembering) {
        // Emptying the whole map bounds its memory without tracking which entries are old. The
        // cost is that dropped names are checked once more.
        if (known.size() >= kRemembered) known.clear();
        known[key] = {name.size(), answer};
    }
    return answer;
}

namespace {
// The limit applies to the encoded bytes, not the UTF-8 ones: a kana takes three bytes in UTF-8
// but two in code page 932. Unmappable characters are ruled out first, so the size is measured on
// text that can be encoded.
std::string checkNameNow(std::string_view name) {
    std::string bad = platform::cp932::firstUnmappable(name);
    if (!bad.empty()) return "「" + bad + "」はシフトJIS（コードページ932）で書けない文字です";
    if (platform::cp932::encode(name).size() > fare::kMaxNameBytes) return "停留所名が長すぎます";
    return "";
}
}  // namespace

// Blank text means 0, which is how clearing a field empties it. On failure value is left
// untouched.
std::string parseValue(std::string_view text, std::int16_t& value) {
    std::string t = trimmed(text);
    if (t.empty()) {
        value = 0;
        return "";
    }
    // Spreadsheets copy amounts with thousands separators or a yen sign.
    std::string digits;
    // Commas are dropped wherever they stand, without checking the grouping, so "1,200" reads as
    // 1200.
    for (char c : t)
        if (c != ',') digits += c;
    // Covers the half-width and full-width yen signs and the backslash, which Japanese fonts often
    // draw as a yen sign. Only one is removed and only at the very front, so a minus sign before
    // the yen sign makes the text no integer.
    for (std::string_view yen : {"\xC2\xA5", "\xEF\xBF\xA5", "\\"})
        if (digits.rfind(yen, 0) == 0) {
            digits.erase(0, yen.size());
            break;
        }
    long long v = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v);
    // Comparing end with the end of the text refuses trailing characters such as "12a". A number
    // too long even for long long still consumes its digits, so it passes on to the range message
    // below. A leading plus is not accepted by from_chars.
    if (digits.empty() || ec == std::errc::invalid_argument || end != digits.data() + digits.size())
        return "「" + t + "」は整数ではありません";
    if (ec == std::errc::result_out_of_range || !inRange(v))
        return "「" + t + "」は16ビットの範囲（-32768～32767）を超えています";
    value = static_cast<std::int16_t>(v);
    return "";
}

// Collects problems instead of stopping at the first: those of the whole route, then stop by stop
// the name before its cells, then the announcements.
std::vector<Problem> validate(const Route& route) {
    std::vector<Problem> problems;
    const int n = static_cast<int>(route.stops.size());
    if (n == 0) problems.push_back({0, 0, "停留所がありません（0件のデータは系統設定できません）"});
    if (n > kMaxStops)
        problems.push_back(
            {0, 0, "停留所が " + std::to_string(n) + " 件あります（" + std::to_string(kMaxStops) + " 件まで）"});
    const Issued issued(route);
    for (int r = 0; r < n; ++r) {
        // A name written back as it was read loads as it did.
        const Stop& stop = route.stops[static_cast<size_t>(r)];
        std::string bad = stop.keepsNameBytes() ? std::string() : checkName(stop.StopName);
        if (!bad.empty()) problems.push_back({r + 1, 0, bad});
        for (int c = 1; c <= kCells; ++c) {
            // describeCell works the issue out again from the whole route, so it is called only
            // for cells already known to have one.
            if (issueOf(issued, r, c) != CellIssue::None) problems.push_back({r + 1, c, describeCell(route, r, c)});
        }
    }
    // A broadcast file read as UTF-8 may hold what code page 932, in which
    // it is saved, cannot: named with its entry, so that it can be found.
    for (std::size_t k = 0; !route.keepsBroadcastBytes() && k < route.announcements.size(); ++k) {
        // A Problem has no field for an announcement, so the entry's number goes into the text and
        // row and cell stay 0.
        std::string bad = platform::cp932::firstUnmappable(route.announcements[k].Text);
        if (!bad.empty())
            problems.push_back({0, 0,
                                "放送 " + std::to_string(k + 1) + " 番目: 「" + bad +
                                    "」はシフトJIS（コードページ932）で書けない文字です"});
    }
    return problems;
}

// With base 200, perZone 50 and cap 300 the table begins 200, 200, 250, 300, 300. On failure
// zoneFares may be left partly filled, so use it only when the result is empty.
std::string basePlusPerZone(int base, int perZone, int cap, std::vector<int>& zoneFares) {
    zoneFares.clear();
    if (cap > 0 && cap < base)
        return "上限 " + std::to_string(cap) + " が初乗り運賃 " + std::to_string(base) + " より低くなっています";
    for (long long k = 0; k <= kCells; ++k) {
        long long v = base + std::max<long long>(k - 1, 0) * perZone;
        if (cap > 0) v = std::min<long long>(v, cap);
        if (!inRange(v)) return std::to_string(k) + " 区間の運賃 " + std::to_string(v) + " が16ビットの範囲を超えます";
        zoneFares.push_back(static_cast<int>(v));
    }
    return "";
}

std::string fillByZones(Route& route, const std::vector<int>& zoneFares, int first, int last) {
    if (zoneFares.empty()) return "区間数ごとの運賃がありません";
    // The whole table is checked before the first cell is written, so a failure leaves the route
    // as it was and the narrowing below cannot lose digits.
    for (int f : zoneFares)
        if (!inRange(f)) return "運賃 " + std::to_string(f) + " が16ビットの範囲を超えます";
    const int n = static_cast<int>(route.stops.size());
    first = std::max(first, 0);
    last = std::min(last, n - 1);
    if (first > last) return "停留所がありません";
    // Cells to the right of the highest ticket are left alone, as are sound and information
    // columns.
    const int columns = route.highestTicket();
    for (int r = first; r <= last; ++r) {
        Stop& s = route.stops[static_cast<size_t>(r)];
        const int issued = route.issuedBefore(r);
        for (int j = 1; j <= columns; ++j) {
            if (!route.isFareColumn(j)) continue;
            int v = 0;
            if (j <= issued) {
                // At a stop with ticket 5, ticket 2 has travelled 3 zones and pays zoneFares[3],
                // or the last entry if the table is shorter. A stop whose number is below j would
                // give a negative index, hence the floor of 0.
                int zones = std::max(0, s.TicketNumber - j);
                v = zoneFares[static_cast<size_t>(std::min<int>(zones, static_cast<int>(zoneFares.size()) - 1))];
            }
            s.Cells[static_cast<size_t>(j)] = static_cast<std::int16_t>(v);
        }
    }
    return "";
}

std::string fillSeries(Route& route, int first, int last, int firstCell, int lastCell) {
    const int n = static_cast<int>(route.stops.size());
    // Clipped before the test below, so rows past the last stop do not count towards the three
    // rows needed.
    last = std::min(last, n - 1);
    if (first < 0 || last < first + 2) return "連続データには、始めの2行の値とその下に埋める行を選んでください";
    firstCell = std::max(firstCell, 1);
    lastCell = std::min(lastCell, kCells);
    // Values are written to a copy, so an overflow in a later column leaves none of the earlier
    // ones changed.
    Route next = route;
    for (int c = firstCell; c <= lastCell; ++c) {
        const long long v0 = route.stops[static_cast<size_t>(first)].Cells[static_cast<size_t>(c)];
        const long long step = route.stops[static_cast<size_t>(first + 1)].Cells[static_cast<size_t>(c)] - v0;
        for (int r = first + 2; r <= last; ++r) {
            // Computed from the first row rather than from the row above: 100 and 150 give 200 at
            // first + 2 and 250 at first + 3.
            const long long v = v0 + (r - first) * step;
            if (!inRange(v))
                return std::to_string(r + 1) + "行目・整理券" + std::to_string(c) + ": " + std::to_string(v) +
                       " が16ビットの範囲を超えます";
            next.stops[static_cast<size_t>(r)].Cells[static_cast<size_t>(c)] = static_cast<std::int16_t>(v);
        }
    }
    route = std::move(next);
    return "";
}

std::string copyRowDown(Route& route, int from, int last, int firstCell, int lastCell) {
    const int n = static_cast<int>(route.stops.size());
    if (from < 0 || from >= n || last <= from) return "下にコピーする行がありません";
    last = std::min(last, n - 1);
    firstCell = std::max(firstCell, 1);
    lastCell = std::min(lastCell, kCells);
    // The reference stays valid because no stop is added or removed, and the loop starts below the
    // source row.
    const auto& src = route.stops[static_cast<size_t>(from)].Cells;
    for (int r = from + 1; r <= last; ++r)
        for (int c = firstCell; c <= lastCell; ++c)
            route.stops[static_cast<size_t>(r)].Cells[static_cast<size_t>(c)] = src[static_cast<size_t>(c)];
    return "";
}

// The bar marks where the text that the reading belongs to begins; without it the reading could be
// taken to cover preceding words too.
std::string spokenName(const Stop& stop) {
    if (stop.Reading.empty()) return stop.StopName;
    return "｜" + stop.StopName + "《" + stop.Reading + "》";
}

// Starts at the second stop, as the first is where the trip begins; fewer than two stops give an
// empty list. With exactly two, the only entry is the terminal's.
std::vector<media::AnnouncementEntry> generateAnnouncements(const std::vector<Stop>& stops) {
    std::vector<media::AnnouncementEntry> entries;
    for (size_t k = 1; k < stops.size(); ++k) {
        const bool terminal = k + 1 == stops.size();
        media::AnnouncementEntry e;
        e.Text = std::string("次は、") + (terminal ? "終点、" : "") + spokenName(stops[k]) + "です。";
        e.LinkFlag = 1;
        e.SoundFlag = terminal ? 2 : 1;
        entries.push_back(std::move(e));
    }
    return entries;
}

// Readings already present are kept. For the others the first announcement with a closed,
// non-empty reading wins: ｜本町《ほんまち》 gives ほんまち to the stop 本町.
void readingsFromAnnouncements(Route& route) {
    for (Stop& s : route.stops) {
        if (!s.Reading.empty() || s.StopName.empty()) continue;
        const std::string key = s.StopName + "《";
        for (const media::AnnouncementEntry& e : route.announcements) {
            std::size_t at = e.Text.find(key);
            if (at == std::string::npos) continue;
            std::size_t start = at + key.size();
            std::size_t close = e.Text.find("》", start);
            if (close == std::string::npos || close == start) continue;
            s.Reading = e.Text.substr(start, close - start);
            break;
        }
    }
}

std::optional<Found> findText(const Route& route, std::string_view text, const Found& after) {
    if (text.empty()) return std::nullopt;
    // Every place as one number: two a stop, then one an announcement.
    const long stops = static_cast<long>(route.stops.size());
    const long places = 2 * stops + static_cast<long>(route.announcements.size());
    // With 3 stops and 2 announcements there are 8 places: stop 1 has its name at 2 and its
    // reading at 3, and the first announcement is at 6.
    const auto placeOf = [&](const Found& f) -> long {
        if (f.row < 0) return -1;
        if (f.in == FoundIn::Announcement) return 2 * stops + f.row;
        return 2L * f.row + (f.in == FoundIn::Reading ? 1 : 0);
    };
    // Limited to the last place in case the route has shrunk since `after` was found. With no
    // places at all the loop does not run, so there is no division by zero.
    const long start = std::min(placeOf(after), places - 1);
    for (long k = 1; k <= places; ++k) {
        // A start of -1 makes k = 1 look at place 0. From the last place, 7 of 8, the search wraps
        // to 0, and k = places comes back to the start itself.
        const long at = (start + k + places) % places;
        Found f;
        const std::string* held = nullptr;
        if (at < 2 * stops) {
            f = {at % 2 ? FoundIn::Reading : FoundIn::StopName, static_cast<int>(at / 2)};
            const Stop& stop = route.stops[static_cast<std::size_t>(f.row)];
            held = at % 2 ? &stop.Reading : &stop.StopName;
        } else {
            f = {FoundIn::Announcement, static_cast<int>(at - 2 * stops)};
            held = &route.announcements[static_cast<std::size_t>(f.row)].Text;
        }
        if (held->find(text) != std::string::npos) return f;
    }
    return std::nullopt;
}

// Reads byte by byte, which is safe for UTF-8 because the separators and the quote never occur
// inside a longer character. Empty text gives an empty grid, which the paste methods test for.
TextGrid parseTsv(std::string_view text) {
    TextGrid grid;
    std::vector<std::string> row;
    std::string field;
    bool quoted = false, fieldStarted = false;
    auto endField = [&] {
        row.push_back(std::move(field));
        // A moved-from string has no specified content, so it is cleared before reuse; the row
        // below likewise.
        field.clear();
        fieldStarted = false;
    };
    auto endRow = [&] {
        endField();
        grid.push_back(std::move(row));
        row.clear();
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (quoted) {
            if (c == '"') {
                if (i + 1 < text.size() && text[i + 1] == '"') {
                    field += '"';
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                field += c;
            }
        } else if (c == '"' && !fieldStarted) {
            // A quote opens a quoted field only as its first character; in 5"3 it is plain text.
            // Marking the field as started keeps an empty quoted field at the end of the text from
            // being lost.
            quoted = true;
            fieldStarted = true;
        } else if (c == '\t') {
            endField();
        } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            // CR LF ends the row at the LF.
        } else if (c == '\n') {
            endRow();
        } else {
            field += c;
            fieldStarted = true;
        }
    }
    // Ends a last row that has no line end. After a trailing tab the row is not empty, so its
    // last, empty field is kept; a quote that was never closed keeps the text read so far.
    if (fieldStarted || !field.empty() || !row.empty()) endRow();
    return grid;
}

std::string formatTsv(const TextGrid& grid) {
    std::string out;
    for (const auto& row : grid) {
        for (size_t i = 0; i < row.size(); ++i) {
            if (i) out += '\t';
            const std::string& f = row[i];
            // Quotes are doubled so that parseTsv reads the field back unchanged: a"b is written
            // as "a""b".
            if (f.find_first_of("\t\r\n\"") != std::string::npos) {
                out += '"';
                for (char c : f) {
                    if (c == '"') out += '"';
                    out += c;
                }
                out += '"';
            } else {
                out += f;
            }
        }
        out += '\n';
    }
    return out;
}

}  // namespace editor
