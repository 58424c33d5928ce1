#include "platform/Romaji.h"

#include "platform/JapaneseReading.h"
#include "platform/NameReadings.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace platform::romaji {
namespace {

using reading::nextChar;

// ---- kana ------------------------------------------------------------------

// Katakana U+30A1 (ァ) to U+30F6 (ヶ) in Hepburn. Small kana are marked by a
// leading '_' and only combine with the kana before them.
constexpr std::array<std::string_view, 0x30F6 - 0x30A1 + 1> kKana = {
    "_a", "a",  "_i", "i",  "_u",  "u",   "_e", "e",  "_o", "o",  "ka", "ga", "ki",  "gi", "ku",  "gu", "ke",   "ge",
    "ko", "go", "sa", "za", "shi", "ji",  "su", "zu", "se", "ze", "so", "zo", "ta",  "da", "chi", "ji", "_tsu", "tsu",
    "zu", "te", "de", "to", "do",  "na",  "ni", "nu", "ne", "no", "ha", "ba", "pa",  "hi", "bi",  "pi", "fu",   "bu",
    "pu", "he", "be", "pe", "ho",  "bo",  "po", "ma", "mi", "mu", "me", "mo", "_ya", "ya", "_yu", "yu", "_yo",  "yo",
    "ra", "ri", "ru", "re", "ro",  "_wa", "wa", "i",  "e",  "o",  "n",  "vu", "ka",  "ke"};

bool isVowel(char c) { return c == 'a' || c == 'i' || c == 'u' || c == 'e' || c == 'o'; }
bool endsWith(std::string_view s, std::string_view t) {
    return s.size() >= t.size() && s.substr(s.size() - t.size()) == t;
}

// The syllable of kana `base` with the small kana `small` after it (キャ,
// ファ, ティ); `base` alone when they do not combine.
std::string combine(char32_t baseChar, std::string base, std::string_view small) {
    std::string v(small.substr(1));
    if (v == "ya" || v == "yu" || v == "yo") {
        if (base.size() < 2 || base.back() != 'i') return base + v;
        std::string stem = base.substr(0, base.size() - 1);
        if (endsWith(stem, "sh") || endsWith(stem, "ch") || stem == "j") return stem + v.substr(1);
        return stem + v;
    }
    if (v == "tsu") return base;  // ッ is handled by the caller
    if (v == "wa") return base.substr(0, base.size() - 1) + "wa";
    // A small vowel.
    if ((baseChar == U'テ' || baseChar == U'デ') && v == "i") return base.substr(0, 1) + "i";
    if ((baseChar == U'ト' || baseChar == U'ド') && v == "u") return base.substr(0, 1) + "u";
    if (v == "e" && (base == "shi" || base == "chi" || base == "ji")) return base.substr(0, base.size() - 1) + "e";
    if (baseChar == U'イ') return "y" + v;
    if (baseChar == U'ウ') return "w" + v;
    std::string stem = base.substr(0, base.size() - 1);
    if (stem.empty()) return base + v;
    return stem + v;
}

std::string capitalised(std::string word) {
    if (!word.empty() && word[0] >= 'a' && word[0] <= 'z') word[0] = static_cast<char>(word[0] - 'a' + 'A');
    return word;
}

// Blank-separated words, each capitalised.
std::string capitalisedWords(const std::string& text) {
    std::string out, word;
    auto flush = [&] {
        if (word.empty()) return;
        if (!out.empty()) out += ' ';
        out += capitalised(word);
        word.clear();
    };
    for (char c : text) {
        if (c == ' ')
            flush();
        else
            word += c;
    }
    flush();
    return out;
}

// ---- loanwords -------------------------------------------------------------

// Loanwords of stop names as the signs write them: the English word, not its
// katakana spelt out (ニュータウン New Town, not Nyutaun). Only words that
// signs do write in English are here; Japanese words stay romanised (病院
// Byoin, 公園 Koen, 駅 eki), as the signs keep them.
struct Loanword {
    std::string_view kana;
    std::string_view english;
};
constexpr Loanword kLoanwords[] = {
    {"ニュータウン", "New Town"},
    {"ニュー", "New"},
    {"タウン", "Town"},
    {"ターミナル", "Terminal"},
    {"センター", "Center"},
    {"プール", "Pool"},
    {"バス", "Bus"},
    {"ステーション", "Station"},
    {"パーク", "Park"},
    {"ホール", "Hall"},
    {"タワー", "Tower"},
    {"ホテル", "Hotel"},
    {"プラザ", "Plaza"},
    {"モール", "Mall"},
    {"ガーデン", "Garden"},
    {"ヒルズ", "Hills"},
    {"シティ", "City"},
    {"スクエア", "Square"},
    {"アリーナ", "Arena"},
    {"スタジアム", "Stadium"},
    {"ドーム", "Dome"},
    {"ゲート", "Gate"},
    {"ポート", "Port"},
    {"ショッピング", "Shopping"},
    {"キャンパス", "Campus"},
    {"ハイツ", "Heights"},
    {"ランド", "Land"},
    {"ワールド", "World"},
    {"パーキング", "Parking"},
    {"ロータリー", "Rotary"},
    {"クリニック", "Clinic"},
    {"ビル", "Building"},
    {"ビーチ", "Beach"},
    {"マリーナ", "Marina"},
    {"テクノ", "Techno"},
    {"リサーチ", "Research"},
    {"サイエンス", "Science"},
    {"スポーツ", "Sports"},
    {"アイス", "Ice"},
    {"スケート", "Skate"},
    {"ゴルフ", "Golf"},
    {"コース", "Course"},
    {"フェリー", "Ferry"},
    {"エアポート", "Airport"},
    {"インター", "Inter"},
    {"ハーバー", "Harbor"},
    {"ベイ", "Bay"},
    {"サイド", "Side"},
    {"ヒル", "Hill"},
    {"グリーン", "Green"},
    {"ファーム", "Farm"},
    {"フォレスト", "Forest"},
    {"レイク", "Lake"},
    {"リバー", "River"},
    {"ビレッジ", "Village"},
    {"アウトレット", "Outlet"},
    {"メディカル", "Medical"},
    {"ホスピタル", "Hospital"},
    {"ライブラリー", "Library"},
    {"ミュージアム", "Museum"},
};

// The English words of a katakana word made of loanwords of the table only
// (バスターミナル: Bus Terminal); false when any part is not one. ヴ is read
// as the table's バ row (ヴィレッジ is ビレッジ, Village).
bool loanwordEnglish(std::string_view written, std::string& english) {
    english.clear();
    std::string kana;
    for (std::size_t i = 0; i < written.size();) {
        const std::size_t at = i;
        if (nextChar(written, i) != U'ヴ') {
            kana.append(written.substr(at, i - at));
            continue;
        }
        std::size_t next = i;
        const char32_t small = i < written.size() ? nextChar(written, next) : 0;
        static constexpr std::pair<char32_t, std::string_view> kVu[] = {
            {U'ァ', "バ"}, {U'ィ', "ビ"}, {U'ェ', "ベ"}, {U'ォ', "ボ"}};
        std::string_view plain = "ブ";
        for (const auto& [s, b] : kVu)
            if (small == s) {
                plain = b;
                i = next;
            }
        kana += plain;
    }
    for (std::size_t at = 0; at < kana.size();) {
        const Loanword* best = nullptr;
        for (const Loanword& w : kLoanwords)
            if (std::string_view(kana).substr(at, w.kana.size()) == w.kana &&
                (!best || w.kana.size() > best->kana.size()))
                best = &w;
        if (!best) return false;
        if (!english.empty()) english += ' ';
        english += best->english;
        at += best->kana.size();
    }
    return !english.empty();
}

// A kana word that ends in loanwords of the table (イオンモール, シンリョウ
// センター written as one word): its Japanese part in Hepburn, then the
// English. The loanwords have to be three kana or more together, so that a
// Japanese word that merely ends like a short one (アヒル) stays whole.
std::string withLoanwordEnd(const std::string& katakana) {
    std::string english;
    std::size_t kana = 0;
    for (std::size_t i = 0; i < katakana.size(); ++kana) nextChar(katakana, i);
    std::size_t at = 0, seen = 0;
    while (at < katakana.size() && kana - seen >= 3) {
        if (seen >= 2 && loanwordEnglish(std::string_view(katakana).substr(at), english))
            return capitalisedWords(fromKana(katakana.substr(0, at))) + " " + english;
        nextChar(katakana, at);
        ++seen;
    }
    return capitalisedWords(fromKana(katakana));
}

// Kana words (blank-separated) as a sign writes them: loanwords in English,
// the rest in Hepburn, each capitalised.
std::string signWords(const std::string& kanaWords) {
    std::string out, word;
    std::vector<std::size_t> joins;  // where words after ノ start in `word`
    auto flush = [&] {
        if (word.empty()) return;
        std::string english;
        std::string katakana = reading::toKatakana(word);
        std::string w;
        if (loanwordEnglish(katakana, english)) {
            w = english;
        } else if (joins.empty()) {
            w = withLoanwordEnd(katakana);
        } else {
            // Each joined word in its own letters, so that a vowel after ノ
            // is no long vowel (ひたち野うしく: Hitachinoushiku).
            joins.push_back(katakana.size());
            std::size_t from = 0;
            for (std::size_t to : joins) {
                w += fromKana(katakana.substr(from, to - from));
                from = to;
            }
            w = capitalised(w);
        }
        if (!w.empty()) out += (out.empty() ? "" : " ") + w;
        word.clear();
        joins.clear();
    };
    // A word after the particle ノ joins it: 桜の宮 is Sakuranomiya.
    for (char c : kanaWords) {
        if (c == ' ' && !endsWith(word, "ノ") && !endsWith(word, "の")) {
            flush();
        } else if (c == ' ') {
            if (joins.empty() || joins.back() != word.size()) joins.push_back(word.size());
        } else {
            word += c;
        }
    }
    flush();
    return out;
}

// ---- sign suffixes ---------------------------------------------------------

struct Suffix {
    std::string_view written;
    std::string_view romanised;  // written after a hyphen
    std::string_view kana;       // its reading, peeled off a whole name's reading
};

// Checked from the end of the name, again and again (中央駅前: 前, then 駅).
// Longer ones first, so that 北口 is taken before 口 could be.
constexpr Suffix kSuffixes[] = {
    {"中央口", "chuoguchi", "チュウオウグチ"},
    {"北口", "kitaguchi", "キタグチ"},
    {"南口", "minamiguchi", "ミナミグチ"},
    {"東口", "higashiguchi", "ヒガシグチ"},
    {"西口", "nishiguchi", "ニシグチ"},
    {"入り口", "iriguchi", "イリグチ"},
    {"入口", "iriguchi", "イリグチ"},
    {"通り", "dori", "ドオリ"},
    {"前", "mae", "マエ"},
    {"駅", "eki", "エキ"},
};

// Common nouns that end a name and that signs write as a word of their
// own (氷川神社 Hikawa Jinja, 総合運動公園 Sogo Undo Koen), where the
// dictionary may hold the name as one word.
constexpr std::string_view kNameWords[] = {"神社", "神宮", "大師", "公園", "病院", "大学", "温泉", "団地", "霊園"};

constexpr std::string_view kChome = "丁目";

std::size_t charCount(std::string_view s) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < s.size();) {
        nextChar(s, i);
        ++n;
    }
    return n;
}

// The number written directly before `end` (ASCII digits or kanji numerals)
// and where it starts; false when there is none.
bool numberBefore(std::string_view s, std::size_t end, std::size_t& start, std::uint64_t& value) {
    start = end;
    while (start > 0 && s[start - 1] >= '0' && s[start - 1] <= '9') --start;
    if (start < end) {
        if (end - start > 9) return false;
        value = std::stoull(std::string(s.substr(start, end - start)));
        return true;
    }
    static constexpr std::u32string_view kNumerals = U"〇一二三四五六七八九十百千";
    std::size_t b = end;
    while (b > 0) {
        std::size_t p = b - 1;
        while (p > 0 && (static_cast<unsigned char>(s[p]) & 0xC0) == 0x80) --p;
        std::size_t q = p;
        if (kNumerals.find(nextChar(s, q)) == std::u32string_view::npos) break;
        b = p;
    }
    if (b == end || !reading::kanjiNumberValue(s.substr(b, end - b), value)) return false;
    start = b;
    return true;
}

bool isAsciiAlnum(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Counters that a number in digits is joined to with a hyphen (12-jo,
// 2-ban); a number before 丁目, in digits or kanji, is the suffix's.
struct Counter {
    std::string_view written;
    std::string_view romanised;
    std::string_view kana;
};
constexpr Counter kCounters[] = {{"丁目", "chome", "チョウメ"}, {"条", "jo", "ジョウ"}, {"番", "ban", "バン"}};

bool isKana(char32_t c) { return (c >= 0x3041 && c <= 0x3096) || (c >= 0x30A1 && c <= 0x30FA) || c == U'ー'; }
bool isKatakana(char32_t c) { return (c >= 0x30A1 && c <= 0x30FA) || c == U'ー'; }

bool allKana(std::string_view s) {
    for (std::size_t i = 0; i < s.size();)
        if (!isKana(nextChar(s, i))) return false;
    return !s.empty();
}

// Japanese text without digits or letters: kana as it stands is one word
// (けやき, not the dictionary's け and やき), a run of katakana that is
// made of loanwords of the table is English (総合医療センター: Sogo Iryo
// Center, where the dictionary holds the whole as one word), and the rest
// goes by the dictionary's words.
std::string romanisedText(std::string_view text, const ReadingOf& readingOf) {
    if (allKana(text)) return signWords(reading::toKatakana(text));
    // The particle の (ノ, 之) between two words: a vowel after it starts the
    // next word and is no long vowel (丸之内 マル・ノ・ウチ is Marunouchi).
    for (std::string_view no : {"之", "ノ", "の"}) {
        const std::size_t at = text.find(no);
        if (at == 0 || at == std::string_view::npos || at + no.size() >= text.size()) continue;
        std::string whole = reading::toKatakana(readingOf(text));
        std::erase(whole, ' ');
        if (whole.find("ノウ") == std::string::npos && whole.find("ノオ") == std::string::npos) continue;
        const std::string before = reading::toKatakana(readingOf(text.substr(0, at))),
                          after = reading::toKatakana(readingOf(text.substr(at + no.size())));
        std::string joined = before + "ノ" + after;
        std::erase(joined, ' ');
        if ((after.starts_with("ウ") || after.starts_with("オ")) && whole == joined) {
            // 丸之内中央: Marunouchi Chuo.
            std::string rest = signWords(after);
            if (!rest.empty() && rest[0] >= 'A' && rest[0] <= 'Z') rest[0] = static_cast<char>(rest[0] - 'A' + 'a');
            return signWords(before) + "no" + rest;
        }
    }
    std::string out;
    auto add = [&](const std::string& piece) {
        if (piece.empty()) return;
        if (!out.empty()) out += ' ';
        out += piece;
    };
    std::size_t from = 0;  // the text not written yet
    for (std::size_t i = 0; i < text.size();) {
        std::size_t j = i;
        std::size_t chars = 0;
        while (j < text.size()) {
            std::size_t next = j;
            if (!isKatakana(nextChar(text, next))) break;
            j = next;
            ++chars;
        }
        std::string english;
        if (chars >= 2 && loanwordEnglish(text.substr(i, j - i), english)) {
            if (i > from) add(signWords(readingOf(text.substr(from, i - from))));
            add(english);
            from = j;
        }
        if (j == i) nextChar(text, j);
        i = j;
    }
    if (from < text.size()) add(signWords(readingOf(text.substr(from))));
    return out;
}

// The name without its suffixes: the dictionary's words, capitalised, with
// digits and letters kept as written.
std::string romanisedBase(std::string_view name, const ReadingOf& readingOf) {
    // The English name the user's reading dictionary gives.
    if (const auto readings = reading::nameReadings()) {
        if (const auto* entry = readings->find(name); entry && !entry->english.empty()) return entry->english;
    }
    // A written reading may cover letters or digits: the reading decides.
    if (name.find("《") != std::string_view::npos) return signWords(readingOf(name));
    // Before a word signs write in English the number follows it, as in
    // English: 第2ターミナル is Terminal 2 (第2団地 stays Dai 2 Danchi).
    static constexpr std::string_view kOrdinal = "第";
    if (name.starts_with(kOrdinal)) {
        std::size_t d = kOrdinal.size();
        while (d < name.size() && name[d] >= '0' && name[d] <= '9') ++d;
        std::string english;
        if (d > kOrdinal.size() && allKana(name.substr(d)) &&
            loanwordEnglish(reading::toKatakana(name.substr(d)), english))
            return english + " " + std::string(name.substr(kOrdinal.size(), d - kOrdinal.size()));
    }
    std::string out;
    auto add = [&](const std::string& piece) {
        if (piece.empty()) return;
        if (!out.empty()) out += ' ';
        out += piece;
    };
    for (std::size_t i = 0; i < name.size();) {
        std::size_t j = i;
        bool ascii = isAsciiAlnum(name[i]);
        while (j < name.size() && isAsciiAlnum(name[j]) == ascii) ++j;
        std::string_view part = name.substr(i, j - i);
        if (!ascii) {
            add(romanisedText(part, readingOf));
        } else {
            std::string piece(part);
            const bool digits = std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; });
            for (const Counter& c : kCounters) {
                if (digits && name.substr(j).starts_with(c.written)) {
                    piece += "-" + std::string(c.romanised);
                    j += c.written.size();
                    break;
                }
            }
            add(piece);
        }
        i = j;
    }
    return out;
}

// Takes `tail` (katakana) off the end of the kana words `words`, blanks
// between words not counted; false (and `words` unchanged) when they do not
// end with it or nothing would be left. `dryRun` only checks.
bool peelEnd(std::string& words, std::string_view tail, bool dryRun) {
    std::size_t w = words.size(), t = tail.size();
    while (t > 0 && w > 0) {
        if (words[w - 1] == ' ') {
            --w;
            continue;
        }
        if (words[w - 1] != tail[t - 1]) return false;
        --w;
        --t;
    }
    while (w > 0 && words[w - 1] == ' ') --w;
    if (t > 0 || w == 0) return false;
    if (!dryRun) words.resize(w);
    return true;
}

}  // namespace

std::string fromKana(std::string_view text) {
    const std::string kana = reading::toKatakana(text);
    std::string out;
    bool sokuon = false;  // a ッ waits for the next consonant
    bool afterN = false;  // the last letter written was the n of ン
    auto vowelEnd = [&] { return !out.empty() && isVowel(out.back()) ? out.back() : '\0'; };
    auto addSyllable = [&](std::string s) {
        if (sokuon && !s.empty() && !isVowel(s[0]) && s != "n") {
            if (s.rfind("ch", 0) == 0)
                s = "t" + s;
            else
                s = s.substr(0, 1) + s;
        }
        sokuon = false;
        // Long vowels unmarked: オウ, オオ → o; ウウ → u.
        char last = vowelEnd();
        if ((s == "u" && (last == 'o' || last == 'u')) || (s == "o" && last == 'o')) return;
        if (afterN && (isVowel(s[0]) || s[0] == 'y')) out += '\'';
        out += s;
        afterN = s == "n";
    };
    for (std::size_t i = 0; i < kana.size();) {
        char32_t c = nextChar(kana, i);
        if (c == U'ー') {
            sokuon = false;
            continue;  // unmarked
        }
        if (c == U'ッ') {
            sokuon = true;
            continue;
        }
        if (c >= 0x30A1 && c <= 0x30F6) {
            std::string_view r = kKana[c - 0x30A1];
            if (r[0] == '_') {
                // A small kana with nothing to join: said as its own kana.
                addSyllable(std::string(r.substr(1)));
                continue;
            }
            std::string syllable(r);
            // Small kana that combine with this one.
            std::size_t peek = i;
            while (peek < kana.size()) {
                std::size_t at = peek;
                char32_t n = nextChar(kana, at);
                if (n < 0x30A1 || n > 0x30F6 || kKana[n - 0x30A1][0] != '_' || n == U'ッ') break;
                syllable = combine(c, syllable, kKana[n - 0x30A1]);
                peek = at;
                c = 0;  // a second small kana joins what the first made
            }
            i = peek;
            addSyllable(syllable);
            continue;
        }
        sokuon = false;
        afterN = false;
        if (c < 0x80 && (isAsciiAlnum(static_cast<char>(c)) || c == '-' || c == '\'')) {
            out += static_cast<char>(c);
        } else if (!out.empty() && out.back() != ' ') {
            out += ' ';
        }
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

std::string stopName(std::string_view input, const ReadingOf& readingOf) {
    std::string name = reading::normaliseWidth(input);
    while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.pop_back();
    while (!name.empty() && (name.front() == ' ' || name.front() == '\t')) name.erase(0, 1);
    if (name.empty()) return {};
    // A whole name the user's reading dictionary or the route's
    // announcements give a reading: the user's English, or the reading with
    // the suffixes' kana peeled off the end.
    std::string wholeKana;
    const auto user = reading::nameReadings();
    const auto route = reading::routeReadings();
    if (const auto* entry = reading::givenReading(user.get(), route.get(), name)) {
        if (!entry->english.empty()) return entry->english;
        wholeKana = reading::toKatakana(entry->reading);
    }
    // A part in brackets is romanised on its own, in ASCII brackets:
    // 市役所（東口） is Shiyakusho (Higashiguchi). Pairs are taken from the
    // left, each holding no other bracket, so that no part is cut twice.
    static constexpr std::string_view kBrackets[][2] = {{"（", "）"}, {"(", ")"},   {"［", "］"},
                                                        {"[", "]"},   {"【", "】"}, {"〔", "〕"}};
    // The first pair at or after `from`: its opening and closing bytes and kind.
    auto nextPair = [&](std::size_t from, std::size_t& open, std::size_t& close, std::size_t& kind) {
        for (std::size_t at = from; at < name.size(); ++at) {
            for (std::size_t k = 0; k < std::size(kBrackets); ++k) {
                const std::string_view o = kBrackets[k][0], c = kBrackets[k][1];
                if (std::string_view(name).substr(at, o.size()) != o) continue;
                // Up to the next opening bracket of any kind.
                std::size_t limit = name.size();
                for (const auto& other : kBrackets) limit = std::min(limit, name.find(other[0], at + o.size()));
                const std::size_t e = std::string_view(name).substr(0, limit).find(c, at + o.size());
                if (e == std::string_view::npos) break;
                open = at;
                close = e;
                kind = k;
                return true;
            }
        }
        return false;
    };
    std::size_t open = 0, close = 0, kind = 0;
    if (wholeKana.empty() && nextPair(0, open, close, kind)) {
        std::string out;
        auto add = [&](const std::string& part, bool joined = false) {
            if (!part.empty()) out += (out.empty() || joined ? "" : " ") + part;
        };
        std::size_t from = 0;
        do {
            add(stopName(name.substr(from, open - from), readingOf));
            const bool round = kind < 2;
            const std::size_t len = kBrackets[kind][0].size();
            const std::string inside = stopName(name.substr(open + len, close - open - len), readingOf);
            if (!inside.empty()) add(std::string(round ? "(" : "[") + inside + (round ? ")" : "]"));
            from = close + kBrackets[kind][1].size();
        } while (nextPair(from, open, close, kind));
        const std::string rest = name.substr(from);
        // A sign suffix after the brackets is the whole name's (市民病院（北館）前).
        const auto suffix = std::find_if(std::begin(kSuffixes), std::end(kSuffixes),
                                         [&](const Suffix& x) { return x.written == rest; });
        if (suffix != std::end(kSuffixes) && !out.empty())
            add("-" + std::string(suffix->romanised), true);
        else
            add(stopName(rest, readingOf));
        return out;
    }
    std::vector<std::string> tail;  // the suffixes, last first
    for (bool found = true; found;) {
        found = false;
        for (const Suffix& s : kSuffixes) {
            // Only where a name of two characters or more is left: 駅前 is
            // Ekimae, 御前 is no 前 of 御.
            if (endsWith(name, s.written) &&
                charCount(std::string_view(name).substr(0, name.size() - s.written.size())) >= 2 &&
                (wholeKana.empty() || peelEnd(wholeKana, s.kana, true))) {
                name.resize(name.size() - s.written.size());
                if (!wholeKana.empty()) peelEnd(wholeKana, s.kana, false);
                tail.push_back("-" + std::string(s.romanised));
                found = true;
                break;
            }
        }
        std::size_t start = 0;
        std::uint64_t n = 0;
        if (!found && wholeKana.empty() && endsWith(name, kChome) &&
            numberBefore(name, name.size() - kChome.size(), start, n)) {
            name.resize(start);
            tail.push_back(" " + std::to_string(n) + "-chome");
            found = true;
        }
    }
    // A name word at the end is a word of its own when the reading ends with
    // it too (春日神社 is read whole, then cut: Kasuga Jinja).
    const bool plain = std::none_of(name.begin(), name.end(), isAsciiAlnum) && name.find("《") == std::string::npos;
    std::string kana = wholeKana;
    if (kana.empty() && plain) kana = reading::toKatakana(allKana(name) ? name : readingOf(name));
    std::string out, nameWord;
    for (std::string_view w : kNameWords) {
        if (kana.empty() || !endsWith(name, w) ||
            charCount(std::string_view(name).substr(0, name.size() - w.size())) < 2)
            continue;
        std::string wordKana = reading::toKatakana(readingOf(w));
        std::erase(wordKana, ' ');
        if (!wordKana.empty() && peelEnd(kana, wordKana, false)) {
            nameWord = signWords(wordKana);
            break;
        }
    }
    if (!wholeKana.empty() && !name.empty() && std::all_of(name.begin(), name.end(), isAsciiAlnum)) {
        // Letters and digits stay as written, whatever the reading (TSUTAYA前).
        out = name;
    } else if (!nameWord.empty() || !wholeKana.empty()) {
        out = signWords(kana);
        if (!nameWord.empty()) out += (out.empty() ? "" : " ") + nameWord;
    } else {
        out = romanisedBase(name, readingOf);
    }
    for (auto it = tail.rbegin(); it != tail.rend(); ++it) {
        if (out.empty())
            out = capitalised(it->substr(1));
        else
            out += *it;
    }
    return out;
}

// ---- romanised names in English speech -------------------------------------

namespace {

// Hepburn consonants, longest first, as espeak-ng's English phonemes. r is
// the Japanese flap.
struct Onset {
    std::string_view letters;
    std::string_view phonemes;
};
constexpr Onset kOnsets[] = {
    {"sh", "S"},  {"ch", "tS"}, {"ts", "ts"}, {"ky", "kj"}, {"gy", "gj"}, {"ny", "nj"}, {"hy", "hj"},
    {"by", "bj"}, {"py", "pj"}, {"my", "mj"}, {"ry", "*j"}, {"j", "dZ"},  {"k", "k"},   {"g", "g"},
    {"s", "s"},   {"z", "z"},   {"t", "t"},   {"d", "d"},   {"n", "n"},   {"h", "h"},   {"f", "f"},
    {"b", "b"},   {"p", "p"},   {"m", "m"},   {"y", "j"},   {"r", "*"},   {"w", "w"},   {"v", "v"},
};

// English words that also read as Hepburn; they are never names.
constexpr std::string_view kEnglishWords[] = {
    "age",  "are",  "base", "bike",    "bone", "change", "come",   "dine", "fare", "fine", "gate", "gone",
    "here", "home", "hope", "machine", "made", "make",   "mobile", "mode", "more", "move", "name", "nine",
    "none", "nose", "note", "one",     "ride", "rise",   "rose",   "safe", "same", "side", "sure", "take",
    "time", "tone", "tune", "use",     "wake", "were",   "wide",   "wine", "you",  "zone",
};

bool isDigits(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool isEnglishWord(std::string_view w) {
    std::string l;
    for (char c : w) l += lower(c);
    for (std::string_view e : kEnglishWords)
        if (l == e) return true;
    return false;
}

}  // namespace

bool nameInEnglish(std::string_view word, std::string& spoken);

bool romajiPhonemes(std::string_view word, std::string& phonemes) {
    std::string w;
    for (char c : word) w += lower(c);
    phonemes.clear();
    bool first = true;
    for (std::size_t i = 0; i < w.size();) {
        if (w[i] == '\'') {
            ++i;
            continue;
        }
        // A doubled consonant (ss, tt, pp; tch) is said once, held.
        if (i + 1 < w.size() && !isVowel(w[i]) && w[i] != 'n' &&
            (w[i] == w[i + 1] || (w[i] == 't' && w[i + 1] == 'c'))) {
            ++i;
            continue;
        }
        std::string_view onset;
        std::size_t len = 0;
        for (const Onset& o : kOnsets) {
            if (w.compare(i, o.letters.size(), o.letters) == 0) {
                onset = o.phonemes;
                len = o.letters.size();
                break;
            }
        }
        std::size_t v = i + len;
        if (v < w.size() && isVowel(w[v])) {
            phonemes += first ? "'" : ",";
            phonemes += std::string(onset) + w[v];
            i = v + 1;
        } else if (len == 1 &&
                   (w[i] == 'n' || (w[i] == 'm' && v < w.size() && (w[v] == 'b' || w[v] == 'p' || w[v] == 'm')))) {
            phonemes += "n";  // ん at the end of a syllable
            i = v;
        } else {
            phonemes.clear();
            return false;
        }
        first = false;
    }
    return !phonemes.empty();
}

// A word of an English text as the engine should say it, when it is a
// romanised name: its parts as phonemes, a number before a counter of the
// names (chome, jo, ban) said in Japanese with it (3-chome: san-chome,
// 1-chome: itchome, 12-jo: juni-jo).
bool nameInEnglish(std::string_view word, std::string& spoken) {
    std::vector<std::string_view> parts;
    for (std::size_t p = 0; p <= word.size();) {
        std::size_t q = std::min(word.find('-', p), word.size());
        parts.push_back(word.substr(p, q - p));
        p = q + 1;
    }
    auto counterOf = [](std::string_view p) -> const Counter* {
        std::string l;
        for (char c : p) l += lower(c);
        for (const Counter& c : kCounters)
            if (l == c.romanised) return &c;
        return nullptr;
    };
    bool capital = word[0] >= 'A' && word[0] <= 'Z';
    bool countedNumber = parts.size() == 2 && isDigits(parts[0]) && counterOf(parts[1]);
    if (!countedNumber && (!capital || word.size() < 3 || isEnglishWord(word))) return false;
    std::vector<std::string> said;
    for (std::size_t k = 0; k < parts.size(); ++k) {
        std::string phonemes;
        bool ok;
        if (isDigits(parts[k])) {
            const Counter* counter = k + 1 < parts.size() ? counterOf(parts[k + 1]) : nullptr;
            std::string kana = reading::readNumber(parts[k]);
            if (counter) {
                kana = reading::readCounted(parts[k], counter->written);
                if (kana == reading::readNumber(parts[k])) kana += counter->kana;  // no sound change
                ++k;
            }
            ok = romajiPhonemes(fromKana(kana), phonemes);
        } else {
            ok = romajiPhonemes(parts[k], phonemes);
        }
        if (!ok) return false;
        said.push_back("[[" + phonemes + "]]");
    }
    spoken.clear();
    for (const auto& s : said) spoken += (spoken.empty() ? "" : " ") + s;
    return true;
}

std::string englishVoiceInput(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] == '[' || text[i] == ']') {
            ++i;  // the engine's phoneme marks are never the text's
            continue;
        }
        if (!isAsciiAlnum(text[i])) {
            out += text[i++];
            continue;
        }
        std::size_t j = i;
        while (j < text.size() && (isAsciiAlnum(text[j]) || text[j] == '-' || text[j] == '\'')) ++j;
        std::string_view word = text.substr(i, j - i);
        while (!word.empty() && (word.back() == '-' || word.back() == '\'')) word.remove_suffix(1);
        i += word.size();
        std::string spoken;
        if (nameInEnglish(word, spoken))
            out += spoken;
        else
            out += word;
    }
    return out;
}

std::string stopName(std::string_view name, reading::JapaneseReader& reader) {
    return stopName(name, [&](std::string_view part) { return reader.kanaReading(part); });
}

}  // namespace platform::romaji
