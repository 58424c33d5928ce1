// sample-settings SAMPLES_DIR OUT.in4
//
// Writes a settings file for a first look at the simulator: the sample routes
// as fare and broadcast folders, the sample chimes on every event, the
// standard ticket plug-in with the preview open, 「次は」 before the stop
// names, dark LED-like faces and the windows placed one above the other.
// setup.sh writes it beside the program when there is no settings file yet.
#include "settings/OptionFields.h"
#include "settings/Options.h"
#include "settings/SampleSounds.h"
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

    // The options as the options dialog would set them, so that a value the
    // dialog refuses cannot get into the file.
    settings::Options o;
    o.setText2(0, routes);
    o.setText2(1, routes);

    // Dark faces: the digits glow amber over dim unlit segments.
    o.setCommand8(0, 0x141414);
    o.setCommand8(1, 0x303030);
    o.setCommand8(2, 0x72D2F8);

    // The strip in LED orange on black, 「次は」 with the smaller は.
    o.setCommand9(0, 0x101010);
    o.setCommand9(1, 8438015);
    o.setCombo3(0);
    o.setCombo6(1);
    o.setCommand9(2, 7977471);
    o.setCombo5(0);

    settings::chooseSampleSounds(o, sounds);

    o.setChkUseSeiriPrev(1);
    o.setTxtSeiriPlgDir(samples + "/plugins/standard.4SP");

    settings::SettingsRecord r;
    settings::readOptions(o, r);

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
