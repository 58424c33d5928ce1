// Real-style stop names against the readings a local passenger gives them
// and their romanised form on signs, with the program's dictionary and with
// the user's reading dictionary for the names no dictionary reads right.
// Measured on this table (MeCab alone): the IPA dictionary reads 57 of the 70
// names right, UniDic 52 (it reads 前 as ゼン, leaves 橋 unvoiced, 通り as
// トオリ); with the program's rules 64, and the rest need the user's dictionary.
// The second table (tests/platform/UnseenStopNames.h, 69 names of other
// kinds) was first read right 63 times and romanised right 55 times; the
// rules for brackets, kana words, loanwords inside words, counters, 第N,
// の and 番町 brought that to 64 and 64, and the five left are names of
// their own reading and a brand.
#include "platform/JapaneseReading.h"
#include "platform/NameReadings.h"
#include "platform/Romaji.h"
#include "tests/support/Seams.h"
#include "tests/support/TestSupport.h"

#include "tests/platform/UnseenStopNames.h"
#include "tests/support/Reader.h"

#include <gtest/gtest.h>

#include <mecab.h>

#include <fstream>
#include <memory>
#include <set>
#include <vector>
#include <string>

using namespace platform::reading;

namespace {

struct Name {
    const char* name;
    const char* reading;    // katakana, as a local passenger says it
    const char* romanised;  // as the sign writes it
    bool local;             // a reading the dictionary cannot know: the user's dictionary gives it
};

// Each kind of mistake: local and Ainu-derived readings; 町 as マチ or チョウ
// and 橋 as はし/ばし; names cut into dictionary words (〜の台, 〜ヶ丘, shrines);
// loanwords; and the sign suffixes.
const Name kNames[] = {
#include "StopNames.inc"
};

using testsupport::Given;
using testsupport::UnseenName;
const auto& kUnseen = testsupport::kUnseenStopNames;

// A reading as it sounds: a long vowel written ー or with its kana (チュー,
// チュウ; トー, トウ, トオ; エー, エイ) is one sound, and blanks and the
// pauses between words are not heard.
std::string sound(std::string_view kana) {
    static const std::u32string_view kRows[] = {U"アカサタナハマヤラワガザダバパャァ", U"イキシチニヒミリギジヂビピィ",
                                                U"ウクスツヌフムユルグズヅブプュゥ", U"エケセテネヘメレゲゼデベペェ",
                                                U"オコソトノホモヨロヲゴゾドボポョォ"};
    static constexpr std::string_view kVowels[] = {"ア", "イ", "ウ", "エ", "オ"};
    std::string out;
    int vowel = -1;  // of the last kana
    for (std::size_t i = 0; i < kana.size();) {
        const std::size_t at = i;
        const char32_t c = nextChar(kana, i);
        if (c == U' ' || c == U'、') continue;
        std::string_view ch = kana.substr(at, i - at);
        if (vowel >= 0 && (c == U'ー' || (c == U'ウ' && (vowel == 4 || vowel == 2)) || (c == U'イ' && vowel == 3)))
            ch = kVowels[vowel];
        else if (vowel == 4 && c == U'オ')
            ch = "オ";
        out += ch;
        vowel = -1;
        for (int v = 0; v < 5; ++v)
            if (kRows[v].find(c) != std::u32string_view::npos || ch == kVowels[v]) vowel = v;
    }
    return out;
}

std::string withoutBlanks(std::string s) {
    std::erase(s, ' ');
    return s;
}

using ScopedNameReadings = testsupport::Scoped<&setNameReadings>;

class StopNameReading : public ::testing::Test {
protected:
    static void SetUpTestSuite() { reader_ = testsupport::programReader(); }
    void SetUp() override { ASSERT_NE(reader_, nullptr) << "MeCab with the UTF-8 IPA dictionary"; }
    static void expectRead(const Name& n) {
        EXPECT_EQ(withoutBlanks(reader_->kanaReading(n.name)), n.reading) << n.name;
        EXPECT_EQ(platform::romaji::stopName(n.name, *reader_), n.romanised) << n.name;
    }
    // Read, said inside an announcement, and romanised.
    static void expectUnseen(const UnseenName& n) {
        // The pause a middle dot makes (、) is no part of the name's reading.
        std::string read = withoutBlanks(reader_->kanaReading(n.name));
        for (std::size_t at; (at = read.find("、")) != std::string::npos;)
            read.erase(at, std::string_view("、").size());
        EXPECT_EQ(read, n.reading) << n.name;
        const std::string said = reader_->pronunciation(std::string("次は、") + n.name + "です。");
        const std::string_view before = "ツギワ、", after = "デス。";
        ASSERT_TRUE(said.starts_with(before) && said.ends_with(after)) << n.name << ": " << said;
        EXPECT_EQ(sound(std::string_view(said).substr(before.size(), said.size() - before.size() - after.size())),
                  sound(n.reading))
            << n.name << ": " << said;
        EXPECT_EQ(platform::romaji::stopName(n.name, *reader_), n.romanised) << n.name;
    }
    static JapaneseReader* reader_;
};
JapaneseReader* StopNameReading::reader_ = nullptr;

TEST_F(StopNameReading, TheDictionaryReadsTheNamesItKnows) {
    ScopedNameReadings none(nullptr);
    for (const Name& n : kNames)
        if (!n.local) expectRead(n);
}

TEST_F(StopNameReading, TheUsersReadingDictionaryMendsTheRestEverywhere) {
    auto readings = std::make_shared<NameReadings>();
    for (const Name& n : kNames)
        if (n.local) readings->byName[n.name] = {toKatakana(n.reading), ""};
    ScopedNameReadings mine(readings);
    for (const Name& n : kNames) expectRead(n);
    // Inside an announcement the name is read as alone, and a reading
    // written in the text still comes first.
    EXPECT_EQ(reader_->pronunciation("次は、錦町です。"), "ツギワ、ニシキチョウデス。");
    EXPECT_EQ(reader_->pronunciation("次は、錦町《にしきまち》です。"), "ツギワ、ニシキマチデス。");
    // The sign suffix stays a suffix after a mended name.
    EXPECT_EQ(platform::romaji::stopName("旭町駅前", *reader_), "Asahicho-eki-mae");
}

// The names as the route on the board gives them: each is read as alone
// inside its announcement too.
std::shared_ptr<const NameReadings> unseenRoute() {
    std::vector<std::string> names;
    for (const UnseenName& n : kUnseen) names.emplace_back(n.name);
    return std::make_shared<const NameReadings>(routeNames(names, {}));
}

TEST_F(StopNameReading, NamesOfOtherKindsAreReadSaidAndRomanised) {
    ScopedNameReadings none(nullptr);
    testsupport::Scoped<&setRouteReadings> route(unseenRoute());
    for (const UnseenName& n : kUnseen)
        if (n.given == Given::None) expectUnseen(n);
}

TEST_F(StopNameReading, TheUsersReadingDictionaryGivesNamesOfOtherKindsTheirOwn) {
    auto readings = std::make_shared<NameReadings>();
    for (const UnseenName& n : kUnseen)
        if (n.given != Given::None)
            readings->byName[n.name] = {toKatakana(n.reading), n.given == Given::English ? n.romanised : ""};
    ScopedNameReadings mine(readings);
    testsupport::Scoped<&setRouteReadings> route(unseenRoute());
    for (const UnseenName& n : kUnseen) expectUnseen(n);
}

TEST(Dictionary, TheSystemsDefaultDictionaryIsNeverAsked) {
    // A private mecabrc naming another dictionary, as a machine with
    // unidic-mecab (or JUMAN) as Debian's default has.
    std::string other;
    for (const char* d : {"/var/lib/mecab/dic/unidic", "/var/lib/mecab/dic/juman-utf8"})
        if (std::ifstream(std::string(d) + "/sys.dic")) other = d;
    if (other.empty()) GTEST_SKIP() << "no second dictionary installed";
    const std::string rc = testsupport::makeTempDir() + "/mecabrc";
    testsupport::writeFile(rc, "dicdir = " + other + "\n");
    testsupport::ScopedEnv env("MECABRC", rc);
    // MeCab's own default is now the other dictionary...
    mecab_t* system = mecab_new2("");
    ASSERT_NE(system, nullptr);
    EXPECT_NE(std::string(mecab_dictionary_info(system)->filename).find(other), std::string::npos);
    mecab_destroy(system);
    // ...and the program still reads with its own.
    auto reader = JapaneseReader::open();
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->dictionaryDir(), kProgramDictionary);
    EXPECT_EQ(reader->kanaReading("本町三丁目"), "ホンマチ サンチョーメ");
    EXPECT_EQ(platform::romaji::stopName("市役所前", *reader), "Shiyakusho-mae");
}

TEST(Dictionary, ADictionaryOfAnotherLayoutOrEncodingIsRefusedWithOneMessage) {
    testsupport::MessageRecorder messages;
    // UniDic's and JUMAN's words have other fields, Debian's ipadic is EUC-JP.
    std::vector<std::string> refused;
    for (const char* d : {"/var/lib/mecab/dic/unidic", "/var/lib/mecab/dic/juman-utf8", "/var/lib/mecab/dic/ipadic"}) {
        if (!std::ifstream(std::string(d) + "/sys.dic")) continue;
        refused.push_back(d);
        EXPECT_FALSE(JapaneseReader::open(d)) << d;
        EXPECT_FALSE(JapaneseReader::open(d)) << d;  // asked again: no second message
    }
    if (refused.empty()) GTEST_SKIP() << "no dictionary of another layout installed";
    ASSERT_EQ(messages.messages().size(), refused.size());
    for (std::size_t k = 0; k < refused.size(); ++k) {
        EXPECT_NE(messages.messages()[k].text.find(refused[k]), std::string::npos);
        EXPECT_NE(messages.messages()[k].text.find("書かれた文字のまま読み上げます"), std::string::npos);
    }
    // No dictionary in the folder at all is no refusal of one.
    EXPECT_FALSE(JapaneseReader::open("/nonexistent/dic"));
    EXPECT_EQ(messages.messages().size(), refused.size());
}

}  // namespace
