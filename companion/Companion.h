#pragma once
// The program's side of the companion library ZeR4Iri.
//
// Each function converts its texts to code page 932, loads the library from
// the platform library's folder at the first call, calls the function of the
// same name and converts the answer back. A missing library raises error 53, a
// missing function error 453; callers handle them as their operation says.
#include "companion/ZeR4Iri.h"
#include "platform/Handles.h"

#include <array>
#include <cstdint>
#include <string>

namespace companion {

using platform::handles::Handle;

// The library's file name, looked for beside the platform library.
inline constexpr const char* kLibraryFileName = "libZeR4Iri.so";

std::int32_t LenB_ASCII(const std::string& text);
// The bytes as the library returns them, in code page 932.
std::string MidB_ASCII_Bytes(const std::string& text, std::int32_t start, std::int32_t count);
// The same, converted back to UTF-8.
std::string MidB_ASCII(const std::string& text, std::int32_t start, std::int32_t count);
std::string GetOsInfo();

std::int32_t Call_dlg100(Handle hwnd, std::int16_t keta, std::int16_t& zeroMode, std::int16_t& shift,
                         std::int16_t& fillZero);
std::int32_t Call_dlg110(Handle hwnd, std::int32_t kind, const std::string& text);
std::int32_t Call_dlg111(Handle hwnd, SystemTime& date);
std::int32_t Kv3ChooseColor(Handle hwnd, std::int32_t& colour, std::array<std::int32_t, 17>& customColours);
// filter: description and pattern texts, each followed by '\0', then a final '\0'.
std::string Kv3FileDlg(Handle hwnd, std::int32_t flags, const std::string& filter, const std::string& initialName,
                       const std::string& title);
std::string Kv3FolderDlg(Handle hwnd, const std::string& title);

std::int32_t Kv4_GetPlgInfo(const std::string& path, PlgInfo& info);
void Kv4_SetPlgComment(const std::string& path, Handle textBox);
void Kv4_SetCorpAddList(const std::string& path, Handle comboBox);
// stopName is passed in a buffer and taken back from it after the call.
void Kv4_DrawSeiriken(const std::string& path, Handle hdc, std::string& stopName, const std::string& date,
                      const std::string& time, std::int32_t route, std::int16_t ticketNumber, std::int16_t row,
                      std::int16_t company);

// Tests point the loader at another file (or at none); empty restores the
// file beside the executable. Unloads what was loaded.
void setLibraryPathForTesting(const std::string& path);

}  // namespace companion
