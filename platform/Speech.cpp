#include "platform/Speech.h"

#include "platform/AppPaths.h"
#include "platform/Audio.h"
#include "platform/JapaneseReading.h"
#include "platform/Romaji.h"

#include <espeak-ng/espeak_ng.h>
#include <espeak-ng/speak_lib.h>

#include <algorithm>
#include <mutex>
#include <utility>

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

// The engine and the reading dictionary serve one synthesis at a time: the
// voices' threads and the user-interface thread take turns.
std::mutex& engineMutex() {
    static std::mutex m;
    return m;
}

// Where the synthesis callback puts the samples of the synthesis running on
// this thread, and the stream whose cancelling ends it.
thread_local std::vector<std::int16_t>* t_sink = nullptr;
thread_local const audio::Stream* t_stream = nullptr;

int onSamples(short* wav, int count, espeak_EVENT*) {
    if (t_stream && t_stream->cancelled()) return 1;  // stops the synthesis
    if (wav && count > 0 && t_sink) t_sink->insert(t_sink->end(), wav, wav + count);
    return 0;
}

// How far the voice's thread synthesises ahead of the speech.
constexpr int kAheadMs = 3000;

bool isSentenceEnd(std::string_view c) {
    return c == "。" || c == "！" || c == "？" || c == "!" || c == "?" || c == "\n";
}
bool isSoftBreak(std::string_view c) { return c == "、" || c == "，" || c == "," || c == " " || c == "　"; }

std::size_t charLength(std::string_view text, std::size_t at) {
    const auto b = static_cast<unsigned char>(text[at]);
    std::size_t n = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 1;
    return std::min(n, text.size() - at);
}

bool hasEngineData(const std::string& dir) {
    std::string d = paths::withTrailingSlash(dir);
    return paths::fileExists(d + "phontab") && paths::fileExists(d + "ja_dict");
}

bool startEngine(const std::string& dataPath) {
    std::lock_guard lock(engineMutex());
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
        espeak_ng_SetVoiceByName(speech::kDefaultVoice) != ENS_OK || espeak_ng_GetSampleRate() <= 0) {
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
    // Without the dictionary the voice says the written text: kana and
    // numbers right, kanji as the engine guesses them.
    auto reader = reading::JapaneseReader::open(options.dictionaryDir);
    if (!startEngine(options.engineDataPath)) return nullptr;
    std::unique_ptr<Speech> s(new Speech());
    s->reader_ = std::move(reader);
    s->sampleRate_ = engine().sampleRate;
    if (const auto& store = speech::voiceSettingsStore(); store.load) s->settings_ = speech::clamped(store.load());
    s->channel_ = audio::allocateChannel();
    return s;
}

Speech::~Speech() { Stop(); }

bool Speech::synthesise(std::string_view text, const speech::VoiceSettings& settings,
                        std::vector<std::int16_t>& samples, std::string* pronunciation, const audio::Stream* stream) {
    samples.clear();
    std::lock_guard lock(engineMutex());
    std::string spoken = reader_ ? reader_->pronunciation(std::string(text)) : std::string(text);
    if (pronunciation) *pronunciation = spoken;
    if (spoken.empty()) return true;
    speech::VoiceSettings s = speech::clamped(settings);
    return synthesize(spoken, s.voice, s, samples, stream);
}

bool Speech::synthesize(const std::string& spoken, const std::string& voice, const speech::VoiceSettings& s,
                        std::vector<std::int16_t>& samples, const audio::Stream* stream) {
    // The caller holds engineMutex().
    if (!engine().ready) return false;
    if (!selectVoice(voice)) return false;
    espeak_ng_SetParameter(espeakRATE, s.rate, 0);
    espeak_ng_SetParameter(espeakPITCH, s.pitch, 0);
    espeak_ng_SetParameter(espeakVOLUME, s.volume, 0);
    t_sink = &samples;
    t_stream = stream;
    espeak_ng_STATUS status = espeak_ng_Synthesize(spoken.c_str(), spoken.size() + 1, 0, POS_CHARACTER, 0,
                                                   espeakCHARS_UTF8, nullptr, nullptr);
    t_sink = nullptr;
    t_stream = nullptr;
    return status == ENS_OK || (stream && stream->cancelled());
}

bool Speech::render(const std::string& text, const speech::VoiceSettings& settings, std::vector<std::int16_t>& samples,
                    std::string* pronunciation) {
    return synthesise(text, settings, samples, pronunciation, nullptr);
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
    std::lock_guard lock(engineMutex());
    return synthesize(input, voice, s, samples, nullptr);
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
    stream_ = audio::Stream::create(sampleRate_, 1, audio::Stream::Keep::Recent, kAheadMs);
    if (!stream_) return;  // no audio device: the voice speaks into nothing
    // Both announcements are short; a thread of the voice feeds them as they play.
    worker_ = std::thread([stream = stream_, samples = lastSamples_] {
        if (stream->push(samples.data(), samples.size())) stream->finish();
    });
    audio::play(channel_, stream_);
}

void Speech::speakWith(const std::string& text, const speech::VoiceSettings& settings) {
    Stop();
    state_ = 0;
    const std::vector<std::string_view> pieces = speech::speechPieces(text);
    if (pieces.empty()) {
        lastSamples_.clear();
        lastPronunciation_.clear();
        return;
    }
    // The first piece here, so that the speech starts at once and a failing
    // engine is known when Speak returns.
    if (!synthesise(pieces[0], settings, lastSamples_, &lastPronunciation_, nullptr)) {
        state_ = -1;
        return;
    }
    if (pieces.size() == 1 && lastSamples_.empty()) return;
    stream_ = audio::Stream::create(sampleRate_, 1, audio::Stream::Keep::Recent, kAheadMs);
    if (!stream_) return;  // no audio device: the voice speaks into nothing
    const std::size_t restAt = pieces[0].size();
    worker_ = std::thread([this, stream = stream_, first = lastSamples_, rest = text.substr(restAt), settings] {
        if (!first.empty() && !stream->push(first.data(), first.size())) return;
        std::vector<std::int16_t> samples;
        for (std::string_view piece : speech::speechPieces(rest)) {
            if (stream->cancelled()) return;
            // A piece the engine fails on is left out.
            if (!synthesise(piece, settings, samples, nullptr, stream.get())) continue;
            if (!samples.empty() && !stream->push(samples.data(), samples.size())) return;
        }
        stream->finish();
    });
    audio::play(channel_, stream_);
}

void Speech::Speak(const std::string& text) { speakWith(text, settings_); }

void Speech::Stop() {
    if (stream_) stream_->cancel();
    if (worker_.joinable()) worker_.join();
    audio::halt(channel_);
    stream_.reset();
}

bool Speech::isSynthesising() const { return stream_ && !stream_->finished() && !stream_->cancelled(); }

bool Speech::isSpeaking() const { return audio::isPlaying(channel_); }

void Speech::setSettings(const speech::VoiceSettings& settings) { settings_ = speech::clamped(settings); }

void Speech::saveSettings() const {
    if (const auto& store = speech::voiceSettingsStore(); store.keep) store.keep(settings_);
}

std::vector<Speech::VoiceChoice> Speech::voices() const {
    std::vector<VoiceChoice> list{{speech::kDefaultVoice, "日本語（標準）"}};
    std::lock_guard lock(engineMutex());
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
        if (speech::clamped(speech::VoiceSettings{.voice = v.name}).voice == v.name) variants.push_back(std::move(v));
    }
    std::sort(variants.begin(), variants.end(),
              [](const VoiceChoice& a, const VoiceChoice& b) { return a.label < b.label; });
    list.insert(list.end(), variants.begin(), variants.end());
    return list;
}

namespace {
speech::AdjustDialogHandler& adjustDialogHandler() {
    static speech::AdjustDialogHandler handler;
    return handler;
}
}  // namespace

speech::AdjustDialogHandler speech::setAdjustDialogHandler(AdjustDialogHandler handler) {
    return std::exchange(adjustDialogHandler(), std::move(handler));
}

void Speech::ShowAdjustDialog(handles::Handle owner, const std::string& title) {
    if (adjustDialogHandler()) adjustDialogHandler()(*this, owner, title);
}

namespace {

std::uint32_t codePoint(std::string_view c) {
    const auto b = [&](std::size_t k) { return static_cast<std::uint32_t>(static_cast<unsigned char>(c[k])); };
    if (c.size() == 1) return b(0);
    if (c.size() == 2) return ((b(0) & 0x1F) << 6) | (b(1) & 0x3F);
    if (c.size() == 3) return ((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
    return ((b(0) & 0x07) << 18) | ((b(1) & 0x3F) << 12) | ((b(2) & 0x3F) << 6) | (b(3) & 0x3F);
}

// A character of the word a reading in ruby notation belongs to: kanji,
// letters and digits (the run before 《 that the reading replaces).
bool isWordChar(std::string_view c) {
    const std::uint32_t u = codePoint(c);
    return (u >= 0x3400 && u <= 0x9FFF) || (u >= 0xF900 && u <= 0xFAFF) || u == 0x3005 || (u >= '0' && u <= '9') ||
           (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= 0xFF10 && u <= 0xFF5A);
}

// The stretches [first, second) of the text within which no cut may fall:
// each word with a reading, from the start of the word to the end of the
// reading (to the end of the text for a reading that is never closed).
std::vector<std::pair<std::size_t, std::size_t>> rubyStretches(std::string_view text) {
    std::vector<std::pair<std::size_t, std::size_t>> out;
    std::vector<std::size_t> starts;           // where each character starts
    std::size_t bar = std::string_view::npos;  // a ｜ since the last reading
    for (std::size_t at = 0; at < text.size(); at += charLength(text, at)) {
        const std::string_view c = text.substr(at, charLength(text, at));
        if (c == "｜" || c == "|") bar = at;
        if (c != "《") {
            starts.push_back(at);
            continue;
        }
        std::size_t begin = at;
        if (bar != std::string_view::npos) {
            begin = bar;
        } else {
            for (std::size_t k = starts.size();
                 k > 0 && isWordChar(text.substr(starts[k - 1], charLength(text, starts[k - 1]))); --k)
                begin = starts[k - 1];
        }
        const std::size_t close = text.find("》", at);
        const std::size_t end = close == std::string_view::npos ? text.size() : close + std::string_view("》").size();
        if (!out.empty() && begin < out.back().second) begin = out.back().second;
        out.emplace_back(begin, end);
        bar = std::string_view::npos;
        // Go on after the reading.
        while (at + charLength(text, at) < end) {
            starts.push_back(at);
            at += charLength(text, at);
        }
        starts.push_back(at);
    }
    return out;
}

}  // namespace

std::vector<std::string_view> speech::speechPieces(std::string_view text, std::size_t maxChars) {
    std::vector<std::string_view> pieces;
    maxChars = std::max<std::size_t>(maxChars, 1);
    constexpr std::size_t npos = std::string_view::npos;
    const auto stretches = rubyStretches(text);
    std::size_t stretch = 0;
    std::size_t start = 0, count = 0, lastSentence = npos, lastSoft = npos;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t n = charLength(text, at);
        const std::string_view c = text.substr(at, n);
        at += n;
        ++count;
        while (stretch < stretches.size() && stretches[stretch].second <= at) ++stretch;
        // A cut here would part a word from its reading, or cut the reading.
        const bool inStretch = stretch < stretches.size() && stretches[stretch].first < at;
        if (!inStretch && isSentenceEnd(c))
            lastSentence = at;
        else if (!inStretch && isSoftBreak(c))
            lastSoft = at;
        if (count < maxChars) continue;
        std::size_t cut = lastSentence != npos ? lastSentence : lastSoft != npos ? lastSoft : at;
        if (cut == at && inStretch) cut = stretches[stretch].first > start ? stretches[stretch].first : npos;
        // A reading far too long, or never closed, is cut all the same.
        if (cut == npos && count >= 4 * maxChars) cut = at;
        if (cut == npos) continue;
        pieces.push_back(text.substr(start, cut - start));
        start = cut;
        count = 0;
        for (std::size_t k = cut; k < at; k += charLength(text, k)) ++count;
        lastSentence = lastSoft = npos;
    }
    if (start < text.size()) pieces.push_back(text.substr(start));
    return pieces;
}

}  // namespace platform
