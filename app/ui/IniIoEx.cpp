#include "app/ui/IniIoEx.h"

#include "app/ui/FirstStartHint.h"
#include "app/ui/Form1.h"
#include "app/ui/FrmCtl.h"
#include "app/ui/Simulator.h"
#include "app/ui/Twips.h"
#include "app/ui/WindowPlacement.h"
#include "platform/Errors.h"
#include "platform/MessageBox.h"
#include "settings/ExtraKeys.h"
#include "settings/ExtraSettings.h"
#include "settings/ui/FrmOption.h"
#include "settings/OptionFields.h"
#include "settings/Options.h"
#include "settings/SampleSounds.h"
#include "settings/SettingsFile.h"

#include <QScrollBar>

#include <filesystem>
#include <limits>

namespace app::mdlIniIoEx {
namespace {

using settings::Options;
using settings::SettingsRecord;

void showFailure(int number, const std::string& description) {
    platform::showMessage(settings::errorMessage(number, description));
}

// A check value the console's check boxes accept.
bool checkedFrom(std::int16_t value) {
    if (value != 0 && value != 1) platform::raiseError(platform::err::kInvalidPropertyValue);
    return value == 1;
}

void setSlider(QScrollBar* slider, std::int32_t value) {
    if (value < std::numeric_limits<std::int16_t>::min() || value > std::numeric_limits<std::int16_t>::max())
        platform::raiseError(platform::err::kOverflow);
    if (value < slider->minimum() || value > slider->maximum())
        platform::raiseError(platform::err::kInvalidPropertyValue);
    slider->setValue(value);  // runs the slider's reaction when it moves
}

}  // namespace

void GetOptionInfo(const Options& o, SettingsRecord& r) { settings::readOptions(o, r); }

void SetOptionInfo(Simulator& sim, const SettingsRecord& r) {
    Options& o = sim.options();

    settings::applyOptions(o, r.DataFolders);
    settings::applyOptions(o, r.PanelOptions);

    // The current backlight again, with the panel choices just loaded.
    sim.Option4_Click(sim.backlightIndex());

    settings::applyOptions(o, r.DigitOptions);

    controls::Y_Degit* preview = sim.optionsDialog().Y_Degit1();
    preview->setBackColor(o.digitBackColour());
    preview->setBaseForeColor(o.digitUnlitColour());
    preview->setDegitForeColor(o.digitLitColour());

    settings::applyOptions(o, r.StopNameOptions);
    settings::applyOptions(o, r.SoundOptions);
    settings::applyOptions(o, r.PreviewOptions);

    // The plug-in's description, company list and preview size; a path the
    // companion library rejects leaves them empty without a message.
    sim.optionsDialog().SetPlgin(o.txtSeiriPlgDir());
}

void GetCtrlDataInfo(const FrmCtl& c, SettingsRecord& r) {
    auto& s = r.ConsoleState;
    const QPoint corner = placement::outerCorner(c);
    s.frmCtl_Left = twipsOf(corner.x());
    s.frmCtl_Top = twipsOf(corner.y());
    s.frmCtl_HScroll1_0 = c.HScroll1(0)->value();
    s.frmCtl_HScroll1_1 = c.HScroll1(1)->value();
    s.HiddenEntryFrame = c.HiddenEntryFrame();
    s.frmCtl_Check4 = c.Check4()->isChecked() ? 1 : 0;
    s.frmCtl_Check2 = c.Check2()->isChecked() ? 1 : 0;
}

void SetCtrlDataInfo(FrmCtl& c, const SettingsRecord& r) {
    const auto& s = r.ConsoleState;
    placement::restoreOuterCorner(c, QPoint(px(s.frmCtl_Left), px(s.frmCtl_Top)));
    setSlider(c.HScroll1(0), s.frmCtl_HScroll1_0);
    setSlider(c.HScroll1(1), s.frmCtl_HScroll1_1);
    // Opens or closes the preview panel through the button's reaction.
    c.Check4()->setChecked(checkedFrom(s.frmCtl_Check4));
    c.Check2()->setChecked(checkedFrom(s.frmCtl_Check2));
    if (s.HiddenEntryFrame != 0 && s.HiddenEntryFrame != 1) platform::raiseError(platform::err::kSubscriptOutOfRange);
    c.Frame1_DblClick(s.HiddenEntryFrame);
}

void GetFormInfo(const Form1& f, SettingsRecord& r) {
    f.GetFormInfo(r.DisplayPosition.Form1_Left, r.DisplayPosition.Form1_Top);
}

void SetFormInfo(Form1& f, const SettingsRecord& r) {
    f.SetFormInfo(r.DisplayPosition.Form1_Left, r.DisplayPosition.Form1_Top);
}

void GetCellDigitSettings(const Form1& f, SettingsRecord& r) {
    r.CellDigitSettings = {};
    for (int i = 1; i <= settings::kCellCount; ++i) {
        const controls::Y_Degit* cell = f.Degit(i);
        auto& e = r.CellDigitSettings[static_cast<std::size_t>(i - 1)];
        e.ZeroMode = cell->ZeroMode();
        e.Shift = cell->Shift();
        e.FillZero = cell->FillZero();
    }
}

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
    strip->setTsugiwaMode(n.Combo6);
    strip->setTsugiwaColor(n.Command9_2);
    strip->setTsugiwaBold(n.Check5 != 0);
    strip->setTsugiwaFontMode(n.Combo5);
}

namespace {

// Everything the file holds, as the windows hold it now.
SettingsRecord currentRecord(Simulator& sim) {
    SettingsRecord r;
    GetCellDigitSettings(sim.display(), r);
    GetOptionInfo(sim.options(), r);
    GetCtrlDataInfo(sim.console(), r);
    GetFormInfo(sim.display(), r);
    r.CustomColours = sim.optionsDialog().CustomColours();
    return r;
}

}  // namespace

void SaveSettings(Simulator& sim) {
    settings::SaveResult saved = settings::save(currentRecord(sim));
    if (!saved.ok) showFailure(saved.errorNumber, saved.description);
    // The editor's recent files as the file has them now: an editor may have
    // added some since the simulator read it.
    settings::ExtraSettings extra = sim.extraSettings();
    const settings::ExtraLoadResult onDisk = settings::loadExtra();
    if (onDisk.readable) extra.takeSection(onDisk.settings, settings::keys::kRecentFilesSection);
    settings::SaveResult extraSaved = settings::saveExtra(extra);
    if (!extraSaved.ok) showFailure(extraSaved.errorNumber, extraSaved.description);
}

void LoadExtraSettings(Simulator& sim) { sim.extraSettings() = settings::loadExtra().settings; }

void LoadSettings(Simulator& sim) {
    settings::SettingsLocation where = settings::settingsLocation();
    // Fields a short file lacks keep their start-up values.
    settings::LoadResult loaded = settings::load(where.readPath, currentRecord(sim));
    if (!loaded.ok() && loaded.tooShort) showFailure(loaded.errorNumber, loaded.description);
    if (loaded.status == settings::LoadStatus::NoFile || loaded.tooShort) {
        // An installed program's first start: the sample routes and their
        // chimes, so that a newcomer sees and hears a working route. The
        // portable layout keeps the empty folders (the current folder).
        if (where.inConfigFolder) {
            std::string samples = settings::installedSamplesFolder();
            if (!samples.empty()) {
                sim.options().setText2(0, samples);
                sim.options().setText2(1, samples);
                const std::string sounds = std::filesystem::path(samples).parent_path() / "sounds";
                std::error_code ec;
                if (std::filesystem::is_directory(sounds, ec)) settings::chooseSampleSounds(sim.options(), sounds);
            }
        }
        // A newcomer to an installed program is told how to set a route.
        if (where.installed && loaded.status == settings::LoadStatus::NoFile) {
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
