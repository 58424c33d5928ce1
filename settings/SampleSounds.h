#pragma once
// The sample chimes on every event of the console, as a first look at the
// simulator has them: the sample settings file and an installed program's
// first start both choose them.
#include <string>

namespace settings {

class Options;

// `soundsFolder` holds the sample sounds (route-set.wav, key.wav, step.wav,
// step-major.mp3, terminal.mid, chime1.wav, chime2.mp3, chime3.mid); a
// trailing '/' is optional.
void chooseSampleSounds(Options& o, std::string soundsFolder);

}  // namespace settings
