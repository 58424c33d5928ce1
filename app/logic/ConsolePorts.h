#pragma once
// What the console's operating logic drives, as small interfaces: the
// display controls' own members for the cells and the strip, and what the
// rest of the console does by its meaning. The windows implement them; the adapters at the
// end of this file wrap a control that already has the same members, so a
// window passes its Y_Degit and ChimeiCtl_C2 controls without extra code.
#include "fare/DegitValue.h"
#include "platform/Handle.h"

#include <cstdint>
#include <string>
#include <vector>

namespace app {

// One seven-segment cell: the fare cells Degit(1..24) and the hidden Degit(0).
class DegitPort {
public:
    virtual ~DegitPort() = default;
    virtual void setValue(const fare::DegitValue& New_Value) = 0;
    // nMode -1: every segment lit (lamp test); 0: blank.
    virtual void ResetDegit(std::int16_t nMode) = 0;
};

// The stop-name strip ChimeiCtl.
class ChimeiPort {
public:
    virtual ~ChimeiPort() = default;
    virtual std::int16_t TsugiwaMode() const = 0;
    virtual void setTsugiwaMode(std::int16_t New_TsugiwaMode) = 0;
    virtual void SetChimei(const std::string& strText) = 0;
    // The stop name and its English name by turns.
    virtual void SetChimeiWithEnglish(const std::string& japanese, const std::string& english) = 0;
};

// The sound player on the channels "S1".."S4".
class SoundPort {
public:
    virtual ~SoundPort() = default;
    // wait non-zero: return when the sound has ended, then pause pauseMs.
    virtual void PlaySoundFile(const std::string& fileName, const std::string& channel, std::int16_t wait,
                               std::int16_t pauseMs) = 0;
};

// The announcements (tape group).
class BroadcastPort {
public:
    virtual ~BroadcastPort() = default;
    // folder ends in "/" unless empty; route is the route's file name ("12").
    virtual void LoadBroadcastData(const std::string& folder, const std::string& route) = 0;
    virtual bool SpeechAvailable() const = 0;
    // The texts of the announcements loaded, in order.
    virtual std::vector<std::string> Texts() const { return {}; }
};

// The ticket preview box picSeirikenPrev and the company list Combo1 of the
// console.
class SeirikenPreviewPort {
public:
    virtual ~SeirikenPreviewPort() = default;
    // Clears the box to its background.
    virtual void Cls() = 0;
    // The box's drawing surface for the companion library.
    virtual platform::handles::Handle hDC() = 0;
    // Shows what was drawn.
    virtual void Refresh() = 0;
    // The company chosen in the list (Combo1), -1 when the list is empty or
    // nothing is chosen.
    virtual std::int16_t selectedCompany() const = 0;
};

// The rest of the console window and the display window that the logic
// reads or switches.
class ConsoleViewPort {
public:
    virtual ~ConsoleViewPort() = default;
    // The keypad's fields (Label2): 0 the route, 2 the section.
    virtual std::string keypadField(int Index) const = 0;
    virtual void setKeypadField(int Index, const std::string& New_Caption) = 0;
    // The selected digit of the route's digit lists (List2, 0..4) or the
    // section's (List3, 0..2); empty when nothing is selected.
    virtual std::string routeDigit(int Index) const = 0;
    virtual std::string sectionDigit(int Index) const = 0;

    // データ戻し (0) and データ送り (1).
    virtual void setStepKeyEnabled(int Index, bool New_Enabled) = 0;
    // 表示消去.
    virtual void setClearDisplayEnabled(bool New_Enabled) = 0;
    // The route's entry panels: 0 the digit lists, 1 the keypad.
    virtual void setRouteEntryEnabled(int Index, bool New_Enabled) = 0;
    // The announcement keys (the tape group).
    virtual void setAnnouncementKeysEnabled(bool New_Enabled) = 0;
    // The scroll sliders and 深夜料金.
    virtual void setDisplayControlsEnabled(bool New_Enabled) = 0;

    // 深夜料金 is on.
    virtual bool lateNightFares() const = 0;

    // The clock of the display window (Timer1 and its cells TimeDegit).
    virtual void setClockRunning(bool New_Enabled) = 0;
    virtual bool clockCellVisible(int Index) const = 0;
    virtual void setClockCell(int Index, const fare::DegitValue& New_Value) = 0;
};

// A digit control with setValue and ResetDegit as a DegitPort.
template <class Control>
class DegitPortOf final : public DegitPort {
public:
    explicit DegitPortOf(Control& c) : c_(c) {}
    void setValue(const fare::DegitValue& New_Value) override { c_.setValue(New_Value); }
    void ResetDegit(std::int16_t nMode) override { c_.ResetDegit(nMode); }

private:
    Control& c_;
};

// A stop-name control with TsugiwaMode and SetChimei as a ChimeiPort.
template <class Control>
class ChimeiPortOf final : public ChimeiPort {
public:
    explicit ChimeiPortOf(Control& c) : c_(c) {}
    std::int16_t TsugiwaMode() const override { return c_.TsugiwaMode(); }
    void setTsugiwaMode(std::int16_t New_TsugiwaMode) override { c_.setTsugiwaMode(New_TsugiwaMode); }
    void SetChimei(const std::string& strText) override { c_.SetChimei(strText); }
    void SetChimeiWithEnglish(const std::string& japanese, const std::string& english) override {
        c_.SetChimeiWithEnglish(japanese, english);
    }

private:
    Control& c_;
};

}  // namespace app
