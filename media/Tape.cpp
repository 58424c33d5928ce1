/*
 * Steps through a route's announcements and speaks them, with a sound first where the options or
 * the entry ask for one. A button moves CurrentEntry, announce plays the sound through a port, and
 * SpeakEntry hands the Japanese text, with English if wanted, to the speech object. list_ and
 * english_ are filled together by LoadBroadcastData and matched by 1-based index; CurrentEntry 0
 * means that no entry has been reached yet. InitSpeech belongs before the load, which enables the
 * view's buttons only when speech is available.
 */
#include "media/Tape.h"

#include "platform/Speech.h"

#include <algorithm>

namespace media {
namespace {

// The platform's speech voice behind the tape's port.
class SystemSpeech : public SpeechPort {
public:
    // Takes sole ownership. The methods use speech_ without a test, so it must not be null;
    // createSystemSpeech returns null itself rather than wrap a null voice.
    explicit SystemSpeech(std::unique_ptr<platform::Speech> s) : speech_(std::move(s)) {}
    void Speak(const std::string& text) override { speech_->Speak(text); }
    void SpeakWithEnglish(const std::string& japanese, const std::string& english) override {
        speech_->SpeakWithEnglish(japanese, english);
    }
    void Stop() override { speech_->Stop(); }
    std::int32_t State() override { return speech_->State(); }
    bool Speaking() override { return speech_->isSpeaking(); }
    void ShowAdjustDialog(platform::handles::Handle owner, const std::string& title) override {
        speech_->ShowAdjustDialog(owner, title);
    }

private:
    std::unique_ptr<platform::Speech> speech_;
};

}  // namespace

std::unique_ptr<SpeechPort> createSystemSpeech() {
    auto s = platform::Speech::create();
    if (!s) return nullptr;
    return std::make_unique<SystemSpeech>(std::move(s));
}

mdlY_Tape::mdlY_Tape(TapePorts ports) : ports_(std::move(ports)) {}

mdlY_Tape::~mdlY_Tape() = default;

void mdlY_Tape::InitSpeech() {
    try {
        // A createSpeech port replaces the system voice. If either throws, the tape goes on
        // without speech, just as when null is returned.
        list_.SpeechObject = ports_.createSpeech ? ports_.createSpeech() : createSystemSpeech();
    } catch (...) {
        list_.SpeechObject.reset();
    }
    const bool available = list_.SpeechObject != nullptr;
    list_.SpeechAvailable = available;
    if (ports_.view) {
        if (available) {
            ports_.view->setTapeEnabled(true);
            ports_.view->setTapeCaption(kCaptionAvailable);
        } else {
            ports_.view->setTapeCaption(kCaptionUnavailable);
            ports_.view->setTapeEnabled(false);
        }
    }
}

// SpeakEntry, SpeakText and TapeStop test the pointer, so after this they return without doing
// anything.
void mdlY_Tape::ReleaseSpeech() { list_.SpeechObject.reset(); }

void mdlY_Tape::LoadBroadcastData(const std::string& folder, const std::string& route) {
    BroadcastData data = readBroadcastFile(locateBroadcastFile(folder, route));
    if (data.status != BroadcastStatus::Loaded) {
        // The route set now has no announcements: none of the route before
        // may be spoken over its board, and a file that cannot be read whole
        // is not announced in part.
        list_.entries.clear();
        list_.EntryCount = 0;
        list_.CurrentEntry = 0;
        english_ = {};
        if (ports_.view) ports_.view->setTapeEnabled(false);
        return;
    }
    english_ = readTapeEnglish(tapeEnglishPath(folder, route));
    // A missing English file counts as ok. A refused one does not stop the Japanese announcements,
    // and its message is passed on only while English is switched on.
    if (!english_.ok()) {
        if (ports_.english && ports_.english() && ports_.englishRefused) ports_.englishRefused(english_.error);
        english_.texts.clear();
    }
    list_.entries = std::move(data.entries);
    // EntryCount has to equal entries.size(), because entry() checks its index against the count
    // alone.
    list_.EntryCount = static_cast<std::int32_t>(list_.entries.size());
    // Zero stands before the first entry, so the first TapeNext speaks entry 1.
    list_.CurrentEntry = 0;
    if (list_.SpeechAvailable && ports_.view) {
        ports_.view->setTapeEnabled(true);
        ports_.view->setTapeButtonsEnabled(true);
    }
}

// Null for 0 and for anything past the end, which the getters turn into 0 or an empty text. The
// pointer goes into list_.entries, so the next load makes it invalid.
const AnnouncementEntry* mdlY_Tape::entry(std::int32_t index) const {
    if (index < 1 || index > list_.EntryCount) return nullptr;
    return &list_.entries[static_cast<std::size_t>(index - 1)];
}

std::int16_t mdlY_Tape::GetLinkFlag(std::int32_t index) const {
    const AnnouncementEntry* e = entry(index);
    return e ? e->LinkFlag : 0;
}

std::int16_t mdlY_Tape::GetSoundFlag(std::int32_t index) const {
    const AnnouncementEntry* e = entry(index);
    return e ? e->SoundFlag : 0;
}

std::string mdlY_Tape::GetText(std::int32_t index) const {
    const AnnouncementEntry* e = entry(index);
    return e ? e->Text : std::string();
}

std::string mdlY_Tape::GetEnglishText(std::int32_t index) const {
    // The entry check matters when the English file has more lines than the broadcast file: the
    // surplus lines are never given out.
    return entry(index) ? english_.textOf(index) : std::string();
}

void mdlY_Tape::announce(bool forward) {
    // A failure of the sound or the voice ends the step silently; the entry
    // stays the current one.
    try {
        // Asked for at every step, so a changed option counts from the next announcement.
        TapeOptions o = ports_.options ? ports_.options() : TapeOptions{};
        std::string file;
        bool chime = false;
        if (forward && o.alwaysSound) {
            // Only 送り uses the "always" sound; 戻し goes by the entry's flag.
            file = o.alwaysSoundFile;
            chime = true;
        } else {
            std::int16_t flag = GetSoundFlag(list_.CurrentEntry);
            // This range also guards the array index below: flag 2 takes flagSoundFiles[1], while
            // 0 or 4 gives no sound.
            chime = flag >= 1 && flag <= 3;
            if (chime) file = o.flagSoundFiles[static_cast<std::size_t>(flag - 1)];
        }
        // The sound is started before the voice, so a playSound that waits puts the speech after
        // the sound.
        if (chime && ports_.playSound) ports_.playSound(file, forward ? "S3" : "S2", o.waitForSound ? -1 : 0, 0);
        SpeakEntry(list_.CurrentEntry);
    } catch (...) {}
}

void mdlY_Tape::TapeNext() {
    ++list_.CurrentEntry;
    if (list_.CurrentEntry > list_.EntryCount) {
        // At the end the step is undone in silence: with three entries, 3 becomes 4 and then 3
        // again, and nothing is announced.
        list_.CurrentEntry = list_.EntryCount;
        return;
    }
    announce(true);
}

// Moves without a sound or speech. Zero is allowed, so that the next TapeNext starts at entry 1.
void mdlY_Tape::SetCurrentEntry(std::int32_t entry) {
    list_.CurrentEntry = std::clamp<std::int32_t>(entry, 0, list_.EntryCount);
}

bool mdlY_Tape::Speaking() const { return list_.SpeechObject && list_.SpeechObject->Speaking(); }

void mdlY_Tape::TapeBack() {
    --list_.CurrentEntry;
    if (list_.CurrentEntry < 1) {
        // The first entry, or none in an empty list.
        list_.CurrentEntry = list_.EntryCount > 0 ? 1 : 0;
        return;
    }
    announce(false);
}

// Exceptions of the voice pass through to the caller; announce catches them.
void mdlY_Tape::SpeakEntry(std::int32_t index) {
    SpeechPort* s = list_.SpeechObject.get();
    if (!s) return;
    s->Stop();
    std::string english;
    if (ports_.english && ports_.english()) {
        english = GetEnglishText(index);
        // englishOf steps in only when no English lines were loaded at all. In a loaded file an
        // empty line means that this entry has no English, and it is spoken in Japanese alone.
        if (english_.texts.empty() && ports_.englishOf) english = ports_.englishOf(GetText(index));
    }
    if (english.empty())
        s->Speak(GetText(index));
    else
        s->SpeakWithEnglish(GetText(index), english);
    if (s->State() == -1) s->Stop();
}

// Speaks a text from outside the list: CurrentEntry stays where it is, and no English is added.
void mdlY_Tape::SpeakText(const std::string& text) {
    SpeechPort* s = list_.SpeechObject.get();
    if (!s) return;
    try {
        s->Stop();
        s->Speak(text);
    } catch (...) {}
}

void mdlY_Tape::TapeStop() {
    if (!list_.SpeechObject) return;
    try {
        list_.SpeechObject->Stop();
    } catch (...) {}
}

void mdlY_Tape::TapeAdjust() {
    if (!list_.SpeechObject) return;
    try {
        list_.SpeechObject->ShowAdjustDialog(ports_.view ? ports_.view->consoleHandle() : 0, kAdjustTitle);
    } catch (...) {}
}

void mdlY_Tape::cmdTapeBack_Click() {
    TapeBack();
    // Read after the move, so the flag is that of the entry now current. In an empty list the
    // index is 0, the flag reads as 0 and stepData is not called.
    if (GetLinkFlag(list_.CurrentEntry) == 1 && ports_.stepData) ports_.stepData(0);
}

void mdlY_Tape::cmdTapeNext_Click() {
    TapeNext();
    // The argument gives the direction: 1 for forward, 0 for back.
    if (GetLinkFlag(list_.CurrentEntry) == 1 && ports_.stepData) ports_.stepData(1);
}

void mdlY_Tape::cmdTapeStop_Click() { TapeStop(); }

void mdlY_Tape::cmdTapeSet_Click() { TapeAdjust(); }

}  // namespace media
