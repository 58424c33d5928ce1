#pragma once
// Helpers shared by the test suites.
#include "platform/MessageBox.h"
#include "tests/support/Seams.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace testsupport {

// Records every message box shown while it lives and answers with `answer`.
class MessageRecorder {
public:
    explicit MessageRecorder(platform::MsgResult answer = platform::MsgResult::Ok);
    MessageRecorder(const MessageRecorder&) = delete;
    MessageRecorder& operator=(const MessageRecorder&) = delete;

    const std::vector<platform::MessageRequest>& messages() const { return messages_; }
    std::vector<std::string> texts() const;
    void setAnswer(platform::MsgResult a) { answer_ = a; }
    void clear() { messages_.clear(); }

private:
    std::vector<platform::MessageRequest> messages_;
    platform::MsgResult answer_;
    Scoped<&platform::setMessageHandler> seam_;
};

// Records the waits asked for (they return at once) while it lives.
class SleepRecorder {
public:
    SleepRecorder();
    const std::vector<int>& sleeps() const { return sleeps_; }

private:
    std::vector<int> sleeps_;
    ScopedSleep seam_;
};

// The number of the platform::RuntimeError that `f` raises; 0 when it
// raises none.
int errorOf(const std::function<void()>& f);

// The source tree (for samples), compiled in, and a fresh temporary folder
// per call, removed with everything in it when the suite ends.
std::string sourceDir();
std::string makeTempDir();

// Gives the suite a home and configuration folders of its own (HOME and the
// XDG folders), so that no test reads or writes the user's files, and no two
// suites running at once share Qt's own settings (file-dialog history,
// custom colours). The spawned programs inherit them. Returns the home.
std::string isolateUserFolders();

// How responsive the user-interface thread is: runs the event loop for ms
// milliseconds with a 10 ms timer and returns the longest time between two
// of its ticks.
double longestEventGapMs(int ms);

// Resident memory of this process in MB.
double residentMb();

// Whole-file helpers.
std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& bytes);

// What a folder holds, for checking that nothing in it changed: each
// entry's name, its bytes (for a regular file) and its time of last change
// in nanoseconds (of a link itself, not its target).
using FolderSnapshot = std::map<std::string, std::pair<std::string, std::int64_t>>;
FolderSnapshot folderOnDisk(const std::string& dir);

}  // namespace testsupport
