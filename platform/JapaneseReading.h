#pragma once
// Japanese text to the pronunciation the speech engine is given.
//
// espeak-ng reads kana well and kanji hardly at all, so every announcement is
// first turned into katakana: MeCab splits the text into words and gives each
// word's pronunciation (the pronunciation field, so the particle は comes out
// as ワ and へ as エ). Kana, numbers and the pauses of punctuation are kept;
// numbers are written out in katakana because the engine's own reading of
// them is wrong beyond the smallest ones, together with the counter after
// them and its sound change (3本 サンボン, 一丁目 イッチョーメ; the table is
// in the source). Latin letters, in either width, are said by their
// Japanese names (JR ジェイアール): the engine would switch to its English
// voice for them. A few words of bus announcements
// that the dictionary misreads (お降り, the 方 of お降りの方は, the 行き of
// 駅前行き) are read as drivers say them.
//
// A text can carry its own reading in ruby notation: 上石神井《かみしゃくじい》.
// The kana between 《 and 》 is spoken instead of the word before it, which is
// the run of kanji directly before 《 (or, when the character before 《 is no
// kanji, the run of other non-kana characters such as letters and digits). A
// ｜ (or |) marks where the word starts when it is not such a run:
// ｜お降り《おおり》. The marks themselves are never spoken.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform::reading {

// A word of the clean text [begin, end) (byte offsets) that is read as
// `reading`. begin == end when the reading follows kana or punctuation with
// no ｜: the reading is then spoken where it stands.
struct RubySpan {
    std::size_t begin = 0;
    std::size_t end = 0;
    std::string reading;
};

struct RubyText {
    std::string text;             // the text with the marks and the readings taken out
    std::vector<RubySpan> spans;  // in text order, not overlapping
};

// Splits the ruby notation out of a text. A 《 without its 》 and a ｜ that no
// 《 follows are dropped, the rest of the text stays.
RubyText parseRuby(std::string_view text);

// The UTF-8 character at byte i, moving i past it; U+FFFD (and one byte)
// for a broken sequence.
char32_t nextChar(std::string_view text, std::size_t& i);

// Hiragana to katakana; every other character unchanged.
std::string toKatakana(std::string_view text);

// Full-width digits and Latin letters to ASCII, half-width katakana to full
// width; every other character unchanged.
std::string normaliseWidth(std::string_view text);

// Half-width katakana and ASCII, the blank included, in their full-width
// forms (ﾋﾞ as ビ, A as Ａ, a blank as 　); every other character unchanged.
std::string toFullWidth(std::string_view text);

// The value of a number in kanji (三, 二十三, 百五, 二〇二四); false when the
// text is empty or holds anything else.
bool kanjiNumberValue(std::string_view text, std::uint64_t& value);

// A whole number written with ASCII digits read out in katakana
// ("15000" → "イチマンゴセン"). A number with a leading zero, or too long to
// read, is read digit by digit.
std::string readNumber(std::string_view digits);

// A number in ASCII digits with a counter after it, read with the counter's
// sound change ("1", "丁目" → "イッチョーメ"); readNumber(digits) alone when
// the counter is not one of the table's.
std::string readCounted(std::string_view digits, std::string_view counter);

// The dictionary the program reads with, by path: Debian's UTF-8 IPA
// dictionary (mecab-ipadic-utf8). The system's default dictionary (the dicdir
// of /etc/mecabrc, Debian's mecab-dictionary alternative, $MECABRC) is never
// asked: another dictionary gives other words and fields, and a reading made
// with it would not be the one the program was tested for. The IPA
// dictionary was chosen on a table of real-style stop names
// (tests/platform/StopNameReadingTest.cpp): it reads more of them right than
// UniDic, which reads 前 as ゼン and leaves 橋 unvoiced in names.
inline constexpr const char* kProgramDictionary = "/var/lib/mecab/dic/ipadic-utf8";
std::string programDictionaryDir();

// Whether MeCab's words in `feature` (one word's feature string) have the
// IPA dictionary's layout: part of speech, three subdivisions, conjugation
// type and form, base form, reading, pronunciation.
bool hasKnownLayout(const char* feature);

class JapaneseReader {
public:
    // Null when there is no dictionary in the folder, MeCab cannot open it,
    // it is not UTF-8, or its words do not have the layout the reading code
    // knows. A dictionary that is there but not UTF-8 or of another layout is
    // refused with a message, once per folder and run (its readings would be
    // garbage); the callers then speak the written text. An empty folder
    // means programDictionaryDir().
    static std::unique_ptr<JapaneseReader> open(const std::string& dictionaryDir = {});
    ~JapaneseReader();
    JapaneseReader(const JapaneseReader&) = delete;
    JapaneseReader& operator=(const JapaneseReader&) = delete;

    // The text as the speech engine should say it: katakana words separated
    // by blanks, 、 and 。 (also ！ ？) for pauses; kanji MeCab has no reading
    // for and other symbols are left out.
    std::string pronunciation(std::string_view text);
    // The same words with MeCab's reading field instead of the pronunciation
    // (チュウオウ, not チューオー; は stays ハ): the kana a romanisation is
    // made from.
    std::string kanaReading(std::string_view text);

    const std::string& dictionaryDir() const { return dir_; }

    struct Token;

private:
    JapaneseReader(void* tagger, std::string dir);
    std::vector<Token> analyse(const std::string& text);
    std::string read(std::string_view text, bool spoken);
    void* tagger_;
    std::string dir_;
    bool readingNameAlone_ = false;
};

}  // namespace platform::reading
