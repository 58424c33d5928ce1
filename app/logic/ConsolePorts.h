#pragma once
// What the console's operating logic drives, as small interfaces named after
// the controls behind them. The windows implement them; the adapters at the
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
    virtual void PlaySoundFile(const std::string& fileName, const std::string& channel,
                               std::int16_t wait, std::int16_t pauseMs) = 0;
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
    // Selected company, -1 when the list is empty or nothing is selected.
    virtual std::int16_t Combo1ListIndex() const = 0;
};

// The rest of the console window and the display window that the logic
// reads or switches.
class ConsoleViewPort {
public:
    virtual ~ConsoleViewPort() = default;
    // Keypad fields: Label2(0) route, Label2(2) section.
    virtual std::string Label2Caption(int Index) const = 0;
    virtual void setLabel2Caption(int Index, const std::string& New_Caption) = 0;
    // The selected item of a route digit list List2(0..4) or a section digit
    // list List3(0..2); empty when nothing is selected.
    virtual std::string List2Text(int Index) const = 0;
    virtual std::string List3Text(int Index) const = 0;

    virtual void setCommand2Enabled(int Index, bool New_Enabled) = 0;  // 0 back, 1 forward
    virtual void setCheck1Enabled(bool New_Enabled) = 0;                // 表示消去
    virtual void setFrame1Enabled(int Index, bool New_Enabled) = 0;     // 0 lists, 1 keypad
    virtual void setGrpY_TapeEnabled(bool New_Enabled) = 0;
    virtual void setFrame6Enabled(bool New_Enabled) = 0;

    // 深夜料金: 0 off, 1 on.
    virtual std::int16_t Check2Value() const = 0;

    // The clock of the display window.
    virtual void setTimer1Enabled(bool New_Enabled) = 0;
    virtual bool TimeDegitVisible(int Index) const = 0;
    virtual void setTimeDegitValue(int Index, const fare::DegitValue& New_Value) = 0;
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
