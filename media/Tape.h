#pragma once
// The tape group of the console: the route's announcements, stepped with
// 送り and 戻し, each after an optional pre-broadcast chime and spoken by the
// speech voice. An entry linked to the fare data steps the fare board along.
//
// The broadcast file is loaded at every reset of the console; the speech
// voice is made when the console loads and released at exit. Nothing here
// ever shows a message: every failure ends in silence.
#include "media/BroadcastFile.h"
#include "media/EnglishNames.h"
#include "media/TapePorts.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace media {

// The announcements of the route set last.
struct AnnouncementList {
    std::vector<AnnouncementEntry> entries;  // entries 1..EntryCount at [0..EntryCount-1]
    std::int32_t EntryCount = 0;
    // The entry announced last; 0 when none was since the last load.
    std::int32_t CurrentEntry = 0;
    bool SpeechAvailable = false;
    std::unique_ptr<SpeechPort> SpeechObject;
};

class mdlY_Tape {
public:
    static constexpr const char* kCaptionAvailable = "音合使用可";
    static constexpr const char* kCaptionUnavailable = "音合使用不可";
    static constexpr const char* kAdjustTitle = "音声の調節";

    explicit mdlY_Tape(TapePorts ports = {});
    ~mdlY_Tape();
    mdlY_Tape(const mdlY_Tape&) = delete;
    mdlY_Tape& operator=(const mdlY_Tape&) = delete;

    // Creates the speech voice and sets up the tape frame (last step of the
    // console's load).
    void InitSpeech();
    // Drops the speech voice (at exit).
    void ReleaseSpeech();

    // Reads folder + route + "tp.csv" into the list, and the English texts of
    // its entries from folder + route + "tpen.txt" when there are any (a file
    // that breaks its rules is not used; with English on, englishRefused
    // shows why). On success, with speech available, enables the tape frame
    // and its buttons. The console calls
    // it only once the route's fares were taken over. A file that is missing
    // or cannot be read (more than three fields on a line) empties the list
    // and disables the frame.
    void LoadBroadcastData(const std::string& folder, const std::string& route);

    void TapeNext();
    void TapeBack();
    void TapeStop();
    void TapeAdjust();

    std::int32_t GetCurrentEntry() const { return list_.CurrentEntry; }
    std::int32_t GetEntryCount() const { return list_.EntryCount; }
    // Moves the tape to just after `entry` (0: before the first) without
    // saying anything, so that 送り says the entry after it.
    void SetCurrentEntry(std::int32_t entry);
    // True while an announcement is still being said.
    bool Speaking() const;
    // The entry's field, or 0 for an index outside 1..EntryCount.
    std::int16_t GetLinkFlag(std::int32_t index) const;
    std::int16_t GetSoundFlag(std::int32_t index) const;
    // The entry's text, or empty outside 1..EntryCount.
    std::string GetText(std::int32_t index) const;
    // The entry's English text, empty when it has none.
    std::string GetEnglishText(std::int32_t index) const;

    // Stops any speech and speaks entry `index`; with English on, its
    // English text (if it has one) after it.
    void SpeakEntry(std::int32_t index);
    // Stops any speech and speaks a text of the program's own (the stop
    // request's 「次、止まります。」), in the announcements' voice.
    void SpeakText(const std::string& text);

    bool SpeechAvailable() const { return list_.SpeechAvailable; }

    // The Click handlers of the tape buttons on the console.
    void cmdTapeBack_Click();
    void cmdTapeNext_Click();
    void cmdTapeStop_Click();
    void cmdTapeSet_Click();

private:
    const AnnouncementEntry* entry(std::int32_t index) const;
    // Plays the chime of a step (if any), then speaks the current entry.
    void announce(bool forward);
    TapePorts ports_;
    AnnouncementList list_;
    TapeEnglish english_;  // of the list's entries
};

}  // namespace media
