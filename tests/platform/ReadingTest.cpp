#include "platform/JapaneseReading.h"

#include "tests/support/Reader.h"

#include <gtest/gtest.h>

#include <vector>

using namespace platform::reading;

namespace {

class Reading : public ::testing::Test {
protected:
    static void SetUpTestSuite() { reader_ = testsupport::programReader(); }
    void SetUp() override { ASSERT_NE(reader_, nullptr) << "MeCab with the UTF-8 IPA dictionary"; }
    static std::string say(const std::string& text) { return reader_->pronunciation(text); }
    // Each text against what the speech engine must be given for it.
    struct Case {
        const char* text;
        const char* spoken;
    };
    static void expectSaid(const std::vector<Case>& cases) {
        for (const auto& c : cases) EXPECT_EQ(say(c.text), c.spoken) << c.text;
    }
    static JapaneseReader* reader_;
};
JapaneseReader* Reading::reader_ = nullptr;

bool hasKanjiOrMarks(const std::string& s) {
    for (const char* mark : {"《", "》", "｜", "|", "・", "〜", "「"})
        if (s.find(mark) != std::string::npos) return true;
    // A Latin letter would switch the engine to its English voice.
    for (char c : s)
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return true;
    // Any CJK ideograph: UTF-8 lead bytes E4..E9 cover U+4000..U+9FFF.
    for (unsigned char c : s)
        if (c >= 0xE4 && c <= 0xE9) return true;
    return false;
}

}  // namespace

TEST_F(Reading, TextBecomesItsPronunciationInKatakana) {
    expectSaid({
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
    });
}

TEST_F(Reading, WordsOfTheBusTradeAreReadAsDriversSayThem) {
    expectSaid({
        {"お降りの方はお知らせください。", "オオリノ カタワ オシラセクダサイ。"},
        {"こちらでお降りになり", "コチラデ オオリニ ナリ"},
        {"このバスは駅前行きです。", "コノ バスワ エキマエ ユキデス。"},
        // Where the same letters mean something else, they keep their reading.
        {"駅の方へ行きます", "エキノホーエ イキマス"},
        // A reading written in the text wins.
        {"お降《ふ》り", "オフリ"},
    });
}

TEST_F(Reading, NothingButKanaLettersAndPausesReachesTheEngine) {
    for (const char* text :
         {"毎度ご乗車ありがとうございます。次は、３丁目・中央病院前〜です！", "「整理券」をお取りください（後払い）",
          "廿", "JR駅前、ＮＴＴ前、Ａ棟、ｊｒ、ICカード、Wi-Fi"})
        EXPECT_FALSE(hasKanjiOrMarks(say(text))) << text << " → " << say(text);
}

// Stop names and announcements as the engine gets them: counters read with
// the sound change the number gives them (3本 サンボン, 一丁目 イッチョーメ),
// letters by their Japanese names, and what was right before still right.
TEST_F(Reading, StopNamesAndAnnouncementsAreReadAsOnTheBus) {
    expectSaid({
        // 丁目 after 1, 8, 10 and 100, in digits of both widths and kanji.
        {"本町一丁目", "ホンマチ イッチョーメ"},
        {"1丁目", "イッチョーメ"},
        {"八丁目", "ハッチョーメ"},
        {"8丁目", "ハッチョーメ"},
        {"十丁目", "ジュッチョーメ"},
        {"10丁目", "ジュッチョーメ"},
        {"百丁目", "ヒャッチョーメ"},
        {"次は、青葉台１０丁目です。", "ツギワ、アオバダイ ジュッチョーメデス。"},
        {"次は、日の出町二十一丁目です。", "ツギワ、ヒノデマチ ニジュウイッチョーメデス。"},
        {"次は、桜ヶ丘三丁目です。", "ツギワ、サクラガオカ サンチョーメデス。"},
        {"次は、北原台一丁目、北原台一丁目。", "ツギワ、キタハラダイ イッチョーメ、キタハラダイ イッチョーメ。"},
        {"次は、大通り西8丁目です。", "ツギワ、オードーリ ニシ ハッチョーメデス。"},
        {"次は、4丁目です。", "ツギワ、ヨンチョーメデス。"},
        {"次は、6丁目です。", "ツギワ、ロクチョーメデス。"},
        // 分: ップン after 1, 6, 8, 10, 100; プン after 3 and 4.
        {"1分", "イップン"},
        {"3分", "サンプン"},
        {"8分", "ハップン"},
        {"4分", "ヨンプン"},
        {"6分", "ロップン"},
        {"100分", "ヒャップン"},
        {"３０分", "サンジュップン"},
        {"10時10分", "ジュウジ ジュップン"},
        {"発車まで、あと1分ほどお待ちください。", "ハッシャマデ、アト イップンホド オマチクダサイ。"},
        {"バスは10分間隔で運行しております。", "バスワ ジュップン カンカクデ ウンコー シテオリマス。"},
        {"次の便は14時8分発です。", "ツギノ ビンワ ジュウヨジ ハップンハツデス。"},
        {"9時30分発のバスです。", "クジ サンジュップンハツノ バスデス。"},
        {"7時", "シチジ"},
        {"4時間", "ヨジカン"},
        // 本, 杯, 階, 回, 個 and the other counters of the table.
        {"3本", "サンボン"},
        {"6本", "ロッポン"},
        {"4本", "ヨンホン"},
        {"1000本", "センボン"},
        {"1杯", "イッパイ"},
        {"3杯", "サンバイ"},
        {"10杯", "ジュッパイ"},
        {"3階", "サンガイ"},
        {"この停留所は、1階がバス乗り場です。", "コノ テイリュージョワ、イッカイガ バス ノリバデス。"},
        {"6階建ての建物", "ロッカイダテノ タテモノ"},
        {"本日は、3回目の運行です。", "ホンジツワ、サンカイメノ ウンコーデス。"},
        {"お荷物は、1人1個までです。", "オニモツワ、ヒトリ イッコマデデス。"},
        {"4人", "ヨニン"},
        {"2人", "フタリ"},
        {"この先、1か所で工事をしております。", "コノ サキ、イッカショデ コージヲ シテオリマス。"},
        {"1週間", "イッシューカン"},
        {"3ヶ月", "サンカゲツ"},
        {"8歳", "ハッサイ"},
        {"4月", "シガツ"},
        {"2両編成の電車に乗り換えできます。", "ニリョー ヘンセイノ デンシャニ ノリカエデキマス。"},
        {"100円玉を10枚", "ヒャクエンダマヲ ジュウマイ"},
        {"4円", "ヨエン"},
        // Numbers with no counter change, and what was right before.
        {"このバスは、3番線から発車します。", "コノ バスワ、サンバンセンカラ ハッシャ シマス。"},
        {"４番線", "ヨンバンセン"},
        {"3番のりば", "サンバン ノリバ"},
        {"次は、第1中学校前です。", "ツギワ、ダイイチ チューガッコー マエデス。"},
        {"次は、第二団地です。", "ツギワ、ダイニ ダンチデス。"},
        {"運賃は、大人230円、子供120円です。",
         "ウンチンワ、オトナ ニヒャクサンジュウエン、コドモ ヒャクニジュウエンデス。"},
        {"1,000円札", "センエンサツ"},
        {"1万円札", "イチマンエンサツ"},
        {"1日乗車券は500円です。", "イチニチ ジョーシャケンワ ゴヒャクエンデス。"},
        {"整理券番号3番の方は、運賃230円です。",
         "セイリケン バンゴー サンバンノ カタワ、ウンチン ニヒャクサンジュウエンデス。"},
        {"次は、市民病院前です。お降りの方はボタンでお知らせください。",
         "ツギワ、シミン ビョーイン マエデス。オオリノ カタワ ボタンデ オシラセクダサイ。"},
        {"このバスは、中央駅前行きです。", "コノ バスワ、チューオー エキマエ ユキデス。"},
        {"お待たせいたしました。15時40分発、桜ヶ丘団地行きです。",
         "オマタセイタシマシタ。ジュウゴジ ヨンジュップンハツ、サクラガオカ ダンチ ユキデス。"},
        // Place names the dictionary knows keep their reading.
        {"次は、三本松口です。", "ツギワ、サンボンマツグチデス。"},
        {"次は、一本杉です。", "ツギワ、イッポンスギデス。"},
        {"三本木", "サンボンギ"},
        // Latin letters in both widths, said by their Japanese names.
        {"JR駅前", "ジェイアールエキマエ"},
        {"ＪＲ駅前", "ジェイアールエキマエ"},
        {"ｊｒ", "ジェイアール"},
        {"次は、JR東口です。", "ツギワ、ジェイアールヒガシグチデス。"},
        {"次は、ＪＲ中央駅前です。", "ツギワ、ジェイアールチューオー エキマエデス。"},
        {"次は、郵便局前、NTT前です。", "ツギワ、ユービンキョク マエ、エヌティーティーマエデス。"},
        {"次は、Ａ棟前です。", "ツギワ、エートー マエデス。"},
        {"ICカードをタッチしてください。", "アイシーカードヲ タッチ シテクダサイ。"},
        // A word the rules cannot know is mended by its written reading.
        {"ＳＵＩＣＡ《すいか》が使えます。", "スイカガ ツカエマス。"},
        {"次は、東雲《しののめ》通りです。", "ツギワ、シノノメドーリデス。"},
        {"｜3本木《さんぼんぎ》", "サンボンギ"},
    });
}

TEST_F(Reading, RubyReadingReplacesTheWordBeforeIt) {
    expectSaid({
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
    });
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
        {"0", "ゼロ"},
        {"1", "イチ"},
        {"10", "ジュウ"},
        {"14", "ジュウヨン"},
        {"100", "ヒャク"},
        {"300", "サンビャク"},
        {"600", "ロッピャク"},
        {"800", "ハッピャク"},
        {"1000", "セン"},
        {"3000", "サンゼン"},
        {"8000", "ハッセン"},
        {"10000", "イチマン"},
        {"15000", "イチマンゴセン"},
        {"2024", "ニセンニジュウヨン"},
        {"10000000", "イッセンマン"},
        {"100000001", "イチオクイチ"},
        {"1000000000000", "イッチョウ"},
        {"100000000000000", "ヒャクチョウ"},
        // Leading zeros and very long numbers: digit by digit.
        {"0120", "ゼロイチニゼロ"},
        {"12345678901234567", "イチニサンヨンゴロクナナハチキュウゼロイチニサンヨンゴロクナナ"},
    };
    for (const auto& c : cases) EXPECT_EQ(readNumber(c.digits), c.spoken) << c.digits;
}

TEST(Dictionary, OnlyAUtf8DictionaryThatExistsOpens) {
    std::string dir = programDictionaryDir();
    EXPECT_TRUE(JapaneseReader::open(dir)) << dir;
    EXPECT_FALSE(JapaneseReader::open("/nonexistent/dic"));
    // Debian's EUC-JP build of the same dictionary would garble every word.
    EXPECT_FALSE(JapaneseReader::open("/var/lib/mecab/dic/ipadic"));
}
