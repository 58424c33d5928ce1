#include "media/BroadcastFile.h"

#include "platform/AppPaths.h"
#include "platform/Cp932.h"

#include <dirent.h>

#include <charconv>
#include <fstream>
#include <memory>
#include <sstream>

namespace media {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view trimBlanks(std::string_view s) {
    while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
    return s;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

}  // namespace

std::string locateBroadcastFile(const std::string& folder, const std::string& route) {
    const std::string dir = platform::paths::withTrailingSlash(folder);
    const std::string name = route + "tp.csv";
    const std::string exact = dir + name;
    if (platform::paths::fileExists(exact)) return exact;
    std::unique_ptr<DIR, int (*)(DIR*)> d(opendir(dir.empty() ? "." : dir.c_str()), closedir);
    if (!d) return exact;
    while (const dirent* e = readdir(d.get())) {
        if (equalsIgnoringCase(e->d_name, name) && platform::paths::fileExists(dir + e->d_name))
            return dir + e->d_name;
    }
    return exact;
}

std::int16_t parseFlag(std::string_view field) {
    field = trimBlanks(field);
    if (!field.empty() && field.front() == '+') field.remove_prefix(1);
    int value = 0;
    const char* b = field.data();
    const char* e = b + field.size();
    auto [p, ec] = std::from_chars(b, e, value);
    if (ec != std::errc() || p != e || b == e || value < INT16_MIN || value > INT16_MAX) return 0;
    return static_cast<std::int16_t>(value);
}

std::vector<std::string> splitBroadcastLine(std::string_view line) {
    std::vector<std::string> fields;
    std::size_t i = 0;
    while (true) {
        while (i < line.size() && isBlank(line[i])) ++i;
        std::string field;
        if (i < line.size() && line[i] == '"') {
            ++i;
            while (i < line.size()) {
                if (line[i] == '"') {
                    if (i + 1 < line.size() && line[i + 1] == '"') {
                        field += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                field += line[i++];
            }
            while (i < line.size() && line[i] != ',') ++i;
        } else {
            std::size_t comma = line.find(',', i);
            std::size_t end = comma == std::string_view::npos ? line.size() : comma;
            field = std::string(trimBlanks(line.substr(i, end - i)));
            i = end;
        }
        fields.push_back(std::move(field));
        if (i >= line.size()) break;
        ++i;  // the comma; a field follows, even an empty one
    }
    return fields;
}

BroadcastData parseBroadcastData(std::string_view bytes) {
    if (auto eof = bytes.find('\x1A'); eof != std::string_view::npos) bytes = bytes.substr(0, eof);
    const std::string text = platform::cp932::decode(bytes);
    BroadcastData data;
    data.status = BroadcastStatus::Loaded;
    std::size_t pos = 0;
    int lineNo = 0;
    while (pos < text.size()) {
        std::size_t nl = text.find('\n', pos);
        std::size_t end = nl == std::string::npos ? text.size() : nl;
        std::string_view line(text.data() + pos, end - pos);
        pos = nl == std::string::npos ? text.size() : nl + 1;
        ++lineNo;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (trimBlanks(line).empty()) continue;
        std::vector<std::string> f = splitBroadcastLine(line);
        if (f.size() > 3) {
            data.status = BroadcastStatus::TooManyFields;
            data.line = lineNo;
            data.entries.clear();
            return data;
        }
        AnnouncementEntry entry;
        entry.Text = f[0];
        if (f.size() > 1) entry.LinkFlag = parseFlag(f[1]);
        if (f.size() > 2) entry.SoundFlag = parseFlag(f[2]);
        data.entries.push_back(std::move(entry));
    }
    return data;
}

BroadcastData readBroadcastFile(const std::string& path) {
    if (!platform::paths::fileExists(path)) return {};
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (in.bad()) return {};
    return parseBroadcastData(bytes.str());
}

}  // namespace media
