#pragma once
// The binary interface of the companion library ZeR4Iri.
//
// The library is a separate shared object beside the executable, loaded by
// file name at the first call. Every text goes in and comes back in code page
// 932, zero-terminated. Handles are 32-bit values of the program's handle
// table; a 16-bit value travels in its own 16-bit argument.
//
// Texts that a function returns live in a buffer of the library that stays
// valid until the next call of the same function.
#include <cstdint>

#pragma GCC visibility push(default)
extern "C" {

// The 56-byte capability record of a ticket plug-in.
struct PlgInfo {
    std::int32_t Reserved;
    std::int32_t PrevWidth;
    std::int32_t PrevHeight;
    std::int32_t CanPrintDate;
    std::int32_t CanPrintTime;
    std::int32_t CanPrintRoute;
    std::int32_t CanPrintStop;
    std::int32_t CanPrintBarcode;
    std::int32_t BarcodeCount;
    std::int32_t MaxRoute;
    std::int32_t BarcodeRouteMode;
    std::int32_t StopRangeLow;
    std::int32_t StopRangeHigh;
    std::int32_t CorpCount;
};
static_assert(sizeof(PlgInfo) == 56, "PlgInfo is 14 32-bit fields");

// The 16-byte date record of the date picker.
struct SystemTime {
    std::uint16_t wYear;
    std::uint16_t wMonth;
    std::uint16_t wDayOfWeek;
    std::uint16_t wDay;
    std::uint16_t wHour;
    std::uint16_t wMinute;
    std::uint16_t wSecond;
    std::uint16_t wMilliseconds;
};
static_assert(sizeof(SystemTime) == 16, "SystemTime is 8 16-bit fields");

using Handle32 = std::uint32_t;

// Digit settings dialog; 1 = apply to every fare cell.
std::int32_t Call_dlg100(Handle32 hwnd, std::int16_t keta, std::int16_t* zeroMode, std::int16_t* shift,
                         std::int16_t* fillZero);
// Version dialog; result ignored by the program.
std::int32_t Call_dlg110(Handle32 hwnd, std::int32_t kind, const char* text);
// Date picker; non-zero when accepted, with year, month and day filled.
std::int32_t Call_dlg111(Handle32 hwnd, SystemTime* date);
// Colour picker: colour in/out, 17 custom colours read and maybe updated.
std::int32_t Kv3ChooseColor(Handle32 hwnd, std::int32_t* colour, std::int32_t* customColours);
// File picker; filter is description/pattern pairs each ended by NUL, then a
// final NUL. Returns the chosen path, empty on cancel.
const char* Kv3FileDlg(Handle32 hwnd, std::int32_t flags, const char* filter, const char* initialName,
                       const char* title);
// Folder picker; returns the chosen path, empty on cancel.
const char* Kv3FolderDlg(Handle32 hwnd, const char* title);
// Name of the operating system.
const char* GetOsInfo();
// Length of a text in bytes.
std::int32_t LenB_ASCII(const char* text);
// count bytes from the 1-based byte start; empty past the end.
const char* MidB_ASCII(const char* text, std::int32_t start, std::int32_t count);
// Plug-in host.
std::int32_t Kv4_GetPlgInfo(const char* path, PlgInfo* info);
void Kv4_SetPlgComment(const char* path, Handle32 textBox);
void Kv4_SetCorpAddList(const char* path, Handle32 comboBox);
void Kv4_DrawSeiriken(const char* path, Handle32 hdc, char* stopName, const char* date, const char* time,
                      std::int32_t route, std::int16_t ticketNumber, std::int16_t row, std::int16_t company);
}
#pragma GCC visibility pop
