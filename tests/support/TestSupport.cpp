#include "tests/support/TestSupport.h"

#include "tests/support/Seams.h"

#include "platform/Errors.h"
#include "platform/Wait.h"

#include <sys/stat.h>

#include <QTest>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace testsupport {

// The handler holds `this`, so the recorder must stay where it is. seam_ is declared last: it is
// installed once messages_ exists and removed before messages_ is destroyed.
MessageRecorder::MessageRecorder(platform::MsgResult answer)
    : answer_(answer), seam_([this](const platform::MessageRequest& r) {
          messages_.push_back(r);
          return answer_;
      }) {}

std::vector<std::string> MessageRecorder::texts() const {
    std::vector<std::string> t;
    for (const auto& m : messages_) t.push_back(m.text);
    return t;
}

SleepRecorder::SleepRecorder() : seam_([this](int ms) { sleeps_.push_back(ms); }) {}

// Exceptions other than platform::RuntimeError pass through to the caller.
int errorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const platform::RuntimeError& e) {
        return e.number();
    }
    return 0;
}

// Only the pointer to the name is kept, so the name must outlive the guard, as a literal does. The
// old value is copied before setenv can invalidate getenv's result.
ScopedEnv::ScopedEnv(const char* name, const std::optional<std::string>& value) : name_(name) {
    if (const char* old = std::getenv(name)) previous_ = old;
    if (value)
        ::setenv(name, value->c_str(), 1);
    else
        ::unsetenv(name);
}

ScopedEnv::~ScopedEnv() {
    if (previous_)
        ::setenv(name_, previous_->c_str(), 1);
    else
        ::unsetenv(name_);
}

// An idle loop gives about 10, the timer's interval; a handler that blocks for 80 ms raises the
// result to at least about 80.
double longestEventGapMs(int ms) {
    using Clock = std::chrono::steady_clock;
    double longest = 0;
    auto last = Clock::now();
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        const auto now = Clock::now();
        longest = std::max(longest, std::chrono::duration<double, std::milli>(now - last).count());
        last = now;
    });
    timer.start(10);
    QTest::qWait(ms);
    return longest;
}

double residentMb() {
    std::ifstream in("/proc/self/status");
    std::string line;
    // The kernel states kB: "VmRSS:  51200 kB" gives 50. stod skips the blanks and stops at the
    // unit.
    while (std::getline(in, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024;
    return 0;
}

std::string sourceDir() { return ZUV_SOURCE_DIR; }

namespace {

// The folders a suite made, removed when the suite's process ends. Tests
// make files read-only or folders unwritable, so permissions are given back
// before removing.
class TempDirs {
public:
    ~TempDirs() {
        namespace fs = std::filesystem;
        for (const auto& dir : dirs_) {
            std::error_code ec;
            // The top folder comes first, since the iterator could not open it otherwise. Errors
            // go to ec because nothing may be thrown from a destructor.
            fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add, ec);
            for (auto it = fs::recursive_directory_iterator(dir, fs::directory_options::skip_permission_denied, ec);
                 !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
                // Links are passed over: changing permissions through one would alter its target,
                // perhaps outside the folder.
                if (it->is_directory(ec) && !it->is_symlink(ec))
                    fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
            }
            fs::remove_all(dir, ec);
        }
    }
    void add(std::string dir) { dirs_.push_back(std::move(dir)); }

private:
    std::vector<std::string> dirs_;
};

TempDirs& tempDirs() {
    static TempDirs dirs;
    return dirs;
}

}  // namespace

std::string makeTempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "zuv4-test-XXXXXX").string();
    // mkdtemp writes the name it chose over the X's in tmpl itself.
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    tempDirs().add(tmpl);
    return tmpl;
}

std::string isolateUserFolders() {
    const std::string home = makeTempDir();
    const std::pair<const char*, const char*> folders[] = {
        {"HOME", ""},
        {"XDG_CONFIG_HOME", "/.config"},
        {"XDG_DATA_HOME", "/.local/share"},
        {"XDG_STATE_HOME", "/.local/state"},
        {"XDG_CACHE_HOME", "/.cache"},
    };
    for (const auto& [name, under] : folders) {
        const std::string dir = home + under;
        std::filesystem::create_directories(dir);
        ::setenv(name, dir.c_str(), 1);
    }
    return home;
}

// A file that cannot be opened reads as "", just like an empty one.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

FolderSnapshot folderOnDisk(const std::string& dir) {
    FolderSnapshot all;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
        struct stat st {};
        ::lstat(e.path().c_str(), &st);
        const std::int64_t mtime = std::int64_t(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
        // Subfolders are not entered; they count by name and time only.
        all[e.path().filename().string()] = {S_ISREG(st.st_mode) ? readFile(e.path().string()) : "", mtime};
    }
    return all;
}

}  // namespace testsupport
