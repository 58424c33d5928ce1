#pragma once
// What the tape group (mdlY_Tape) needs from the rest of the program.
//
// The console fills these in: the sound player, the options it reads at the
// moment of use, the view of the tape frame and its buttons, the speech
// voice, the name of the operating system, and the console's data step.
#include "platform/Handle.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace media {

// PlaySoundFile(fileName, channel, wait, pauseMs) of the sound player.
using PlaySoundPort = std::function<void(const std::string& fileName, const std::string& channel, std::int16_t wait,
                                         std::int16_t pauseMs)>;

// The options the tape reads, as the options dialog holds them.
struct TapeOptions {
    // Option2(2): 常に右記のサウンドを鳴らす for the pre-broadcast sound.
    bool alwaysSound = false;
    // txtSelectSound(3): the sound played on every 送り when alwaysSound is on.
    std::string alwaysSoundFile;
    // txtSelectSound(4..6): the sounds of sound flags 1, 2 and 3.
    std::array<std::string, 3> flagSoundFiles;
    // Option7(0): 同期再生 — the speech starts when the sound has ended.
    bool waitForSound = false;
};
using TapeOptionsPort = std::function<TapeOptions()>;

// The tape frame grpY_Tape and its four buttons on the console.
class TapeView {
public:
    virtual ~TapeView() = default;
    virtual void setTapeCaption(const std::string& caption) = 0;
    virtual void setTapeEnabled(bool enabled) = 0;
    // cmdTapeNext, cmdTapeBack, cmdTapeStop and cmdTapeSet together.
    virtual void setTapeButtonsEnabled(bool enabled) = 0;
    // The console window, owner of the speech adjustment dialog.
    virtual platform::handles::Handle consoleHandle() const = 0;
};

// The speech voice by its four operations.
class SpeechPort {
public:
    virtual ~SpeechPort() = default;
    virtual void Speak(const std::string& text) = 0;  // slot 9
    // Like Speak, the English text said after the Japanese one.
    virtual void SpeakWithEnglish(const std::string& japanese, const std::string& english) = 0;
    virtual void Stop() = 0;           // slot 10
    virtual std::int32_t State() = 0;  // slot 20
    // True while the text last spoken is still being said.
    virtual bool Speaking() { return false; }
    virtual void ShowAdjustDialog(platform::handles::Handle owner, const std::string& title) = 0;  // slot 25
};
// Creates the voice; null when there is no usable speech engine.
using CreateSpeechPort = std::function<std::unique_ptr<SpeechPort>()>;

// The speech voice of the platform (espeak-ng with MeCab readings).
std::unique_ptr<SpeechPort> createSystemSpeech();

struct TapePorts {
    PlaySoundPort playSound;                     // empty: no sounds
    TapeOptionsPort options;                     // empty: default options (no sounds)
    TapeView* view = nullptr;                    // empty: nothing is shown
    CreateSpeechPort createSpeech;               // empty: createSystemSpeech
    std::function<void(std::int16_t)> stepData;  // StepData(Index): 1 forward, 0 back
    // Whether announcements are spoken in English too (asked at each one);
    // empty: never.
    std::function<bool()> english;
    // Shows why the English texts of the route (NNtpen.txt) are not used;
    // empty: nothing is shown.
    std::function<void(const std::string& message)> englishRefused;
    // With English on and a route without English texts (no NNtpen.txt),
    // the English of an announcement made from its Japanese text (the
    // romanised stop it names); "" for none. Empty: none.
    std::function<std::string(const std::string& japanese)> englishOf;
};

}  // namespace media
