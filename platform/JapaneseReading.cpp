#include "platform/JapaneseReading.h"

#include "platform/MessageBox.h"
#include "platform/NameReadings.h"

#include <mecab.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <optional>
#include <set>
#include <sys/stat.h>

namespace platform::reading {

struct JapaneseReader::Token {
    std::size_t begin = 0;
    std::size_t end = 0;
    std::string pos;      // part of speech (助詞, 名詞, ...)
    std::string posSub;   // its first subdivision (接尾, 非自立, ...)
    std::string reading;  // pronunciation field; empty when the word has none
    std::string kana;     // reading field (as written: チュウオウ, not チューオー)
};

namespace {}  // namespace

char32_t nextChar(std::string_view s, std::size_t& i) {
    auto b = static_cast<unsigned char>(s[i]);
    int len = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
    if (len == 0 || i + static_cast<std::size_t>(len) > s.size()) {
        ++i;
        return 0xFFFD;
    }
    char32_t c = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
    for (int k = 1; k < len; ++k) {
        auto t = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
        if ((t & 0xC0) != 0x80) {
            ++i;
            return 0xFFFD;
        }
        c = (c << 6) | (t & 0x3F);
    }
    i += static_cast<std::size_t>(len);
    return c;
}

namespace {

void appendChar(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// The character that ends at byte `end` and where it starts.
char32_t charBefore(const std::string& s, std::size_t end, std::size_t& start) {
    start = end;
    do {
        --start;
    } while (start > 0 && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80);
    std::size_t i = start;
    return nextChar(s, i);
}

// ---- character kinds -------------------------------------------------------

enum class Kind { Kana, Kanji, Separator, Other };

bool isHiragana(char32_t c) { return c >= 0x3041 && c <= 0x3096; }
bool isKatakana(char32_t c) { return (c >= 0x30A1 && c <= 0x30FA && c != 0x30F5 && c != 0x30F6) || c == 0x30FC; }

Kind kindOf(char32_t c) {
    if (isHiragana(c) || isKatakana(c) || (c >= 0x309D && c <= 0x309F) || (c >= 0x30FD && c <= 0x30FF) ||
        (c >= 0x31F0 && c <= 0x31FF))
        return Kind::Kana;
    // ヵ and ヶ belong to place names written in kanji (霞ヶ関).
    if ((c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) ||
        (c >= 0x20000 && c <= 0x3FFFF) || c == 0x3005 || c == 0x3006 || c == 0x3007 || c == 0x303B || c == 0x30F5 ||
        c == 0x30F6)
        return Kind::Kanji;
    if (c < 0x80) {
        bool alnum = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        return alnum ? Kind::Other : Kind::Separator;
    }
    if ((c >= 0x3000 && c <= 0x303F) || c == 0x30FB || (c >= 0xFF01 && c <= 0xFF0F) || (c >= 0xFF1A && c <= 0xFF20) ||
        (c >= 0xFF3B && c <= 0xFF40) || (c >= 0xFF5B && c <= 0xFF65) || (c >= 0x2000 && c <= 0x206F) ||
        (c >= 0x00A0 && c <= 0x00BF) || (c >= 0x2190 && c <= 0x2BFF))
        return Kind::Separator;
    return Kind::Other;
}

bool isBar(char32_t c) { return c == U'｜' || c == U'|'; }

// ---- width -----------------------------------------------------------------

// Half-width katakana U+FF61..U+FF9D in full width.
constexpr std::u32string_view kHalfWidthKana =
    U"。「」、・ヲァィゥェォャュョッーアイウエオカキクケコサシスセソタチツテトナニヌネノハヒフヘホマミムメモヤユヨラリ"
    U"ルレロワン";

char32_t voiced(char32_t c) {
    if ((c >= U'カ' && c <= U'ヂ' && (c - U'カ') % 2 == 0) || c == U'ツ' || c == U'テ' || c == U'ト') return c + 1;
    if (c >= U'ハ' && c <= U'ホ' && (c - U'ハ') % 3 == 0) return c + 1;
    if (c == U'ウ') return U'ヴ';
    return 0;
}

char32_t semiVoiced(char32_t c) {
    if (c >= U'ハ' && c <= U'ホ' && (c - U'ハ') % 3 == 0) return c + 2;
    return 0;
}

// Full-width digits and letters become ASCII (MeCab would read full-width
// digits one by one), half-width katakana becomes full-width (the dictionary
// knows those).
std::string normalisedWidth(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    char32_t last = 0;  // a half-width kana waiting for a sound mark
    auto flush = [&] {
        if (last) appendChar(out, last);
        last = 0;
    };
    for (std::size_t i = 0; i < text.size();) {
        char32_t c = nextChar(text, i);
        if (c >= 0xFF10 && c <= 0xFF19) {
            flush();
            out += static_cast<char>('0' + (c - 0xFF10));
        } else if ((c >= 0xFF21 && c <= 0xFF3A) || (c >= 0xFF41 && c <= 0xFF5A)) {
            flush();
            out += static_cast<char>(c - 0xFF21 + 'A');
        } else if (c >= 0xFF61 && c <= 0xFF9D) {
            flush();
            last = kHalfWidthKana[c - 0xFF61];
        } else if (c == 0xFF9E || c == 0xFF9F) {
            char32_t merged = last ? (c == 0xFF9E ? voiced(last) : semiVoiced(last)) : 0;
            if (merged) last = merged;
            flush();
        } else {
            flush();
            appendChar(out, c);
        }
    }
    flush();
    return out;
}

// ---- numbers ---------------------------------------------------------------

constexpr const char* kDigitReading[] = {"ゼロ", "イチ", "ニ", "サン", "ヨン", "ゴ", "ロク", "ナナ", "ハチ", "キュウ"};

// 1..9999, the way it is said before 万, 億 or 兆 (`higher`) or on its own.
std::string readGroup(int n, bool higher) {
    std::string out;
    int th = n / 1000, hu = n / 100 % 10, te = n / 10 % 10, on = n % 10;
    if (th == 1)
        out += higher ? "イッセン" : "セン";
    else if (th == 3)
        out += "サンゼン";
    else if (th == 8)
        out += "ハッセン";
    else if (th)
        out += std::string(kDigitReading[th]) + "セン";
    if (hu == 1)
        out += "ヒャク";
    else if (hu == 3)
        out += "サンビャク";
    else if (hu == 6)
        out += "ロッピャク";
    else if (hu == 8)
        out += "ハッピャク";
    else if (hu)
        out += std::string(kDigitReading[hu]) + "ヒャク";
    if (te == 1)
        out += "ジュウ";
    else if (te)
        out += std::string(kDigitReading[te]) + "ジュウ";
    if (on) out += kDigitReading[on];
    return out;
}

std::string digitByDigit(std::string_view digits) {
    std::string out;
    for (char d : digits) out += kDigitReading[d - '0'];
    return out;
}

// ---- the words as spoken ---------------------------------------------------

bool isAsciiDigit(char32_t c) { return c >= '0' && c <= '9'; }
bool isAsciiLetter(char32_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The names of the Latin letters as Japanese says them (JR: ジェイアール).
std::string_view letterName(char32_t c) {
    static constexpr std::string_view kNames[] = {
        "エー",   "ビー",   "シー", "ディー", "イー",       "エフ",     "ジー", "エイチ", "アイ",
        "ジェイ", "ケー",   "エル", "エム",   "エヌ",       "オー",     "ピー", "キュー", "アール",
        "エス",   "ティー", "ユー", "ブイ",   "ダブリュー", "エックス", "ワイ", "ゼット"};
    return kNames[(c | 0x20) - 'a'];
}
bool isPause(std::string_view s) { return s == "、" || s == "。" || s == "！" || s == "？"; }

// The joined words, cut down to what the speech engine reads well: katakana,
// letters, numbers read out, pauses and blanks between words.
std::string speakable(const std::string& raw) {
    // Pieces first, then blanks and pauses are tidied.
    std::vector<std::string> pieces;
    bool lastWasKana = false;
    auto add = [&](std::string p, bool kana) {
        pieces.push_back(std::move(p));
        lastWasKana = kana;
    };
    for (std::size_t i = 0; i < raw.size();) {
        std::size_t start = i;
        char32_t c = nextChar(raw, i);
        if (isAsciiDigit(c)) {
            // Digits left here come from written readings (《3ばん》).
            std::size_t j = start;
            while (j < raw.size() && isAsciiDigit(static_cast<unsigned char>(raw[j]))) ++j;
            add(readNumber(std::string_view(raw).substr(start, j - start)), true);
            i = j;
        } else if (isHiragana(c) || isKatakana(c) || c == 0x30F5 || c == 0x30F6) {
            if (c == U'ー' && !lastWasKana) continue;
            std::string k;
            appendChar(k, c == 0x30F5 ? U'カ' : c == 0x30F6 ? U'ケ' : isHiragana(c) ? c + 0x60 : c);
            add(k, true);
        } else if (isAsciiLetter(c)) {
            // Letters are said by their Japanese names: a Latin letter would
            // make the engine switch to its English voice.
            add(std::string(letterName(c)), true);
        } else if (c == U'。' || c == '.' || c == U'．' || c == U'｡') {
            add("。", false);
        } else if (c == U'！' || c == '!') {
            add("！", false);
        } else if (c == U'？' || c == '?') {
            add("？", false);
        } else if (c == U'、' || c == ',' || c == U'，' || c == U'､' || c == U'：' || c == ':' || c == U'；' ||
                   c == ';' || c == U'・' || c == U'…' || c == U'‥') {
            add("、", false);
        } else {
            // Blanks, brackets, other symbols, and kanji without a reading:
            // a break between words.
            add(" ", false);
        }
    }
    std::string out;
    // The byte length of the pause that ends `out`, or 0.
    auto trailingPause = [&]() -> std::size_t {
        for (std::string_view p : {"、", "。", "！", "？"})
            if (out.size() >= p.size() && out.compare(out.size() - p.size(), p.size(), p) == 0) return p.size();
        return 0;
    };
    for (const auto& p : pieces) {
        if (p == " ") {
            if (!out.empty() && out.back() != ' ' && !trailingPause()) out += ' ';
        } else if (isPause(p)) {
            while (!out.empty() && out.back() == ' ') out.pop_back();
            if (out.empty()) continue;  // nothing to pause after
            if (std::size_t n = trailingPause()) {
                // Two pauses are one; the stronger one stays.
                if (p == "、") continue;
                out.resize(out.size() - n);
            }
            out += p;
        } else {
            out += p;
        }
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

bool isAllKana(std::string_view s) {
    for (std::size_t i = 0; i < s.size();)
        if (kindOf(nextChar(s, i)) != Kind::Kana) return false;
    return !s.empty();
}

bool startsNewWord(const JapaneseReader::Token& t, bool afterPrefix) {
    if (afterPrefix) return false;
    return !(t.pos == "助詞" || t.pos == "助動詞" || t.pos == "記号" || t.posSub == "接尾" || t.posSub == "非自立");
}

std::vector<std::string> splitFeature(const char* feature) {
    std::vector<std::string> f;
    std::string cur;
    for (const char* p = feature; *p; ++p) {
        if (*p == ',') {
            f.push_back(cur);
            cur.clear();
        } else {
            cur += *p;
        }
    }
    f.push_back(cur);
    return f;
}

bool isDictionaryDir(const std::string& dir) {
    struct stat st {};
    return !dir.empty() && ::stat((dir + "/sys.dic").c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string trim(const std::string& s) {
    std::size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return {};
    std::size_t e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

bool dictionaryIsUtf8(const std::string& dir) {
    std::ifstream in(dir + "/dicrc");
    std::string line;
    while (std::getline(in, line)) {
        std::size_t eq = line.find('=');
        if (eq == std::string::npos || trim(line.substr(0, eq)) != "config-charset") continue;
        std::string v = trim(line.substr(eq + 1));
        for (auto& ch : v) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        return v == "utf-8" || v == "utf8";
    }
    return false;
}

}  // namespace

RubyText parseRuby(std::string_view text) {
    RubyText r;
    std::string& out = r.text;
    std::size_t floor = 0;  // a word never reaches back into an earlier reading
    std::size_t barAt = std::string::npos;
    for (std::size_t i = 0; i < text.size();) {
        std::size_t start = i;
        char32_t c = nextChar(text, i);
        if (isBar(c)) {
            barAt = out.size();
            continue;
        }
        if (c == U'》') continue;
        if (c != U'《') {
            out.append(text.substr(start, i - start));
            continue;
        }
        std::size_t close = text.find("》", i);
        if (close == std::string_view::npos) {
            barAt = std::string::npos;
            continue;  // the mark alone is dropped
        }
        RubySpan span;
        span.reading = std::string(text.substr(i, close - i));
        span.end = out.size();
        if (barAt != std::string::npos) {
            span.begin = barAt;
        } else {
            span.begin = span.end;
            if (span.end > floor) {
                std::size_t at = 0;
                Kind kind = kindOf(charBefore(out, span.end, at));
                if (kind == Kind::Kanji || kind == Kind::Other) {
                    std::size_t b = span.end;
                    while (b > floor) {
                        Kind k = kindOf(charBefore(out, b, at));
                        bool inWord = kind == Kind::Kanji ? k == Kind::Kanji : (k == Kind::Kanji || k == Kind::Other);
                        if (!inWord) break;
                        b = at;
                    }
                    span.begin = b;
                }
            }
        }
        r.spans.push_back(std::move(span));
        floor = out.size();
        barAt = std::string::npos;
        i = close + std::string_view("》").size();
    }
    return r;
}

std::string normaliseWidth(std::string_view text) { return normalisedWidth(text); }

std::string toKatakana(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        char32_t c = nextChar(text, i);
        appendChar(out, isHiragana(c) ? c + 0x60 : c);
    }
    return out;
}

std::string toFullWidth(std::string_view text) {
    std::string out;
    for (char c : normaliseWidth(text)) {
        const auto b = static_cast<unsigned char>(c);
        if (b == ' ') {
            out += "\u3000";
        } else if (b > 0x20 && b < 0x7F) {
            const char32_t wide = 0xFF00 + (b - 0x20);  // U+FF01 ！ .. U+FF5E ～
            out += static_cast<char>(0xE0 | (wide >> 12));
            out += static_cast<char>(0x80 | ((wide >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (wide & 0x3F));
        } else {
            out += c;
        }
    }
    return out;
}

std::string readNumber(std::string_view digits) {
    if (digits.empty()) return {};
    if (digits.size() > 1 && digits[0] == '0') return digitByDigit(digits);
    if (digits.size() > 16) return digitByDigit(digits);
    if (digits == "0") return kDigitReading[0];
    static const char* kUnits[] = {"", "マン", "オク", "チョウ"};
    std::string out;
    std::size_t groups = (digits.size() + 3) / 4;
    std::size_t pos = 0;
    for (std::size_t g = groups; g-- > 0;) {
        std::size_t len = digits.size() - pos - g * 4;
        int n = 0;
        for (std::size_t k = 0; k < len; ++k) n = n * 10 + (digits[pos + k] - '0');
        pos += len;
        if (n == 0) continue;
        std::string part = readGroup(n, g > 0);
        if (g == 3) {
            // 一兆, 八兆 and 十兆 are said with a glottal stop.
            int last = n % 10, tens = n / 10 % 10;
            if (last == 1)
                part.replace(part.size() - std::string("イチ").size(), std::string::npos, "イッ");
            else if (last == 8)
                part.replace(part.size() - std::string("ハチ").size(), std::string::npos, "ハッ");
            else if (last == 0 && tens == 1)
                part.replace(part.size() - std::string("ジュウ").size(), std::string::npos, "ジュッ");
        }
        out += part + kUnits[g];
    }
    return out;
}

namespace {

// Adds readings found in the text to those written in it (sorted, apart).
void mergeSpans(RubyText& ruby, const std::vector<RubySpan>& found) {
    if (found.empty()) return;
    std::vector<RubySpan> all;
    std::merge(ruby.spans.begin(), ruby.spans.end(), found.begin(), found.end(), std::back_inserter(all),
               [](const RubySpan& a, const RubySpan& b) { return a.begin < b.begin; });
    ruby.spans = std::move(all);
}

// ---- counters --------------------------------------------------------------

// A counter after a number, and how the two change each other's sound. The
// number's last word decides: "1" is a number ending in イチ (1, 11, 21...),
// "10" one ending in ジュウ (10, 20...), "100" in ヒャク (100, 300...),
// "1000" in セン, "10000" in マン.
struct CounterRule {
    std::string_view counter;      // as written after the number
    std::string_view reading;      // its reading after most numbers
    std::string_view sokuon;       // numbers whose last sound becomes ッ before it
    std::string_view afterSokuon;  // the counter after that ッ ("" = reading)
    std::string_view afterN;       // after サン, セン and マン (3, 1000, 10000) ("" = reading)
    std::string_view afterYon;     // after ヨン (4) ("" = reading)
    std::string_view numberSaid;   // "4=ヨ": the number's last word said otherwise
    std::string_view whole;        // "1=ヒトリ": number and counter said as one word
};

// Longer counters first, so that 分間 is found before 分.
constexpr CounterRule kCounters[] = {
    {"丁目", "チョーメ", "1 8 10 100", "", "", "", "", ""},
    {"分間", "フンカン", "1 6 8 10 100", "プンカン", "プンカン", "プンカン", "", ""},
    {"分", "フン", "1 6 8 10 100", "プン", "プン", "プン", "", ""},
    {"本", "ホン", "1 6 8 10 100", "ポン", "ボン", "", "", ""},
    {"杯", "ハイ", "1 6 8 10 100", "パイ", "バイ", "", "", ""},
    {"匹", "ヒキ", "1 6 8 10 100", "ピキ", "ビキ", "", "", ""},
    {"泊", "ハク", "1 6 8 10 100", "パク", "パク", "パク", "", ""},
    {"階", "カイ", "1 6 8 10 100", "", "ガイ", "", "", ""},
    {"回", "カイ", "1 6 8 10 100", "", "", "", "", ""},
    {"個", "コ", "1 6 8 10 100", "", "", "", "", ""},
    {"件", "ケン", "1 6 8 10 100", "", "", "", "", ""},
    {"軒", "ケン", "1 6 8 10 100", "", "ゲン", "", "", ""},
    {"区間", "クカン", "1 6 8 10 100", "", "", "", "", ""},
    {"か所", "カショ", "1 6 8 10 100", "", "", "", "", ""},
    {"カ所", "カショ", "1 6 8 10 100", "", "", "", "", ""},
    {"ヶ所", "カショ", "1 6 8 10 100", "", "", "", "", ""},
    {"箇所", "カショ", "1 6 8 10 100", "", "", "", "", ""},
    {"か月", "カゲツ", "1 6 8 10 100", "", "", "", "", ""},
    {"カ月", "カゲツ", "1 6 8 10 100", "", "", "", "", ""},
    {"ヶ月", "カゲツ", "1 6 8 10 100", "", "", "", "", ""},
    {"週間", "シューカン", "1 8 10", "", "", "", "", ""},
    {"歳", "サイ", "1 8 10", "", "", "", "", "20=ハタチ"},
    {"才", "サイ", "1 8 10", "", "", "", "", ""},
    {"冊", "サツ", "1 8 10", "", "", "", "", ""},
    {"時間", "ジカン", "", "", "", "", "4=ヨ 9=ク", ""},
    {"時", "ジ", "", "", "", "", "4=ヨ 7=シチ 9=ク", ""},
    {"月", "ガツ", "", "", "", "", "4=シ 7=シチ 9=ク", ""},
    {"年", "ネン", "", "", "", "", "4=ヨ", ""},
    {"円", "エン", "", "", "", "", "4=ヨ", ""},
    {"人", "ニン", "", "", "", "", "4=ヨ", "1=ヒトリ 2=フタリ"},
    // No sound change, but read with the number as one word.
    {"番線", "バンセン", "", "", "", "", "", ""},
    {"番", "バン", "", "", "", "", "", ""},
    {"号車", "ゴーシャ", "", "", "", "", "", ""},
    {"号線", "ゴーセン", "", "", "", "", "", ""},
    {"号", "ゴー", "", "", "", "", "", ""},
    {"系統", "ケートー", "", "", "", "", "", ""},
    {"両", "リョー", "", "", "", "", "", ""},
    {"台", "ダイ", "", "", "", "", "", ""},
    {"枚", "マイ", "", "", "", "", "", ""},
    {"秒", "ビョー", "", "", "", "", "", ""},
};

// Whether `key` is one of the blank-separated words of `list`.
bool listHas(std::string_view list, std::string_view key) {
    for (std::size_t i = 0; i < list.size();) {
        std::size_t e = list.find(' ', i);
        if (e == std::string_view::npos) e = list.size();
        if (list.substr(i, e - i) == key) return true;
        i = e + 1;
    }
    return false;
}

// The value after "key=" in a blank-separated list, or "".
std::string_view listValue(std::string_view list, std::string_view key) {
    for (std::size_t i = 0; i < list.size();) {
        std::size_t e = list.find(' ', i);
        if (e == std::string_view::npos) e = list.size();
        std::string_view item = list.substr(i, e - i);
        if (item.size() > key.size() && item.substr(0, key.size()) == key && item[key.size()] == '=')
            return item.substr(key.size() + 1);
        i = e + 1;
    }
    return {};
}

// The word a number ends in, named as in the table ("1", "10", ...).
std::string lastWordKey(std::uint64_t n) {
    if (n == 0) return "0";
    if (n % 10) return std::to_string(n % 10);
    if (n % 100) return "10";
    if (n % 1000) return "100";
    if (n % 10000) return "1000";
    if (n % 100000000) return "10000";
    return {};
}

void dropLastChar(std::string& s) {
    std::size_t at = 0;
    charBefore(s, s.size(), at);
    s.resize(at);
}

bool endsWith(std::string_view s, std::string_view tail) {
    return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

// The number n (read as `spoken`) followed by the counter.
std::string withCounter(std::string spoken, std::uint64_t n, const CounterRule& rule) {
    if (auto w = listValue(rule.whole, std::to_string(n)); !w.empty()) return std::string(w);
    const std::string key = lastWordKey(n);
    std::string_view counter = rule.reading;
    if (listHas(rule.sokuon, key)) {
        dropLastChar(spoken);
        spoken += "ッ";
        if (!rule.afterSokuon.empty()) counter = rule.afterSokuon;
    } else if ((key == "3" || key == "1000" || key == "10000") && !rule.afterN.empty()) {
        counter = rule.afterN;
    } else if (key == "4" && !rule.afterYon.empty()) {
        counter = rule.afterYon;
    } else if (auto said = listValue(rule.numberSaid, key); !said.empty() && key.size() == 1) {
        std::string_view digit = kDigitReading[key[0] - '0'];
        if (endsWith(spoken, digit)) spoken.replace(spoken.size() - digit.size(), digit.size(), said);
    }
    return spoken + std::string(counter);
}

// The counter written at text[at, ...) that MeCab also sees as a word (or
// words) of its own there: 3本 is a counter, the 本 of 3本町 is not.
const CounterRule* counterAt(const std::string& t, std::size_t at, const std::vector<JapaneseReader::Token>& tokens) {
    auto startsToken = [&](std::size_t p) {
        return std::any_of(tokens.begin(), tokens.end(), [&](const auto& k) { return k.begin == p; });
    };
    auto endsToken = [&](std::size_t p) {
        return std::any_of(tokens.begin(), tokens.end(), [&](const auto& k) { return k.end == p; });
    };
    if (!startsToken(at)) return nullptr;
    for (const CounterRule& r : kCounters)
        if (t.compare(at, r.counter.size(), r.counter) == 0 && endsToken(at + r.counter.size())) return &r;
    return nullptr;
}

// ---- numbers in the text ---------------------------------------------------

bool kanjiValue(std::string_view s, std::uint64_t& value) {
    static constexpr std::u32string_view kDigits = U"〇一二三四五六七八九";
    std::vector<char32_t> chars;
    for (std::size_t i = 0; i < s.size();) chars.push_back(nextChar(s, i));
    if (chars.empty()) return false;
    bool positional = std::none_of(chars.begin(), chars.end(),
                                   [](char32_t c) { return c == U'十' || c == U'百' || c == U'千' || c == U'万'; });
    std::uint64_t total = 0, section = 0, digit = 0;
    bool haveDigit = false;
    for (char32_t c : chars) {
        std::size_t d = kDigits.find(c);
        if (d != std::u32string_view::npos) {
            if (positional) total = total * 10 + d;
            digit = d;
            haveDigit = true;
            continue;
        }
        std::uint64_t unit = c == U'十' ? 10 : c == U'百' ? 100 : c == U'千' ? 1000 : c == U'万' ? 10000 : 0;
        if (!unit) return false;
        if (unit == 10000) {
            total += (section + digit) * unit;
            section = 0;
        } else {
            section += (haveDigit ? digit : 1) * unit;
        }
        digit = 0;
        haveDigit = false;
    }
    value = positional ? total : total + section + digit;
    return true;
}

// Numbers are read like words with a reading of their own: MeCab still sees
// them in their place, and the reading replaces its digit-by-digit guess.
// A number is digits with optional thousands separators (1,500) and decimals
// (3.5); digits followed by 兆, 億 or 万 take them in (1億2000万, 1000万). A
// counter after a number is read with it (3本 サンボン), also after a kanji
// numeral (一丁目 イッチョーメ).
void addNumberReadings(RubyText& ruby, const std::vector<JapaneseReader::Token>& tokens) {
    const std::string& t = ruby.text;
    auto digit = [&](std::size_t k) { return k < t.size() && t[k] >= '0' && t[k] <= '9'; };
    auto unitAt = [&](std::size_t k, std::uint64_t& value) {
        for (auto [u, v] :
             {std::pair{"兆", 1000000000000ULL}, std::pair{"億", 100000000ULL}, std::pair{"万", 10000ULL}}) {
            if (t.compare(k, std::string_view(u).size(), u) == 0) {
                value = v;
                return std::string_view(u).size();
            }
        }
        return std::size_t{0};
    };
    auto free = [&](std::size_t b, std::size_t e) {
        return std::none_of(ruby.spans.begin(), ruby.spans.end(),
                            [&](const RubySpan& s) { return b < s.end && s.begin < e; });
    };
    std::vector<RubySpan> found;
    std::size_t next = 0;  // the next ruby word
    for (std::size_t i = 0; i < t.size();) {
        while (next < ruby.spans.size() && ruby.spans[next].end <= i) ++next;
        if (next < ruby.spans.size() && i >= ruby.spans[next].begin && i < ruby.spans[next].end) {
            i = ruby.spans[next].end;
            continue;
        }
        if (!digit(i)) {
            ++i;
            continue;
        }
        std::size_t limit = next < ruby.spans.size() ? ruby.spans[next].begin : t.size();
        // The digits at k (with thousands separators) and where they end.
        auto digitsAt = [&](std::size_t k, std::string& digits) {
            digits.clear();
            while (k < limit && digit(k)) digits += t[k++];
            while (k + 3 < limit && t[k] == ',' && digit(k + 1) && digit(k + 2) && digit(k + 3) && !digit(k + 4)) {
                digits.append(t, k + 1, 3);
                k += 4;
            }
            return k;
        };
        auto readable = [](const std::string& d) { return d.size() <= 16 && !(d.size() > 1 && d[0] == '0'); };
        const std::size_t b = i;
        std::string digits;
        std::size_t e = digitsAt(i, digits);
        std::string spoken;
        if (!readable(digits)) {
            spoken = readNumber(digits);  // one by one
        } else {
            std::uint64_t total = 0, lastUnit = UINT64_MAX, unit = 0;
            std::size_t unitLen = 0;
            while (digits.size() <= 4 && (unitLen = unitAt(e, unit)) != 0 && unit < lastUnit) {
                total += std::stoull(digits) * unit;
                lastUnit = unit;
                e += unitLen;
                std::string more;
                std::size_t moreEnd = digitsAt(e, more);
                if (more.empty() || !readable(more) || more.size() > 4) {
                    digits.clear();
                    break;
                }
                digits = more;
                e = moreEnd;
            }
            if (!digits.empty()) total += std::stoull(digits);
            spoken = readNumber(std::to_string(total));
            if (lastUnit == UINT64_MAX && e + 1 < limit && t[e] == '.' && digit(e + 1)) {
                std::string decimals;
                while (++e < limit && digit(e)) decimals += t[e];
                spoken += "テン" + digitByDigit(decimals);
            } else if (const CounterRule* r = counterAt(t, e, tokens); r && e + r->counter.size() <= limit) {
                spoken = withCounter(spoken, total, *r);
                e += r->counter.size();
            }
        }
        found.push_back({b, e, spoken});
        i = e;
    }
    // Kanji numerals: MeCab's words of numbers (二十三 is 二, 十, 三) when a
    // counter follows them. Alone they keep MeCab's reading (第一, 一つ).
    for (std::size_t k = 0; k < tokens.size();) {
        std::size_t last = k;
        while (last < tokens.size() && tokens[last].posSub == "数" &&
               (last == k || tokens[last].begin == tokens[last - 1].end))
            ++last;
        if (last == k) {
            ++k;
            continue;
        }
        const std::size_t b = tokens[k].begin, e = tokens[last - 1].end;
        std::uint64_t value = 0;
        const CounterRule* r = nullptr;
        if (kanjiValue(std::string_view(t).substr(b, e - b), value) && (r = counterAt(t, e, tokens)) &&
            free(b, e + r->counter.size()))
            found.push_back({b, e + r->counter.size(), withCounter(readNumber(std::to_string(value)), value, *r)});
        k = last;
    }
    std::sort(found.begin(), found.end(), [](const RubySpan& a, const RubySpan& b) { return a.begin < b.begin; });
    mergeSpans(ruby, found);
}

// Words of place names that the dictionary reads as common words: a ヶ it
// does not know between kanji is が (梅ヶ丘 うめがおか), the suffix 橋
// after a name is ばし (青葉橋 あおばばし, not あおばきょう; bridges read
// きょう are words of their own in the dictionary, 鉄橋), and 町 after 番
// is ちょう.
std::optional<std::string> placeNameReading(const JapaneseReader::Token& t, const std::string& source) {
    const std::string_view surface = std::string_view(source).substr(t.begin, t.end - t.begin);
    auto kanjiAt = [&](std::size_t at, bool before) {
        if (before ? at == 0 : at >= source.size()) return false;
        std::size_t start = at;
        char32_t c = before ? charBefore(source, at, start) : nextChar(source, start);
        return kindOf(c) == Kind::Kanji;
    };
    if ((surface == "ヶ" || surface == "ケ") && (t.kana.empty() || t.kana == "ケ") && kanjiAt(t.begin, true) &&
        kanjiAt(t.end, false))
        return "ガ";
    if (surface == "橋" && t.posSub == "接尾" && t.kana == "キョウ" && kanjiAt(t.begin, true)) return "バシ";
    // The 番町 of castle towns is ばんちょう (三番町 さんばんちょう).
    static constexpr std::string_view kBan = "番";
    if (surface == "町" && t.kana == "マチ" && t.begin >= kBan.size() &&
        std::string_view(source).substr(t.begin - kBan.size(), kBan.size()) == kBan)
        return "チョウ";
    return std::nullopt;
}

// The names of a dictionary wherever they stand and nothing read before
// covers them; a longer name before a shorter one inside it. An entry
// without a reading is read as `alone` reads the name.
void addNameSpans(RubyText& ruby, const NameReadings* readings,
                  const std::function<std::string(const std::string&)>& alone) {
    if (!readings || readings->byName.empty()) return;
    std::vector<std::pair<std::string, const NameReading*>> names;
    for (const auto& [name, entry] : readings->byName) names.emplace_back(normalisedWidth(name), &entry);
    std::stable_sort(names.begin(), names.end(),
                     [](const auto& a, const auto& b) { return a.first.size() > b.first.size(); });
    const std::string& t = ruby.text;
    std::vector<RubySpan> found;
    auto free = [&](std::size_t b, std::size_t e) {
        auto apart = [&](const RubySpan& s) { return !(b < s.end && s.begin < e); };
        return std::all_of(ruby.spans.begin(), ruby.spans.end(), apart) &&
               std::all_of(found.begin(), found.end(), apart);
    };
    for (const auto& [name, entry] : names) {
        if (name.empty()) continue;
        std::string reading = entry->reading;
        for (std::size_t at = t.find(name); at != std::string::npos; at = t.find(name, at + 1)) {
            if (!free(at, at + name.size())) continue;
            if (reading.empty() && t.size() != name.size()) reading = alone(name);
            if (!reading.empty()) found.push_back({at, at + name.size(), reading});
        }
    }
    std::sort(found.begin(), found.end(), [](const RubySpan& a, const RubySpan& b) { return a.begin < b.begin; });
    mergeSpans(ruby, found);
}

// Words of the bus trade that the dictionary reads wrong in announcements:
// お降り is おおり (not おふり), the 方 of お降りの方は is かた (not ほう),
// and the 行き of 駅前行き is ゆき (not いき). A word that carries a reading
// of its own keeps it.
void addTradeReadings(RubyText& ruby) {
    struct Word {
        std::string_view before;  // must come directly before ("" = anything)
        std::string_view word;
        std::vector<std::string_view> after;  // one must follow (none = anything)
        bool afterEnd;                        // the end of the text also counts as following
        const char* reading;
    };
    static const Word kWords[] = {
        {"", "お降り", {}, true, "おおり"},
        {"の", "方", {"は", "も", "が"}, false, "かた"},
        {"", "行き", {"です", "の", "。", "、", "バス", " "}, true, "ゆき"},
        // Shrines of 八幡 are はちまん, whatever the town is called.
        {"", "八幡", {"神社"}, false, "はちまん"},
    };
    const std::string& t = ruby.text;
    std::vector<RubySpan> found;
    auto free = [&](std::size_t b, std::size_t e) {
        for (const auto& s : ruby.spans)
            if (b < s.end && s.begin < e) return false;
        return true;
    };
    for (const Word& w : kWords) {
        for (std::size_t at = t.find(w.word); at != std::string::npos; at = t.find(w.word, at + 1)) {
            std::size_t end = at + w.word.size();
            if (at < w.before.size() || t.compare(at - w.before.size(), w.before.size(), w.before) != 0) continue;
            bool follows = w.after.empty() || (w.afterEnd && end == t.size());
            for (std::string_view a : w.after)
                if (t.compare(end, a.size(), a) == 0) follows = true;
            if (follows && free(at, end)) found.push_back({at, end, w.reading});
        }
    }
    std::sort(found.begin(), found.end(), [](const RubySpan& a, const RubySpan& b) { return a.begin < b.begin; });
    mergeSpans(ruby, found);
}

}  // namespace

bool kanjiNumberValue(std::string_view text, std::uint64_t& value) { return kanjiValue(text, value); }

std::string readCounted(std::string_view digits, std::string_view counter) {
    std::string spoken = readNumber(digits);
    bool plain = digits.empty() || digits.size() > 16 || (digits.size() > 1 && digits[0] == '0');
    if (plain) return spoken;
    for (const CounterRule& r : kCounters)
        if (r.counter == counter) return withCounter(spoken, std::stoull(std::string(digits)), r);
    return spoken;
}

std::string programDictionaryDir() { return kProgramDictionary; }

bool hasKnownLayout(const char* feature) {
    // A known word has nine fields, the last two katakana; UniDic has 17 or
    // more, JUMAN's seven hold hiragana and notes.
    auto f = splitFeature(feature);
    return f.size() == 9 && f[0] == "名詞" && f[7] == "トウキョウ" && f[8] == "トーキョー";
}

namespace {

// Says once per folder and run that a dictionary is not used.
void refuseDictionary(const std::string& dir) {
    static std::mutex refusedMutex;
    static std::set<std::string> refused;
    std::lock_guard lock(refusedMutex);
    if (refused.insert(dir).second)
        showMessage("読みの辞書 " + dir +
                        " はこのプログラムの読める形式（UTF-8 の IPA "
                        "辞書）ではないため使いません。漢字の読みは使えず、書かれた文字のまま読み上げます。",
                    MsgButtons::Ok, MsgIcon::Exclamation);
}

}  // namespace

std::unique_ptr<JapaneseReader> JapaneseReader::open(const std::string& dictionaryDir) {
    std::string dir = dictionaryDir.empty() ? programDictionaryDir() : dictionaryDir;
    if (!isDictionaryDir(dir)) return nullptr;
    if (!dictionaryIsUtf8(dir)) {
        refuseDictionary(dir);
        return nullptr;
    }
    // The dictionary is named here, and no rc file is read: a system or
    // user rc could add a user dictionary or change the output.
    std::vector<std::string> args = {"mecab", "-r", "/dev/null", "-d", dir};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    mecab_t* m = mecab_new(static_cast<int>(argv.size()), argv.data());
    if (!m) return nullptr;
    // The layout is checked on a word every dictionary knows.
    static constexpr std::string_view kProbe = "東京";
    const mecab_node_t* n = mecab_sparse_tonode2(m, kProbe.data(), kProbe.size());
    while (n && (n->stat == MECAB_BOS_NODE || n->length == 0)) n = n->next;
    if (!n || n->length != kProbe.size() || !hasKnownLayout(n->feature)) {
        mecab_destroy(m);
        refuseDictionary(dir);
        return nullptr;
    }
    return std::unique_ptr<JapaneseReader>(new JapaneseReader(m, dir));
}

JapaneseReader::JapaneseReader(void* tagger, std::string dir) : tagger_(tagger), dir_(std::move(dir)) {}

JapaneseReader::~JapaneseReader() { mecab_destroy(static_cast<mecab_t*>(tagger_)); }

std::vector<JapaneseReader::Token> JapaneseReader::analyse(const std::string& text) {
    std::vector<Token> tokens;
    if (text.empty()) return tokens;
    auto* m = static_cast<mecab_t*>(tagger_);
    for (const mecab_node_t* n = mecab_sparse_tonode2(m, text.data(), text.size()); n; n = n->next) {
        if (n->stat == MECAB_BOS_NODE || n->stat == MECAB_EOS_NODE || n->length == 0) continue;
        Token t;
        t.begin = static_cast<std::size_t>(n->surface - text.data());
        t.end = t.begin + n->length;
        auto f = splitFeature(n->feature);
        if (!f.empty()) t.pos = f[0];
        if (f.size() > 1) t.posSub = f[1];
        if (f.size() > 8 && f[8] != "*") t.reading = f[8];
        if (f.size() > 7 && f[7] != "*") t.kana = f[7];
        tokens.push_back(std::move(t));
    }
    return tokens;
}

std::string JapaneseReader::pronunciation(std::string_view input) { return read(input, true); }

std::string JapaneseReader::kanaReading(std::string_view input) { return read(input, false); }

std::string JapaneseReader::read(std::string_view input, bool spoken) {
    RubyText ruby = parseRuby(normalisedWidth(input));
    addNameSpans(ruby, nameReadings().get(), {});
    // A stop name of the route inside a sentence is read as it is alone.
    if (!readingNameAlone_) {
        addNameSpans(ruby, routeReadings().get(), [&](const std::string& name) {
            readingNameAlone_ = true;
            std::string r = read(name, false);
            readingNameAlone_ = false;
            return r;
        });
    }
    addTradeReadings(ruby);
    const std::string& text = ruby.text;
    std::vector<Token> tokens = analyse(text);
    addNumberReadings(ruby, tokens);

    std::string raw;
    bool afterPrefix = false;
    auto addWord = [&](const std::string& spoken, bool newWord) {
        if (newWord && !raw.empty()) raw += ' ';
        raw += spoken;
    };
    auto addToken = [&](const Token& t, const std::string& source) {
        std::string surface = source.substr(t.begin, t.end - t.begin);
        const std::optional<std::string> inName = placeNameReading(t, source);
        if (inName == "ガ") {
            // 梅ヶ丘 is one word.
            addWord(*inName, false);
            afterPrefix = true;
            return;
        }
        std::string reading = inName.value_or(spoken ? t.reading : t.kana);
        addWord(reading.empty() ? surface : reading, startsNewWord(t, afterPrefix));
        // Letters make one word with what follows them (JR駅前).
        afterPrefix =
            t.pos == "接頭詞" || std::all_of(surface.begin(), surface.end(), [](char c) { return isAsciiLetter(c); });
    };
    // The words of text[b, e): those MeCab found inside it as they are; a word
    // that reaches over a ruby word's edge is read again for its own part.
    auto addPlain = [&](std::size_t b, std::size_t e) {
        for (const Token& t : tokens) {
            if (t.end <= b || t.begin >= e) continue;
            if (t.begin >= b && t.end <= e) {
                addToken(t, text);
                continue;
            }
            std::string part = text.substr(std::max(b, t.begin), std::min(e, t.end) - std::max(b, t.begin));
            if (isAllKana(part)) {
                // The kana ending of a word whose kanji carry the reading.
                addWord(toKatakana(part), false);
                afterPrefix = false;
                continue;
            }
            for (const Token& p : analyse(part)) addToken(p, part);
        }
    };
    std::size_t pos = 0;
    for (const RubySpan& s : ruby.spans) {
        addPlain(pos, s.begin);
        addWord(toKatakana(s.reading), !afterPrefix);
        afterPrefix = false;
        pos = s.end;
    }
    addPlain(pos, text.size());
    return speakable(raw);
}

}  // namespace platform::reading
