#pragma once
// The in-memory image of the settings file Zuv4.in4 and its byte layout.
//
// The file has no header, version or checksum: the fields below follow each
// other in this order, little-endian, without padding. Integers are 16 or 32
// bits as declared; a text is a 16-bit byte count followed by that many bytes
// of code page 932. Each field is named after the control whose value it
// carries (an index in parentheses becomes "_N": Text2(0) is Text2_0).
// Controls of the console carry the prefix frmCtl_, those of the display
// window Form1_; the others belong to the options dialog.
//
// Check boxes hold 0 or 1, option buttons 0 or -1, list selections the
// 0-based index or -1, colours 0x00BBGGRR, positions twips.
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

struct DataFoldersSection {
    std::string Text2_0;  // fare files (*.hy3)
    std::string Text2_1;  // broadcast files (*tp.csv)
    bool operator==(const DataFoldersSection&) const = default;
};

struct PanelOptionsSection {
    std::int16_t Check1 = 1;               // ticket-number labels shown
    std::int32_t Command5_0 = 0x008000;    // label colour, backlight OFF
    std::int32_t Command5_1 = 0x00C000;    // ON1
    std::int32_t Command5_2 = 0x00C000;    // ON2
    std::int16_t Combo2 = 0;               // ticket label style 0..11
    std::int16_t Check2 = 0;               // leading zero
    std::int16_t Option3_0 = -1;           // built-in panels automatically
    std::int16_t Option3_1 = 0;            // panels set individually
    std::int16_t Option3_7 = -1;           // OFF: built-in
    std::int16_t Option3_6 = 0;            // OFF: user panel
    std::int16_t Option3_3 = -1;           // ON1: built-in
    std::int16_t Option3_2 = 0;            // ON1: user panel
    std::int16_t Option3_4 = -1;           // ON2: built-in
    std::int16_t Option3_5 = 0;            // ON2: user panel
    std::string txtSelectPanel_0;          // OFF user panel picture
    std::string txtSelectPanel_1;          // ON1
    std::string txtSelectPanel_2;          // ON2
    bool operator==(const PanelOptionsSection&) const = default;
};

struct DigitOptionsSection {
    std::int32_t Command8_0 = 0x808080;  // digit background
    std::int32_t Command8_1 = 0x969696;  // unlit segments
    std::int32_t Command8_2 = 0x72D2F8;  // lit segments, RGB(248, 210, 114)
    std::int16_t Check3_0 = 0;           // order number in a cell
    std::int16_t Combo4_0 = 0;           // ... that cell
    std::int16_t Check3_4 = 0;           // ... counted from 0
    std::int16_t Check3_1 = 0;           // ticket number in a cell
    std::int16_t Combo4_1 = 0;
    std::int16_t Check3_2 = 0;           // route number in a cell
    std::int16_t Combo4_2 = 0;
    std::int16_t Check3_3 = 0;           // a fare-data column in a cell
    std::int16_t Combo4_4 = 0;           // ... that column
    std::int16_t Combo4_3 = 0;           // ... that cell
    bool operator==(const DigitOptionsSection&) const = default;
};

struct StopNameOptionsSection {
    std::int32_t Command9_0 = 0x808080;  // background
    std::int32_t Command9_1 = 0x00FFFF;  // text, RGB(255, 255, 0)
    std::int16_t Combo3 = -1;            // font option 0..4
    std::int16_t Check4 = 0;             // bold
    std::int16_t Combo6 = -1;            // 「次は」 display option 0..2
    std::int32_t Command9_2 = 0x00FFFF;  // 「次は」 colour
    std::int16_t Combo5 = -1;            // 「次は」 font option 0..3
    std::int16_t Check5 = 0;             // 「次は」 bold
    bool operator==(const StopNameOptionsSection&) const = default;
};

struct SoundOptionsSection {
    std::string txtSelectSound_0;   // route setting
    std::string txtSelectSound_1;   // reset
    std::int16_t Option2_0 = -1;    // step sound: always the one sound
    std::int16_t Option2_1 = 0;     // step sound: by a fare-data column
    std::int16_t Option6_0 = 0;     // step sound synchronous
    std::int16_t Option6_1 = -1;    // step sound asynchronous
    std::string txtSelectSound_7;   // the "always" step sound
    std::int16_t Combo1 = 0;        // the deciding column 0..149
    std::string txtSelectSound_8;   // column holds 1
    std::string txtSelectSound_9;   // ... 2
    std::string txtSelectSound_10;  // ... 3
    std::int16_t Option2_2 = -1;    // pre-broadcast: always the one sound
    std::int16_t Option2_3 = 0;     // pre-broadcast: by the entry's flag
    std::int16_t Option7_0 = -1;    // pre-broadcast synchronous
    std::int16_t Option7_1 = 0;     // pre-broadcast asynchronous
    std::string txtSelectSound_3;   // the "always" pre-broadcast sound
    std::string txtSelectSound_4;   // flag 1
    std::string txtSelectSound_5;   // flag 2
    std::string txtSelectSound_6;   // flag 3
    bool operator==(const SoundOptionsSection&) const = default;
};

struct PreviewOptionsSection {
    PreviewOptionsSection();
    std::int16_t chkUseSeiriPrev = 0;
    std::string txtSeiriPlgDir;      // ticket plug-in file
    std::int16_t Option4_0 = -1;     // date: system date at each drawing
    std::int16_t Option4_1 = 0;      // date: kept from the route setting
    std::int16_t Option4_2 = 0;      // date: the fixed date
    std::string Label10;             // the fixed date, "yyyy/mm/dd"; today in a fresh record
    bool operator==(const PreviewOptionsSection&) const = default;
};

struct ConsoleStateSection {
    std::int16_t HiddenEntryFrame = 0;   // entry frame last sent to the back
    std::int32_t frmCtl_HScroll1_0 = 1;  // scroll speed slider
    std::int32_t frmCtl_HScroll1_1 = 0;  // scroll start-wait slider
    std::int16_t frmCtl_Check2 = 0;      // late-night fare
    std::int16_t frmCtl_Check4 = 0;      // preview panel open
    std::int32_t frmCtl_Left = 0;        // console position, twips
    std::int32_t frmCtl_Top = 0;
    bool operator==(const ConsoleStateSection&) const = default;
};

struct DisplayPositionSection {
    std::int32_t Form1_Left = 0;  // display window position, twips
    std::int32_t Form1_Top = 0;
    bool operator==(const DisplayPositionSection&) const = default;
};

// Per-cell properties of the digit control, in file order.
struct CellDigitSetting {
    std::int16_t Shift = 0;
    std::int16_t ZeroMode = 0;
    std::int16_t FillZero = 0;
    bool operator==(const CellDigitSetting&) const = default;
};

struct SettingsRecord {
    DataFoldersSection DataFolders;
    PanelOptionsSection PanelOptions;
    DigitOptionsSection DigitOptions;
    StopNameOptionsSection StopNameOptions;
    SoundOptionsSection SoundOptions;
    PreviewOptionsSection PreviewOptions;
    ConsoleStateSection ConsoleState;
    DisplayPositionSection DisplayPosition;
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
    SettingsRecord record;     // valid when ok
    int errorNumber = 0;       // when not ok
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
