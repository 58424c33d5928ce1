#include "companion/Companion.h"

#include "platform/AppPaths.h"
#include "platform/Cp932.h"
#include "platform/Errors.h"

#include <dlfcn.h>

#include <climits>

#include <vector>

namespace companion {
namespace {

// The companion library sits beside the platform library: both in the
// program's folder in a build tree, both in the private library folder of an
// installed tree. The loader has already found the platform library through
// the program's RUNPATH, so its folder is the one to look in; the program's
// own folder is the fallback.
std::string libraryFolder() {
    std::string folder;
    // RTLD_NOLOAD gives a handle only if the library is already in the process, but it still adds
    // a reference, which the dlclose below gives back.
    if (void* platformLib = dlopen(ZUV_PLATFORM_LIBRARY, RTLD_LAZY | RTLD_NOLOAD)) {
        char origin[PATH_MAX] = {};
        if (dlinfo(platformLib, RTLD_DI_ORIGIN, origin) == 0) folder = origin;
        dlclose(platformLib);
    }
    return folder.empty() ? platform::paths::executableDir() : folder;
}

struct Loader {
    std::string overridePath;
    void* handle = nullptr;

    std::string path() const {
        if (!overridePath.empty()) return overridePath;
        return libraryFolder() + "/" + kLibraryFileName;
    }

    void* library() {
        if (handle) return handle;
        std::string p = path();
        handle = dlopen(p.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle)
            platform::raiseError(
                platform::err::kFileNotFound,
                platform::errorDescription(platform::err::kFileNotFound) + " (" + kLibraryFileName + ")");
        return handle;
    }

    // Function pointers and texts obtained from the library must not be used after this.
    void unload() {
        if (handle) dlclose(handle);
        handle = nullptr;
    }
};

Loader& loader() {
    static Loader l;
    return l;
}

template <typename Fn>
Fn* resolve(const char* name) {
    void* sym = dlsym(loader().library(), name);
    if (!sym)
        platform::raiseError(platform::err::kEntryPointNotFound,
                             platform::errorDescription(platform::err::kEntryPointNotFound) + " (" + name + ")");
    return reinterpret_cast<Fn*>(sym);
}

#define ZUV_CALL(name) resolve<decltype(::name)>(#name)

std::string enc(const std::string& s) { return platform::cp932::encode(s); }
std::string dec(const char* s) { return s ? platform::cp932::decode(s) : std::string(); }
// A picked path, spelt as the file system spells it.
std::string path(const char* s) { return s ? platform::paths::pathFromCp932(s) : std::string(); }

}  // namespace

// Counts code page 932 bytes, not UTF-8 ones: "あ" is 3 bytes in UTF-8 but is passed as 2.
std::int32_t LenB_ASCII(const std::string& text) {
    std::string b = enc(text);
    return ZUV_CALL(LenB_ASCII)(b.c_str());
}

// A slice can split a two-byte character: "あ" is 82 A0, so start 1 and count 1 give the lone byte
// 82. This form keeps such a byte as it is.
std::string MidB_ASCII_Bytes(const std::string& text, std::int32_t start, std::int32_t count) {
    std::string b = enc(text);
    const char* r = ZUV_CALL(MidB_ASCII)(b.c_str(), start, count);
    return r ? std::string(r) : std::string();
}

std::string MidB_ASCII(const std::string& text, std::int32_t start, std::int32_t count) {
    return platform::cp932::decode(MidB_ASCII_Bytes(text, start, count));
}

std::string GetOsInfo() { return dec(ZUV_CALL(GetOsInfo)()); }

std::int32_t Call_dlg100(Handle hwnd, std::int16_t keta, std::int16_t& zeroMode, std::int16_t& shift,
                         std::int16_t& fillZero) {
    return ZUV_CALL(Call_dlg100)(hwnd, keta, &zeroMode, &shift, &fillZero);
}

std::int32_t Call_dlg110(Handle hwnd, std::int32_t kind, const std::string& text) {
    std::string b = enc(text);
    return ZUV_CALL(Call_dlg110)(hwnd, kind, b.c_str());
}

std::int32_t Call_dlg111(Handle hwnd, SystemTime& date) { return ZUV_CALL(Call_dlg111)(hwnd, &date); }

std::int32_t Kv3ChooseColor(Handle hwnd, std::int32_t& colour, std::array<std::int32_t, 17>& customColours) {
    return ZUV_CALL(Kv3ChooseColor)(hwnd, &colour, customColours.data());
}

std::string Kv3FileDlg(Handle hwnd, std::int32_t flags, const std::string& filter, const std::string& initialName,
                       const std::string& title) {
    // The filter keeps its NUL separators; make sure it ends in two.
    std::string f = enc(filter);
    f.push_back('\0');
    f.push_back('\0');
    std::string i = enc(initialName), t = enc(title);
    return path(ZUV_CALL(Kv3FileDlg)(hwnd, flags, f.c_str(), i.c_str(), t.c_str()));
}

std::string Kv3FolderDlg(Handle hwnd, const std::string& title) {
    std::string t = enc(title);
    return path(ZUV_CALL(Kv3FolderDlg)(hwnd, t.c_str()));
}

std::int32_t Kv4_GetPlgInfo(const std::string& path, PlgInfo& info) {
    std::string p = enc(path);
    return ZUV_CALL(Kv4_GetPlgInfo)(p.c_str(), &info);
}

void Kv4_SetPlgComment(const std::string& path, Handle textBox) {
    std::string p = enc(path);
    ZUV_CALL(Kv4_SetPlgComment)(p.c_str(), textBox);
}

void Kv4_SetCorpAddList(const std::string& path, Handle comboBox) {
    std::string p = enc(path);
    ZUV_CALL(Kv4_SetCorpAddList)(p.c_str(), comboBox);
}

void Kv4_DrawSeiriken(const std::string& path, Handle hdc, std::string& stopName, const std::string& date,
                      const std::string& time, std::int32_t route, std::int16_t ticketNumber, std::int16_t row,
                      std::int16_t company) {
    auto fn = ZUV_CALL(Kv4_DrawSeiriken);
    std::string p = enc(path), d = enc(date), t = enc(time);
    std::string name = enc(stopName);
    std::vector<char> buffer(name.begin(), name.end());
    buffer.push_back('\0');
    fn(p.c_str(), hdc, buffer.data(), d.c_str(), t.c_str(), route, ticketNumber, row, company);
    stopName = platform::cp932::decode(buffer.data());
}

void setLibraryPathForTesting(const std::string& path) {
    // Unloading comes first, as library() would otherwise keep returning the old handle. The new
    // path is not tried until the next call.
    loader().unload();
    loader().overridePath = path;
}

}  // namespace companion
