/*
 * Moves the program's state between the live windows and one SettingsRecord, and runs the saving
 * and loading of it. The Get functions fill sections of a record from the options, the console and
 * the display; the Set functions push the same fields back, so a field added to one side needs its
 * partner on the other. Saving collects a full record and writes it. Loading collects one too, as
 * the defaults the file is read over, and then applies the result window by window. A value the
 * controls cannot take raises an error, which ends the applying at that point.
 */
#include "app/IniIoEx.h"

#include "app/FirstStartHint.h"
#include "app/Form1.h"
#include "app/FrmCtl.h"
#include "app/Simulator.h"
#include "app/Twips.h"
#include "app/WindowPlacement.h"
#include "platform/Errors.h"
#include "platform/MessageBox.h"
#include "settings/ExtraSettings.h"
#include "settings/ui/FrmOption.h"
#include "settings/Options.h"
#include "settings/SettingsFile.h"

#include <QScrollBar>

#include <limits>

namespace app::mdlIniIoEx {
namespace {

using settings::OptionControl;
using settings::Options;
using settings::SettingsRecord;
using C = OptionControl;

// The cast checks no range: a value beyond 16 bits keeps its low 16 bits, so 65535 is read as -1.
std::int16_t num16(const Options& o, C control, int index = 0) {
    return static_cast<std::int16_t>(o.value({control, index}));
}

void set(Options& o, C control, int index, std::int32_t value) { o.setValue({control, index}, value); }
// A control that stands alone is kept under index 0, the same key num16 reads when it is given no
// index.
void set(Options& o, C control, std::int32_t value) { o.setValue({control, 0}, value); }

// Takes the number and text either from a returned result or from a caught RuntimeError, so both
// kinds of failure reach the user in one form.
void showFailure(int number, const std::string& description) {
    platform::showMessage(settings::errorMessage(number, description));
}

// A check value the console's check boxes accept.
bool checkedFrom(std::int16_t value) {
    // A stored 2 or -1 is refused rather than taken as checked. The error leaves SetCtrlDataInfo
    // at once and is caught in LoadSettings.
    if (value != 0 && value != 1) platform::raiseError(platform::err::kInvalidPropertyValue);
    return value == 1;
}

// Checks the value itself because QScrollBar would quietly clamp it to its range. The 16-bit test
// comes first and so decides which error is reported: 40000 is an overflow, while 500 on a slider
// that ends at 100 is an invalid property value.
void setSlider(QScrollBar* slider, std::int32_t value) {
    if (value < std::numeric_limits<std::int16_t>::min() || value > std::numeric_limits<std::int16_t>::max())
        platform::raiseError(platform::err::kOverflow);
    if (value < slider->minimum() || value > slider->maximum())
        platform::raiseError(platform::err::kInvalidPropertyValue);
    slider->setValue(value);  // runs the slider's reaction when it moves
}

}  // namespace

// Overwrites the six option sections and leaves the cell settings, console state, display position
// and custom colours of the record alone, so it can run before or after the functions that fill
// those.
void GetOptionInfo(const Options& o, SettingsRecord& r) {
    auto& f = r.DataFolders;
    f.Text2_0 = o.Text2(0);
    f.Text2_1 = o.Text2(1);

    auto& p = r.PanelOptions;
    p.Check1 = o.Check1();
    p.Command5_0 = o.Command5(0);
    p.Command5_1 = o.Command5(1);
    p.Command5_2 = o.Command5(2);
    p.Combo2 = o.Combo2();
    p.Check2 = o.Check2();
    // Each line pairs a field with the control index in its name. The order of the lines does not
    // matter, but the index must match the one SetOptionInfo writes back.
    p.Option3_0 = num16(o, C::Option3, 0);
    p.Option3_1 = num16(o, C::Option3, 1);
    p.Option3_7 = num16(o, C::Option3, 7);
    p.Option3_6 = num16(o, C::Option3, 6);
    p.Option3_3 = num16(o, C::Option3, 3);
    p.Option3_2 = num16(o, C::Option3, 2);
    p.Option3_4 = num16(o, C::Option3, 4);
    p.Option3_5 = num16(o, C::Option3, 5);
    p.txtSelectPanel_0 = o.txtSelectPanel(0);
    p.txtSelectPanel_1 = o.txtSelectPanel(1);
    p.txtSelectPanel_2 = o.txtSelectPanel(2);

    auto& d = r.DigitOptions;
    d.Command8_0 = o.Command8(0);
    d.Command8_1 = o.Command8(1);
    d.Command8_2 = o.Command8(2);
    d.Check3_0 = o.Check3(0);
    d.Combo4_0 = o.Combo4(0);
    d.Check3_4 = o.Check3(4);
    d.Check3_1 = o.Check3(1);
    d.Combo4_1 = o.Combo4(1);
    d.Check3_2 = o.Check3(2);
    d.Combo4_2 = o.Combo4(2);
    d.Check3_3 = o.Check3(3);
    d.Combo4_4 = o.Combo4(4);
    d.Combo4_3 = o.Combo4(3);

    auto& n = r.StopNameOptions;
    n.Command9_0 = o.Command9(0);
    n.Command9_1 = o.Command9(1);
    n.Combo3 = o.Combo3();
    n.Check4 = o.Check4();
    n.Combo6 = o.Combo6();
    n.Command9_2 = o.Command9(2);
    n.Combo5 = o.Combo5();
    n.Check5 = o.Check5();

    auto& s = r.SoundOptions;
    s.txtSelectSound_0 = o.txtSelectSound(0);
    s.txtSelectSound_1 = o.txtSelectSound(1);
    s.Option2_0 = num16(o, C::Option2, 0);
    s.Option2_1 = num16(o, C::Option2, 1);
    s.Option6_0 = num16(o, C::Option6, 0);
    s.Option6_1 = num16(o, C::Option6, 1);
    s.txtSelectSound_7 = o.txtSelectSound(7);
    s.Combo1 = o.Combo1();
    s.txtSelectSound_8 = o.txtSelectSound(8);
    s.txtSelectSound_9 = o.txtSelectSound(9);
    s.txtSelectSound_10 = o.txtSelectSound(10);
    s.Option2_2 = num16(o, C::Option2, 2);
    s.Option2_3 = num16(o, C::Option2, 3);
    s.Option7_0 = num16(o, C::Option7, 0);
    s.Option7_1 = num16(o, C::Option7, 1);
    s.txtSelectSound_3 = o.txtSelectSound(3);
    s.txtSelectSound_4 = o.txtSelectSound(4);
    s.txtSelectSound_5 = o.txtSelectSound(5);
    s.txtSelectSound_6 = o.txtSelectSound(6);

    auto& w = r.PreviewOptions;
    w.chkUseSeiriPrev = o.chkUseSeiriPrev();
    w.txtSeiriPlgDir = o.txtSeiriPlgDir();
    w.Option4_0 = num16(o, C::Option4, 0);
    w.Option4_1 = num16(o, C::Option4, 1);
    w.Option4_2 = num16(o, C::Option4, 2);
    w.Label10 = o.Label10();
}

// Needs the whole simulator, not just its options, because some choices take effect only through
// other objects. Each of those steps has to follow the values it depends on: the backlight click
// comes after the panel options, the sample digit after the digit colours, and SetPlgin after the
// plug-in path.
void SetOptionInfo(Simulator& sim, const SettingsRecord& r) {
    Options& o = sim.options();

    o.setText2(0, r.DataFolders.Text2_0);
    o.setText2(1, r.DataFolders.Text2_1);

    const auto& p = r.PanelOptions;
    set(o, C::Check1, p.Check1);
    set(o, C::Command5, 0, p.Command5_0);
    set(o, C::Command5, 1, p.Command5_1);
    set(o, C::Command5, 2, p.Command5_2);
    set(o, C::Combo2, p.Combo2);
    set(o, C::Check2, p.Check2);
    set(o, C::Option3, 0, p.Option3_0);
    set(o, C::Option3, 1, p.Option3_1);
    set(o, C::Option3, 7, p.Option3_7);
    set(o, C::Option3, 6, p.Option3_6);
    set(o, C::Option3, 3, p.Option3_3);
    set(o, C::Option3, 2, p.Option3_2);
    set(o, C::Option3, 4, p.Option3_4);
    set(o, C::Option3, 5, p.Option3_5);
    o.setTxtSelectPanel(0, p.txtSelectPanel_0);
    o.setTxtSelectPanel(1, p.txtSelectPanel_1);
    o.setTxtSelectPanel(2, p.txtSelectPanel_2);

    // The current backlight again, with the panel choices just loaded.
    sim.Option4_Click(sim.backlightIndex());

    const auto& d = r.DigitOptions;
    set(o, C::Command8, 0, d.Command8_0);
    set(o, C::Command8, 1, d.Command8_1);
    set(o, C::Command8, 2, d.Command8_2);
    set(o, C::Check3, 0, d.Check3_0);
    set(o, C::Combo4, 0, d.Combo4_0);
    set(o, C::Check3, 4, d.Check3_4);
    set(o, C::Check3, 1, d.Check3_1);
    set(o, C::Combo4, 1, d.Combo4_1);
    set(o, C::Check3, 2, d.Check3_2);
    set(o, C::Combo4, 2, d.Combo4_2);
    set(o, C::Check3, 3, d.Check3_3);
    set(o, C::Combo4, 4, d.Combo4_4);
    set(o, C::Combo4, 3, d.Combo4_3);

    // The sample digit in the options dialog takes its colours from the options, not from the
    // record, so the digit options above must be stored before this.
    controls::Y_Degit* preview = sim.optionsDialog().Y_Degit1();
    preview->setBackColor(o.digitBackColour());
    preview->setBaseForeColor(o.digitUnlitColour());
    preview->setDegitForeColor(o.digitLitColour());

    const auto& n = r.StopNameOptions;
    set(o, C::Command9, 0, n.Command9_0);
    set(o, C::Command9, 1, n.Command9_1);
    set(o, C::Combo3, n.Combo3);
    set(o, C::Check4, n.Check4);
    set(o, C::Combo6, n.Combo6);
    set(o, C::Command9, 2, n.Command9_2);
    set(o, C::Combo5, n.Combo5);
    set(o, C::Check5, n.Check5);

    const auto& s = r.SoundOptions;
    o.setTxtSelectSound(0, s.txtSelectSound_0);
    o.setTxtSelectSound(1, s.txtSelectSound_1);
    set(o, C::Option6, 0, s.Option6_0);
    set(o, C::Option6, 1, s.Option6_1);
    set(o, C::Option2, 0, s.Option2_0);
    set(o, C::Option2, 1, s.Option2_1);
    o.setTxtSelectSound(7, s.txtSelectSound_7);
    set(o, C::Combo1, s.Combo1);
    o.setTxtSelectSound(8, s.txtSelectSound_8);
    o.setTxtSelectSound(9, s.txtSelectSound_9);
    o.setTxtSelectSound(10, s.txtSelectSound_10);
    set(o, C::Option7, 0, s.Option7_0);
    set(o, C::Option7, 1, s.Option7_1);
    set(o, C::Option2, 2, s.Option2_2);
    set(o, C::Option2, 3, s.Option2_3);
    o.setTxtSelectSound(3, s.txtSelectSound_3);
    o.setTxtSelectSound(4, s.txtSelectSound_4);
    o.setTxtSelectSound(5, s.txtSelectSound_5);
    o.setTxtSelectSound(6, s.txtSelectSound_6);

    const auto& w = r.PreviewOptions;
    set(o, C::chkUseSeiriPrev, w.chkUseSeiriPrev);
    o.setTxtSeiriPlgDir(w.txtSeiriPlgDir);
    set(o, C::Option4, 0, w.Option4_0);
    set(o, C::Option4, 1, w.Option4_1);
    set(o, C::Option4, 2, w.Option4_2);
    o.setLabel10(w.Label10);

    // The plug-in's description, company list and preview size; a path the
    // companion library rejects leaves them empty without a message.
    sim.optionsDialog().SetPlgin(o.txtSeiriPlgDir());
}

void GetCtrlDataInfo(const FrmCtl& c, SettingsRecord& r) {
    auto& s = r.ConsoleState;
    const QPoint corner = placement::outerCorner(c);
    // The record holds positions in twips while Qt works in pixels; SetCtrlDataInfo converts back
    // with px.
    s.frmCtl_Left = twipsOf(corner.x());
    s.frmCtl_Top = twipsOf(corner.y());
    s.frmCtl_HScroll1_0 = c.HScroll1(0)->value();
    s.frmCtl_HScroll1_1 = c.HScroll1(1)->value();
    s.HiddenEntryFrame = c.HiddenEntryFrame();
    // Written as exactly 1 or 0, the two values checkedFrom accepts when the file is loaded.
    s.frmCtl_Check4 = c.Check4()->isChecked() ? 1 : 0;
    s.frmCtl_Check2 = c.Check2()->isChecked() ? 1 : 0;
}

// Applies the console state one control at a time with no way back. If the first slider's value is
// refused, the window has already moved, but the second slider, both check boxes and the entry
// frame stay as they were.
void SetCtrlDataInfo(FrmCtl& c, const SettingsRecord& r) {
    const auto& s = r.ConsoleState;
    // May process pending events while it waits for the window to be mapped, and may choose
    // another place if the saved one lies off every screen.
    placement::restoreOuterCorner(c, QPoint(px(s.frmCtl_Left), px(s.frmCtl_Top)));
    setSlider(c.HScroll1(0), s.frmCtl_HScroll1_0);
    setSlider(c.HScroll1(1), s.frmCtl_HScroll1_1);
    // Opens or closes the preview panel through the button's reaction.
    c.Check4()->setChecked(checkedFrom(s.frmCtl_Check4));
    c.Check2()->setChecked(checkedFrom(s.frmCtl_Check2));
    // Tested before the call, so a stored 2 raises the subscript error and never reaches
    // Frame1_DblClick.
    if (s.HiddenEntryFrame != 0 && s.HiddenEntryFrame != 1)
        platform::raiseError(platform::err::kSubscriptOutOfRange);
    c.Frame1_DblClick(s.HiddenEntryFrame);
}

void GetFormInfo(const Form1& f, SettingsRecord& r) {
    f.GetFormInfo(r.DisplayPosition.Form1_Left, r.DisplayPosition.Form1_Top);
}

void SetFormInfo(Form1& f, const SettingsRecord& r) {
    f.SetFormInfo(r.DisplayPosition.Form1_Left, r.DisplayPosition.Form1_Top);
}

void GetCellDigitSettings(const Form1& f, SettingsRecord& r) {
    // Starts from an empty table, so nothing from an earlier use of the record survives.
    r.CellDigitSettings = {};
    for (int i = 1; i <= settings::kCellCount; ++i) {
        const controls::Y_Degit* cell = f.Degit(i);
        // Cells count from 1 and the array from 0: cell 1 goes to slot 0, the last cell to slot
        // kCellCount - 1. SetDisplayInfo uses the same shift.
        auto& e = r.CellDigitSettings[static_cast<std::size_t>(i - 1)];
        e.ZeroMode = cell->ZeroMode();
        e.Shift = cell->Shift();
        e.FillZero = cell->FillZero();
    }
}

// Combines two sections of the record: the three modes are set for each cell by itself, while the
// colours are common to the whole board and come from the digit options.
void SetDisplayInfo(Form1& f, const SettingsRecord& r) {
    const auto& d = r.DigitOptions;
    for (int i = 1; i <= settings::kCellCount; ++i) {
        controls::Y_Degit* cell = f.Degit(i);
        const auto& e = r.CellDigitSettings[static_cast<std::size_t>(i - 1)];
        cell->setZeroMode(e.ZeroMode);
        cell->setShift(e.Shift);
        cell->setFillZero(e.FillZero);
        cell->setBackColor(d.Command8_0);
        cell->setBaseForeColor(d.Command8_1);
        cell->setDegitForeColor(d.Command8_2);
        cell->setValue(std::string(" "));  // redraws with the new settings, nothing lit
    }
    // The two clock cells share the board's colours but have no modes in the record. No value is
    // written to them here.
    for (int i = 0; i < 2; ++i) {
        controls::Y_Degit* clock = f.TimeDegit(i);
        clock->setBackColor(d.Command8_0);
        clock->setBaseForeColor(d.Command8_1);
        clock->setDegitForeColor(d.Command8_2);
    }
    const auto& n = r.StopNameOptions;
    controls::ChimeiCtl_C2* strip = f.ChimeiCtl();
    strip->setBackColor(n.Command9_0);
    strip->setForeColor(n.Command9_1);
    // The numbers run crosswise: Combo6 holds the mode and Combo5, below, the font mode.
    strip->setTsugiwaMode(n.Combo6);
    strip->setTsugiwaColor(n.Command9_2);
    // Any value other than 0 counts as bold here; unlike checkedFrom, this raises nothing.
    strip->setTsugiwaBold(n.Check5 != 0);
    strip->setTsugiwaFontMode(n.Combo5);
}

namespace {

// Everything the file holds, as the windows hold it now.
SettingsRecord currentRecord(Simulator& sim) {
    // Serves both directions: SaveSettings writes this record, and LoadSettings hands it to the
    // reader as the starting values. The four Get calls fill separate sections, so their order is
    // free.
    SettingsRecord r;
    GetCellDigitSettings(sim.display(), r);
    GetOptionInfo(sim.options(), r);
    GetCtrlDataInfo(sim.console(), r);
    GetFormInfo(sim.display(), r);
    r.CustomColours = sim.optionsDialog().CustomColours();
    return r;
}

}  // namespace

// The two saves are independent: when the first fails its message is shown and the second is still
// tried, so a user may see two messages in a row.
void SaveSettings(Simulator& sim) {
    settings::SaveResult saved = settings::save(currentRecord(sim));
    if (!saved.ok) showFailure(saved.errorNumber, saved.description);
    settings::SaveResult extraSaved = settings::saveExtra(sim.extraSettings());
    if (!extraSaved.ok) showFailure(extraSaved.errorNumber, extraSaved.description);
}

// Replaces the extra settings as a whole. Nothing else in the load result is looked at, so no
// message is shown from here.
void LoadExtraSettings(Simulator& sim) { sim.extraSettings() = settings::loadExtra().settings; }

// Ends in one of three ways: a missing or too short file leaves the record unapplied and may set
// the sample folders, another failure only shows its message, and a good file is applied to the
// windows.
void LoadSettings(Simulator& sim) {
    settings::SettingsLocation where = settings::settingsLocation();
    // Fields a short file lacks keep their start-up values.
    settings::LoadResult loaded = settings::load(where.readPath, currentRecord(sim));
    // A missing file passes this line without a message; only a file that was found but is too
    // short is reported.
    if (!loaded.ok() && loaded.tooShort) showFailure(loaded.errorNumber, loaded.description);
    if (loaded.status == settings::LoadStatus::NoFile || loaded.tooShort) {
        // An installed program's first start: the sample routes, so that a
        // newcomer sees a working route. The portable layout keeps the empty
        // folders (the current folder).
        if (where.inConfigFolder) {
            std::string samples = settings::installedSamplesFolder();
            // Without a samples folder both data folders keep the values they have.
            if (!samples.empty()) {
                sim.options().setText2(0, samples);
                sim.options().setText2(1, samples);
            }
        }
        // A newcomer to an installed program is told how to set a route.
        if (where.installed && loaded.status == settings::LoadStatus::NoFile) {
            // A too short file gets the sample folders as well, but not this hint, since a file
            // shows that the program has been used before.
            showFirstStartHint(sim.display(), settings::installedSamplesFolder());
        }
        return;
    }
    if (!loaded.ok()) {
        showFailure(loaded.errorNumber, loaded.description);
        return;
    }
    const SettingsRecord& r = loaded.record;
    // The custom colours are live state: they follow the file as soon as it
    // has been read.
    sim.optionsDialog().CustomColours() = r.CustomColours;
    // Nothing is rolled back when a step raises. With a stored HiddenEntryFrame of 2, the cells,
    // options, sliders and check boxes have already changed, while the display position and
    // SetProp are skipped. Only RuntimeError is caught; other exceptions go on to the caller.
    try {
        SetDisplayInfo(sim.display(), r);
        SetOptionInfo(sim, r);
        SetCtrlDataInfo(sim.console(), r);
        SetFormInfo(sim.display(), r);
        sim.SetProp();
    } catch (const platform::RuntimeError& e) {
        showFailure(e.number(), e.description());
    }
}

}  // namespace app::mdlIniIoEx
