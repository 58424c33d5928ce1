#pragma once
// mdlIniIoEx: the settings file in the running program.
//
// SaveSettings writes every option, the console's state, both window
// positions, the per-cell digit settings and the colour picker's custom
// colours when the program ends; LoadSettings puts them back as the last
// step of start-up and applies them to the display.
//
// The copy operations move values between the windows and a
// SettingsRecord. The Set... operations give each value the way a user's
// change would, so the windows react as they do to the user (dependent
// controls follow, the preview panel opens, the sliders reach the stop-name
// strip). A value a control refuses raises platform::RuntimeError and
// leaves everything after it untouched.
#include "settings/SettingsRecord.h"

namespace settings {
class Options;
}

namespace app {

class Simulator;
class Form1;
class FrmCtl;

namespace mdlIniIoEx {

// Writes the file (atomically), then Zuv4.conf; each failure is shown in a
// message box.
void SaveSettings(Simulator& sim);

// Zuv4.conf into the simulator's extra settings; a missing or unreadable
// file gives the defaults and no message.
void LoadExtraSettings(Simulator& sim);

// Reads the file and applies it. A missing file is silent; any other failure
// is shown in a message box and stops the load where it happened, keeping
// what was applied before it.
void LoadSettings(Simulator& sim);

// Fields 1..65 from the options.
void GetOptionInfo(const settings::Options& options, settings::SettingsRecord& record);
// Fields 1..65 to the options, section by section in file order; re-applies
// the backlight after the panel options, colours the dialog's preview digit
// after the digit options and reads the ticket plug-in's description at the
// end.
void SetOptionInfo(Simulator& sim, const settings::SettingsRecord& record);

// Fields 66..72 from the console.
void GetCtrlDataInfo(const FrmCtl& console, settings::SettingsRecord& record);
// Fields 66..72 to the console: position; the sliders (error 6 when a value
// does not fit 16 bits, 380 when it lies outside the slider's range); the
// preview panel button and 深夜料金 (0 or 1, else 380); then the entry frame
// last sent to the back is sent there again (0 or 1, else 9).
void SetCtrlDataInfo(FrmCtl& console, const settings::SettingsRecord& record);

// Fields 73 and 74: the display window's position.
void GetFormInfo(const Form1& display, settings::SettingsRecord& record);
void SetFormInfo(Form1& display, const settings::SettingsRecord& record);

// Field 77: Shift, ZeroMode and FillZero of the fare cells Degit(1..24).
void GetCellDigitSettings(const Form1& display, settings::SettingsRecord& record);
// The display part of the load, before the options: each fare cell's digit
// settings and colours (then a blank value, which redraws it unlit), the
// clock cells' colours and the stop-name control's colours and 「次は」 look.
void SetDisplayInfo(Form1& display, const settings::SettingsRecord& record);

}  // namespace mdlIniIoEx
}  // namespace app
