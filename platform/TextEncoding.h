#pragma once
// Text files that users hand the program and its tools (broadcast files,
// fare CSV): reading them without waiting or running out of memory, and
// telling which encoding they were saved in.
//
// The encoding of a file, decided on the file as a whole:
// - UTF-16 when it starts with a UTF-16 byte-order mark (FF FE or FE FF), or
//   when its first line feed is one half of a UTF-16 code unit (0A 00 at an
//   even offset, 00 0A at an odd one) after a code unit with a high byte of
//   0 (a CR, a digit). Such a file is refused, never read.
// - UTF-8 when it starts with the UTF-8 byte-order mark (EF BB BF), or when
//   it is valid UTF-8 and holds at least one multibyte sequence.
// - Code page 932 (Shift_JIS) otherwise, as plain ASCII is too.
// Japanese text in code page 932 is practically never valid UTF-8 as a
// whole, so files saved either way by editors and spreadsheets are read
// right.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform::text {

enum class Encoding { Cp932, Utf8, Utf16 };

// "code page 932", "UTF-8", "UTF-16".
std::string_view encodingName(Encoding encoding);

Encoding detectEncoding(std::string_view bytes);

// The bytes as UTF-8 text. UTF-8: the byte-order mark is dropped and each
// invalid byte becomes U+FFFD. Code page 932: as platform::cp932::decode.
// UTF-16 gives an empty text (it is refused, not read).
std::string decode(std::string_view bytes, Encoding encoding);

// The offset of the first byte that is not a character of the encoding
// (a UTF-8 byte-order mark at the start counts as valid), or npos when
// there is none. Line feeds are never part of a character in either
// encoding, so lines can be checked one by one.
std::size_t firstInvalidByte(std::string_view bytes, Encoding encoding);

// "byte 0xFF is not UTF-8" for a UTF-8 file; for a code page 932 file,
// which was not valid UTF-8 either, "byte 0xFF is neither UTF-8 nor code
// page 932".
std::string invalidByteProblem(char byte, Encoding encoding);

// Why a UTF-8 text cannot be written in code page 932 as it is, naming the
// first character that cannot ("holds "𠮷" (U+20BB7), which code page 932
// cannot hold", or "holds "〜" (U+301C), which code page 932 reads back as
// "～" (U+FF5E); write that instead"); empty when it can. Text that is not
// valid UTF-8 names the byte.
std::string cp932Problem(std::string_view utf8);

}  // namespace platform::text
