#pragma once
// The in-memory image of the settings file Zuv4.in4 and its byte layout.
//
// The file has no header, version or checksum: the fields of SettingsFields.h,
// then those below, follow each other in this order, little-endian, without
// padding. Integers are 16 or 32 bits as declared; a text is a 16-bit byte
// count followed by that many bytes of code page 932. Each field is named
// after the control whose value it carries (an index in parentheses becomes
// "_N": Text2(0) is Text2_0). Controls of the console carry the prefix
// frmCtl_, those of the display window Form1_; the others belong to the
// options dialog.
//
// Check boxes hold 0 or 1, option buttons 0 or -1, list selections the
// 0-based index or -1, colours 0x00BBGGRR, positions twips.
#include "settings/SettingsFields.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace settings {

inline constexpr int kCustomColourCount = 17;
inline constexpr int kCellCount = 24;

// Size of the file when every text is empty.
inline constexpr std::size_t kFixedSize = 392;
inline constexpr int kTextCount = 17;
// Largest file the layout can describe: every text at its longest.
inline constexpr std::size_t kMaxEncodedSize = kFixedSize + kTextCount * 32767u;

// Today's date as a fresh record's fixed ticket date (Label10), from
// platform::clock.
std::string todaysTicketDate();

namespace fieldtypes {
using i16 = std::int16_t;
using i32 = std::int32_t;
using text = std::string;
}  // namespace fieldtypes

// The sections, one struct each (DataFoldersSection, PanelOptionsSection, ...),
// with the members and initial values of SettingsFields.h.
#define ZUV_RECORD_OPTION(type, control, initial) ::settings::fieldtypes::type control = initial;
#define ZUV_RECORD_ELEMENT(type, control, i, initial) ::settings::fieldtypes::type control##_##i = initial;
// clang-format off
#define ZUV_RECORD_SECTION(Name)                                                    \
    struct Name##Section {                                                          \
        ZUV_FIELDS_##Name(ZUV_RECORD_OPTION, ZUV_RECORD_ELEMENT, ZUV_RECORD_OPTION) \
        bool operator==(const Name##Section&) const = default;                      \
    };
// clang-format on
ZUV_OPTION_SECTIONS(ZUV_RECORD_SECTION)
ZUV_STATE_SECTIONS(ZUV_RECORD_SECTION)
#undef ZUV_RECORD_SECTION
#undef ZUV_RECORD_ELEMENT
#undef ZUV_RECORD_OPTION

// Per-cell properties of the digit control, in file order.
struct CellDigitSetting {
    std::int16_t Shift = 0;
    std::int16_t ZeroMode = 0;
    std::int16_t FillZero = 0;
    bool operator==(const CellDigitSetting&) const = default;
};

struct SettingsRecord {
#define ZUV_RECORD_MEMBER(Name) Name##Section Name;
    ZUV_OPTION_SECTIONS(ZUV_RECORD_MEMBER)
    ZUV_STATE_SECTIONS(ZUV_RECORD_MEMBER)
#undef ZUV_RECORD_MEMBER
    // The colour picker's custom colours: live for the whole run.
    std::array<std::int32_t, kCustomColourCount> CustomColours{};
    // The cell count as read; the file always gets 24 and 24 entries follow
    // whatever this says.
    std::int16_t CellCount = kCellCount;
    // Degit(1)..Degit(24).
    std::array<CellDigitSetting, kCellCount> CellDigitSettings{};
    bool operator==(const SettingsRecord&) const = default;
};

// The exact bytes of the file. A text longer than 32767 bytes in code page
// 932 cannot be stored: raises error 6 (overflow). Characters without a code
// page 932 code are written as '?' (the options dialog lets no such path in);
// bytes that were not code page 932 when read are written back as they were.
std::string encode(const SettingsRecord& record);

struct DecodeResult {
    bool ok = false;
    SettingsRecord record;  // valid when ok
    int errorNumber = 0;    // when not ok
    std::string description;
    // The file ended before its first section did (an empty file too).
    bool tooShort = false;
};

// Reads a file's bytes over `base`: fields after the end of a short file keep
// the base's values; bytes after the last field are ignored. A text whose
// count is negative (error 5), whose bytes run past the end, or a file too
// short to hold both texts of its first section (error 62) fails.
DecodeResult decode(std::string_view bytes, const SettingsRecord& base = SettingsRecord());

}  // namespace settings
