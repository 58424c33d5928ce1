/*
 * Applies edits to a route with undo and redo. The edit methods pass a lambda to apply, which runs
 * it on a copy, throws the copy away if the lambda returns a reason, and otherwise records what
 * changed as one step and tells the listener. history_ holds the steps, and at_ counts those in
 * effect: steps before it can be undone, those from it on redone. savedAt_ is the value of at_
 * that stands for the saved state, or SIZE_MAX when no step leads back there. undo and redo put
 * one side of a step back into the route.
 */
#include "editor/model/RouteDocument.h"

#include <algorithm>
#include <climits>

namespace editor {

namespace {

constexpr std::size_t kHistoryLimit = 1000;

// "" when i (0-based) names an item of the list; else the reason.
template <class T>
std::string itemCheck(const std::vector<T>& items, int i, const char* what) {
    // Indexes are 0-based in the code but shown from 1 in the message.
    if (i < 0 || i >= static_cast<int>(items.size()))
        return std::string(what) + " " + std::to_string(i + 1) + " はありません";
    return "";
}

std::string rowCheck(const Route& r, int row) { return itemCheck(r.stops, row, "停留所"); }

// The range includes last, so 2 to 4 removes three items. Both ends are checked before anything is
// erased.
template <class T>
std::string eraseItems(std::vector<T>& items, int first, int last, const char* what) {
    if (auto e = itemCheck(items, first, what); !e.empty()) return e;
    if (auto e = itemCheck(items, last, what); !e.empty()) return e;
    if (last < first) return std::string("削除する") + what + "がありません";
    items.erase(items.begin() + first, items.begin() + last + 1);
    return "";
}

// Exchanges two items and leaves those between them in place, so with a delta beyond 1 or -1 it is
// a swap, not a shift.
template <class T>
std::string moveItem(std::vector<T>& items, int i, int delta, const char* what) {
    if (auto e = itemCheck(items, i, what); !e.empty()) return e;
    if (auto e = itemCheck(items, i + delta, what); !e.empty()) return e;
    std::swap(items[static_cast<size_t>(i)], items[static_cast<size_t>(i + delta)]);
    return "";
}

// Cell 0 is refused here; setSoundColumn, where 0 means none, tests for it before calling.
std::string cellCheck(int cell) {
    if (cell < 1 || cell > kCells) return "列 " + std::to_string(cell) + " はありません（1～150）";
    return "";
}

// "3行目・整理券5" for messages about one field of a paste.
std::string where(int row, int cell) { return std::to_string(row + 1) + "行目・整理券" + std::to_string(cell) + ": "; }

// A new stop at `row` of r.stops (already inserted): the step sound of its
// neighbour, so that a step to it sounds like the others.
void takeNeighbourSound(Route& r, std::size_t row) {
    // Worked out with the new stop already in the list: if its ticket reaches the sound column,
    // that column has become a fare and nothing is copied into it.
    const int sc = r.stepSoundColumn();
    if (sc == 0 || r.stops.size() < 2) return;
    // A stop inserted at the top has none above it and takes the sound of the former first stop,
    // now at row 1. The size test above ensures that it exists.
    const std::size_t from = row > 0 ? row - 1 : row + 1;
    r.stops[row].Cells[static_cast<size_t>(sc)] = r.stops[from].Cells[static_cast<size_t>(sc)];
}

}  // namespace

// Also forgets the undo history, whose steps hold positions in the old route, and makes the new
// route count as saved.
void RouteDocument::reset(Route route) {
    route_ = std::move(route);
    history_.clear();
    at_ = savedAt_ = 0;
    notify();
}

// The only way an edit enters the history. The lambda may leave its copy half changed when it
// returns a reason, because the copy is then dropped; this is why the edits below can check and
// write in turn.
std::string RouteDocument::apply(const std::string& name, const std::function<std::string(Route&)>& edit) {
    Route next = route_;
    std::string error = edit(next);
    if (!error.empty()) return error;
    // The stops that changed: all but those the same at both ends.
    const std::vector<Stop>& was = route_.stops;
    const std::vector<Stop>& now = next.stops;
    std::size_t head = 0;
    while (head < was.size() && head < now.size() && was[head] == now[head]) ++head;
    // Limited to what the head has not taken, so that with equal neighbouring stops no stop is
    // counted at both ends. Changing stop 3 of 10 (0-based) gives head 3 and tail 6, leaving one
    // stop on each side of the step; an insertion leaves none on the before side.
    std::size_t tail = 0;
    while (tail < was.size() - head && tail < now.size() - head &&
           was[was.size() - 1 - tail] == now[now.size() - 1 - tail])
        ++tail;
    Step step;
    step.name = name;
    step.at = head;
    // Only the changed stops are copied, but the announcements and the columns are kept whole.
    step.before = {std::vector<Stop>(was.begin() + static_cast<std::ptrdiff_t>(head),
                                     was.end() - static_cast<std::ptrdiff_t>(tail)),
                   route_.announcements, route_.soundColumn, route_.infoColumns};
    step.after = {std::vector<Stop>(now.begin() + static_cast<std::ptrdiff_t>(head),
                                    now.end() - static_cast<std::ptrdiff_t>(tail)),
                  next.announcements, next.soundColumn, next.infoColumns};
    // An edit that changes nothing adds no step, keeps the steps that can be redone and does not
    // notify. Stops are compared without NameBytes, so a change in those alone counts as none.
    if (step.before.stops.empty() && step.after.stops.empty() &&
        step.before.announcements == step.after.announcements && step.before.soundColumn == step.after.soundColumn &&
        step.before.infoColumns == step.after.infoColumns)
        return "";
    // A new edit after an undo discards the steps that could have been redone.
    history_.resize(at_);
    // The saved state lay among the discarded steps and can no longer be reached; SIZE_MAX is a
    // value at_ never takes.
    if (savedAt_ > at_) savedAt_ = SIZE_MAX;
    history_.push_back(std::move(step));
    // Must come after the step is built, since was and now refer to the two stop lists.
    route_ = std::move(next);
    ++at_;
    if (history_.size() > kHistoryLimit) {
        // Dropping the oldest step moves the others down by one, so both positions follow: a
        // savedAt_ of 5 becomes 4. A savedAt_ of 0 was the state before the dropped step, which
        // undo can no longer reach.
        history_.erase(history_.begin());
        --at_;
        savedAt_ = savedAt_ == 0 || savedAt_ == SIZE_MAX ? SIZE_MAX : savedAt_ - 1;
    }
    notify();
    return "";
}

// Called after route_ and at_ are both up to date, so that the listener sees the finished state.
void RouteDocument::notify() {
    if (changed_) changed_();
}

// The step before at_ is the one undo would take back; the step at at_ is the one redo would
// repeat.
std::string RouteDocument::undoText() const { return canUndo() ? history_[at_ - 1].name : ""; }
std::string RouteDocument::redoText() const { return canRedo() ? history_[at_].name : ""; }

// Replaces `replacing` stops from position `at` by those of the side. The rest of the route, such
// as fareTail and broadcastBytes, is not part of a step; once the old announcements are back,
// keepsBroadcastBytes holds again by itself.
void RouteDocument::put(const Side& side, std::size_t at, std::size_t replacing) {
    auto first = route_.stops.begin() + static_cast<std::ptrdiff_t>(at);
    route_.stops.erase(first, first + static_cast<std::ptrdiff_t>(replacing));
    // The position is worked out afresh because erase has invalidated `first`.
    route_.stops.insert(route_.stops.begin() + static_cast<std::ptrdiff_t>(at), side.stops.begin(), side.stops.end());
    route_.announcements = side.announcements;
    route_.soundColumn = side.soundColumn;
    route_.infoColumns = side.infoColumns;
}

void RouteDocument::undo() {
    if (!canUndo()) return;
    // Lowered first, so that history_[at_] is the step to take back. The stops to remove are those
    // of its after side: undoing an insertion removes one and puts none in.
    --at_;
    const Step& s = history_[at_];
    put(s.before, s.at, s.after.stops.size());
    notify();
}

void RouteDocument::redo() {
    if (!canRedo()) return;
    const Step& s = history_[at_];
    // The mirror of undo: the step's before side gives the number of stops to replace, and at_
    // rises only after the step has been used.
    put(s.after, s.at, s.before.stops.size());
    ++at_;
    notify();
}

std::string RouteDocument::setStopName(int row, const std::string& name) {
    return apply("停留所名の変更", [&](Route& r) {
        if (auto e = rowCheck(r, row); !e.empty()) return e;
        if (auto e = checkName(name); !e.empty()) return e;
        r.stops[static_cast<size_t>(row)].StopName = name;
        // An explicit std::string, because the returns of a lambda must agree in type and the
        // others return the std::string e.
        return std::string();
    });
}

std::string RouteDocument::setReading(int row, const std::string& reading) {
    return apply("読みの変更", [&](Route& r) {
        if (auto e = rowCheck(r, row); !e.empty()) return e;
        // The reading is not in the fare file, but generated announcements contain it, and these
        // are saved in code page 932 as well.
        if (auto e = checkName(reading); !e.empty()) return e;
        r.stops[static_cast<size_t>(row)].Reading = reading;
        return std::string();
    });
}

// Takes the text as typed, so a blank field sets 0. A ticket that reaches the sound column turns
// that column into a fare column, as stepSoundColumn works it out anew each time.
std::string RouteDocument::setTicketNumber(int row, const std::string& text) {
    return apply("整理券番号の変更", [&](Route& r) {
        if (auto e = rowCheck(r, row); !e.empty()) return e;
        std::int16_t v = 0;
        if (auto e = parseValue(text, v); !e.empty()) return e;
        r.stops[static_cast<size_t>(row)].TicketNumber = v;
        return std::string();
    });
}

// Accepts sound and information columns too. A fare that is merely suspicious is stored, and
// validate reports it.
std::string RouteDocument::setCell(int row, int cell, const std::string& text) {
    return apply("値の入力", [&](Route& r) {
        if (auto e = rowCheck(r, row); !e.empty()) return e;
        if (auto e = cellCheck(cell); !e.empty()) return e;
        std::int16_t v = 0;
        if (auto e = parseValue(text, v); !e.empty()) return e;
        r.stops[static_cast<size_t>(row)].Cells[static_cast<size_t>(cell)] = v;
        return std::string();
    });
}

std::string RouteDocument::insertStop(int row) {
    return apply("停留所の挿入", [&](Route& r) {
        const int n = static_cast<int>(r.stops.size());
        // A row equal to the number of stops is allowed and appends; rowCheck is used here only to
        // word the refusal.
        if (row < 0 || row > n) return rowCheck(r, row);
        if (n >= kMaxStops) return "停留所は " + std::to_string(kMaxStops) + " 件までです";
        Stop s;
        // One more than the stop above: after ticket 4 comes 5, and a stop at the top gets 1. The
        // sum is formed as int and capped, since 32767 + 1 would not fit the field.
        s.TicketNumber = static_cast<std::int16_t>(
            row > 0 ? std::min<int>(r.stops[static_cast<size_t>(row - 1)].TicketNumber + 1, INT16_MAX) : 1);
        r.stops.insert(r.stops.begin() + row, std::move(s));
        takeNeighbourSound(r, static_cast<size_t>(row));
        return std::string();
    });
}

std::string RouteDocument::deleteStops(int first, int last) {
    return apply("停留所の削除", [&](Route& r) { return eraseItems(r.stops, first, last, "停留所"); });
}

std::string RouteDocument::moveStop(int row, int delta) {
    // The sign of delta only chooses the name shown for undo.
    return apply(delta < 0 ? "停留所を上へ" : "停留所を下へ",
                 [&](Route& r) { return moveItem(r.stops, row, delta, "停留所"); });
}

std::string RouteDocument::setSoundColumn(int cell) {
    return apply("効果音の列の変更", [&](Route& r) {
        if (cell != 0) {
            if (auto e = cellCheck(cell); !e.empty()) return e;
            // A column that a ticket has reached holds that ticket's fares, and stepSoundColumn
            // would answer 0 for it. With a highest ticket of 29, column 30 is accepted and 29
            // refused.
            if (cell <= r.highestTicket())
                return "列 " + std::to_string(cell) + " は整理券 " + std::to_string(cell) + " 番の運賃の列です";
        }
        r.soundColumn = cell;
        return std::string();
    });
}

std::string RouteDocument::setInfoColumns(const std::vector<int>& cells) {
    return apply("情報の列の変更", [&](Route& r) {
        for (int c : cells)
            if (auto e = cellCheck(c); !e.empty()) return e;
        // Kept in the order given, duplicates included; the route only searches the list.
        r.infoColumns = cells;
        return std::string();
    });
}

// All or nothing: a bad value in the last field leaves the earlier ones unpasted too, because they
// went into apply's copy. An empty field writes 0.
std::string RouteDocument::pasteFares(int row, int cell, const std::string& tsv) {
    return apply("貼り付け", [&](Route& r) {
        if (auto e = rowCheck(r, row); !e.empty()) return e;
        if (auto e = cellCheck(cell); !e.empty()) return e;
        TextGrid grid = parseTsv(tsv);
        if (grid.empty()) return std::string("貼り付ける値がありません");
        // Rows past the last stop are refused here, whereas pasteStops adds stops for them.
        if (row + static_cast<int>(grid.size()) > static_cast<int>(r.stops.size()))
            return "貼り付ける " + std::to_string(grid.size()) + " 行が最後の停留所を越えます";
        for (size_t i = 0; i < grid.size(); ++i) {
            // Tested row by row, since pasted rows may differ in length. From cell 149 two fields
            // fit; three would end at 151.
            if (cell + static_cast<int>(grid[i].size()) - 1 > kCells)
                return where(row + static_cast<int>(i), kCells) + "整理券150番を越えて貼り付けられません";
            for (size_t k = 0; k < grid[i].size(); ++k) {
                const int rr = row + static_cast<int>(i), cc = cell + static_cast<int>(k);
                std::int16_t v = 0;
                if (auto e = parseValue(grid[i][k], v); !e.empty()) return where(rr, cc) + e;
                r.stops[static_cast<size_t>(rr)].Cells[static_cast<size_t>(cc)] = v;
            }
        }
        return std::string();
    });
}

// `column` is the position in `columns` where the first pasted field lands, and each entry of
// `columns` says which part of a stop it fills.
std::string RouteDocument::pasteStops(int row, int column, const std::vector<StopColumn>& columns,
                                      const std::string& tsv) {
    return apply("貼り付け", [&](Route& r) {
        TextGrid grid = parseTsv(tsv);
        if (grid.empty()) return std::string("貼り付ける値がありません");
        // Comes before the sums below, which are unsigned and would wrap for a negative row. A row
        // equal to the number of stops is allowed and appends.
        if (row < 0 || row > static_cast<int>(r.stops.size())) return rowCheck(r, row);
        // Rows beyond the last stop become new stops, as far as the format allows.
        if (row + grid.size() > static_cast<size_t>(kMaxStops))
            return "停留所は " + std::to_string(kMaxStops) + " 件までです";
        while (r.stops.size() < row + grid.size()) {
            Stop s;
            // Continues the numbering for pastes that bring no ticket column; a pasted ticket
            // number replaces it in the loop below.
            s.TicketNumber = static_cast<std::int16_t>(r.stops.empty() ? 1 : r.stops.back().TicketNumber + 1);
            r.stops.push_back(std::move(s));
            // Done after the stop is in the list, as takeNeighbourSound expects.
            takeNeighbourSound(r, r.stops.size() - 1);
        }
        for (size_t i = 0; i < grid.size(); ++i) {
            Stop& s = r.stops[row + i];
            const std::string at = std::to_string(row + i + 1) + "行目: ";
            for (size_t k = 0; k < grid[i].size(); ++k) {
                const size_t col = static_cast<size_t>(column) + k;
                if (col >= columns.size()) return at + "表の右端を越えて貼り付けられません";
                const std::string& f = grid[i][k];
                std::int16_t v = 0;
                switch (columns[col].field) {
                case StopField::Name:
                    if (auto e = checkName(f); !e.empty()) return at + e;
                    s.StopName = f;
                    break;
                case StopField::Reading:
                    if (auto e = checkName(f); !e.empty()) return at + e;
                    s.Reading = f;
                    break;
                case StopField::Ticket:
                    if (auto e = parseValue(f, v); !e.empty()) return at + e;
                    s.TicketNumber = v;
                    break;
                case StopField::Cell:
                    if (auto e = parseValue(f, v); !e.empty()) return at + e;
                    // The cell number comes from the caller's column list and is used as an index,
                    // so it is checked like a typed one.
                    if (auto e = cellCheck(columns[col].cell); !e.empty()) return at + e;
                    s.Cells[static_cast<size_t>(columns[col].cell)] = v;
                    break;
                }
            }
        }
        return std::string();
    });
}

std::string RouteDocument::fillByZones(const std::vector<int>& zoneFares, int first, int last) {
    // The editor:: prefix is needed because the member of the same name hides the free function.
    return apply("区間数ごとの運賃で埋める", [&](Route& r) { return editor::fillByZones(r, zoneFares, first, last); });
}

std::string RouteDocument::fillBasePlusPerZone(int base, int perZone, int cap, int first, int last) {
    // Building the table and filling from it share one apply, so they are undone as one step. A
    // table that fails returns before any cell is touched.
    return apply("初乗り＋区間ごとの加算で埋める", [&](Route& r) {
        std::vector<int> fares;
        if (auto e = basePlusPerZone(base, perZone, cap, fares); !e.empty()) return e;
        return editor::fillByZones(r, fares, first, last);
    });
}

std::string RouteDocument::fillSeries(int first, int last, int firstCell, int lastCell) {
    return apply("連続データで埋める",
                 [&](Route& r) { return editor::fillSeries(r, first, last, firstCell, lastCell); });
}

std::string RouteDocument::copyRowDown(int from, int last, int firstCell, int lastCell) {
    return apply("下方向へコピー", [&](Route& r) { return editor::copyRowDown(r, from, last, firstCell, lastCell); });
}

namespace {
// With `end` set, the index just past the last entry is valid too, which lets insertAnnouncement
// append.
std::string entryCheck(const Route& r, int index, bool end = false) {
    if (end && index == static_cast<int>(r.announcements.size())) return "";
    return itemCheck(r.announcements, index, "放送");
}
// Announcements get the same character and length checks as stop names, and must also stay on one
// line.
std::string textCheck(const std::string& text) {
    if (auto e = checkName(text); !e.empty()) return e;
    if (text.find_first_of("\r\n") != std::string::npos) return "放送文に改行は入れられません";
    return "";
}
}  // namespace

std::string RouteDocument::setAnnouncement(int index, const media::AnnouncementEntry& entry) {
    return apply("放送の変更", [&](Route& r) {
        if (auto e = entryCheck(r, index); !e.empty()) return e;
        if (auto e = textCheck(entry.Text); !e.empty()) return e;
        // Replaces the entry as a whole, flags included; only the text is checked.
        r.announcements[static_cast<size_t>(index)] = entry;
        return std::string();
    });
}

std::string RouteDocument::insertAnnouncement(int index, const media::AnnouncementEntry& entry) {
    return apply("放送の挿入", [&](Route& r) {
        if (auto e = entryCheck(r, index, true); !e.empty()) return e;
        if (auto e = textCheck(entry.Text); !e.empty()) return e;
        r.announcements.insert(r.announcements.begin() + index, entry);
        return std::string();
    });
}

std::string RouteDocument::deleteAnnouncements(int first, int last) {
    return apply("放送の削除", [&](Route& r) { return eraseItems(r.announcements, first, last, "放送"); });
}

std::string RouteDocument::moveAnnouncement(int index, int delta) {
    return apply(delta < 0 ? "放送を上へ" : "放送を下へ",
                 [&](Route& r) { return moveItem(r.announcements, index, delta, "放送"); });
}

std::string RouteDocument::generateAnnouncements() {
    return apply("放送の自動作成", [&](Route& r) {
        if (r.stops.size() < 2) return std::string("停留所が2つ以上必要です");
        auto entries = editor::generateAnnouncements(r.stops);
        // Each text is checked once composed, because the added words and the reading can take it
        // past the limit even when the name alone fits. The old list is replaced only if all pass.
        for (const auto& e : entries)
            if (auto bad = textCheck(e.Text); !bad.empty()) return bad;
        r.announcements = std::move(entries);
        return std::string();
    });
}

}  // namespace editor
