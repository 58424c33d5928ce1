#include "settings/SampleSounds.h"

#include "settings/Options.h"

namespace settings {

void chooseSampleSounds(Options& o, std::string soundsFolder) {
    if (!soundsFolder.empty() && soundsFolder.back() != '/') soundsFolder += '/';
    const std::string& s = soundsFolder;
    o.setTxtSelectSound(0, s + "route-set.wav");
    o.setTxtSelectSound(1, s + "key.wav");
    // Step sounds chosen by column 30 of the fare data (1 ordinary stop,
    // 2 major stop, 3 terminal), played while the fares change.
    o.setOption2(1, true);
    o.setCombo1(29);
    o.setTxtSelectSound(7, s + "step.wav");
    o.setTxtSelectSound(8, s + "step.wav");
    o.setTxtSelectSound(9, s + "step-major.mp3");
    o.setTxtSelectSound(10, s + "terminal.mid");
    // The chime before an announcement by the broadcast entry's flag, the
    // announcement starting after it.
    o.setOption2(3, true);
    o.setTxtSelectSound(3, s + "chime1.wav");
    o.setTxtSelectSound(4, s + "chime1.wav");
    o.setTxtSelectSound(5, s + "chime2.mp3");
    o.setTxtSelectSound(6, s + "chime3.mid");
}

}  // namespace settings
