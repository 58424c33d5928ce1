#pragma once
// Stop names in Latin letters, the way Japanese bus and station signs write
// them: Hepburn without long-vowel marks, from the kana reading.
//
//   本町三丁目 → Honmachi 3-chome     市役所前 → Shiyakusho-mae
//   中央駅前   → Chuo-eki-mae         中央病院前 → Chuo Byoin-mae
//
// Kana to letters (fromKana):
// - Hepburn: シ shi, チ chi, ツ tsu, フ fu, ジ and ヂ ji, ヅ zu, ヲ o; キャ kya,
//   シャ sha, チャ cha, ジャ ja; ファ fa, ティ ti, ディ di, ウィ wi, ヴァ va, シェ
//   she, ジェ je, チェ che.
// - Long vowels are not marked: オウ, オオ and ー after o give o, ウウ and ー
//   after u give u (トウキョウ Tokyo, チュウオウ Chuo); ー is dropped after any
//   vowel. イイ, エイ and the others stay as they are (Niigata, Meiji).
// - ン is n everywhere (Honmachi, Shinbashi), n' before a vowel or y
//   (Shin'osaka) so that it cannot be read as ナ or ニャ.
// - ッ doubles the next consonant (Sapporo), before ch it is t (Matcha);
//   at the end of a word it is dropped.
//
// Stop names (stopName): the words the reading gives are capitalised and
// kept apart by blanks, loanwords written as the English word signs use
// (ニュータウン New Town, センター Center, バスターミナル Bus Terminal; the
// table is in Romaji.cpp), Japanese words in Hepburn (病院 Byoin); a name
// the user's reading dictionary gives an English name for is that name
// (platform/NameReadings.h); then the sign suffixes of the table in Romaji.cpp
// are written after a hyphen (前 -mae, 駅 -eki, 口 of 北口 and the like,
// 通り -dori, 入口 -iriguchi), and a number before 丁目 as "3-chome".
// Digits and Latin letters in a name stay as written.
#include <functional>
#include <string>
#include <string_view>

namespace platform::reading {
class JapaneseReader;
}

namespace platform::romaji {

// Katakana or hiragana in Hepburn, lower case. Blanks stay; other
// characters than kana are kept (ASCII) or become a blank.
std::string fromKana(std::string_view kana);

// The kana reading of a part of a name, words separated by blanks.
using ReadingOf = std::function<std::string(std::string_view)>;

// A stop name (it may carry written readings: 百々《どど》橋) as on signs.
std::string stopName(std::string_view name, const ReadingOf& readingOf);
// The same with the dictionary's readings.
std::string stopName(std::string_view name, reading::JapaneseReader& reader);

// An English text as espeak-ng's English voice should get it: a romanised
// Japanese name in it is said the Japanese way, not by English spelling
// (Shiyakusho-mae is not "shy-a-kyu-show-mee"). Such a name is a word of
// three letters or more that starts with a capital letter, is none of a
// few English words that read as Hepburn too (Take, Note, Time...), and
// whose hyphen-joined parts all read as Hepburn syllables; or a number
// with -chome (3-chome). It is given to the engine as phonemes in
// [[...]], with its numbers said in Japanese (3-chome san-chome, 1-chome
// itchome). Everything else stays as written; square brackets in the text
// are dropped, so that a text cannot give phonemes of its own.
std::string englishVoiceInput(std::string_view englishText);

// The English voice's phonemes of one romanised word ("mae" → "ma,e"), or
// false when the word does not read as Hepburn syllables.
bool romajiPhonemes(std::string_view word, std::string& phonemes);

}  // namespace platform::romaji
