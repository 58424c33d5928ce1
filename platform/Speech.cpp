#include "platform/Speech.h"

#include "platform/AppPaths.h"
#include "platform/Audio.h"
#include "platform/JapaneseReading.h"
#include "platform/Romaji.h"
#include "platform/SpeechDialog.h"

#include <espeak-ng/espeak_ng.h>
#include <espeak-ng/speak_lib.h>

#include <QApplication>
#include <QWidget>

#include <algorithm>

namespace platform {
namespace {

// espeak-ng is one engine per process; every voice object shares it.
struct Engine {
    bool ready = false;
    std::string dataPath;      // as started ("" = the engine's own)
    std::string currentVoice;  // the voice last selected
    int sampleRate = 0;
};

Engine& engine() {
    static Engine e;
    return e;
}

// espeak-ng's voice for English announcements.
const std::string kEnglishVoice = "en-us";
// The pause between a Japanese announcement and its English one.
constexpr int kPauseBeforeEnglishMs = 600;

// Where the synthesis callback puts the samples of the running synthesis.
std::vector<std::int16_t>* g_sink = nullptr;

int onSamples(short* wav, int count, espeak_EVENT*) {
    if (wav && count > 0 && g_sink) g_sink->insert(g_sink->end(), wav, wav + count);
    return 0;
}

bool hasEngineData(const std::string& dir) {
    std::string d = paths::withTrailingSlash(dir);
    return paths::fileExists(d + "phontab") && paths::fileExists(d + "ja_dict");
}

bool startEngine(const std::string& dataPath) {
    Engine& e = engine();
    if (e.ready && e.dataPath == dataPath) return true;
    // espeak-ng falls back to its own data when a given folder is unusable;
    // a folder asked for must really hold the data.
    if (!dataPath.empty() && !hasEngineData(dataPath)) return false;
    if (e.ready) {
        espeak_ng_Terminate();
        e = Engine{};
    }
    espeak_ng_InitializePath(dataPath.empty() ? nullptr : dataPath.c_str());
    espeak_ng_ERROR_CONTEXT context = nullptr;
    espeak_ng_STATUS status = espeak_ng_Initialize(&context);
    espeak_ng_ClearErrorContext(&context);
    if (status != ENS_OK) return false;
    if (espeak_ng_InitializeOutput(ENOUTPUT_MODE_SYNCHRONOUS, 0, nullptr) != ENS_OK ||
        espeak_ng_SetVoiceByName(speech::kDefaultVoice) != ENS_OK ||
        espeak_ng_GetSampleRate() <= 0) {
        espeak_ng_Terminate();
        return false;
    }
    espeak_SetSynthCallback(onSamples);
    e.ready = true;
    e.dataPath = dataPath;
    e.currentVoice = speech::kDefaultVoice;
    e.sampleRate = espeak_ng_GetSampleRate();
    return true;
}

bool selectVoice(const std::string& voice) {
    Engine& e = engine();
    if (e.currentVoice == voice) return true;
    if (espeak_ng_SetVoiceByName(voice.c_str()) == ENS_OK) {
        e.currentVoice = voice;
        return true;
    }
    // A variant that has gone away: the plain voice of its language.
    const std::string plain = voice.substr(0, voice.find('+'));
    if (espeak_ng_SetVoiceByName(plain.c_str()) != ENS_OK) return false;
    e.currentVoice = plain;
    return true;
}

}  // namespace

std::unique_ptr<Speech> Speech::create() { return create(Options{}); }

std::unique_ptr<Speech> Speech::create(const Options& options) {
    auto reader = reading::JapaneseReader::open(options.dictionaryDir);
    if (!reader) return nullptr;
    if (!startEngine(options.engineDataPath)) return nullptr;
    std::unique_ptr<Speech> s(new Speech());
    s->reader_ = std::move(reader);
    s->sampleRate_ = engine().sampleRate;
    if (const auto& store = speech::voiceSettingsStore(); store.load) s->settings_ = speech::clamped(store.load());
    s->channel_ = audio::allocateChannel();
    return s;
}

Speech::~Speech() {
    audio::halt(channel_);
    clip_.reset();
}

bool Speech::render(const std::string& text, const speech::VoiceSettings& settings,
                    std::vector<std::int16_t>& samples, std::string* pronunciation) {
    samples.clear();
    std::string spoken = reader_->pronunciation(text);
    if (pronunciation) *pronunciation = spoken;
    if (spoken.empty()) return true;
    speech::VoiceSettings s = speech::clamped(settings);
    return synthesize(spoken, s.voice, s, samples);
}

bool Speech::synthesize(const std::string& spoken, const std::string& voice,
                        const speech::VoiceSettings& s, std::vector<std::int16_t>& samples) {
    if (!engine().ready) return false;
    if (!selectVoice(voice)) return false;
    espeak_ng_SetParameter(espeakRATE, s.rate, 0);
    espeak_ng_SetParameter(espeakPITCH, s.pitch, 0);
    espeak_ng_SetParameter(espeakVOLUME, s.volume, 0);
    g_sink = &samples;
    espeak_ng_STATUS status = espeak_ng_Synthesize(spoken.c_str(), spoken.size() + 1, 0,
                                                   POS_CHARACTER, 0, espeakCHARS_UTF8, nullptr,
                                                   nullptr);
    g_sink = nullptr;
    return status == ENS_OK;
}

bool Speech::renderEnglish(const std::string& text, const speech::VoiceSettings& settings,
                           std::vector<std::int16_t>& samples, std::string* engineInput) {
    samples.clear();
    std::string input = romaji::englishVoiceInput(text);
    if (engineInput) *engineInput = input;
    if (input.find_first_not_of(" \t\r\n.,!?;:") == std::string::npos) return true;
    speech::VoiceSettings s = speech::clamped(settings);
    // The English voice with the variant of the Japanese one (ja+f3: en-us+f3).
    std::size_t plus = s.voice.find('+');
    std::string voice = kEnglishVoice + (plus == std::string::npos ? "" : s.voice.substr(plus));
    return synthesize(input, voice, s, samples);
}

void Speech::SpeakWithEnglish(const std::string& japanese, const std::string& english) {
    Stop();
    std::vector<std::int16_t> second;
    bool ok = render(japanese, settings_, lastSamples_, &lastPronunciation_) &&
              renderEnglish(english, settings_, second, &lastEnglishInput_);
    state_ = ok ? 0 : -1;
    if (!ok) return;
    if (!lastSamples_.empty() && !second.empty())
        lastSamples_.resize(lastSamples_.size() + std::size_t(sampleRate_) * kPauseBeforeEnglishMs / 1000, 0);
    lastSamples_.insert(lastSamples_.end(), second.begin(), second.end());
    if (lastSamples_.empty()) return;
    clip_ = audio::Clip::fromPcm16(lastSamples_, sampleRate_, 1);
    if (clip_) audio::play(channel_, *clip_);
}

void Speech::speakWith(const std::string& text, const speech::VoiceSettings& settings) {
    Stop();
    state_ = render(text, settings, lastSamples_, &lastPronunciation_) ? 0 : -1;
    if (state_ != 0 || lastSamples_.empty()) return;
    clip_ = audio::Clip::fromPcm16(lastSamples_, sampleRate_, 1);
    if (clip_) audio::play(channel_, *clip_);
}

void Speech::Speak(const std::string& text) { speakWith(text, settings_); }

void Speech::Stop() {
    audio::halt(channel_);
    clip_.reset();
}

bool Speech::isSpeaking() const { return audio::isPlaying(channel_); }

void Speech::setSettings(const speech::VoiceSettings& settings) { settings_ = speech::clamped(settings); }

void Speech::saveSettings() const {
    if (const auto& store = speech::voiceSettingsStore(); store.keep) store.keep(settings_);
}

std::vector<Speech::VoiceChoice> Speech::voices() const {
    std::vector<VoiceChoice> list{{speech::kDefaultVoice, "日本語（標準）"}};
    if (!engine().ready) return list;
    espeak_VOICE query{};
    query.languages = "variant";
    const espeak_VOICE** found = espeak_ListVoices(&query);
    std::vector<VoiceChoice> variants;
    for (int i = 0; found && found[i]; ++i) {
        std::string id = found[i]->identifier ? found[i]->identifier : "";
        auto slash = id.rfind('/');
        std::string file = slash == std::string::npos ? id : id.substr(slash + 1);
        VoiceChoice v{std::string(speech::kDefaultVoice) + "+" + file,
                      std::string("日本語 + ") + (found[i]->name ? found[i]->name : file)};
        // Only names the settings file can keep.
        if (speech::clamped(speech::VoiceSettings{.voice = v.name}).voice == v.name)
            variants.push_back(std::move(v));
    }
    std::sort(variants.begin(), variants.end(),
              [](const VoiceChoice& a, const VoiceChoice& b) { return a.label < b.label; });
    list.insert(list.end(), variants.begin(), variants.end());
    return list;
}

void Speech::ShowAdjustDialog(handles::Handle owner, const std::string& title) {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
    SpeechAdjustDialog dialog(*this, handles::as<QWidget>(owner), QString::fromStdString(title));
    dialog.exec();
}

}  // namespace platform
