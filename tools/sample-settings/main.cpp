// sample-settings SAMPLES_DIR OUT.in4
//
// Writes a settings file for a first look at the simulator: the sample routes
// as fare and broadcast folders, the sample chimes on every event, the
// standard ticket plug-in with the preview open, 「次は」 before the stop
// names, dark LED-like faces and the windows placed one above the other.
// setup.sh writes it beside the program when there is no settings file yet.
#include "settings/SettingsFile.h"
#include "settings/SettingsRecord.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: sample-settings SAMPLES_DIR OUT.in4\n");
        return 2;
    }
    const std::string samples = argv[1];
    const std::string routes = samples + "/routes/";
    const std::string sounds = samples + "/sounds/";

    settings::SettingsRecord r;
    r.DataFolders.Text2_0 = routes;
    r.DataFolders.Text2_1 = routes;

    // Dark faces: the digits glow amber over dim unlit segments.
    r.DigitOptions.Command8_0 = 0x141414;
    r.DigitOptions.Command8_1 = 0x303030;
    r.DigitOptions.Command8_2 = 0x72D2F8;

    // The strip in LED orange on black, 「次は」 with the smaller は.
    r.StopNameOptions.Command9_0 = 0x101010;
    r.StopNameOptions.Command9_1 = 8438015;
    r.StopNameOptions.Combo3 = 0;
    r.StopNameOptions.Combo6 = 1;
    r.StopNameOptions.Command9_2 = 7977471;
    r.StopNameOptions.Combo5 = 0;

    auto& s = r.SoundOptions;
    s.txtSelectSound_0 = sounds + "route-set.wav";
    s.txtSelectSound_1 = sounds + "key.wav";
    // Step sounds chosen by column 30 of the fare data (1 ordinary stop,
    // 2 major stop, 3 terminal), played while the fares change.
    s.Option2_0 = 0;
    s.Option2_1 = -1;
    s.Combo1 = 29;
    s.txtSelectSound_7 = sounds + "step.wav";
    s.txtSelectSound_8 = sounds + "step.wav";
    s.txtSelectSound_9 = sounds + "step-major.mp3";
    s.txtSelectSound_10 = sounds + "terminal.mid";
    // The chime before an announcement by the broadcast entry's flag, the
    // announcement starting after it.
    s.Option2_2 = 0;
    s.Option2_3 = -1;
    s.txtSelectSound_3 = sounds + "chime1.wav";
    s.txtSelectSound_4 = sounds + "chime1.wav";
    s.txtSelectSound_5 = sounds + "chime2.mp3";
    s.txtSelectSound_6 = sounds + "chime3.mid";

    r.PreviewOptions.chkUseSeiriPrev = 1;
    r.PreviewOptions.txtSeiriPlgDir = samples + "/plugins/standard.4SP";

    // Console under the display, preview open, a readable scroll.
    r.ConsoleState.frmCtl_HScroll1_0 = 8;
    r.ConsoleState.frmCtl_HScroll1_1 = 1500;
    r.ConsoleState.frmCtl_Check4 = 1;
    r.ConsoleState.frmCtl_Left = 0;
    r.ConsoleState.frmCtl_Top = 300 * 15;
    r.DisplayPosition.Form1_Left = 0;
    r.DisplayPosition.Form1_Top = 0;

    settings::SaveResult saved = settings::save(r, argv[2]);
    if (!saved.ok) {
        std::fprintf(stderr, "%s\n", saved.message().c_str());
        return 1;
    }
    return 0;
}
