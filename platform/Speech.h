#pragma once
// The speech voice that speaks the announcements.
//
// It stands in for the speech-synthesis object the console calls by slot:
// Speak (slot 9), Stop (slot 10), State (slot 20) and ShowAdjustDialog
// (slot 25). The text is turned into katakana by MeCab (JapaneseReading.h),
// synthesised whole by espeak-ng with its Japanese voice into 16-bit mono
// PCM, and played on a mixer channel of the voice's own, so Stop cuts it at
// once and the console's chimes on the sound channels play along with it.
// Synthesis is far faster than speech (a typical announcement of a few
// seconds takes a few milliseconds), so Speak returns as soon as the sound
// has started.
#include "platform/Handles.h"
#include "platform/SpeechSettings.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

namespace audio {
class Clip;
}
namespace reading {
class JapaneseReader;
}

class Speech {
public:
    struct Options {
        // MeCab dictionary folder; empty: reading::defaultDictionaryDir().
        std::string dictionaryDir;
        // espeak-ng data folder; empty: the engine's own. A folder given here
        // must hold the engine's data, or creation fails.
        std::string engineDataPath;
    };

    // Null when the speech engine, its Japanese voice or the reading
    // dictionary cannot be used. No audio device is no failure: the voice
    // then speaks into nothing.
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
    // the values (speech::voiceSettingsStore()).
    void ShowAdjustDialog(handles::Handle owner, const std::string& title);

    bool isSpeaking() const;
    // The pronunciation of the text last spoken, as the engine got it.
    const std::string& lastPronunciation() const { return lastPronunciation_; }
    // The sound of the text last spoken (mono, sampleRate()).
    const std::vector<std::int16_t>& lastSamples() const { return lastSamples_; }
    int sampleRate() const { return sampleRate_; }

    // Speaks with other settings than the kept ones (the dialog's test).
    void speakWith(const std::string& text, const speech::VoiceSettings& settings);
    // Synthesises without playing; false when the engine failed.
    bool render(const std::string& text, const speech::VoiceSettings& settings,
                std::vector<std::int16_t>& samples, std::string* pronunciation = nullptr);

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
    bool synthesize(const std::string& spoken, const std::string& voice,
                    const speech::VoiceSettings& settings, std::vector<std::int16_t>& samples);
    std::unique_ptr<reading::JapaneseReader> reader_;
    std::unique_ptr<audio::Clip> clip_;
    speech::VoiceSettings settings_;
    std::string lastPronunciation_;
    std::string lastEnglishInput_;
    std::vector<std::int16_t> lastSamples_;
    int sampleRate_ = 0;
    int channel_ = -1;
    std::int32_t state_ = 0;
};

}  // namespace platform
