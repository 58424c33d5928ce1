#pragma once
// The one place where the Windows face names the program asks for are mapped
// to the fonts installed here.
#include <string>

namespace platform::fonts {

// Face names as the program uses them.
inline constexpr const char* kMsGothic = "ＭＳ ゴシック";
inline constexpr const char* kMsMincho = "ＭＳ 明朝";
inline constexpr const char* kMsPGothic = "ＭＳ Ｐゴシック";
inline constexpr const char* kTicketDigits = "ヨルダモ数字平体";
inline constexpr const char* kMarlett = "Marlett";

// The installed family that stands in for a face name; a name that is not
// one of ours is returned unchanged.
std::string family(const std::string& faceName);

}  // namespace platform::fonts
