/*
 * Reads a GTFS feed from a folder, a zip archive or memory into one Feed, and answers questions
 * about it. openFeed picks the source by what the path is, and parseFeed then takes the files in a
 * fixed order, as trips look up routes, stop times look up trips and stops, and fare rules look up
 * fares and routes. Records refer to each other by their position in the Feed's vectors, so these
 * must not be reordered once the indexes are filled. A fault ends the reading with a GtfsError,
 * except in feed_info.txt, whose faults are passed over.
 */
#include "gtfs/GtfsFeed.h"

#include "gtfs/GtfsCsv.h"
#include "gtfs/GtfsZip.h"
#include "gtfs/TripTimes.h"

#include "platform/AppPaths.h"

#include <dirent.h>
#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <tuple>

namespace gtfs {
namespace {

// Rounds up, so a size just over a limit does not read as the limit itself: 256 MiB and one byte
// gives "257 MiB".
std::string mib(std::uint64_t bytes) { return std::to_string((bytes + (1u << 20) - 1) >> 20) + " MiB"; }

// What a path that is no regular file is, for messages: "a folder", "a
// link to /dev/zero, which is a device".
std::string whatItIs(const std::string& path, const struct stat& st) {
    // st comes from a call that follows links, so kind describes the target; the lstat below looks
    // at the path itself to tell whether a link led there.
    std::string kind = S_ISDIR(st.st_mode)                          ? "a folder"
                       : S_ISFIFO(st.st_mode)                       ? "a named pipe (FIFO)"
                       : S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) ? "a device"
                       : S_ISSOCK(st.st_mode)                       ? "a socket"
                                                                    : "not a regular file";
    struct stat link {};
    if (::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
        // readlink writes no closing zero, so the text is cut at the length it returns; a target
        // longer than the buffer is shown cut short.
        std::string target(4096, '\0');
        ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
        if (n > 0) return "a link to " + target.substr(0, static_cast<std::size_t>(n)) + ", which is " + kind;
    }
    return kind;
}

// A regular file read in pieces through its descriptor, never beyond `limit`
// bytes, nor beyond what `total` (shared by the files of one feed) allows.
class FileStream : public ByteStream {
public:
    // Takes over fd and closes it in the destructor. The counter behind total is borrowed and must
    // outlive the stream.
    FileStream(int fd, std::string name, std::uint64_t* total) : fd_(fd), name_(std::move(name)), total_(total) {}
    ~FileStream() override { ::close(fd_); }
    std::size_t read(char* into, std::size_t size) override {
        for (;;) {
            ssize_t n = ::read(fd_, into, size);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) throw GtfsError(name_, 0, std::string("read error: ") + std::strerror(errno));
            // The bytes really read are counted, as a file may grow after its size was looked up.
            // A piece that crosses a limit is thrown away with the error rather than handed on; a
            // file of exactly kMaxFileBytes passes. At the end of the file n is 0, which is
            // returned as the sign of the end.
            read_ += static_cast<std::uint64_t>(n);
            *total_ += static_cast<std::uint64_t>(n);
            if (read_ > kMaxFileBytes) throw GtfsError(name_, 0, "the file is larger than " + mib(kMaxFileBytes));
            if (*total_ > kMaxFeedBytes)
                throw GtfsError(name_, 0, "the feed's files are larger than " + mib(kMaxFeedBytes) + " together");
            return static_cast<std::size_t>(n);
        }
    }

private:
    int fd_;
    std::string name_;
    std::uint64_t* total_;
    std::uint64_t read_ = 0;
};

// Opens a regular file for reading without ever waiting (a named pipe
// would); anything else is a GtfsError naming `name` and saying what it is.
int openRegular(const std::string& path, const std::string& name, struct stat& st) {
    // O_NONBLOCK keeps the open from waiting for a writer on a named pipe. It is taken off again
    // before the descriptor is returned, so the later reads are ordinary ones.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        // The stat below may overwrite errno, so the cause of the failed open is kept first. Some
        // things, such as a socket, cannot be opened at all, and are named here rather than after
        // the fstat.
        int cause = errno;
        if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
            throw GtfsError(name, 0, "not a file but " + whatItIs(path, st));
        throw GtfsError(name, 0, std::string("cannot be read: ") + std::strerror(cause));
    }
    // The descriptor is examined rather than the path, so what is checked is what will be read,
    // even if the path is replaced in between.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        throw GtfsError(name, 0, "not a file but " + whatItIs(path, st));
    }
    if (static_cast<std::uint64_t>(st.st_size) > kMaxFileBytes) {
        ::close(fd);
        throw GtfsError(name, 0,
                        "the file takes " + mib(static_cast<std::uint64_t>(st.st_size)) +
                            "; a feed file may take at most " + mib(kMaxFileBytes));
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

// The counter is local, so an archive's own bytes do not count towards the total of the feed
// inside it. The size from st only reserves room; reading goes on until a read gives 0. The stream
// closes the descriptor even when a read throws.
std::string readWhole(const std::string& path) {
    struct stat st {};
    std::uint64_t total = 0;
    FileStream in(openRegular(path, path, st), path, &total);
    std::string data;
    data.reserve(static_cast<std::size_t>(st.st_size));
    char buffer[65536];
    while (std::size_t n = in.read(buffer, sizeof buffer)) data.append(buffer, n);
    return data;
}

// Works on sizes known before anything is read, so a feed that is too large is refused early. A
// total of exactly kMaxFeedBytes passes.
void checkTotal(const std::string& path, std::uint64_t total) {
    if (total > kMaxFeedBytes)
        throw GtfsError(
            path, 0,
            "the feed's files would take " + mib(total) + " together; a feed may take at most " + mib(kMaxFeedBytes));
}

// Changes A to Z alone, whatever the locale, so the bytes of UTF-8 characters in a name stay as
// they are.
std::string lowerAscii(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// Feed files by the names the feed reads them by. Names are matched
// without regard to case, as a feed saved on Windows may write STOPS.TXT;
// a file of exactly the name comes before another spelling of it.
class NameMap {
public:
    void add(const std::string& lowered, const std::string& actual) {
        // With STOPS.TXT first and stops.txt after it, the second replaces the first; in the other
        // order the first stays. Between Stops.txt and STOPS.TXT, the one added first is kept.
        auto [it, fresh] = byName_.try_emplace(lowered, actual);
        if (!fresh && actual == lowered) it->second = actual;
    }
    // The name the feed holds `name` by, or nullptr.
    const std::string* find(const std::string& name) const {
        auto it = byName_.find(name);
        return it == byName_.end() ? nullptr : &it->second;
    }

private:
    std::map<std::string, std::string> byName_;
};

class FolderFeed : public FeedSource {
public:
    explicit FolderFeed(const std::string& path) : dir_(platform::paths::withTrailingSlash(path)) {
        std::set<std::string> wanted(feedFileNames().begin(), feedFileNames().end());
        // A folder that cannot be listed leaves names_ empty, so has() is false for every file and
        // reader() reports the first one it needs as missing.
        if (DIR* d = ::opendir(dir_.c_str())) {
            while (const dirent* e = ::readdir(d))
                if (std::string lowered = lowerAscii(e->d_name); wanted.count(lowered)) names_.add(lowered, e->d_name);
            ::closedir(d);
        }
        // An early check by the sizes the file system gives. What is no regular file or cannot be
        // looked up adds nothing here; openRegular reports it if it is opened.
        std::uint64_t total = 0;
        for (const std::string& name : feedFileNames()) {
            const std::string* actual = names_.find(name);
            struct stat st {};
            if (actual && ::stat((dir_ + *actual).c_str(), &st) == 0 && S_ISREG(st.st_mode))
                total += static_cast<std::uint64_t>(st.st_size);
        }
        checkTotal(path, total);
    }
    bool has(const std::string& name) const override { return names_.find(name) != nullptr; }
    std::unique_ptr<ByteStream> open(const std::string& name) const override {
        struct stat st {};
        const std::string* actual = names_.find(name);
        // Messages use the feed's usual name, whatever spelling the folder has. The stream keeps a
        // pointer to total_, so it must not outlive this object.
        return std::make_unique<FileStream>(openRegular(dir_ + (actual ? *actual : name), name, st), name, &total_);
    }

private:
    std::string dir_;
    NameMap names_;
    // Shared by the streams this feed opens and changed by their reads, hence mutable under the
    // const open(). It is not set back, so a file opened twice counts twice.
    mutable std::uint64_t total_ = 0;
};

class ZipFeed : public FeedSource {
public:
    explicit ZipFeed(std::unique_ptr<ZipArchive> zip, const std::string& path) : zip_(std::move(zip)) {
        // Entries by folder and lowered name. Some Windows tools write "\"
        // between folders; a Mac's resource forks (__MACOSX/, ._stops.txt)
        // are no feed files.
        struct Named {
            std::string folder, lowered, actual;
        };
        std::vector<Named> entries;
        for (const std::string& n : zip_->names()) {
            // The changed copy serves for comparing; the entry's own name goes into actual, since
            // the archive must be asked by the name it gave.
            std::string name = n;
            std::replace(name.begin(), name.end(), '\\', '/');
            const std::size_t slash = name.rfind('/');
            // "Feed/STOPS.TXT" is split into the folder "Feed/" and the lowered name "stops.txt";
            // a name without a slash has the folder "". The folder keeps its case and its closing
            // slash.
            Named e{slash == std::string::npos ? "" : name.substr(0, slash + 1),
                    lowerAscii(slash == std::string::npos ? name : name.substr(slash + 1)), n};
            // An entry for a folder itself, such as "feed/", has nothing after its last slash and
            // is dropped with the resource forks.
            if (e.lowered.empty() || e.lowered.rfind("._", 0) == 0 || lowerAscii(name).rfind("__macosx/", 0) == 0)
                continue;
            entries.push_back(std::move(e));
        }
        // The files may lie in a folder of the archive rather than at its
        // top: the one nearest the top that holds stops.txt.
        std::set<std::string> folders;
        // npos is larger than any real depth, so the first stops.txt found sets it.
        std::size_t depth = std::string::npos;
        for (const Named& e : entries) {
            if (e.lowered != "stops.txt") continue;
            const std::size_t d = static_cast<std::size_t>(std::count(e.folder.begin(), e.folder.end(), '/'));
            // With a/b/stops.txt first, depth is 2; feed/stops.txt then has depth 1, which clears
            // the list and leaves "feed/" alone. Another folder of depth 1 would be added beside
            // it and make the choice unclear. As folders is a set, two spellings of stops.txt in
            // one folder count once.
            if (d < depth) folders.clear(), depth = d;
            if (d == depth) folders.insert(e.folder);
        }
        if (folders.size() > 1) {
            std::string list;
            for (const std::string& f : folders) list += (list.empty() ? "" : ", ") + f;
            throw GtfsError(path, 0,
                            "the archive holds stops.txt in " + std::to_string(folders.size()) + " folders (" + list +
                                "): which feed to read is not clear; give the feed's folder or a .zip of one feed");
        }
        // Without any stops.txt the top of the archive is taken, and it is readStops that then
        // reports the file as missing.
        const std::string folder = folders.empty() ? "" : *folders.begin();
        for (const Named& e : entries)
            if (e.folder == folder) names_.add(e.lowered, e.actual);
        // These are the sizes the archive states, summed for the feed's own files in the chosen
        // folder; other entries do not count.
        std::uint64_t total = 0;
        for (const std::string& name : feedFileNames())
            if (const std::string* actual = names_.find(name)) total += zip_->statedSize(*actual);
        checkTotal(path, total);
    }
    bool has(const std::string& name) const override { return names_.find(name) != nullptr; }
    std::unique_ptr<ByteStream> open(const std::string& name) const override {
        const std::string* actual = names_.find(name);
        return zip_->open(actual ? *actual : name);
    }

private:
    std::unique_ptr<ZipArchive> zip_;
    NameMap names_;
};

class MemoryFeed : public FeedSource {
public:
    // Keeps a reference, not a copy: the map must outlive this source.
    explicit MemoryFeed(const FeedFiles& files) : files_(files) {}
    bool has(const std::string& name) const override { return files_.count(name) != 0; }
    std::unique_ptr<ByteStream> open(const std::string& name) const override {
        // at() throws std::out_of_range for a name that is not there, which is no GtfsError;
        // reader() asks has() first.
        return std::make_unique<TextStream>(files_.at(name));
    }

private:
    const FeedFiles& files_;
};

// stat follows links, so a link to a folder counts as a folder; a path that cannot be looked up
// does not.
bool isDirectory(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A reader of a file, or nothing when the feed lacks it; a missing file that
// is needed is an error.
std::optional<CsvReader> reader(const FeedSource& files, const std::string& name, bool required) {
    // With required set this either throws or returns a reader, which is why callers may
    // dereference the result without a test. Without it, they must test for nothing.
    if (!files.has(name)) {
        if (required) throw GtfsError(name, 0, "the file is missing from the feed");
        return std::nullopt;
    }
    return CsvReader(name, files.open(name));
}

// A field that must not be empty.
const std::string& needed(const std::string& file, const CsvRow& row, int column, const char* name) {
    // A column the header lacks (-1) and a row too short read as empty too, so they end in the
    // same error. The result points into the row and is valid until the next row is read into it.
    const std::string& v = CsvTable::field(row, column);
    if (v.empty()) throw GtfsError(file, row.line, std::string(name) + " is empty");
    return v;
}
const std::string& needed(const CsvReader& t, const CsvRow& row, int column, const char* name) {
    return needed(t.file(), row, column, name);
}

// A whole number of yen: digits, optionally with a fraction of zeros
// ("170", "170.00").
std::optional<int> parseYen(const std::string& text) {
    std::size_t i = 0;
    long long v = 0;
    if (i < text.size() && text[i] == '+') ++i;
    // Remembers where the digits begin, so that "", "+" and ".00" are refused for having none.
    // "170.00" gives 170 and "170." is taken as well, but "170.50" stops at the 5 before the end
    // and gives nothing.
    std::size_t digits = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        v = v * 10 + (text[i] - '0');
        // Tested after each digit, so v cannot overflow however long the text is, and the result
        // fits an int.
        if (v > 1'000'000'000) return std::nullopt;
        ++i;
    }
    if (i == digits) return std::nullopt;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && text[i] == '0') ++i;
    }
    if (i != text.size()) return std::nullopt;
    return static_cast<int>(v);
}

std::optional<long long> parseWhole(const std::string& text) {
    // Nine digits make at most 999,999,999, so the value fits the 32-bit sequence readStopTimes
    // stores it in. Signs and blanks are refused.
    if (text.empty() || text.size() > 9) return std::nullopt;
    long long v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + (c - '0');
    }
    return v;
}

// A text on one line: each line break of a quoted field (with the blanks
// around it) is taken out, or becomes one blank between two words of
// Latin letters or digits.
std::string oneLine(const std::string& text) {
    if (text.find_first_of("\r\n") == std::string::npos) return text;
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] != '\r' && text[i] != '\n') {
            out += text[i++];
            continue;
        }
        while (!out.empty() && (out.back() == ' ' || out.back() == '\t')) out.pop_back();
        while (i < text.size() && (text[i] == '\r' || text[i] == '\n' || text[i] == ' ' || text[i] == '\t')) ++i;
        // Any byte below 0x80 counts, punctuation too. "Kita \n yama" becomes "Kita yama", while
        // "北山\n団地" becomes "北山団地", as bytes of Japanese characters are 0x80 or more. A break at
        // the start or end of the text leaves nothing behind.
        auto ascii = [](char c) { return static_cast<unsigned char>(c) < 0x80; };
        if (!out.empty() && i < text.size() && ascii(out.back()) && ascii(text[i])) out += ' ';
    }
    return out;
}

// A name or headsign as the board shows it: on one line, without the
// full-width blanks (U+3000) a feed may leave at its ends ("北山団地　").
std::string nameText(const std::string& text) {
    std::string s = oneLine(text);
    const std::string wide = "\u3000";
    // from and to are byte positions, and each step takes the three bytes of one U+3000. For a
    // text of nothing but such blanks, from reaches the end, the second loop finds no room and the
    // result is empty. The test against from keeps the two ends from crossing.
    std::size_t from = 0, to = s.size();
    while (s.compare(from, wide.size(), wide) == 0) from += wide.size();
    while (to >= from + wide.size() && s.compare(to - wide.size(), wide.size(), wide) == 0) to -= wide.size();
    return s.substr(from, to - from);
}

// An id as messages quote it, with the characters one cannot see named:
// "\uFEFFS02" is shown as "<U+FEFF>S02".
std::string shown(const std::string& id) {
    std::string out;
    for (std::size_t i = 0; i < id.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(id[i]);
        const char* name = nullptr;
        std::size_t n = 1;
        // The marks are compared byte by byte in UTF-8. Near the end of the id compare takes just
        // the bytes left, which then differ from the longer mark, so nothing is read past the end.
        if (id.compare(i, 3, "\xEF\xBB\xBF") == 0)
            name = "U+FEFF", n = 3;
        else if (id.compare(i, 3, "\xE2\x80\x8B") == 0)
            name = "U+200B", n = 3;
        else if (id.compare(i, 3, "\xE2\x81\xA0") == 0)
            name = "U+2060", n = 3;
        else if (id.compare(i, 2, "\xC2\xA0") == 0)
            name = "U+00A0", n = 2;
        if (name) {
            out += std::string("<") + name + ">";
            // The loop's own ++i covers the last byte of the mark.
            i += n - 1;
        } else if (c < 0x20 || c == 0x7F) {
            char buf[12];
            std::snprintf(buf, sizeof buf, "<U+%04X>", c);
            out += buf;
        } else {
            out += id[i];
        }
    }
    return out;
}

constexpr const char* kBom = "\xEF\xBB\xBF";

// The message for an id that `file` does not define; an id that is there
// with a byte order mark before it (two files joined into one) is named so.
std::string unknownId(const char* column, const std::string& id, const char* file,
                      const std::unordered_map<std::string, std::size_t>& index, const std::vector<int>& lines) {
    // lines must run beside the vector that index points into, as lines[it->second] is taken as
    // the line of the record found. Reading stop_id "S02" against a stops.txt that has a mark
    // before S02 thus names the line of that record.
    std::string message = std::string(column) + " \"" + shown(id) + "\" is not in " + file;
    if (id.find(kBom) != std::string::npos) {
        message +=
            " (the id holds a byte order mark, U+FEFF, shown as <U+FEFF>: a file joined from two, "
            "each with its mark)";
    } else if (auto it = index.find(kBom + id); it != index.end()) {
        message += "; " + std::string(file) + " gives it on line " + std::to_string(lines[it->second]) +
                   " as \"<U+FEFF>" + id +
                   "\", with a byte order mark (U+FEFF) before it: a file joined from two, each "
                   "with its mark";
    }
    return message;
}

void addIndex(std::unordered_map<std::string, std::size_t>& index, const std::string& id, std::size_t at,
              const CsvReader& t, const CsvRow& row, const char* what, int firstLine) {
    // emplace leaves an id that is already there untouched, so a repeated one cannot redirect the
    // index before the error is thrown. firstLine matters for a repeated id alone; callers pass 0
    // for a new one.
    auto [it, fresh] = index.emplace(id, at);
    if (!fresh)
        throw GtfsError(
            t.file(), row.line,
            std::string(what) + " \"" + id + "\" is given twice (first on line " + std::to_string(firstLine) + ")");
}

void readStops(const FeedSource& files, Feed& f) {
    CsvReader t = *reader(files, "stops.txt", true);
    int cId = t.requireColumn("stop_id"), cName = t.requireColumn("stop_name");
    int cZone = t.column("zone_id"), cType = t.column("location_type"), cParent = t.column("parent_station");
    // The parent ids are set aside because a platform's station may not have been read yet; the
    // second pass below resolves them by position.
    std::vector<std::string> parents;  // beside f.stops
    for (CsvRow row; t.next(row);) {
        Stop s;
        s.id = needed(t, row, cId, "stop_id");
        s.name = nameText(CsvTable::field(row, cName));
        s.zone = CsvTable::field(row, cZone);
        s.line = row.line;
        const std::string& type = CsvTable::field(row, cType);
        // Just a single digit from 0 to 4 is taken; an empty field or any other text counts as 0,
        // an ordinary stop or platform.
        s.locationType = type.size() == 1 && type[0] >= '0' && type[0] <= '4' ? type[0] - '0' : 0;
        parents.push_back(CsvTable::field(row, cParent));
        // Stops, stations and entrances carry names; nodes and boarding areas may not.
        if (s.name.empty() && type != "3" && type != "4") throw GtfsError(t.file(), row.line, "stop_name is empty");
        // Looked up before addIndex, since afterwards a new id would point at f.stops.size(), a
        // place not filled yet.
        auto known = f.stopIndex.find(s.id);
        addIndex(f.stopIndex, s.id, f.stops.size(), t, row, "stop_id",
                 known == f.stopIndex.end() ? 0 : f.stops[known->second].line);
        // emplace keeps the first stop of a name, so stopNamed finds the earliest in the file. The
        // name has to be used before s is moved into f.stops.
        f.stopNameIndex.emplace(s.name, f.stops.size());
        f.stops.push_back(std::move(s));
    }
    // Platforms and their stations, which may come later in the file.
    std::vector<std::string> stationZone(f.stops.size());
    for (std::size_t k = 0; k < f.stops.size(); ++k) {
        // Just stops and platforms of type 0 are tied to a parent. A parent that is unknown or is
        // no station is passed over without an error, and the stop then stands for itself.
        if (parents[k].empty() || f.stops[k].locationType != 0) continue;
        auto station = f.stopIndex.find(parents[k]);
        if (station == f.stopIndex.end() || f.stops[station->second].locationType != 1) continue;
        Stop& st = f.stops[station->second];
        f.stops[k].parent = static_cast<std::uint32_t>(station->second);
        // A platform without a zone_id of its own is in its station's zone.
        if (f.stops[k].zone.empty()) f.stops[k].zone = st.zone;
        // The zone the station's platforms share so far: its own, else the first platform's.
        std::string& shared = stationZone[station->second];
        // For a station without a zone whose platforms are in zones A and B, the first sets shared
        // to A and the second differs, so the station is marked. With the station in A and a
        // platform without a zone, the platform has just been given A and nothing differs.
        if (shared.empty()) shared = st.zone.empty() ? f.stops[k].zone : st.zone;
        if (f.stops[k].zone != shared) st.platformsDifferInFares = true;
    }
    // Runs after platforms have taken over their stations' zones. A zone's number is its position
    // in f.zones: it is taken from the size just before the zone is added, so emplace and
    // push_back must stay in step.
    for (const Stop& s : f.stops)
        if (!s.zone.empty() && f.zoneIndex.emplace(s.zone, static_cast<std::uint32_t>(f.zones.size())).second)
            f.zones.push_back(s.zone);
}

// The position a route gets here also picks its list in f.fareRules later, so f.routes must be
// complete before readFares runs. Both names and the agency may be missing and then stay empty.
void readRoutes(const FeedSource& files, Feed& f) {
    CsvReader t = *reader(files, "routes.txt", true);
    int cId = t.requireColumn("route_id");
    int cShort = t.column("route_short_name"), cLong = t.column("route_long_name");
    int cAgency = t.column("agency_id");
    for (CsvRow row; t.next(row);) {
        Route r;
        r.id = needed(t, row, cId, "route_id");
        r.shortName = CsvTable::field(row, cShort);
        r.longName = CsvTable::field(row, cLong);
        r.agencyId = CsvTable::field(row, cAgency);
        r.line = row.line;
        auto known = f.routeIndex.find(r.id);
        addIndex(f.routeIndex, r.id, f.routes.size(), t, row, "route_id",
                 known == f.routeIndex.end() ? 0 : f.routes[known->second].line);
        f.routes.push_back(std::move(r));
    }
}

void readTrips(const FeedSource& files, Feed& f) {
    CsvReader t = *reader(files, "trips.txt", true);
    int cRoute = t.requireColumn("route_id"), cId = t.requireColumn("trip_id");
    int cDir = t.column("direction_id"), cHead = t.column("trip_headsign");
    for (CsvRow row; t.next(row);) {
        Trip tr;
        tr.routeId = needed(t, row, cRoute, "route_id");
        tr.id = needed(t, row, cId, "trip_id");
        tr.directionId = CsvTable::field(row, cDir);
        tr.headsign = nameText(CsvTable::field(row, cHead));
        tr.line = row.line;
        // The route must already be known, so routes.txt has to be read first. The list of lines
        // serves the message alone and is built when the error is certain.
        if (!f.route(tr.routeId)) {
            std::vector<int> lines;
            for (const Route& r : f.routes) lines.push_back(r.line);
            throw GtfsError(t.file(), row.line, unknownId("route_id", tr.routeId, "routes.txt", f.routeIndex, lines));
        }
        auto known = f.tripIndex.find(tr.id);
        addIndex(f.tripIndex, tr.id, f.trips.size(), t, row, "trip_id",
                 known == f.tripIndex.end() ? 0 : f.trips[known->second].line);
        // Stores the position the trip is about to get, so it must come before the push_back. Each
        // route's trips thus stand in the order of trips.txt.
        f.routeTrips[tr.routeId].push_back(f.trips.size());
        f.trips.push_back(std::move(tr));
    }
}

// A time of stop_times.txt as seconds after midnight: -1 for an empty
// field, a GtfsError for one that is no time H:MM:SS.
std::int32_t callTime(const CsvReader& t, const CsvRow& row, int column, const char* what) {
    // A missing column reads as an empty field, so it gives -1 as well.
    const std::string& text = CsvTable::field(row, column);
    if (text.empty()) return -1;
    long long seconds = parseTripTime(text);
    if (seconds < 0) throw GtfsError(t.file(), row.line, std::string(what) + " \"" + text + "\" is not a time H:MM:SS");
    return static_cast<std::int32_t>(seconds);
}

void readStopTimes(const FeedSource& files, Feed& f) {
    CsvReader t = *reader(files, "stop_times.txt", true);
    int cTrip = t.requireColumn("trip_id"), cStop = t.requireColumn("stop_id");
    int cSeq = t.requireColumn("stop_sequence");
    int cArrival = t.column("arrival_time"), cDeparture = t.column("departure_time");
    // Without either column the trips' times stay empty; with one of them, times has one entry for
    // each stop, where -1 marks a time not given.
    const bool timed = cArrival >= 0 || cDeparture >= 0;
    const int cPickup = t.column("pickup_type");
    // A trip without a trip_headsign takes the stop_headsign of its first
    // stop, where its buses show where they go: (stop_sequence, headsign).
    const int cStopHeadsign = t.column("stop_headsign");
    std::vector<std::pair<long long, std::string>> stopHeadsign;
    // -1 means that no row has been seen for the trip. Without the column the list stays empty,
    // and the loop that fills in headsigns at the end does nothing.
    if (cStopHeadsign >= 0) stopHeadsign.assign(f.trips.size(), {-1, std::string()});
    // Kept small: a feed may hold millions of stop times.
    struct Call {
        std::int32_t sequence;
        std::uint32_t stop;
        int line;
        Trip::Times times;
        bool noPickup;
    };
    std::vector<std::vector<Call>> calls(f.trips.size());
    // Built once beforehand, at the positions f.tripIndex and f.stopIndex refer to.
    std::vector<int> tripLines, stopLines;  // for messages
    for (const Trip& tr : f.trips) tripLines.push_back(tr.line);
    for (const Stop& st : f.stops) stopLines.push_back(st.line);
    for (CsvRow row; t.next(row);) {
        const std::string& tripId = needed(t.file(), row, cTrip, "trip_id");
        const std::string& stopId = needed(t.file(), row, cStop, "stop_id");
        const std::string& seqText = needed(t.file(), row, cSeq, "stop_sequence");
        auto trip = f.tripIndex.find(tripId);
        if (trip == f.tripIndex.end())
            throw GtfsError(t.file(), row.line, unknownId("trip_id", tripId, "trips.txt", f.tripIndex, tripLines));
        auto stop = f.stopIndex.find(stopId);
        if (stop == f.stopIndex.end())
            throw GtfsError(t.file(), row.line, unknownId("stop_id", stopId, "stops.txt", f.stopIndex, stopLines));
        std::optional<long long> seq = parseWhole(seqText);
        if (!seq) throw GtfsError(t.file(), row.line, "stop_sequence \"" + seqText + "\" is not a whole number");
        Trip::Times times{callTime(t, row, cArrival, "arrival_time"), callTime(t, row, cDeparture, "departure_time")};
        // Rows giving just one of the two times have nothing to compare here; they take part in
        // the check along the trip below.
        if (times.arrival >= 0 && times.departure >= 0 && times.departure < times.arrival)
            throw GtfsError(t.file(), row.line, "departure_time is before arrival_time");
        if (cStopHeadsign >= 0 && f.trips[trip->second].headsign.empty()) {
            auto& [first, text] = stopHeadsign[trip->second];
            // The smallest stop_sequence decides, not the first row, as rows may come in any
            // order: 5 with "A" and then 2 with "B" leaves "B". If that first stop has no
            // headsign, the text stays empty.
            if (first < 0 || *seq < first) first = *seq, text = nameText(CsvTable::field(row, cStopHeadsign));
        }
        calls[trip->second].push_back({static_cast<std::int32_t>(*seq), static_cast<std::uint32_t>(stop->second),
                                       row.line, times, CsvTable::field(row, cPickup) == "1"});
    }
    for (std::size_t k = 0; k < calls.size(); ++k) {
        auto& c = calls[k];
        // Rows of a trip may be scattered over the file in any order. Sorting brings equal
        // sequences side by side, so comparing neighbours finds every repeated one.
        std::stable_sort(c.begin(), c.end(), [](const Call& a, const Call& b) { return a.sequence < b.sequence; });
        for (std::size_t i = 1; i < c.size(); ++i)
            if (c[i].sequence == c[i - 1].sequence) {
                const Call& later = c[i].line > c[i - 1].line ? c[i] : c[i - 1];
                const Call& earlier = c[i].line > c[i - 1].line ? c[i - 1] : c[i];
                throw GtfsError(t.file(), later.line,
                                "stop_sequence " + std::to_string(later.sequence) + " of trip \"" + f.trips[k].id +
                                    "\" is given twice (first on line " + std::to_string(earlier.line) + ")");
            }
        // The times of a trip never go back.
        const Call* before = nullptr;
        // A stop without times is skipped, so the comparison reaches back to the last stop that
        // had one. If a stop is left at 08:10, the next gives no time and the one after is reached
        // at 08:05, the last is at fault. A row with one time uses it for both arriving and
        // leaving.
        std::int32_t left = -1;  // when the bus left the stop before that gives a time
        for (const Call& call : c) {
            std::int32_t arrives = call.times.arrival >= 0 ? call.times.arrival : call.times.departure;
            if (arrives < 0) continue;
            if (before && arrives < left)
                throw GtfsError(t.file(), call.line,
                                "trip \"" + f.trips[k].id + "\" arrives here before it leaves the stop before (line " +
                                    std::to_string(before->line) + ")");
            before = &call;
            left = call.times.departure >= 0 ? call.times.departure : call.times.arrival;
        }
        // A stop given twice in a row (a wait at a terminal written as an
        // arrival row and a departure row) is one call: it arrives with the
        // first row, leaves with the last, and boards when either boards.
        std::size_t kept = 0;
        // Packs the calls in place; kept is at most i, so no call is overwritten before it is
        // read. This has to follow the checks above, which need the separate rows and their lines.
        // Just neighbours are joined: a trip that comes back to a stop later keeps both calls.
        for (std::size_t i = 0; i < c.size(); ++i) {
            if (kept > 0 && c[i].stop == c[kept - 1].stop) {
                Call& call = c[kept - 1];
                // For a row arriving at 08:00 and a second one of the same stop leaving at 08:05,
                // the call gets 08:00 and 08:05. If the first row has a departure alone, that
                // becomes the arrival before a later row replaces the departure. A later row
                // without times leaves the departure as it is.
                if (call.times.arrival < 0) call.times.arrival = call.times.departure;
                if (c[i].times.departure >= 0 || c[i].times.arrival >= 0)
                    call.times.departure = c[i].times.departure >= 0 ? c[i].times.departure : c[i].times.arrival;
                call.noPickup = call.noPickup && c[i].noPickup;
                continue;
            }
            c[kept++] = c[i];
        }
        c.resize(kept);
        f.trips[k].stops.reserve(c.size());
        for (const Call& call : c) f.trips[k].stops.push_back(call.stop);
        // times and noPickup are filled from the same joined calls as stops, so position i means
        // the same call in all three. A vector whose columns are missing stays empty, which
        // differs from one filled with defaults.
        if (timed) {
            f.trips[k].times.reserve(c.size());
            for (const Call& call : c) f.trips[k].times.push_back(call.times);
        }
        if (cPickup >= 0) {
            f.trips[k].noPickup.reserve(c.size());
            for (const Call& call : c) f.trips[k].noPickup.push_back(call.noPickup);
        }
        // Swapping with an empty vector frees the memory at once, where clear() would keep it, so
        // the working data shrinks while the trips grow.
        std::vector<Call>().swap(c);
    }
    // Waits until all rows are read, since a later row may hold an earlier stop. Trips with a
    // headsign of their own keep it.
    for (std::size_t k = 0; k < stopHeadsign.size(); ++k)
        if (f.trips[k].headsign.empty()) f.trips[k].headsign = std::move(stopHeadsign[k].second);
    // The calls took more than the trips keep; give the pages back.
    std::vector<std::vector<Call>>().swap(calls);
    ::malloc_trim(0);
}

void readFares(const FeedSource& files, Feed& f) {
    CsvReader attrs = *reader(files, "fare_attributes.txt", true);
    int cId = attrs.requireColumn("fare_id"), cPrice = attrs.requireColumn("price");
    int cCurrency = attrs.column("currency_type"), cAgency = attrs.column("agency_id");
    for (CsvRow row; attrs.next(row);) {
        Fare fare;
        fare.id = needed(attrs, row, cId, "fare_id");
        fare.line = row.line;
        fare.agencyId = CsvTable::field(row, cAgency);
        const std::string& priceText = needed(attrs, row, cPrice, "price");
        std::optional<int> yen = parseYen(priceText);
        if (!yen) throw GtfsError(attrs.file(), row.line, "price \"" + priceText + "\" is not a whole number of yen");
        // parseYen accepts far larger numbers, so the cell's limit needs a test of its own; 32767
        // itself passes.
        if (*yen > 32767)
            throw GtfsError(attrs.file(), row.line,
                            "price " + std::to_string(*yen) + " is more than a fare cell holds (32767)");
        fare.price = *yen;
        const std::string& currency = CsvTable::field(row, cCurrency);
        // A feed that leaves the currency out is taken to be in yen; the code is compared exactly,
        // so "jpy" is refused.
        if (!currency.empty() && currency != "JPY")
            throw GtfsError(attrs.file(), row.line,
                            "currency_type \"" + currency + "\": the fare board shows fares in yen (JPY) only");
        auto known = f.fareIndex.find(fare.id);
        addIndex(f.fareIndex, fare.id, f.fares.size(), attrs, row, "fare_id",
                 known == f.fareIndex.end() ? 0 : f.fares[known->second].line);
        f.fares.push_back(std::move(fare));
    }

    CsvReader rules = *reader(files, "fare_rules.txt", true);
    int rFare = rules.requireColumn("fare_id");
    int rRoute = rules.column("route_id"), rOrigin = rules.column("origin_id");
    int rDest = rules.column("destination_id"), rContains = rules.column("contains_id");
    // Gives a zone's number, or kNone when the rule names none. A zone that no stop has gets the
    // next number, which keeps f.zones and f.zoneIndex in step as in readStops.
    auto zone = [&f](const std::string& id) {
        if (id.empty()) return kNone;
        auto [it, fresh] = f.zoneIndex.emplace(id, static_cast<std::uint32_t>(f.zones.size()));
        if (fresh) f.zones.push_back(id);
        return it->second;
    };
    // One list for each route by its position, and a last one for rules without a route: with 3
    // routes there are 4 lists, and such rules go into list 3.
    f.fareRules.assign(f.routes.size() + 1, {});
    for (CsvRow row; rules.next(row);) {
        const std::string& fareId = needed(rules, row, rFare, "fare_id");
        const std::string& routeId = CsvTable::field(row, rRoute);
        auto fare = f.fareIndex.find(fareId);
        if (fare == f.fareIndex.end()) {
            std::vector<int> lines;
            for (const Fare& x : f.fares) lines.push_back(x.line);
            throw GtfsError(rules.file(), row.line,
                            unknownId("fare_id", fareId, "fare_attributes.txt", f.fareIndex, lines));
        }
        // route_id is never empty in f.routes, so an empty one finds nothing here; it is no error,
        // and the choice of list below tests for it before using the iterator.
        auto route = f.routeIndex.find(routeId);
        if (!routeId.empty() && route == f.routeIndex.end()) {
            std::vector<int> lines;
            for (const Route& x : f.routes) lines.push_back(x.line);
            throw GtfsError(rules.file(), row.line, unknownId("route_id", routeId, "routes.txt", f.routeIndex, lines));
        }
        // Rules by zones passed through are counted but not kept. The test comes after the id
        // checks, so an unknown fare or route in such a rule is still an error.
        if (!CsvTable::field(row, rContains).empty()) {
            ++f.containsRules;
            continue;
        }
        FareRule r;
        r.fare = static_cast<std::uint32_t>(fare->second);
        r.origin = zone(CsvTable::field(row, rOrigin));
        r.destination = zone(CsvTable::field(row, rDest));
        f.fareRules[routeId.empty() ? f.routes.size() : route->second].push_back(r);
    }
    for (std::vector<FareRule>& list : f.fareRules) {
        list.shrink_to_fit();
        // Puts the rules of one pair of zones side by side. The order among rules of the same pair
        // is not kept.
        std::sort(list.begin(), list.end(), [](const FareRule& a, const FareRule& b) {
            return std::tie(a.origin, a.destination) < std::tie(b.origin, b.destination);
        });
    }
    ::malloc_trim(0);
    // Set last, once both files have been read without a fault.
    f.hasFares = true;
}

// The languages translations.txt is read for: kana readings (ja-Hrkt) and
// English (en, en-US, ...).
enum class Language { Kana, English, Other };

Language languageOf(const std::string& tag) {
    std::string l = lowerAscii(tag);
    if (l == "ja-hrkt") return Language::Kana;
    // The hyphen is part of the test, so "EN-us" is English but a tag such as "eng" is not.
    if (l == "en" || l.rfind("en-", 0) == 0) return Language::English;
    return Language::Other;
}

void readTranslations(const FeedSource& files, Feed& f) {
    std::optional<CsvReader> t = reader(files, "translations.txt", false);
    if (!t) return;
    // A row may lack a record_id or a field_value; the empty key is then skipped, so it cannot
    // match a record without an id or name.
    auto keep = [](std::unordered_map<std::string, Reading>& into, const std::string& key, Reading r) {
        if (!key.empty()) into.emplace(key, std::move(r));  // the first one given wins
    };
    if (t->column("trans_id") >= 0 && t->column("table_name") < 0) {
        // The older GTFS-JP form: the original text, a language and its translation.
        int cText = t->requireColumn("trans_id"), cLang = t->requireColumn("lang");
        int cTrans = t->requireColumn("translation");
        for (CsvRow row; t->next(row);) {
            Language language = languageOf(CsvTable::field(row, cLang));
            const std::string& text = CsvTable::field(row, cTrans);
            if (language == Language::Other || text.empty()) continue;
            auto& byText = language == Language::Kana ? f.readingsByText : f.englishByText;
            // This form names no table, so its entries go under the key "", which lookup tries
            // last. The original text is cleaned by nameText just as stop names and headsigns are;
            // otherwise one with a line break or wide blanks would not be found.
            keep(byText[""], nameText(CsvTable::field(row, cText)), {text, row.line});
        }
        return;
    }
    int cTable = t->requireColumn("table_name"), cField = t->requireColumn("field_name");
    int cLang = t->requireColumn("language"), cTrans = t->requireColumn("translation");
    int cRecord = t->column("record_id"), cValue = t->column("field_value");
    for (CsvRow row; t->next(row);) {
        Language language = languageOf(CsvTable::field(row, cLang));
        const std::string& text = CsvTable::field(row, cTrans);
        if (language == Language::Other || text.empty()) continue;
        // Makes keys such as "stops/stop_name", the form in which stopReading and the others ask.
        // The two must be spelled alike.
        std::string key = CsvTable::field(row, cTable) + "/" + CsvTable::field(row, cField);
        auto& byId = language == Language::Kana ? f.readingsById : f.englishById;
        auto& byText = language == Language::Kana ? f.readingsByText : f.englishByText;
        // A row with both a record_id and a field_value is entered both ways, so other records
        // with the same text find it too.
        keep(byId[key], CsvTable::field(row, cRecord), {text, row.line});
        keep(byText[key], nameText(CsvTable::field(row, cValue)), {text, row.line});
    }
}

using Translations = std::map<std::string, std::unordered_map<std::string, Reading>>;

// A translation for the record itself comes first, then one for the text under this table and
// field, then one for the text under "", where the older form's entries are. The empty key is thus
// a fallback and does not override a more exact match.
std::optional<Reading> lookup(const Translations& ids, const Translations& texts, const std::string& key,
                              const std::string& id, const std::string& text) {
    auto byId = ids.find(key);
    if (byId != ids.end()) {
        auto it = byId->second.find(id);
        if (it != byId->second.end()) return it->second;
    }
    for (const std::string& k : {key, std::string()}) {
        auto byText = texts.find(k);
        if (byText == texts.end()) continue;
        auto it = byText->second.find(text);
        if (it != byText->second.end()) return it->second;
    }
    return std::nullopt;
}

// The pointer leads into the vector itself, so it is valid while the vector lives and is not
// changed; an unknown id gives nullptr.
template <typename T>
const T* byId(const std::vector<T>& items, const std::unordered_map<std::string, std::size_t>& index,
              const std::string& id) {
    auto it = index.find(id);
    return it == index.end() ? nullptr : &items[it->second];
}

}  // namespace

// Decides which files FolderFeed takes up and which sizes count in the early total, so a file
// newly read by parseFeed has to be listed here. The names are in lower case, as they are compared
// with lowered ones.
const std::vector<std::string>& feedFileNames() {
    static const std::vector<std::string> names = {"stops.txt",        "routes.txt",          "trips.txt",
                                                   "stop_times.txt",   "fare_attributes.txt", "fare_rules.txt",
                                                   "translations.txt", "feed_info.txt"};
    return names;
}

std::unique_ptr<FeedSource> zipFeed(std::unique_ptr<ZipArchive> zip) {
    // Copied first, as the constructor on the next line takes the archive away from zip.
    std::string name = zip->name();
    return std::make_unique<ZipFeed>(std::move(zip), name);
}

std::unique_ptr<FeedSource> openFeed(const std::string& path) {
    if (isDirectory(path)) return std::make_unique<FolderFeed>(path);
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) throw GtfsError(path, 0, std::strerror(errno));
    // Tested before opening, so that a pipe or device given as the feed is named as such. The
    // folder case has already returned above.
    if (!S_ISREG(st.st_mode)) throw GtfsError(path, 0, "neither a folder nor a file but " + whatItIs(path, st));
    if (static_cast<std::uint64_t>(st.st_size) > kMaxFeedBytes)
        throw GtfsError(path, 0,
                        "the archive takes " + mib(static_cast<std::uint64_t>(st.st_size)) +
                            "; a feed may take at most " + mib(kMaxFeedBytes));
    return std::make_unique<ZipFeed>(std::make_unique<ZipArchive>(path, readWhole(path)), path);
}

const Stop* Feed::stop(const std::string& id) const { return byId(stops, stopIndex, id); }
const Route* Feed::route(const std::string& id) const { return byId(routes, routeIndex, id); }
const Trip* Feed::trip(const std::string& id) const { return byId(trips, tripIndex, id); }
const Fare* Feed::fare(const std::string& id) const { return byId(fares, fareIndex, id); }
// Looks for the name as nameText left it, so a name with line breaks or wide blanks at its ends is
// not found. Of several stops with one name, the first in the file is returned.
const Stop* Feed::stopNamed(const std::string& name) const { return byId(stops, stopNameIndex, name); }

const Stop& Feed::announced(const Stop& s) const {
    // Returns either s itself or its station in stops, both by reference; fareName relies on this
    // when it compares addresses.
    if (s.parent == kNone) return s;
    const Stop& station = stops[s.parent];
    // A platform with a reading of its own under a station without one is the name riders know.
    if (stopReading(s) && !stopReading(station)) return s;
    return station;
}

const std::string& Feed::fareName(const Stop& s) const {
    const Stop& said = announced(s);
    // Equal addresses mean that the stop is announced as itself. When a station's platforms lie in
    // different zones, the station's name would stand for several fares, so each platform keeps
    // its own name.
    if (&said == &s || said.platformsDifferInFares) return s.name;
    return said.name;
}

std::uint32_t Feed::zoneNumber(const std::string& zone) const {
    // Empty zones are not entered in the index, so a stop without a zone gives kNone just like an
    // unknown one.
    auto it = zoneIndex.find(zone);
    return it == zoneIndex.end() ? kNone : it->second;
}

std::optional<Reading> Feed::stopReading(const Stop& s) const {
    return lookup(readingsById, readingsByText, "stops/stop_name", s.id, s.name);
}

std::optional<Reading> Feed::headsignReading(const Trip& t) const {
    // The trip's own table is asked first, by id and then by text. The second lookup passes no
    // ids, so the headsign's text alone decides there.
    if (auto r = lookup(readingsById, readingsByText, "trips/trip_headsign", t.id, t.headsign)) return r;
    // A headsign taken from stop_times.txt is read as the feed reads it there.
    return lookup({}, readingsByText, "stop_times/stop_headsign", t.id, t.headsign);
}

std::optional<Reading> Feed::stopEnglish(const Stop& s) const {
    return lookup(englishById, englishByText, "stops/stop_name", s.id, s.name);
}

std::unique_ptr<FeedSource> memoryFeed(const FeedFiles& files) { return std::make_unique<MemoryFeed>(files); }

Feed parseFeed(const FeedFiles& files, bool withFares) { return parseFeed(MemoryFeed(files), withFares); }

namespace {
// The dates the feed is valid for. They only ever give a warning, so a
// date that is no YYYYMMDD, or a feed_info.txt that cannot be read, is
// passed over.
void readFeedInfo(const FeedSource& files, Feed& f) {
    // Checks the form, not the calendar: "20241399" passes. What passes is eight digits long,
    // which feedDatesWarning needs for cutting and comparing.
    auto date = [](const std::string& v) {
        return v.size() == 8 && std::all_of(v.begin(), v.end(), [](char c) { return c >= '0' && c <= '9'; })
                   ? v
                   : std::string();
    };
    try {
        std::optional<CsvReader> t = reader(files, "feed_info.txt", false);
        if (!t) return;
        const int cStart = t->column("feed_start_date"), cEnd = t->column("feed_end_date");
        // Just the first row counts. A missing column reads as empty and leaves its date empty.
        if (CsvRow row; t->next(row)) {
            f.feedStartDate = date(CsvTable::field(row, cStart));
            f.feedEndDate = date(CsvTable::field(row, cEnd));
        }
    } catch (const GtfsError&) {
        // Empty dates mean not given, so a file with a fault gives no warning.
        f.feedStartDate.clear();
        f.feedEndDate.clear();
    }
}

}  // namespace

std::string feedDatesWarning(const Feed& feed, int year, int month, int day) {
    // 2024, 4, 1 becomes 20240401. With a year of four digits both sides have eight digits, so
    // comparing them as text orders them as dates.
    const std::string today = std::to_string(year * 10000 + month * 100 + day);
    auto shown = [](const std::string& d) { return d.substr(0, 4) + "-" + d.substr(4, 2) + "-" + d.substr(6, 2); };
    // The comparison is strict, so on the end date itself the feed still counts as valid, and
    // likewise on the start date below.
    if (!feed.feedEndDate.empty() && feed.feedEndDate < today)
        return "feed_info.txt: the feed is valid until " + shown(feed.feedEndDate) +
               " (feed_end_date), which has passed, so its fares and times may no longer be those the buses run; "
               "a newer feed may be published";
    if (!feed.feedStartDate.empty() && feed.feedStartDate > today)
        return "feed_info.txt: the feed is valid from " + shown(feed.feedStartDate) +
               " (feed_start_date), which has not come yet, so its fares and times may not yet be those the buses run";
    return {};
}

Feed parseFeed(const FeedSource& files, bool withFares) {
    Feed f;
    readFeedInfo(files, f);
    readStops(files, f);
    readRoutes(files, f);
    readTrips(files, f);
    readStopTimes(files, f);
    // Without fares the two fare files need not be there at all; f.fares and f.fareRules stay
    // empty and hasFares is not set.
    if (withFares) readFares(files, f);
    readTranslations(files, f);
    return f;
}

// Groups a route's trips by direction and exact list of stops. The patterns hold pointers into
// feed.trips, so the feed must outlive them and its trips must not change. An unknown route, or
// one without trips, gives an empty list.
std::vector<Pattern> routePatterns(const Feed& feed, const std::string& routeId) {
    std::vector<Pattern> patterns;
    auto trips = feed.routeTrips.find(routeId);
    if (trips == feed.routeTrips.end()) return patterns;
    // Patterns by a hash of their direction and stops; equal hashes are
    // told apart by comparing.
    std::unordered_multimap<std::size_t, std::size_t> byHash;
    for (std::size_t at : trips->second) {
        const Trip& t = feed.trips[at];
        // A trip that stop_times.txt does not mention has no stops and belongs to no pattern.
        if (t.stops.empty()) continue;
        std::size_t h = std::hash<std::string>{}(t.directionId);
        // The multiplication comes before the XOR, so the order of the stops matters: 1, 2 and 2,
        // 1 are mixed differently. An equal hash proves nothing by itself, hence the full
        // comparison below.
        for (std::uint32_t s : t.stops) h = h * 1000003u ^ s;
        // This value means not found, and is also the position a new pattern will get, so the push
        // at the end of the loop works in both cases.
        std::size_t found = patterns.size();
        for (auto [it, end] = byHash.equal_range(h); it != end; ++it) {
            const Pattern& p = patterns[it->second];
            if (p.directionId == t.directionId && p.stops == t.stops) {
                found = it->second;
                break;
            }
        }
        if (found == patterns.size()) {
            Pattern p;
            p.directionId = t.directionId;
            p.stops = t.stops;
            patterns.push_back(std::move(p));
            byHash.emplace(h, found);
        }
        patterns[found].trips.push_back(&t);
    }
    // Direction "0" comes first, then "1", then anything else, an empty one included. The sort is
    // stable, so within a rank the patterns stay in the order of their first trips.
    auto rank = [](const std::string& dir) { return dir == "0" ? 0 : dir == "1" ? 1 : 2; };
    std::stable_sort(patterns.begin(), patterns.end(),
                     [&](const Pattern& a, const Pattern& b) { return rank(a.directionId) < rank(b.directionId); });
    // Numbered from 1 once sorted. The positions in byHash no longer fit after the sort and must
    // not be used from there on.
    for (std::size_t i = 0; i < patterns.size(); ++i) patterns[i].number = static_cast<int>(i + 1);
    return patterns;
}

}  // namespace gtfs
