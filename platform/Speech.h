#pragma once
// The speech voice that speaks the announcements.
//
// It stands in for the speech-synthesis object the console calls by slot:
// Speak (slot 9), Stop (slot 10), State (slot 20) and ShowAdjustDialog
// (slot 25). The text is turned into katakana by MeCab (JapaneseReading.h)
// and synthesised by espeak-ng with its Japanese voice into 16-bit mono
// PCM, played on a mixer channel of the voice's own, so Stop cuts it at
// once and the console's chimes on the sound channels play along with it.
//
// A text is spoken in pieces of a sentence or a few (speechPieces). Speak
// synthesises the first piece itself (a typical announcement of a few
// seconds takes a few milliseconds) and starts it playing; a thread of the
// voice's own synthesises the rest while it plays, a few seconds ahead of
// the speech, so a text of any length starts at once, never has to exist
// whole as sound and never holds the console up.
#include "platform/Handles.h"
#include "platform/SpeechSettings.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace platform {

namespace audio {
class Stream;
}
namespace reading {
class JapaneseReader;
}

class Speech {
public:
    struct Options {
        // MeCab dictionary folder; empty: reading::programDictionaryDir().
        std::string dictionaryDir;
        // espeak-ng data folder; empty: the engine's own. A folder given here
        // must hold the engine's data, or creation fails.
        std::string engineDataPath;
    };

    // Null when the speech engine or its Japanese voice cannot be used.
    // Without the reading dictionary (missing, or refused for its layout)
    // the voice says the written text as it stands. No audio device is no
    // failure: the voice then speaks into nothing.
    static std::unique_ptr<Speech> create(const Options& options);
    static std::unique_ptr<Speech> create();
    ~Speech();
    Speech(const Speech&) = delete;
    Speech& operator=(const Speech&) = delete;

    // Slot 9: stops what is being said and starts saying `text` (UTF-8);
    // returns while the speech plays.
    void Speak(const std::string& text);
    // Slot 10: ends any speech at once.
    void Stop();
    // Slot 20: -1 when the engine failed on the last Speak, else 0.
    std::int32_t State() const { return state_; }
    // Slot 25: the adjustment dialog (rate, pitch, volume, voice, a test
    // button), modal, owned by the window of `owner`, titled `title`. OK keeps
    // the values (speech::voiceSettingsStore()). The window layer provides
    // the dialog (speech::setAdjustDialogHandler); without it nothing opens.
    void ShowAdjustDialog(handles::Handle owner, const std::string& title);

    bool isSpeaking() const;
    // The pronunciation of the first piece of the text last spoken (of the
    // whole text when it is one piece, as announcements are), as the engine
    // got it.
    const std::string& lastPronunciation() const { return lastPronunciation_; }
    // The sound of that piece (mono, sampleRate()).
    const std::vector<std::int16_t>& lastSamples() const { return lastSamples_; }
    // True while the text last spoken is still being synthesised.
    bool isSynthesising() const;
    int sampleRate() const { return sampleRate_; }

    // Speaks with other settings than the kept ones (the dialog's test).
    void speakWith(const std::string& text, const speech::VoiceSettings& settings);
    // Synthesises without playing; false when the engine failed.
    bool render(const std::string& text, const speech::VoiceSettings& settings, std::vector<std::int16_t>& samples,
                std::string* pronunciation = nullptr);

    // The English announcement: `text` (UTF-8) with espeak-ng's English
    // voice, a romanised stop name in it said as Japanese
    // (romaji::englishVoiceInput, which gives `engineInput`).
    bool renderEnglish(const std::string& text, const speech::VoiceSettings& settings,
                       std::vector<std::int16_t>& samples, std::string* engineInput = nullptr);
    // Like Speak, with the English announcement after the Japanese one and a
    // short pause between them, as one sound that Stop ends. An empty
    // English text speaks the Japanese alone.
    void SpeakWithEnglish(const std::string& japanese, const std::string& english);
    // What the English voice got in the last SpeakWithEnglish.
    const std::string& lastEnglishInput() const { return lastEnglishInput_; }

    const speech::VoiceSettings& settings() const { return settings_; }
    // Used from the next Speak on; not saved.
    void setSettings(const speech::VoiceSettings& settings);
    // Hands the settings to the store to keep.
    void saveSettings() const;

    // The voices offered: Japanese, then Japanese with each of the engine's
    // voice variants. `name` is what VoiceSettings::voice holds.
    struct VoiceChoice {
        std::string name;
        std::string label;
    };
    std::vector<VoiceChoice> voices() const;

    // The mixer channel the voice plays on (-1 without an audio device).
    int channel() const { return channel_; }

private:
    Speech() = default;
    // Reads and synthesises one piece; false when the engine failed. Stops
    // early (and returns true) when `stream` is cancelled.
    bool synthesise(std::string_view text, const speech::VoiceSettings& settings, std::vector<std::int16_t>& samples,
                    std::string* pronunciation, const audio::Stream* stream);
    // Synthesises a pronunciation with a voice; the caller holds the engine.
    bool synthesize(const std::string& spoken, const std::string& voice, const speech::VoiceSettings& settings,
                    std::vector<std::int16_t>& samples, const audio::Stream* stream);
    std::unique_ptr<reading::JapaneseReader> reader_;
    std::shared_ptr<audio::Stream> stream_;
    std::thread worker_;
    speech::VoiceSettings settings_;
    std::string lastPronunciation_;
    std::string lastEnglishInput_;
    std::vector<std::int16_t> lastSamples_;
    int sampleRate_ = 0;
    int channel_ = -1;
    std::int32_t state_ = 0;
};

namespace speech {
// The most characters a piece of spoken text holds.
inline constexpr std::size_t kPieceChars = 120;
// Splits a text into the pieces it is spoken in: whole sentences (ended by
// 。！？!? or a line break), as many as fit in maxChars characters. A longer
// sentence is cut after a 、，, or blank, else anywhere, but never inside a
// reading in ruby notation (《…》) nor between a word and its reading. The
// pieces, put together, are the text.
std::vector<std::string_view> speechPieces(std::string_view text, std::size_t maxChars = kPieceChars);

// What Speech::ShowAdjustDialog opens: the window layer installs the dialog
// (platform/ui/SpeechDialog.h), so that the voice itself needs no widgets.
// Returns the handler it replaces.
using AdjustDialogHandler = std::function<void(Speech& speech, handles::Handle owner, const std::string& title)>;
AdjustDialogHandler setAdjustDialogHandler(AdjustDialogHandler handler);
}  // namespace speech

}  // namespace platform
