/*
 * Checks that a settings record is turned into its binary form and back without any field moving,
 * changing size or being lost. The expected bytes are built by hand with a small writer or from
 * hex text, separately from the encoder, and compared as hex so that a failure shows the place.
 * One sample, with a record and its bytes side by side, serves the tests of order, cell count,
 * short files and bad text lengths. Most tests decode an altered copy of those bytes. The clock is
 * fixed throughout, because a fresh record contains the day's date.
 */
#include "settings/SettingsRecord.h"

#include "platform/Clock.h"
#include "platform/Cp932.h"
#include "platform/Errors.h"

#include "tests/support/Seams.h"
#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>

using settings::SettingsRecord;

namespace {

// Little-endian bytes written by hand, the way the file lays them out.
struct Bytes {
    // The bytes written so far. Each writer appends here and returns the object, so a section can
    // be written as one chain.
    std::string s;
    Bytes& i16(int v) {
        // The unsigned type makes the shifts well defined and keeps the two's complement form: -16
        // becomes F0 FF.
        auto u = static_cast<std::uint16_t>(v);
        s.push_back(char(u & 0xFF));
        s.push_back(char(u >> 8));
        return *this;
    }
    Bytes& i32(std::int64_t v) {
        // Only the low 32 bits are kept, so -300 becomes D4 FE FF FF.
        auto u = static_cast<std::uint32_t>(v);
        for (int i = 0; i < 4; ++i) s.push_back(char((u >> (8 * i)) & 0xFF));
        return *this;
    }
    // A text given in UTF-8, stored as count + code page 932.
    Bytes& text(const std::string& utf8) {
        std::string b = platform::cp932::encode(utf8);
        // The count is that of the encoded bytes, not of characters or UTF-8 bytes: /data/運賃 has 8
        // characters but gets a count of 10.
        i16(static_cast<int>(b.size()));
        s += b;
        return *this;
    }
};

// Reads byte values separated by white space, so the expected bytes can be set out in groups. A
// piece that is not a hex number makes stoi throw.
std::string fromHex(const std::string& hex) {
    std::istringstream in(hex);
    std::string out, byte;
    while (in >> byte) out.push_back(static_cast<char>(std::stoi(byte, nullptr, 16)));
    return out;
}

std::string toHex(std::string_view bytes) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    // The unsigned type matters: a byte of 80 or more in a signed char would give a negative index
    // into digits.
    for (unsigned char c : bytes) {
        if (!out.empty()) out += ' ';
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

class FixedToday : public ::testing::Test {
protected:
    // Set before the test body runs. A fresh record takes its fixed ticket date from this clock,
    // so its bytes are the same on any day.
    testsupport::ScopedClock today_{platform::clock::DateTime{2024, 5, 6, 12, 0, 0}};
};

// A record with a value of its own in every field, and the same record
// written out by hand in file order. The record takes any number, so every
// 16-bit field holds its place in the file (Check1, the third field, holds 3;
// a few are negative, to carry the sign): two fields swapped in the layout
// cannot go unnoticed.
struct Sample {
    SettingsRecord record;
    std::string bytes;
};

// Fills a section of the record, then appends the same values by hand in file order. A new field
// has to be added in both places, at its position in the file, or the layout tests compare
// different things.
Sample fullSample() {
    Sample x;
    SettingsRecord& r = x.record;
    Bytes b;
    r.DataFolders.Text2_0 = "/data/運賃";
    r.DataFolders.Text2_1 = "/data/放送";
    b.text("/data/運賃").text("/data/放送");

    // The buttons of Option3 are stored in the order 0, 1, 7, 6, 3, 2, 4, 5. The values 9 to -16
    // follow that order, not the index.
    auto& p = r.PanelOptions;
    p.Check1 = 3;
    p.Command5_0 = 0x010203;
    p.Command5_1 = 0x040506;
    p.Command5_2 = 0x070809;
    p.Combo2 = 7;
    p.Check2 = 8;
    p.Option3_0 = 9;
    p.Option3_1 = 10;
    p.Option3_7 = 11;
    p.Option3_6 = 12;
    p.Option3_3 = 13;
    p.Option3_2 = 14;
    p.Option3_4 = 15;
    p.Option3_5 = -16;
    p.txtSelectPanel_0 = "off.bmp";
    p.txtSelectPanel_1 = "on1.gif";
    p.txtSelectPanel_2 = "on2.jpg";
    b.i16(3).i32(0x010203).i32(0x040506).i32(0x070809).i16(7).i16(8);
    b.i16(9).i16(10).i16(11).i16(12).i16(13).i16(14).i16(15).i16(-16);
    b.text("off.bmp").text("on1.gif").text("on2.jpg");

    // The order is irregular here too: Check3_4 stands right after Combo4_0, and Combo4_4 comes
    // before Combo4_3.
    auto& d = r.DigitOptions;
    d.Command8_0 = 0x0A0B0C;
    d.Command8_1 = 0x0D0E0F;
    d.Command8_2 = 0x101112;
    d.Check3_0 = 23;
    d.Combo4_0 = 24;
    d.Check3_4 = 25;
    d.Check3_1 = 26;
    d.Combo4_1 = 27;
    d.Check3_2 = 28;
    d.Combo4_2 = 29;
    d.Check3_3 = 30;
    d.Combo4_4 = 31;
    d.Combo4_3 = 32;
    b.i32(0x0A0B0C).i32(0x0D0E0F).i32(0x101112);
    b.i16(23).i16(24).i16(25).i16(26).i16(27).i16(28).i16(29).i16(30).i16(31).i16(32);

    auto& n = r.StopNameOptions;
    n.Command9_0 = 0x131415;
    n.Command9_1 = 0x161718;
    n.Combo3 = 35;
    n.Check4 = 36;
    n.Combo6 = 37;
    n.Command9_2 = 0x191A1B;
    n.Combo5 = 39;
    n.Check5 = 40;
    b.i32(0x131415).i32(0x161718).i16(35).i16(36).i16(37).i32(0x191A1B).i16(39).i16(40);

    // Sounds 3 to 6 come last in this section, after 7 to 10 and the option buttons.
    auto& s = r.SoundOptions;
    s.txtSelectSound_0 = "s0.wav";
    s.txtSelectSound_1 = "s1.wav";
    s.Option2_0 = 43;
    s.Option2_1 = 44;
    s.Option6_0 = 45;
    s.Option6_1 = 46;
    s.txtSelectSound_7 = "s7.mp3";
    s.Combo1 = 48;
    s.txtSelectSound_8 = "s8.mid";
    s.txtSelectSound_9 = "s9.mid";
    s.txtSelectSound_10 = "s10.mid";
    s.Option2_2 = 52;
    s.Option2_3 = 53;
    s.Option7_0 = 54;
    s.Option7_1 = -55;
    // A name in Japanese makes the count differ from the number of characters: 4 characters of 2
    // bytes plus ".wav" give 12.
    s.txtSelectSound_3 = "チャイム.wav";
    s.txtSelectSound_4 = "s4.wav";
    s.txtSelectSound_5 = "s5.wav";
    s.txtSelectSound_6 = "s6.wav";
    b.text("s0.wav").text("s1.wav").i16(43).i16(44).i16(45).i16(46).text("s7.mp3").i16(48);
    b.text("s8.mid").text("s9.mid").text("s10.mid").i16(52).i16(53).i16(54).i16(-55);
    b.text("チャイム.wav").text("s4.wav").text("s5.wav").text("s6.wav");

    auto& w = r.PreviewOptions;
    w.chkUseSeiriPrev = 60;
    w.txtSeiriPlgDir = "plugin.4SP";
    w.Option4_0 = 62;
    w.Option4_1 = 63;
    w.Option4_2 = -64;
    w.Label10 = "2009/01/05";
    b.i16(60).text("plugin.4SP").i16(62).i16(63).i16(-64).text("2009/01/05");

    auto& c = r.ConsoleState;
    c.HiddenEntryFrame = 66;
    c.frmCtl_HScroll1_0 = 1500;
    c.frmCtl_HScroll1_1 = 2500;
    c.frmCtl_Check2 = 69;
    c.frmCtl_Check4 = 70;
    c.frmCtl_Left = -300;
    // 70000 does not fit in 16 bits, so this field shows that positions take four bytes; -300 in
    // the field before it shows that they keep their sign.
    c.frmCtl_Top = 70000;
    b.i16(66).i32(1500).i32(2500).i16(69).i16(70).i32(-300).i32(70000);

    r.DisplayPosition.Form1_Left = 1234567;
    r.DisplayPosition.Form1_Top = -15;
    b.i32(1234567).i32(-15);

    for (int i = 0; i < 17; ++i) {
        // The remainder keeps the values within 24 bits, and the added index keeps them apart:
        // entry 3 is 300003 in hex, and entry 16 is 10 in hex where entry 0 is 0.
        r.CustomColours[i] = 0x00100000 * (i % 16) + i;
        b.i32(r.CustomColours[i]);
    }
    // The cell count stands in front of the cells as a 16-bit number.
    b.i16(24);
    for (int i = 0; i < 24; ++i) {
        // Each cell is three 16-bit numbers, 6 bytes, so the 24 cells take 144. The steps of 100
        // keep the three apart in the bytes.
        r.CellDigitSettings[i] = {std::int16_t(i), std::int16_t(100 + i), std::int16_t(200 + i)};
        b.i16(i).i16(100 + i).i16(200 + i);
    }
    x.bytes = b.s;
    return x;
}

}  // namespace

using SettingsRecordLayout = FixedToday;

TEST_F(SettingsRecordLayout, FreshRecordWritesTheFirstStartBytes) {
    std::string bytes = settings::encode(SettingsRecord());
    // DataFolders, PanelOptions, DigitOptions, StopNameOptions.
    std::string first98 = fromHex(
        "00 00 00 00 "
        "01 00 00 80 00 00 00 C0 00 00 00 C0 00 00 00 00 00 00 "
        "FF FF 00 00 FF FF 00 00 FF FF 00 00 FF FF 00 00 00 00 00 00 00 00 "
        "80 80 80 00 96 96 96 00 F8 D2 72 00 "
        "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
        "80 80 80 00 FF FF 00 00 FF FF 00 00 FF FF FF FF 00 00 FF FF 00 00");
    // 98 is the size of the first four sections with empty texts: 4 + 40 + 32 + 22. This guards
    // the hex text above against a missing or extra byte.
    ASSERT_EQ(first98.size(), 98u);
    ASSERT_GE(bytes.size(), 98u);
    EXPECT_EQ(toHex(bytes.substr(0, 98)), toHex(first98));

    // The only text a first start fills is today's fixed ticket date.
    EXPECT_EQ(bytes.size(), settings::kFixedSize + 10);
    std::string rest = Bytes()
                           .text("")
                           .text("")
                           .i16(-1)
                           .i16(0)
                           .i16(0)
                           .i16(-1)
                           .text("")
                           .i16(0)
                           .text("")
                           .text("")
                           .text("")
                           .i16(-1)
                           .i16(0)
                           .i16(-1)
                           .i16(0)
                           .text("")
                           .text("")
                           .text("")
                           .text("")  // SoundOptions
                           .i16(0)
                           .text("")
                           .i16(-1)
                           .i16(0)
                           .i16(0)
                           .text("2024/05/06")  // PreviewOptions
                           .i16(0)
                           .i32(1)
                           .i32(0)
                           .i16(0)
                           .i16(0)
                           .i32(0)
                           .i32(0)  // ConsoleState
                           .s;
    // Compared over the length of the expected part only; what lies behind it is checked next.
    EXPECT_EQ(toHex(bytes.substr(98, rest.size())), toHex(rest));
    // Positions, custom colours and cells are zero around the count 24.
    std::string tail = bytes.substr(98 + rest.size());
    // The 8 bytes of the position and 68 of the 17 colours come first. Then 18 hex is the low byte
    // of the count 24, and the single zero counted in with the 144 bytes of the cells is its high
    // byte.
    EXPECT_EQ(tail, std::string(8 + 68, '\0') + "\x18" + std::string(1 + 144, '\0'));
}

TEST_F(SettingsRecordLayout, LengthIsTheFixedPartPlusTheTextBytes) {
    SettingsRecord r;
    // With the date gone no text has any bytes, so the size is that of the numbers and the text
    // counts alone.
    r.PreviewOptions.Label10.clear();
    EXPECT_EQ(settings::encode(r).size(), 392u);

    // Three ASCII and two Japanese characters take 7 bytes.
    r.DataFolders.Text2_0 = "abc運賃";
    r.SoundOptions.txtSelectSound_6 = "ｱｲ";  // half-width katakana: one byte each
    std::string bytes = settings::encode(r);
    EXPECT_EQ(bytes.size(), 392u + 7 + 2);
    // Nine bytes are the 2-byte count and the 7 bytes it announces.
    EXPECT_EQ(toHex(bytes.substr(0, 9)), toHex(Bytes().i16(7).s + "abc" + platform::cp932::encode("運賃")));
}

TEST_F(SettingsRecordLayout, EveryFieldIsWrittenAndReadInFileOrder) {
    Sample x = fullSample();
    // Tests writing by itself against the bytes made by hand. A round trip alone would not notice
    // two fields swapped the same way in encode and decode.
    EXPECT_EQ(toHex(settings::encode(x.record)), toHex(x.bytes));

    settings::DecodeResult d = settings::decode(x.bytes);
    ASSERT_TRUE(d.ok) << d.errorNumber;
    // The sections are compared one at a time so that a failure names the one at fault; the
    // comparison of the whole record at the end covers the rest, such as CellCount.
    EXPECT_EQ(d.record.DataFolders, x.record.DataFolders);
    EXPECT_EQ(d.record.PanelOptions, x.record.PanelOptions);
    EXPECT_EQ(d.record.DigitOptions, x.record.DigitOptions);
    EXPECT_EQ(d.record.StopNameOptions, x.record.StopNameOptions);
    EXPECT_EQ(d.record.SoundOptions, x.record.SoundOptions);
    EXPECT_EQ(d.record.PreviewOptions, x.record.PreviewOptions);
    EXPECT_EQ(d.record.ConsoleState, x.record.ConsoleState);
    EXPECT_EQ(d.record.DisplayPosition, x.record.DisplayPosition);
    EXPECT_EQ(d.record.CustomColours, x.record.CustomColours);
    EXPECT_EQ(d.record.CellDigitSettings, x.record.CellDigitSettings);
    EXPECT_EQ(d.record, x.record);

    // Bytes after the last field are not part of the record.
    settings::DecodeResult longer = settings::decode(x.bytes + "trailing");
    ASSERT_TRUE(longer.ok);
    EXPECT_EQ(longer.record, x.record);
}

TEST_F(SettingsRecordLayout, TheCellCountIsAlwaysWrittenAs24AndIgnoredOnReading) {
    Sample x = fullSample();
    // The count lies just before the cells, which end the file, so it is found from the end: 144
    // bytes of cells and 2 of its own. The texts before it may have any length.
    const std::size_t countAt = x.bytes.size() - 144 - 2;
    for (int count : {0, 7, 25, -1}) {
        SCOPED_TRACE(count);
        std::string bytes = x.bytes;
        bytes.replace(countAt, 2, Bytes().i16(count).s);
        settings::DecodeResult d = settings::decode(bytes);
        ASSERT_TRUE(d.ok);
        // The number read is kept in CellCount but does not steer the reading: 24 cells are read
        // even for 0 or -1, and encoding writes 24 again, which restores the original bytes.
        EXPECT_EQ(d.record.CellCount, count);
        EXPECT_EQ(d.record.CellDigitSettings, x.record.CellDigitSettings);
        EXPECT_EQ(settings::encode(d.record), x.bytes);
    }
}

TEST_F(SettingsRecordLayout, FieldsAfterTheEndOfAShortFileKeepTheirValues) {
    Sample x = fullSample();
    // Cut after StopNameOptions: the first four sections take the file's
    // values, the rest keep those of the record read into (a fresh one here).
    std::size_t cut = x.bytes.find(Bytes().i32(0x131415).s);  // Command9(0), first of StopNameOptions
    ASSERT_NE(cut, std::string::npos);
    // StopNameOptions takes 22 bytes: three colours of 4 and five numbers of 2. The cut thus falls
    // exactly between two sections.
    cut += 22;
    const SettingsRecord fresh;
    // The second argument supplies the values for fields the bytes do not reach.
    settings::DecodeResult d = settings::decode(std::string_view(x.bytes).substr(0, cut), fresh);
    ASSERT_TRUE(d.ok) << d.errorNumber;
    EXPECT_EQ(d.record.DataFolders, x.record.DataFolders);
    EXPECT_EQ(d.record.PanelOptions, x.record.PanelOptions);
    EXPECT_EQ(d.record.DigitOptions, x.record.DigitOptions);
    EXPECT_EQ(d.record.StopNameOptions, x.record.StopNameOptions);
    EXPECT_EQ(d.record.SoundOptions, fresh.SoundOptions);
    EXPECT_EQ(d.record.PreviewOptions, fresh.PreviewOptions);
    EXPECT_EQ(d.record.ConsoleState, fresh.ConsoleState);
    // The cut comes long before the count, so the 24 is the fresh record's own.
    EXPECT_EQ(d.record.CellCount, 24);

    // A file too short for both texts of its first section is none: an
    // empty one, one cut inside the second count. Two empty texts are enough.
    for (std::string_view tooShort : {std::string_view(), std::string_view("\0\0\0", 3)}) {
        settings::DecodeResult r = settings::decode(tooShort, fresh);
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(r.tooShort);
        EXPECT_EQ(r.errorNumber, platform::err::kInputPastEnd);
    }
    // The length is given because the text is made of zero bytes; taken as a C string it would be
    // empty. The four bytes are two counts of 0, and Check1 then keeps its starting value of 1.
    settings::DecodeResult folders = settings::decode(std::string_view("\0\0\0\0", 4), fresh);
    ASSERT_TRUE(folders.ok);
    EXPECT_EQ(folders.record.PanelOptions.Check1, 1) << "kept";
}

TEST_F(SettingsRecordLayout, EveryCutOfAFileReadsWhatIsThereOrFailsInsideAText) {
    // Whatever the length, the fields that are wholly there are read and the
    // rest keep their values (reading over the full record gives it back), or
    // the cut falls inside a text's bytes or the first section and fails.
    Sample x = fullSample();
    int failures = 0;
    // Starts with no bytes and includes the whole file. Both folder texts take 12 bytes, so cuts 0
    // to 23 fail and 24 is the first to succeed. A cut at 25 splits Check1, which then keeps its
    // value instead of failing.
    for (std::size_t cut = 0; cut <= x.bytes.size(); ++cut) {
        SCOPED_TRACE(cut);
        settings::DecodeResult d = settings::decode(std::string_view(x.bytes).substr(0, cut), x.record);
        if (d.ok) {
            EXPECT_EQ(d.record, x.record);
            // The same cut read over a fresh record: success means the first section was complete,
            // so its folders must come from the bytes and not from the record passed in above.
            settings::DecodeResult over = settings::decode(std::string_view(x.bytes).substr(0, cut));
            EXPECT_EQ(over.record.DataFolders, x.record.DataFolders);
        } else {
            ++failures;
            EXPECT_EQ(d.errorNumber, platform::err::kInputPastEnd);
            EXPECT_EQ(d.description, platform::errorDescription(platform::err::kInputPastEnd));
        }
    }
    // Makes sure the branch for failures was reached, so its checks were not skipped altogether.
    EXPECT_GT(failures, 0);
    EXPECT_TRUE(settings::decode(x.bytes).ok);
}

TEST_F(SettingsRecordLayout, BadTextCountsFail) {
    Sample x = fullSample();
    // The search text includes the count, so the position is that of Label10's count; its text
    // starts 2 bytes further on.
    const std::size_t label10At = x.bytes.find(Bytes().text("2009/01/05").s);
    ASSERT_NE(label10At, std::string::npos);
    // A negative count is an invalid call whatever follows it, while a positive count larger than
    // the bytes left is input past the end. The cut text keeps its count of 10 but only 4 bytes;
    // the count 32767 is put over the old one in an otherwise whole file.
    struct Case {
        const char* name;
        std::string bytes;
        int error;
    } cases[] = {
        {"negative first count", Bytes().i16(-1).s + x.bytes.substr(2), platform::err::kInvalidCall},
        {"count -32768", Bytes().i16(-32768).s + x.bytes.substr(2), platform::err::kInvalidCall},
        {"count past the end", Bytes().i16(10).s + "abc", platform::err::kInputPastEnd},
        {"later text cut", x.bytes.substr(0, label10At + 2 + 4), platform::err::kInputPastEnd},
        {"later text too long", x.bytes.substr(0, label10At) + Bytes().i16(32767).s + x.bytes.substr(label10At + 2),
         platform::err::kInputPastEnd},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        settings::DecodeResult d = settings::decode(c.bytes);
        EXPECT_FALSE(d.ok);
        EXPECT_EQ(d.errorNumber, c.error);
        EXPECT_EQ(d.description, platform::errorDescription(c.error));
    }
}

TEST_F(SettingsRecordLayout, TextsOfMoreThan32767BytesCannotBeWritten) {
    SettingsRecord r;
    // 32767 is the largest count a signed 16-bit number can hold, so this text must still be
    // written and read back in full.
    r.SoundOptions.txtSelectSound_10 = std::string(32767, 'a');
    std::string bytes = settings::encode(r);
    settings::DecodeResult d = settings::decode(bytes);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.record.SoundOptions.txtSelectSound_10.size(), 32767u);

    r.SoundOptions.txtSelectSound_10 = std::string(32766, 'a') + "駅";  // 32768 bytes in code page 932
    try {
        settings::encode(r);
        // Reached only if encode returns. The text has just 32767 characters, so a limit that
        // counted characters instead of encoded bytes would end up here.
        FAIL() << "no error";
    } catch (const platform::RuntimeError& e) {
        EXPECT_EQ(e.number(), platform::err::kOverflow);
    }
}
