#include "platform/JapaneseReading.h"

#include <gtest/gtest.h>

using namespace platform::reading;

namespace {

class Reading : public ::testing::Test {
protected:
    static void SetUpTestSuite() { reader_ = JapaneseReader::open().release(); }
    static void TearDownTestSuite() {
        delete reader_;
        reader_ = nullptr;
    }
    void SetUp() override { ASSERT_NE(reader_, nullptr) << "MeCab with the UTF-8 IPA dictionary"; }
    static std::string say(const std::string& text) { return reader_->pronunciation(text); }
    static JapaneseReader* reader_;
};
JapaneseReader* Reading::reader_ = nullptr;

bool hasKanjiOrMarks(const std::string& s) {
    for (const char* mark : {"《", "》", "｜", "|", "・", "〜", "「"})
        if (s.find(mark) != std::string::npos) return true;
    // Any CJK ideograph: UTF-8 lead bytes E4..E9 cover U+4000..U+9FFF.
    for (unsigned char c : s)
        if (c >= 0xE4 && c <= 0xE9) return true;
    return false;
}

}  // namespace

TEST_F(Reading, TextBecomesItsPronunciationInKatakana) {
    struct Case {
        const char* text;
        const char* spoken;
    };
    const Case cases[] = {
        // The particles は and へ are said ワ and エ.
        {"次は、市役所前です。", "ツギワ、シヤクショマエデス。"},
        {"駅へ行きます", "エキエ イキマス"},
        // Kana stay; hiragana become katakana.
        {"バスのりば", "バス ノリバ"},
        // Half-width katakana is read as full-width.
        {"ｶﾞｲﾄﾞﾌﾞｯｸ", "ガイドブック"},
        // Numbers are read out (the engine says 10000 as ジュウセン).
        {"運賃は220円です。", "ウンチンワ ニヒャクニジュウエンデス。"},
        {"１２番のりば", "ジュウニバン ノリバ"},
        {"1,500円", "センゴヒャクエン"},
        {"1億2000万人", "イチオクニセンマンニン"},
        // ・ and 〜 confuse the engine: a pause and a break instead.
        {"バス・タクシー〜乗り場", "バス、タクシー ノリバ"},
        // Brackets are not spoken; a pause before the full stop merges.
        {"「ご乗車ありがとうございます、。」", "ゴジョーシャ アリガトーゴザイマス。"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(say(c.text), c.spoken) << c.text;
}

TEST_F(Reading, WordsOfTheBusTradeAreReadAsDriversSayThem) {
    struct Case {
        const char* text;
        const char* spoken;
    };
    const Case cases[] = {
        {"お降りの方はお知らせください。", "オオリノ カタワ オシラセクダサイ。"},
        {"こちらでお降りになり", "コチラデ オオリニ ナリ"},
        {"このバスは駅前行きです。", "コノ バスワ エキマエ ユキデス。"},
        // Where the same letters mean something else, they keep their reading.
        {"駅の方へ行きます", "エキノホーエ イキマス"},
        // A reading written in the text wins.
        {"お降《ふ》り", "オフリ"},
    };
    for (const auto& c : cases) EXPECT_EQ(say(c.text), c.spoken) << c.text;
}

TEST_F(Reading, NothingButKanaLettersAndPausesReachesTheEngine) {
    for (const char* text : {"毎度ご乗車ありがとうございます。次は、３丁目・中央病院前〜です！",
                             "「整理券」をお取りください（後払い）", "廿"})
        EXPECT_FALSE(hasKanjiOrMarks(say(text))) << text << " → " << say(text);
}

TEST_F(Reading, RubyReadingReplacesTheWordBeforeIt) {
    struct Case {
        const char* text;
        const char* spoken;
    };
    const Case cases[] = {
        // The run of kanji before 《 is the word.
        {"次は、上石神井《かみしゃくじい》です。", "ツギワ、カミシャクジイデス。"},
        // Ruby on one kanji of a word MeCab reads as a whole.
        {"見降《みお》ろす", "ミオロス"},
        // ｜ marks a word that is not a run of kanji.
        {"｜お降り《おおり》", "オオリ"},
        // Letters before 《 are a word too.
        {"ＪＲ《じぇいあーる》駅", "ジェイアールエキ"},
        // After kana the reading is said where it stands.
        {"《はじめ》です", "ハジメデス"},
        // Each reading has its own word; the second does not reach back.
        {"東京《とうきょう》都《と》", "トウキョウ ト"},
        // An empty reading silences the word.
        {"漢字《》です", "デス"},
        // A 《 without 》 and a lone 》 are just not spoken.
        {"です》", "デス"},
    };
    for (const auto& c : cases) EXPECT_EQ(say(c.text), c.spoken) << c.text;
}

TEST(RubyNotation, SplitsWordsAndReadingsOutOfTheText) {
    RubyText r = parseRuby("A霞ヶ関《かすみがせき》へ｜お降り《おおり》、未完《みかん");
    EXPECT_EQ(r.text, "A霞ヶ関へお降り、未完みかん");
    ASSERT_EQ(r.spans.size(), 2u);
    EXPECT_EQ(r.text.substr(r.spans[0].begin, r.spans[0].end - r.spans[0].begin), "霞ヶ関");
    EXPECT_EQ(r.spans[0].reading, "かすみがせき");
    EXPECT_EQ(r.text.substr(r.spans[1].begin, r.spans[1].end - r.spans[1].begin), "お降り");
    EXPECT_EQ(r.spans[1].reading, "おおり");

    // Before 《 a letter: letters, digits and kanji together make the word;
    // punctuation ends it.
    RubyText l = parseRuby("、3丁目A《さんちょうめえー》");
    ASSERT_EQ(l.spans.size(), 1u);
    EXPECT_EQ(l.text.substr(l.spans[0].begin), "3丁目A");
}

TEST(NumberReading, SaysNumbersWithTheirSoundChanges) {
    struct Case {
        const char* digits;
        const char* spoken;
    };
    const Case cases[] = {
        {"0", "ゼロ"},          {"1", "イチ"},           {"10", "ジュウ"},
        {"14", "ジュウヨン"},   {"100", "ヒャク"},       {"300", "サンビャク"},
        {"600", "ロッピャク"},  {"800", "ハッピャク"},   {"1000", "セン"},
        {"3000", "サンゼン"},   {"8000", "ハッセン"},    {"10000", "イチマン"},
        {"15000", "イチマンゴセン"}, {"2024", "ニセンニジュウヨン"},
        {"10000000", "イッセンマン"}, {"100000001", "イチオクイチ"},
        {"1000000000000", "イッチョウ"}, {"100000000000000", "ヒャクチョウ"},
        // Leading zeros and very long numbers: digit by digit.
        {"0120", "ゼロイチニゼロ"},
        {"12345678901234567", "イチニサンヨンゴロクナナハチキュウゼロイチニサンヨンゴロクナナ"},
    };
    for (const auto& c : cases) EXPECT_EQ(readNumber(c.digits), c.spoken) << c.digits;
}

TEST(Dictionary, OnlyAUtf8DictionaryThatExistsOpens) {
    std::string dir = defaultDictionaryDir();
    EXPECT_TRUE(JapaneseReader::open(dir)) << dir;
    EXPECT_FALSE(JapaneseReader::open("/nonexistent/dic"));
    // Debian's EUC-JP build of the same dictionary would garble every word.
    EXPECT_FALSE(JapaneseReader::open("/var/lib/mecab/dic/ipadic"));
}
