#pragma once
// Code page 932 (Shift_JIS as Windows writes it) conversion.
//
// Inside the program text is UTF-8 in std::string; every file, every argument
// of the companion library and every multimedia command is code page 932.
#include <optional>
#include <string>
#include <string_view>

namespace platform::cp932 {

// The byte written for a character that code page 932 cannot hold.
inline constexpr char kDefaultChar = '?';
// What an invalid or cut-off byte sequence reads as.
inline constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// UTF-8 to code page 932. Characters without a code become '?', one per
// character; invalid UTF-8 input bytes become '?' too.
std::string encode(std::string_view utf8);

// UTF-8 to code page 932, or nothing when any character has no code.
std::optional<std::string> tryEncode(std::string_view utf8);

// Code page 932 to UTF-8. An invalid byte, or a lead byte without its
// trail byte, becomes U+FFFD and reading goes on at the next byte.
std::string decode(std::string_view bytes);

// Like decode and encode, but a byte sequence that is not code page 932
// survives the round trip: each of its bytes b reads as the private-use
// character U+F700 + b and is written back as b. For texts that are read
// from a file and written back to it (the settings file).
std::string decodeKeepingBytes(std::string_view bytes);
std::string encodeKeepingBytes(std::string_view utf8);

// True when the byte starts a two-byte character.
bool isLeadByte(unsigned char b);

// The first character that cannot be written in code page 932, as UTF-8,
// or empty when all can.
std::string firstUnmappable(std::string_view utf8);

}  // namespace platform::cp932
