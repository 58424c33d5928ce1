#pragma once
// The operating logic of the console (集中操作盤): route entry by digit lists
// or keypad, the reset that loads a route and runs the lamp test, stepping
// from stop to stop, clearing the display, and composing the fare board for
// one stop (DispData).
//
// It owns the fare table and the console state, reads the options model at
// the moment of use, and drives the windows through the ports of
// ConsolePorts.h. Everything runs on the user-interface thread.
#include "app/logic/ConsolePorts.h"
#include "fare/FareTable.h"
#include "media/EnglishNames.h"
#include "settings/Options.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace app {

enum class KeypadField { Route, Section };

struct ConsoleState {
    std::string RouteNumber;            // as entered, leading zeros kept, may be empty
    std::int16_t StartSection = 0;      // 1..300 after the first reset
    std::string RouteFileName;          // RouteNumber's value in decimal ("0" when empty)
    std::int16_t RecordCount = 0;       // records of the fare file loaded last
    std::int16_t CurrentIndex = 0;      // the board shows row CurrentIndex + 1
    std::string TicketDate;             // kept at the last successful reset
    std::int16_t SavedTsugiwaMode = 0;  // 「次は」 mode saved around a prefix-less name
    KeypadField KeypadTarget = KeypadField::Section;
};

// Everything the logic drives. None may be null.
struct ConsolePorts {
    std::array<DegitPort*, 25> Degit{};  // 1..24 fare cells, 0 the hidden cell
    ChimeiPort* ChimeiCtl = nullptr;
    SoundPort* Sound = nullptr;
    BroadcastPort* Broadcast = nullptr;
    SeirikenPreviewPort* SeirikenPrev = nullptr;
    ConsoleViewPort* View = nullptr;
};

// Draws the ticket preview: companion::Kv4_DrawSeiriken unless replaced.
using SeirikenDrawer = std::function<void(
    const std::string& plugInPath, platform::handles::Handle hdc, std::string& stopName, const std::string& date,
    const std::string& time, std::int32_t route, std::int16_t ticketNumber, std::int16_t row, std::int16_t company)>;

// --- Entry texts --------------------------------------------------------
// A folder option as a path prefix: "\" becomes "/", and "/" is appended
// unless the text is empty or already ends in "/".
std::string dataFolder(const std::string& folderText);
// The section text as a start section: the decimal value of its leading
// digits (empty reads 0), 0 becomes 1, above 300 becomes 300.
std::int16_t startSectionOf(const std::string& sectionText);
// The route number's decimal value without leading zeros; "0" when empty.
std::string routeFileNameOf(const std::string& routeNumber);
// The late-night fare: -1 stays -1, anything else doubles; a result outside
// 16 bits raises error 6 (overflow).
std::int16_t lateNightFare(std::int16_t fare);

class ConsoleLogic {
public:
    ConsoleLogic(const settings::Options& options, const ConsolePorts& ports);
    ~ConsoleLogic();
    ConsoleLogic(const ConsoleLogic&) = delete;
    ConsoleLogic& operator=(const ConsoleLogic&) = delete;

    const ConsoleState& state() const { return state_; }
    const fare::FareTable& table() const { return table_; }
    // The name of the stop on the board (empty before anything was loaded).
    std::string CurrentStopName() const;

    // A click in a route digit list List2(Index) or a section list List3(Index).
    void List2Click(int Index);
    void List3Click(int Index);
    // Keypad key CommandButton1(Index): 0..9 digits, 10 系統, 11 区間.
    void CommandButton1Click(int Index);
    // リセット: Index 0 reads the digit lists, 1 the keypad fields.
    void ResetRoute(int Index);
    // Told of every reset, whatever started it (a reset key, the route
    // list, the route editor): as it starts, and once it has ended with the
    // new route on the board or with the old one kept.
    enum class ResetPhase { Starting, Loaded, Failed };
    void setResetObserver(std::function<void(ResetPhase)> observer) { resetObserver_ = std::move(observer); }
    // データ戻し (Index 0) and データ送り (Index 1); the tape calls it too.
    void StepData(int Index);
    // 表示消去 pressed (true) or released (false).
    void ClearDisplay(bool pressed);
    // After the options dialog closed with its options applied: the display
    // shows what DispData shows for the current row, and nothing while the
    // display is cleared or before a route was set.
    void OptionsClosed();
    // Composes the board for row nIndex (1-based, a loaded row). Errors go
    // to the caller as platform::RuntimeError.
    void DispData(std::int16_t nIndex);

    // Whether 表示消去 is pressed.
    bool displayCleared() const { return displayCleared_; }
    // Whether a route was set (a reset that read its fare file), so that
    // 表示消去 has a board to clear.
    bool routeSet() const { return routeSet_; }
    // Whether データ送り and データ戻し step now: a route is set and the
    // display is not cleared.
    bool canStep() const { return stepKeysEnabled_ && !displayCleared_; }
    // The fares of cells 1..count (up to 150) of row nIndex as DispData
    // shows cells 1..24: from the start section on, late-night doubled when
    // 深夜料金 is on. Cells below the start section, and fares that cannot
    // be doubled, read nothing.
    std::vector<std::optional<std::int16_t>> faresFor(std::int16_t nIndex, int count) const;

    void setSeirikenDrawer(SeirikenDrawer drawer) { drawer_ = std::move(drawer); }

    // Whether stop names are shown in English as well (asked at each stop).
    void setEnglishEnabled(std::function<bool()> enabled) { englishEnabled_ = std::move(enabled); }
    // The English name of row nIndex of the route on the board: its line of
    // NNNNNen.csv, else the romanisation of its name; empty without a
    // dictionary.
    std::string EnglishStopName(std::int16_t nIndex);
    // The English of an announcement of the route on the board, made from
    // the stop it names: "The next stop is Shiyakusho-mae." after 次は,
    // "Chuo-eki-mae is the last stop." for the terminal named alone; "" when
    // it names no stop of the route.
    std::string EnglishAnnouncement(const std::string& japanese);
    const media::EnglishNames& englishNames() const { return englishNames_; }

private:
    void enableStepKeys(bool on);
    using Fares = std::array<std::int16_t, 25>;  // [1..24]
    // The fares that row shows from startSection on, late-night doubled
    // when 深夜料金 is on; a doubled fare beyond 16 bits raises error 6.
    Fares faresOf(const fare::StopRow& row, std::int16_t startSection) const;
    void playS1(const std::string& fileName);
    // The reset itself; true when the new route is on the board.
    bool resetRoute(int Index);
    // Shows an error caught by an operation, so that it never ends the program.
    static void report(const std::exception& e);

    const settings::Options& options_;
    ConsolePorts ports_;
    fare::FareTable table_;
    ConsoleState state_;
    SeirikenDrawer drawer_;
    int dispGeneration_ = 0;       // counts DispData calls, to spot one nested in another
    bool displayCleared_ = false;  // 表示消去 is pressed
    bool routeSet_ = false;
    bool stepKeysEnabled_ = false;
    std::function<bool()> englishEnabled_;
    std::function<void(ResetPhase)> resetObserver_;
    media::EnglishNames englishNames_;                           // of the route on the board
    std::unique_ptr<platform::reading::JapaneseReader> reader_;  // opened at the first romanisation
    bool readerTried_ = false;
};

}  // namespace app
