/*
 * Finds the running executable's folder and name, and checks, respells and expands paths given as
 * text. Paths are UTF-8 inside the program but may have passed through code page 932, so one group
 * of functions maps them back to names that exist and another explains why a path cannot be
 * stored. Failures come back as ordinary values: an empty text, false or the unchanged path.
 */
#include "platform/AppPaths.h"

#include "platform/Cp932.h"

#include <dirent.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <optional>

namespace platform::paths {
namespace {
std::string& overridePath() {
    static std::string p;
    return p;
}

std::string executablePath() {
    if (!overridePath().empty()) return overridePath();
    char buf[PATH_MAX];
    // readlink writes no terminating zero, so the returned length marks the end of the text.
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return {};
    return std::string(buf, static_cast<size_t>(n));
}
}  // namespace

std::string executableDir() {
    std::string p = executablePath();
    auto slash = p.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return p.substr(0, slash);
}

std::string executableBaseName() {
    std::string p = executablePath();
    auto slash = p.rfind('/');
    std::string name = slash == std::string::npos ? p : p.substr(slash + 1);
    auto dot = name.rfind('.');
    // A dot in first place is part of the name, so ".tool" stays whole, while "a.b.c" becomes
    // "a.b".
    if (dot != std::string::npos && dot > 0) name.resize(dot);
    return name;
}

std::string setExecutablePathForTesting(const std::string& path) {
    std::string previous = std::move(overridePath());
    overridePath() = path;
    return previous;
}

std::string withTrailingSlash(const std::string& folder) {
    if (folder.empty() || folder.back() == '/') return folder;
    return folder + "/";
}

bool fileExists(const std::string& path) {
    // c_str() would end at an embedded zero byte, and stat would then test a different, shorter
    // name.
    if (path.empty() || path.find('\0') != std::string::npos) return false;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return false;
    return S_ISREG(st.st_mode);
}

namespace {

bool exists(const std::string& path) {
    struct stat st {};
    // lstat does not follow links, so a dangling link still counts as an existing name.
    return ::lstat(path.c_str(), &st) == 0;
}

// The entry of `folder` whose code page 932 form is that of `name`.
std::optional<std::string> sameInCp932(const std::string& folder, const std::string& name) {
    std::optional<std::string> wanted = cp932::tryEncode(name);
    if (!wanted) return std::nullopt;
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return std::nullopt;
    std::optional<std::string> found;
    while (dirent* e = ::readdir(dir)) {
        std::string entry = e->d_name;
        // Names without a code page 932 form give an empty optional and never match; among several
        // matches the first one readdir returns wins.
        if (cp932::tryEncode(entry) != wanted) continue;
        found = entry;
        break;
    }
    ::closedir(dir);
    return found;
}

}  // namespace

std::string fileSystemPath(const std::string& path) {
    if (path.empty() || path.find('\0') != std::string::npos || exists(path)) return path;
    std::string result = path[0] == '/' ? "/" : "";
    std::size_t start = path[0] == '/' ? 1 : 0;
    // Each round settles one part, and result then holds a prefix spelt as on disk, so the next
    // part is looked up in the right folder. A trailing slash leads to one last round with an
    // empty part.
    while (start <= path.size()) {
        std::size_t slash = path.find('/', start);
        std::string part = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        std::string folder = result;
        std::string candidate = result + part;
        // Empty parts, as from a double slash, are not looked up; their slashes are kept.
        if (!part.empty() && !exists(candidate)) {
            auto same = sameInCp932(folder.empty() ? "." : folder, part);
            if (!same) return path;
            candidate = result + *same;
        }
        result = candidate;
        if (slash == std::string::npos) break;
        result += '/';
        start = slash + 1;
    }
    return result;
}

std::string pathFromCp932(std::string_view bytes) { return fileSystemPath(cp932::decode(bytes)); }

std::string storedPathProblem(const std::string& path) {
    std::string bad = cp932::firstUnmappable(path);
    if (bad.empty()) return {};
    // The character and its code point, so that even one the font cannot
    // show is named.
    char32_t cp = 0;
    auto b0 = static_cast<unsigned char>(bad[0]);
    // The first byte gives the length of the UTF-8 sequence, and the mask below keeps its payload
    // bits. For E2 82 AC, n is 3, the mask 0x0F leaves 2, and the two following bytes bring the
    // result to 0x20AC.
    int n = b0 < 0x80 ? 1 : b0 < 0xE0 ? 2 : b0 < 0xF0 ? 3 : 4;
    cp = n == 1 ? b0 : b0 & (0x7F >> n);
    for (std::size_t i = 1; i < bad.size(); ++i) cp = (cp << 6) | (static_cast<unsigned char>(bad[i]) & 0x3F);
    char code[16];
    std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(cp));
    return "このパスには、設定ファイルに保存できない文字「" + bad + "」(" + code +
           ") が含まれています。\r\nこの文字を含まない名前のフォルダーやファイルを指定してください。\r\n\r\n" + path;
}

std::string soundPathProblem(const std::string& path) {
    // Code page 932 has a code for the double quote, so storedPathProblem alone would accept it.
    if (path.find('"') != std::string::npos)
        return "サウンドのファイル名には二重引用符（\"）を使えません。\r\nファイルの名前を変えてから指定してください。"
               "\r\n\r\n" +
               path;
    return storedPathProblem(path);
}

std::string expandHome(const std::string& path) {
    // Forms such as "~name/x" are left alone, as only the current user's home is looked up.
    if (path.empty() || path[0] != '~' || (path.size() > 1 && path[1] != '/')) return path;
    std::string home;
    if (const char* h = std::getenv("HOME"); h && *h)
        home = h;
    else if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir)
        home = pw->pw_dir;
    if (home.empty()) return path;
    while (home.size() > 1 && home.back() == '/') home.pop_back();
    // The slash after "~" is kept, so home "/home/a" and "~/x" give "/home/a/x".
    return home + path.substr(1);
}

}  // namespace platform::paths
