#include "platform/Romaji.h"

#include "platform/JapaneseReading.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

using platform::romaji::fromKana;
using platform::romaji::stopName;

namespace {

struct Case {
    const char* text;
    const char* romanised;
};

}  // namespace

TEST(Romaji, KanaIsWrittenInHepburnWithoutLongVowelMarks) {
    const Case cases[] = {
        // Hepburn's own letters.
        {"シ チ ツ フ ジ ヂ ヅ ヲ", "shi chi tsu fu ji ji zu o"},
        {"しんじゅく", "shinjuku"},
        // Kana with small ya, yu, yo.
        {"キャ シュ チョ ジャ ニュ ヒョ リャ ギュ ビョ ピャ ミョ", "kya shu cho ja nyu hyo rya gyu byo pya myo"},
        // Kana of loanwords.
        {"ファ フィ フェ フォ ティ ディ トゥ ウィ ウェ ウォ シェ ジェ チェ ヴァ ツァ イェ",
         "fa fi fe fo ti di tu wi we wo she je che va tsa ye"},
        // Long vowels: オウ, オオ, ウウ and ー are not marked.
        {"トウキョウ", "tokyo"},
        {"チュウオウ", "chuo"},
        {"オオサカ", "osaka"},
        {"キュウシュウ", "kyushu"},
        {"バスセンター", "basusenta"},
        // イイ and エイ stay.
        {"ニイガタ", "niigata"},
        {"メイジ", "meiji"},
        // ン is n, n' before a vowel or y.
        {"ホンマチ", "honmachi"},
        {"シンバシ", "shinbashi"},
        {"シンオオサカ", "shin'osaka"},
        {"キンヨウビ", "kin'yobi"},
        // ッ doubles the consonant, t before ch, nothing at the end.
        {"サッポロ", "sapporo"},
        {"マッチャ", "matcha"},
        {"イッチョウメ", "itchome"},
        {"アッ", "a"},
        // Small kana on their own, and what is not kana.
        {"ァ", "a"},
        {"ABC 123", "ABC 123"},
        {"エキ、マエ。", "eki mae"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(fromKana(c.text), c.romanised) << c.text;
}

// The sign rules, with readings given by a table so that the dictionary
// plays no part.
TEST(Romaji, StopNamesGetTheSuffixesAndNumbersOfSigns) {
    const std::map<std::string, std::string> readings = {
        {"本町", "ホンマチ"},
        {"市役所", "シヤクショ"},
        {"中央", "チュウオウ"},
        {"中央病院", "チュウオウ ビョウイン"},
        {"駅前", "エキマエ"},
        {"新宿", "シンジュク"},
        {"青葉台", "アオバダイ"},
        {"第", "ダイ"},
        {"団地", "ダンチ"},
        {"御前", "ゴゼン"},
        {"大通り西", "オオドオリ ニシ"},
        {"市民会館", "シミン カイカン"},
        {"駅", "エキ"},
        {"百々《どど》橋", "ドドバシ"},
        {"病院", "ビョウイン"},
        {"東口", "ヒガシグチ"},
        {"北", "キタ"},
        {"総合医療センター", "ソウゴウイリョウセンター"},  // one word of the dictionary
        {"総合医療", "ソウゴウ イリョウ"},
        {"丸之内", "マルノウチ"},
        {"丸", "マル"},
        {"内", "ウチ"},
        {"藤の台", "フジノダイ"},
        {"丸之内中央", "マルノウチ チュウオウ"},
        {"内中央", "ウチ チュウオウ"},
        {"ひたち野うしく", "ヒタチノ ウシク"},
        {"市民病院", "シミン ビョウイン"},
        {"北館", "キタカン"},
    };
    auto readingOf = [&](std::string_view part) {
        auto it = readings.find(std::string(part));
        if (it == readings.end()) ADD_FAILURE() << "no reading asked for " << part;
        return it == readings.end() ? std::string() : it->second;
    };
    const Case cases[] = {
        {"本町三丁目", "Honmachi 3-chome"},
        {"本町３丁目", "Honmachi 3-chome"},
        {"本町二十一丁目", "Honmachi 21-chome"},
        {"市役所前", "Shiyakusho-mae"},
        {"中央駅前", "Chuo-eki-mae"},
        {"中央病院前", "Chuo Byoin-mae"},
        {"新宿駅西口", "Shinjuku-eki-nishiguchi"},
        {"中央通り", "Chuo-dori"},
        {"市民会館入口", "Shimin Kaikan-iriguchi"},
        {"大通り西8丁目", "Odori Nishi 8-chome"},
        {"青葉台1丁目前", "Aobadai 1-chome-mae"},
        // Suffixes only where two characters or more are left.
        {"駅前", "Ekimae"},
        {"御前", "Gozen"},
        {"駅", "Eki"},
        // Digits and letters stay as written, in half width.
        {"第2団地", "Dai 2 Danchi"},
        {"ＪＲ駅", "JR-eki"},
        // A number joined to its counter; before a word in English it follows.
        {"北12条", "Kita 12-jo"},
        {"第2ターミナル", "Terminal 2"},
        // Brackets are kept, and what they hold is romanised on its own.
        {"市役所（東口）", "Shiyakusho (Higashiguchi)"},
        {"駅前[2番のりば]", "Ekimae [2-ban Noriba]"},
        {"市民病院（北館）前", "Shimin Byoin (Kitakan)-mae"},
        // Kana is one word; loanwords are English at the end of a word or
        // inside a word of the dictionary, and only of three kana or more.
        {"けやき通り", "Keyaki-dori"},
        {"イオンモール", "Ion Mall"},
        {"アヒル", "Ahiru"},
        {"ヴィレッジ", "Village"},
        {"総合医療センター", "Sogo Iryo Center"},
        // A vowel after the particle の is no long vowel.
        {"丸之内", "Marunouchi"},
        {"丸之内中央", "Marunouchi Chuo"},
        {"ひたち野うしく", "Hitachinoushiku"},
        {"藤の台", "Fujinodai"},
        // A written reading is read with its word.
        {"百々《どど》橋", "Dodobashi"},
        {" 市役所前 ", "Shiyakusho-mae"},
    };
    for (const auto& c : cases) EXPECT_EQ(stopName(c.text, readingOf), c.romanised) << c.text;
}

TEST(Romaji, StopNamesWithTheDictionarysReadings) {
    auto reader = platform::reading::JapaneseReader::open();
    ASSERT_TRUE(reader) << "MeCab with the UTF-8 IPA dictionary";
    const Case cases[] = {
        {"本町三丁目", "Honmachi 3-chome"},
        {"市役所前", "Shiyakusho-mae"},
        {"中央駅前", "Chuo-eki-mae"},
        {"東京", "Tokyo"},
        {"新大阪", "Shin'osaka"},
        {"札幌", "Sapporo"},
        {"霞ヶ関", "Kasumigaseki"},
        {"大手町", "Otemachi"},
        {"明治神宮前", "Meiji Jingu-mae"},
        {"県立大学前", "Kenritsu Daigaku-mae"},
        {"桜ヶ丘三丁目", "Sakuragaoka 3-chome"},
        {"北原台一丁目", "Kitaharadai 1-chome"},
        {"日の出町二十一丁目", "Hinodemachi 21-chome"},
        {"一本松", "Ipponmatsu"},
    };
    for (const auto& c : cases) EXPECT_EQ(stopName(c.text, *reader), c.romanised) << c.text;
}

TEST(Romaji, BracketsNestedOrLeftOpenGiveLettersOnly) {
    auto reader = platform::reading::JapaneseReader::open();
    ASSERT_TRUE(reader) << "MeCab with the UTF-8 IPA dictionary";
    std::string deep;
    for (int k = 0; k < 3000; ++k) deep += "（";
    deep += "港";
    for (int k = 0; k < 3000; ++k) deep += "）";
    const Case cases[] = {
        {"（港）（岬）", "(Minato) (Misaki)"},
        {"駅前（（港））", "Ekimae (Minato)"},
        {"市役所（東口", "Shiyakusho-higashiguchi"},  // no pair: the suffix is taken
        {"（）", ""},
        {deep.c_str(), "(Minato)"},
    };
    for (const auto& c : cases) EXPECT_EQ(stopName(c.text, *reader), c.romanised) << c.text;
}

TEST(Romaji, RomanisedNamesInEnglishTextsAreGivenToTheEngineAsJapanese) {
    const Case cases[] = {
        {"The next stop is Shiyakusho-mae.", "The next stop is [['Si,ja,ku,So]] [['ma,e]]."},
        // Numbers before chome are said in Japanese, with the sound change.
        {"Honmachi 3-chome, Honmachi 1-chome.", "[['hon,ma,tSi]] [['san,tSo,me]], [['hon,ma,tSi]] [['i,tSo,me]]."},
        // And before jo and ban.
        {"Kita 12-jo, 2-ban Noriba.", "[['ki,ta]] [['dZu,ni,dZo]], [['ni,ban]] [['no,*i,ba]]."},
        // ン before a vowel, a doubled consonant, small ya.
        {"Next, Shin'osaka and Sapporo.", "Next, [['Sin,o,sa,ka]] and [['sa,po,*o]]."},
        {"Change at Tokyo for Kyoto.", "Change at [['to,kjo]] for [['kjo,to]]."},
        // English words stay: no capital, too short, not Hepburn, or one of
        // the English words that read as Hepburn too.
        {"Please take your belongings. Thank you.", "Please take your belongings. Thank you."},
        {"Take Note: We Are Here. Time.", "Take Note: We Are Here. Time."},
        {"This bus goes via JR Station, route 12-A.", "This bus goes via JR Station, route 12-A."},
        // The text cannot give phonemes of its own.
        {"[[h@l'oU]] Ekimae", "h@l'oU [['e,ki,ma,e]]"},
        {"[]][ [x]", " x"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(platform::romaji::englishVoiceInput(c.text), c.romanised) << c.text;

    std::string phonemes;
    EXPECT_TRUE(platform::romaji::romajiPhonemes("Shinbashi", phonemes));
    EXPECT_EQ(phonemes, "'Sin,ba,Si");
    EXPECT_TRUE(platform::romaji::romajiPhonemes("Shimbashi", phonemes)) << "m before b, as older signs write";
    for (const char* notHepburn : {"Station", "Hall", "Bus", "JR", "x", ""})
        EXPECT_FALSE(platform::romaji::romajiPhonemes(notHepburn, phonemes)) << notHepburn;
}
