#pragma once
// Real-style stop names of kinds that tests/platform/StopNames.inc lacks,
// with the reading a local passenger gives them and their romanised form on
// signs: digits and kanji numerals, Latin letters, loanwords, half-width
// kana, 々 ヶ ノ 之, brackets, middle dots and blanks, a name of forty
// characters and names of one kanji, readings of their own, temples and
// shrines, and the suffixes. Shared by the reading suite and the suite that
// runs the names through the console.

namespace testsupport {

// What the user's reading dictionary has to give a name.
enum class Given {
    None,     // the program reads and romanises it right by itself
    Reading,  // its reading
    English,  // its reading and its English name (a brand's own spelling)
};

struct UnseenName {
    const char* name;
    const char* reading;    // katakana, as a local passenger says it
    const char* romanised;  // as the sign writes it
    Given given;
};

inline constexpr UnseenName kUnseenStopNames[] = {
    // Numbers: digits in both widths, kanji numerals, counters.
    {"第2ターミナル", "ダイニターミナル", "Terminal 2", Given::None},
    {"本町3丁目", "ホンマチサンチョーメ", "Honmachi 3-chome", Given::None},
    {"本町１丁目", "ホンマチイッチョーメ", "Honmachi 1-chome", Given::None},
    {"栄三丁目", "サカエサンチョーメ", "Sakae 3-chome", Given::None},
    {"北12条", "キタジュウニジョウ", "Kita 12-jo", Given::None},
    {"三番町", "サンバンチョウ", "Sanbancho", Given::None},
    {"十日町", "トオカマチ", "Tokamachi", Given::None},
    {"一ノ瀬", "イチノセ", "Ichinose", Given::None},
    // Latin letters, in either width.
    {"JR岐阜駅", "ジェイアールギフエキ", "JR Gifu-eki", Given::None},
    {"ＪＲ奈良駅", "ジェイアールナラエキ", "JR Nara-eki", Given::None},
    {"NHK前", "エヌエイチケーマエ", "NHK-mae", Given::None},
    {"ＪＡ会館前", "ジェイエーカイカンマエ", "JA Kaikan-mae", Given::None},
    {"TSUTAYA前", "ツタヤマエ", "TSUTAYA-mae", Given::Reading},
    {"イオンモール", "イオンモール", "Aeon Mall", Given::English},
    // Loanwords with long vowels and small kana.
    {"市民センター前", "シミンセンターマエ", "Shimin Center-mae", Given::None},
    {"緑ヶ丘ニュータウン", "ミドリガオカニュータウン", "Midorigaoka New Town", Given::None},
    {"文化ホール", "ブンカホール", "Bunka Hall", Given::None},
    {"ショッピングセンター前", "ショッピングセンターマエ", "Shopping Center-mae", Given::None},
    {"フェリーターミナル", "フェリーターミナル", "Ferry Terminal", Given::None},
    {"シティホール前", "シティホールマエ", "City Hall-mae", Given::None},
    {"六本木ヒルズ", "ロッポンギヒルズ", "Roppongi Hills", Given::None},
    // Half-width katakana as typed.
    {"ｾﾝﾀｰ前", "センターマエ", "Center-mae", Given::None},
    {"ﾊﾞｽﾀｰﾐﾅﾙ", "バスターミナル", "Bus Terminal", Given::None},
    // 々, ヶ/ケ/が, ノ/之.
    {"佐々木", "ササキ", "Sasaki", Given::None},
    {"代々木公園", "ヨヨギコウエン", "Yoyogi Koen", Given::None},
    {"野々市", "ノノイチ", "Nonoichi", Given::None},
    {"等々力", "トドロキ", "Todoroki", Given::Reading},
    {"霞ヶ関", "カスミガセキ", "Kasumigaseki", Given::None},
    {"関ケ原", "セキガハラ", "Sekigahara", Given::None},
    {"鶴ヶ島", "ツルガシマ", "Tsurugashima", Given::None},
    {"星が丘", "ホシガオカ", "Hoshigaoka", Given::None},
    {"一ノ宮", "イチノミヤ", "Ichinomiya", Given::None},
    {"丸之内", "マルノウチ", "Marunouchi", Given::None},
    {"中之島", "ナカノシマ", "Nakanoshima", Given::None},
    {"井之頭公園", "イノカシラコウエン", "Inokashira Koen", Given::Reading},
    {"虎ノ門", "トラノモン", "Toranomon", Given::None},
    // Brackets, middle dots and blanks of either width.
    {"市役所（東口）", "シヤクショヒガシグチ", "Shiyakusho (Higashiguchi)", Given::None},
    {"駅前[2番のりば]", "エキマエニバンノリバ", "Ekimae [2-ban Noriba]", Given::None},
    {"県庁・市役所前", "ケンチョウシヤクショマエ", "Kencho Shiyakusho-mae", Given::None},
    {"中央 郵便局", "チュウオウユウビンキョク", "Chuo Yubinkyoku", Given::None},
    {"中央　郵便局", "チュウオウユウビンキョク", "Chuo Yubinkyoku", Given::None},
    // Forty characters: the strip scrolls it.
    {"県立総合医療センター・がん診療センター・こども医療センター北側正面玄関前（東口）",
     "ケンリツソウゴウイリョウセンターガンシンリョウセンターコドモイリョウセンターキタガワショウメンゲンカンマエヒガシ"
     "グチ",
     "Kenritsu Sogo Iryo Center Gan Shinryo Center Kodomo Iryo Center Kitagawa Shomen Genkan-mae (Higashiguchi)",
     Given::None},
    // One kanji.
    {"港", "ミナト", "Minato", Given::None},
    {"岬", "ミサキ", "Misaki", Given::None},
    // Place names of their own reading.
    {"雑色", "ゾウシキ", "Zoshiki", Given::Reading},
    {"喜連瓜破", "キレウリワリ", "Kireuriwari", Given::None},
    {"日暮里", "ニッポリ", "Nippori", Given::None},
    {"枚方市駅", "ヒラカタシエキ", "Hirakatashi-eki", Given::None},
    {"天王寺", "テンノウジ", "Tennoji", Given::None},
    {"御器所", "ゴキソ", "Gokiso", Given::None},
    {"大通", "オオドオリ", "Odori", Given::Reading},
    // Temples, shrines and their suffixes.
    {"浅草寺", "センソウジ", "Sensoji", Given::None},
    {"清水寺", "キヨミズデラ", "Kiyomizudera", Given::None},
    {"善光寺前", "ゼンコウジマエ", "Zenkoji-mae", Given::None},
    {"川崎大師", "カワサキダイシ", "Kawasaki Daishi", Given::None},
    {"西新井大師", "ニシアライダイシ", "Nishiarai Daishi", Given::None},
    {"熱田神宮前", "アツタジングウマエ", "Atsuta Jingu-mae", Given::None},
    {"護国神社前", "ゴコクジンジャマエ", "Gokoku Jinja-mae", Given::None},
    {"大須観音", "オオスカンノン", "Osu Kannon", Given::None},
    // 入口, 口, 通り, 橋 and 町.
    {"動物園入口", "ドウブツエンイリグチ", "Dobutsuen-iriguchi", Given::None},
    {"団地入口", "ダンチイリグチ", "Danchi-iriguchi", Given::None},
    {"登山口", "トザングチ", "Tozanguchi", Given::None},
    {"新宿駅西口", "シンジュクエキニシグチ", "Shinjuku-eki-nishiguchi", Given::None},
    {"本通り", "ホンドオリ", "Hondori", Given::None},
    {"けやき通り", "ケヤキドオリ", "Keyaki-dori", Given::None},
    {"二重橋前", "ニジュウバシマエ", "Nijubashi-mae", Given::None},
    {"石橋", "イシバシ", "Ishibashi", Given::None},
    {"八丁堀", "ハッチョウボリ", "Hatchobori", Given::None},
    {"長者町", "チョウジャマチ", "Chojamachi", Given::None},
};

}  // namespace testsupport
