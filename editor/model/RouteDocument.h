#pragma once
// The route being edited, with every edit a named command that can be
// undone and redone, and whether it differs from what was saved.
//
// Each edit checks its input first: a refused edit returns the reason and
// changes nothing (and adds nothing to the undo history).
#include "editor/model/Route.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace editor {

// Columns of the stops table: name, reading, ticket number; further
// columns are cells of the record (the sound column, information columns).
enum class StopField { Name, Reading, Ticket, Cell };

class RouteDocument {
public:
    RouteDocument() = default;

    const Route& route() const { return route_; }
    // Starts over with `route`: no history, nothing unsaved.
    void reset(Route route);

    // ---- edits (rows 0-based, cells 1..150); "" when done ----
    std::string setStopName(int row, const std::string& name);
    std::string setReading(int row, const std::string& reading);
    std::string setTicketNumber(int row, const std::string& text);
    std::string setCell(int row, int cell, const std::string& text);
    // Inserts an empty stop before `row` (row == count appends); its ticket
    // number continues from the stop before, its step sound is that of the
    // stop before (after, at the top).
    std::string insertStop(int row);
    std::string deleteStops(int first, int last);
    // Moves a stop one place up (-1) or down (+1), with its fares.
    std::string moveStop(int row, int delta);
    std::string setSoundColumn(int cell);  // 0: none
    std::string setInfoColumns(const std::vector<int>& cells);

    // Fares from the top-left cell on, from tab-separated text. The whole
    // paste is refused, naming the field, when one is not a number or the
    // text reaches beyond the last stop or cell 150.
    std::string pasteFares(int row, int cell, const std::string& tsv);
    // Stops table fields from the top-left field on; `columns` are the
    // table's columns from the left (cells for StopField::Cell).
    struct StopColumn {
        StopField field;
        int cell = 0;
    };
    std::string pasteStops(int row, int column, const std::vector<StopColumn>& columns, const std::string& tsv);
    // The fill helpers of Route.h on rows first..last, as one edit each.
    std::string fillByZones(const std::vector<int>& zoneFares, int first, int last);
    std::string fillBasePlusPerZone(int base, int perZone, int cap, int first, int last);
    std::string copyRowDown(int from, int last, int firstCell, int lastCell);
    std::string fillSeries(int first, int last, int firstCell, int lastCell);

    std::string setAnnouncement(int index, const media::AnnouncementEntry& entry);
    std::string insertAnnouncement(int index, const media::AnnouncementEntry& entry);
    std::string deleteAnnouncements(int first, int last);
    std::string moveAnnouncement(int index, int delta);
    // Replaces the announcements with the generated 「次は、〇〇です。」 ones.
    std::string generateAnnouncements();

    // ---- history ----
    bool canUndo() const { return at_ > 0; }
    bool canRedo() const { return at_ < history_.size(); }
    // The names of the edit that undo and redo would take back or do again.
    std::string undoText() const;
    std::string redoText() const;
    void undo();
    void redo();

    // True when the route differs from the state last marked saved.
    bool modified() const { return at_ != savedAt_; }
    void markSaved() { savedAt_ = at_; }

    // Called after every change, undo and redo.
    void setChangedHandler(std::function<void()> handler) { changed_ = std::move(handler); }

private:
    // What an edit changed: the stops from `at` on, `before` replaced by
    // `after` (the stops around them stay), and the rest of the route. A
    // route's names may take 20 MB, which a step keeps only where it changed.
    struct Side {
        std::vector<Stop> stops;
        std::vector<media::AnnouncementEntry> announcements;
        int soundColumn = 0;
        std::vector<int> infoColumns;
    };
    struct Step {
        std::string name;
        std::size_t at = 0;
        Side before, after;
    };
    void put(const Side& side, std::size_t at, std::size_t replacing);
    std::string apply(const std::string& name, const std::function<std::string(Route&)>& edit);
    void notify();

    Route route_;
    std::vector<Step> history_;
    std::size_t at_ = 0;       // steps done
    std::size_t savedAt_ = 0;  // at_ when saved; SIZE_MAX when no longer reachable
    std::function<void()> changed_;
};

}  // namespace editor
