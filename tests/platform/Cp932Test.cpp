#include "platform/Cp932.h"

#include <gtest/gtest.h>

#include <chrono>

using namespace platform::cp932;

TEST(Cp932, RoundTripsJapaneseAndAscii) {
    struct Case {
        std::string utf8;
        std::string bytes;
    } cases[] = {
        {"次は", "\x8E\x9F\x82\xCD"},
        {"ABC", "ABC"},
        {"ｱｲ", "\xB1\xB2"},  // half-width katakana: one byte each
        {"１２", "\x82\x50\x82\x51"},
        {"～", "\x81\x60"},  // the full-width tilde of code page 932
        {"①", "\x87\x40"},   // an NEC special character
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(encode(c.utf8), c.bytes) << c.utf8;
        EXPECT_EQ(decode(c.bytes), c.utf8) << c.utf8;
        EXPECT_EQ(tryEncode(c.utf8).value_or("<none>"), c.bytes);
    }
}

// A whole broadcast or fare file is converted at once. Half-width katakana
// grow from one byte to three, so the output outgrows its input. Converting
// through a small buffer took time in proportion to the square of the length
// (nearly two seconds for these two megabytes); it must stay far below that.
TEST(Cp932, LongTextsConvertWholeAndInLinearTime) {
    const std::string pieceUtf8 = "次は、ｱｲｳ ABC①～\r\n";
    const std::string pieceBytes = "\x8E\x9F\x82\xCD\x81\x41\xB1\xB2\xB3 ABC\x87\x40\x81\x60\r\n";
    std::string utf8, bytes;
    while (bytes.size() < 2'000'000) {
        utf8 += pieceUtf8;
        bytes += pieceBytes;
    }
    const auto start = std::chrono::steady_clock::now();
    const std::string decoded = decode(bytes);
    const std::string encoded = encode(utf8);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_TRUE(decoded == utf8) << "decoded " << decoded.size() << " of " << utf8.size() << " bytes";
    EXPECT_TRUE(encoded == bytes) << "encoded " << encoded.size() << " of " << bytes.size() << " bytes";
    EXPECT_LT(std::chrono::duration<double>(elapsed).count(), 0.5);
}

TEST(Cp932, UnmappableCharactersBecomeOneQuestionMarkEach) {
    EXPECT_EQ(encode("A\xF0\x9F\x98\x80"
                     "B"),
              "A?B");  // an emoji
    EXPECT_EQ(encode("é駅"), "?\x89\x77");
    EXPECT_FALSE(tryEncode("é").has_value());
    EXPECT_EQ(firstUnmappable("駅é前"), "é");
    EXPECT_EQ(firstUnmappable("駅前"), "");
}

TEST(Cp932, InvalidBytesDecodeAsReplacementCharacters) {
    EXPECT_EQ(decode("A\x82"), "A\xEF\xBF\xBD");    // lead byte cut off at the end
    EXPECT_EQ(decode("\x82 B"), "\xEF\xBF\xBD B");  // bad trail byte read again
    EXPECT_EQ(decode("\xA0"
                     "A"),
              "\xEF\xBF\xBD"
              "A");  // byte with no character
    EXPECT_EQ(decode("\x85\x40"
                     "A"),
              "\xEF\xBF\xBD"
              "A");  // unassigned pair: one character
}

TEST(Cp932, LeadBytes) {
    EXPECT_TRUE(isLeadByte(0x81));
    EXPECT_TRUE(isLeadByte(0x9F));
    EXPECT_TRUE(isLeadByte(0xE0));
    EXPECT_TRUE(isLeadByte(0xFC));
    EXPECT_FALSE(isLeadByte(0x80));
    EXPECT_FALSE(isLeadByte(0xA0));
    EXPECT_FALSE(isLeadByte(0xB1));
    EXPECT_FALSE(isLeadByte('A'));
}

TEST(Cp932, BytesThatAreNoCharacterCanBeKeptForWritingBack) {
    const std::string cases[] = {
        std::string("/x\x85\x40y"),  // a pair without a character
        std::string("\x81"),         // a lead byte cut off at the end
        std::string("a\xFD\xFE\xFF"
                    "b"),                 // bytes code page 932 never uses
        std::string("\x83\x5E\x83\x8C"),  // plain text: タレ
    };
    for (const std::string& bytes : cases) {
        std::string text = platform::cp932::decodeKeepingBytes(bytes);
        EXPECT_EQ(platform::cp932::encodeKeepingBytes(text), bytes);
    }
    EXPECT_EQ(platform::cp932::decodeKeepingBytes("\x83\x5E"), "タ");
    EXPECT_EQ(platform::cp932::encodeKeepingBytes("caf\xC3\xA9"), "caf?") << "what has no code stays '?'";
}
