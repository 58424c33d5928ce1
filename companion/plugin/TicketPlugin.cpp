/*
 * Parses the text form of a ticket plug-in into a TicketPlugin, or into one error with a line
 * number. readSections checks the bytes and splits them into sections of key and value entries;
 * build wraps these in Keys, reads [info] first because the item readers need the ticket's size
 * and bar code limits, then reads the items and finally compares the whole with the capability
 * record. Problems found on the way are thrown as Fault, so the first one ends the parse, and
 * parseTicketPlugin catches it. loadTicketPlugin puts the file reading in front.
 */
#include "companion/plugin/TicketPlugin.h"

#include "platform/FileIo.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <initializer_list>
#include <set>
#include <utility>

namespace companion::plugin {

std::string TicketPlugin::commentText() const {
    std::string out;
    for (std::size_t i = 0; i < comment.size(); ++i) {
        // The line feed goes before every line but the first, so the text has none at its end and
        // an empty comment gives an empty string.
        if (i) out.push_back('\n');
        out += comment[i];
    }
    return out;
}

namespace {

// Thrown inside the parser only; parseTicketPlugin turns it into its result.
struct Fault {
    // Counted from 1; 0 marks a fault of the file as a whole, such as a missing [info].
    int line;
    std::string message;
};

// The noreturn attribute matters to callers: choice ends in this call without returning a value,
// and required dereferences its pointer right after it.
[[noreturn]] void fail(int line, std::string message) { throw Fault{line, std::move(message)}; }

// Changes ASCII letters only. The bytes of longer UTF-8 characters are all 0x80 or above, so
// Japanese text passes through unharmed.
std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// Strips only spaces and tabs; a full-width space counts as content and stays.
std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// The offset of the first byte that is not part of well-formed UTF-8 or is a
// control character other than tab, line feed and carriage return; npos
// when there is none.
std::size_t firstBadByte(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        auto b = static_cast<unsigned char>(s[i]);
        if (b < 0x80) {
            if ((b < 0x20 && b != '\t' && b != '\n' && b != '\r') || b == 0x7F) return i;
            ++i;
            continue;
        }
        std::size_t n;
        std::uint32_t cp;
        // The bytes C0 and C1 could only begin overlong forms, and F5 upwards only code points
        // past U+10FFFF. They and stray continuation bytes match none of these ranges and are
        // refused in the last branch.
        if (b >= 0xC2 && b <= 0xDF) {
            n = 2;
            cp = b & 0x1F;
        } else if (b >= 0xE0 && b <= 0xEF) {
            n = 3;
            cp = b & 0x0F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            n = 4;
            cp = b & 0x07;
        } else {
            return i;
        }
        // Has to come before the loop, which would otherwise read past the end when the text stops
        // in the middle of a character.
        if (i + n > s.size()) return i;
        for (std::size_t k = 1; k < n; ++k) {
            auto c = static_cast<unsigned char>(s[i + k]);
            if ((c & 0xC0) != 0x80) return i;
            // Each continuation byte adds six bits. E3 81 82 starts as 0x3, becomes 0xC1 and ends
            // as 0x3042.
            cp = (cp << 6) | (c & 0x3F);
        }
        // Overlong forms, surrogates and code points past U+10FFFF.
        if ((n == 3 && cp < 0x800) || (n == 4 && cp < 0x10000) || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return i;
        // C1 control characters.
        if (cp >= 0x80 && cp <= 0x9F) return i;
        i += n;
    }
    return std::string_view::npos;
}

struct Entry {
    std::string key;  // lower case, for comparing
    std::string value;
    int line;
    std::string written;  // the key as the file writes it, for messages
};

struct Section {
    std::string name;  // lower case
    int line;
    std::vector<Entry> entries;
};

// The entries of one section, checked for unknown and repeated keys.
class Keys {
public:
    // The checks run in the constructor, so a reader holding a Keys object knows that its section
    // has no stray keys and that only the repeatable ones can occur twice. Both lists must be in
    // lower case, as Entry::key is. A repeatable key need not be listed in known as well.
    Keys(const Section& s, std::initializer_list<std::string_view> known,
         std::initializer_list<std::string_view> repeatable = {})
        : section_(s) {
        std::set<std::string> seen;
        for (const auto& e : s.entries) {
            bool isKnown = std::find(known.begin(), known.end(), e.key) != known.end();
            bool isRepeatable = std::find(repeatable.begin(), repeatable.end(), e.key) != repeatable.end();
            if (!isKnown && !isRepeatable) fail(e.line, "[" + s.name + "] に不明なキー「" + e.written + "」があります");
            if (!isRepeatable && !seen.insert(e.key).second) fail(e.line, "キー「" + e.written + "」が二度あります");
        }
    }

    // Returns the first match, which is the only one unless the key is repeatable. The pointer
    // leads into the section's own entries and holds only while these stay alive and unchanged.
    const Entry* find(std::string_view key) const {
        for (const auto& e : section_.entries)
            if (e.key == key) return &e;
        return nullptr;
    }

    std::vector<const Entry*> all(std::string_view key) const {
        std::vector<const Entry*> out;
        for (const auto& e : section_.entries)
            if (e.key == key) out.push_back(&e);
        return out;
    }

    const Entry& required(std::string_view key) const {
        const Entry* e = find(key);
        if (!e) fail(section_.line, "[" + section_.name + "] にキー「" + std::string(key) + "」がありません");
        return *e;
    }

    // Falls back to the heading's line when the key is absent, so a message about a missing or
    // defaulted key still points into the right section.
    int line(std::string_view key) const {
        const Entry* e = find(key);
        return e ? e->line : section_.line;
    }

    static int integer(const Entry& e, int lo, int hi) {
        std::string_view v = e.value;
        long long n = 0;
        auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
        // from_chars stops quietly at the first character that is not a digit, so the end pointer
        // must be compared too, or "12px" would pass as 12. A leading plus sign is refused, and so
        // is a value longer than 12 characters, even one made long by leading zeros.
        if (v.empty() || ec != std::errc() || p != v.data() + v.size() || v.size() > 12)
            fail(e.line, "「" + e.written + "」の値「" + e.value + "」は整数ではありません");
        // The range is tested on the long long, before the cast, so a number too big for int is
        // reported instead of wrapped.
        if (n < lo || n > hi)
            fail(e.line, "「" + e.written + "」の値 " + e.value + " は " + std::to_string(lo) + " から " +
                             std::to_string(hi) + " の範囲にありません");
        return static_cast<int>(n);
    }

    int integer(std::string_view key, int lo, int hi) const { return integer(required(key), lo, hi); }
    // The fallback applies only when the key is absent, and is returned without a range check. A
    // key that is present with a bad value is still an error.
    int integer(std::string_view key, int lo, int hi, int fallback) const {
        const Entry* e = find(key);
        return e ? integer(*e, lo, hi) : fallback;
    }

    static Colour colour(const Entry& e) {
        const std::string& v = e.value;
        auto hex = [](char c) -> int {
            if (c >= '0' && c <= '9') return c - '0';
            if (c >= 'a' && c <= 'f') return c - 'a' + 10;
            if (c >= 'A' && c <= 'F') return c - 'A' + 10;
            return -1;
        };
        bool ok = v.size() == 7 && v[0] == '#';
        // The length test comes first and ok stops the loop, so a short value is never indexed
        // past its end.
        for (std::size_t i = 1; ok && i < 7; ++i) ok = hex(v[i]) >= 0;
        if (!ok) fail(e.line, "「" + e.written + "」の色「" + v + "」は #RRGGBB の形ではありません");
        int r = hex(v[1]) * 16 + hex(v[2]), g = hex(v[3]) * 16 + hex(v[4]), b = hex(v[5]) * 16 + hex(v[6]);
        // Red goes into the lowest byte, the reverse of the written order: "#FF8000" becomes
        // 0x0080FF.
        return static_cast<Colour>(r | (g << 8) | (b << 16));
    }

    Colour colour(std::string_view key, Colour fallback) const {
        const Entry* e = find(key);
        return e ? colour(*e) : fallback;
    }

    template <typename T>
    T choice(std::string_view key, std::initializer_list<std::pair<std::string_view, T>> options, T fallback) const {
        const Entry* e = find(key);
        if (!e) return fallback;
        // The value is lowered but the option names are not, so these must be given in lower case.
        // The names are gathered while searching, so a value that matches nothing is answered with
        // the full list of choices.
        std::string v = lower(e->value);
        std::string names;
        for (const auto& [name, value] : options) {
            if (v == name) return value;
            names += names.empty() ? "" : "・";
            names += name;
        }
        fail(e->line, "「" + e->written + "」の値「" + e->value + "」は " + names + " のどれでもありません");
    }

    const Section& section() const { return section_; }

private:
    // Held by reference: the Section must outlive this object and the entry pointers it hands out.
    const Section& section_;
};

// ---- Reading lines into sections ----

std::vector<Section> readSections(std::string_view text) {
    if (text.size() > kMaxFileBytes) fail(0, "ファイルが大きすぎます");
    // The byte order mark has to go before the first line is compared, or the identifier would not
    // match.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    if (std::size_t bad = firstBadByte(text); bad != std::string_view::npos) {
        int line =
            1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(bad), '\n'));
        fail(line, "UTF-8 の文字でないバイトか制御文字があります");
    }

    std::vector<Section> sections;
    std::size_t pos = 0;
    int lineNo = 0;
    // The "<=" gives even an empty text one pass, so it fails for its missing identifier instead
    // of coming back as no sections. After a closing line feed there is one more, empty line,
    // which is skipped as blank.
    while (pos <= text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view raw = text.substr(pos, end - pos);
        bool last = end == text.size();
        pos = end + 1;
        ++lineNo;
        // Takes off one carriage return, so files with CR LF line ends are read like the others.
        // Another one left in the line is refused below.
        if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
        if (raw.size() > kMaxLineBytes) fail(lineNo, "行が長すぎます");
        if (raw.find('\r') != std::string_view::npos) fail(lineNo, "行の途中に復帰文字があります");
        std::string_view line = trim(raw);

        if (lineNo == 1) {
            std::string expected = std::string(kFormatId) + " " + std::to_string(kFormatVersion);
            if (line != expected) {
                // The right identifier with a different version gets its own message, so the user
                // can tell an unsupported plug-in from a file of another kind.
                if (line.substr(0, kFormatId.size() + 1) == std::string(kFormatId) + " ")
                    fail(1, "この版の整理券プラグインには対応していません: " + std::string(line));
                fail(1, "整理券プラグインの識別子「" + expected + "」がありません");
            }
        } else if (line.empty() || line.front() == '#' || line.front() == ';') {
            // blank or remark
        } else if (line.front() == '[') {
            // This also refuses a lone "[", so the line has at least two characters and the size -
            // 2 below cannot wrap around.
            if (line.back() != ']') fail(lineNo, "節の見出しが「]」で終わっていません");
            std::string name = lower(trim(line.substr(1, line.size() - 2)));
            static const std::set<std::string> known = {"info", "comment", "company", "ticket",
                                                        "rect", "line",    "text",    "barcode"};
            if (!known.count(name)) fail(lineNo, "不明な節 [" + name + "]");
            // Each heading opens a new section even if the name was used before; this is how a
            // file holds several items of one kind. build refuses repeats where only one is
            // allowed.
            sections.push_back(Section{name, lineNo, {}});
        } else {
            // Only the first '=' divides the line, so a value may contain more of them. Remarks
            // are recognised only at the start of a line, which lets a colour such as "#FF0000"
            // stand as a value.
            std::size_t eq = line.find('=');
            if (eq == std::string_view::npos) fail(lineNo, "「キー = 値」の形ではありません");
            std::string key = lower(trim(line.substr(0, eq)));
            std::string_view value = trim(line.substr(eq + 1));
            if (key.empty()) fail(lineNo, "キーがありません");
            // One pair of quotes is removed after trimming, so quoting is the way to keep spaces
            // at the ends of a value. A single quote mark on one side stays part of the value.
            if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
                value = value.substr(1, value.size() - 2);
            if (sections.empty()) fail(lineNo, "節の前にキーがあります");
            sections.back().entries.push_back(
                Entry{key, std::string(value), lineNo, std::string(trim(line.substr(0, eq)))});
        }
        if (last) break;
    }
    return sections;
}

// ---- The capability record ----

struct InfoKey {
    std::string_view name;  // as the field is named
    // A pointer to the member, so that readInfo can fill the record in one loop over the table.
    std::int32_t PlgInfo::*field;
    int lo, hi;
};
constexpr InfoKey kInfoKeys[] = {
    {"PrevWidth", &PlgInfo::PrevWidth, 1, kMaxTicketSide},
    {"PrevHeight", &PlgInfo::PrevHeight, 1, kMaxTicketSide},
    {"CanPrintDate", &PlgInfo::CanPrintDate, 0, 1},
    {"CanPrintTime", &PlgInfo::CanPrintTime, 0, 1},
    {"CanPrintRoute", &PlgInfo::CanPrintRoute, 0, 1},
    {"CanPrintStop", &PlgInfo::CanPrintStop, 0, 1},
    {"CanPrintBarcode", &PlgInfo::CanPrintBarcode, 0, 1},
    {"BarcodeCount", &PlgInfo::BarcodeCount, 0, 16},
    {"MaxRoute", &PlgInfo::MaxRoute, 0, 99999},
    {"BarcodeRouteMode", &PlgInfo::BarcodeRouteMode, 0, 9},
    {"StopRangeLow", &PlgInfo::StopRangeLow, 0, 9999},
    {"StopRangeHigh", &PlgInfo::StopRangeHigh, 0, 9999},
    {"CorpCount", &PlgInfo::CorpCount, 0, static_cast<int>(kMaxCompanies)},
};
// Needed in every plug-in; the bar code keys only when it prints bar codes.
constexpr std::string_view kAlwaysRequired[] = {"PrevWidth",     "PrevHeight",   "CanPrintDate",   "CanPrintTime",
                                                "CanPrintRoute", "CanPrintStop", "CanPrintBarcode"};
constexpr std::string_view kBarcodeRequired[] = {"BarcodeCount", "MaxRoute", "BarcodeRouteMode", "StopRangeLow",
                                                 "StopRangeHigh"};

PlgInfo readInfo(const Keys& k, bool& corpCountGiven) {
    PlgInfo info{};
    // The table supplies both the target field and its limits. A key that is not given leaves its
    // field at 0 from the initialiser above.
    for (const auto& key : kInfoKeys)
        if (const Entry* e = k.find(lower(key.name))) info.*key.field = Keys::integer(*e, key.lo, key.hi);
    // Looks for the key itself and not for a nonzero field, because 0 is a legal value for most of
    // these keys and would look the same as a missing one.
    auto require = [&](std::string_view name) {
        if (!k.find(lower(name))) fail(k.section().line, "[info] に「" + std::string(name) + "」がありません");
    };
    for (auto name : kAlwaysRequired) require(name);
    if (info.CanPrintBarcode == 1) {
        for (auto name : kBarcodeRequired) require(name);
        if (info.MaxRoute < 1) fail(k.line("maxroute"), "バーコードを印字するなら MaxRoute は 1 以上です");
        if (info.StopRangeHigh < 1)
            fail(k.line("stoprangehigh"), "バーコードを印字するなら StopRangeHigh は 1 以上です");
    }
    // Tested even when no bar code is printed. A missing key counts as 0 here, so StopRangeLow = 5
    // without StopRangeHigh is an error.
    if (info.StopRangeLow > info.StopRangeHigh)
        fail(k.line("stoprangelow"), "StopRangeLow が StopRangeHigh より大きくなっています");
    corpCountGiven = k.find("corpcount") != nullptr;
    return info;
}

// ---- Items ----

Box readBox(const Keys& k, const PlgInfo& info) {
    // PrevWidth and PrevHeight are at least 1 by now, so these ranges are never empty. Position
    // and size can each be in range and still overrun together: on a ticket 300 wide, x 250 with
    // width 50 just fits, while width 60 reaches 310 and fails.
    Box b;
    b.x = k.integer("x", 0, info.PrevWidth - 1);
    b.y = k.integer("y", 0, info.PrevHeight - 1);
    b.width = k.integer("width", 1, info.PrevWidth);
    b.height = k.integer("height", 1, info.PrevHeight);
    if (b.x + b.width > info.PrevWidth)
        fail(k.line("width"), "項目が券の右端からはみ出しています（x + width が PrevWidth を超えます）");
    if (b.y + b.height > info.PrevHeight)
        fail(k.line("height"), "項目が券の下端からはみ出しています（y + height が PrevHeight を超えます）");
    return b;
}

RectItem readRect(const Keys& k, const PlgInfo& info, Colour ink) {
    RectItem r;
    r.box = readBox(k, info);
    r.line = k.integer("line", 0, 100, 1);
    r.colour = k.colour("colour", ink);
    // "none" has the same effect as leaving the key out: fill stays unset.
    if (const Entry* e = k.find("fill"); e && lower(e->value) != "none") r.fill = Keys::colour(*e);
    // Half the shorter side is the limit, beyond which opposite corners would overlap; a box of 40
    // by 21 allows up to 10.
    r.radius = k.integer("radius", 0, std::min(r.box.width, r.box.height) / 2, 0);
    if (r.line == 0 && !r.fill) fail(k.section().line, "枠も塗りもない四角形です");
    return r;
}

LineItem readLine(const Keys& k, const PlgInfo& info, Colour ink) {
    LineItem l;
    // An end point may lie on the far edge itself, so the limit is PrevWidth and not PrevWidth - 1
    // as for a box. The two ends may also coincide.
    l.x1 = k.integer("x1", 0, info.PrevWidth);
    l.y1 = k.integer("y1", 0, info.PrevHeight);
    l.x2 = k.integer("x2", 0, info.PrevWidth);
    l.y2 = k.integer("y2", 0, info.PrevHeight);
    l.width = k.integer("width", 1, 100, 1);
    l.colour = k.colour("colour", ink);
    l.dashed = k.choice<bool>("style", {{"solid", false}, {"dashed", true}}, false);
    return l;
}

int readWeight(const Keys& k) {
    const Entry* e = k.find("weight");
    if (!e) return 400;
    std::string v = lower(e->value);
    if (v == "normal") return 400;
    if (v == "bold") return 700;
    // Reached only when neither word matched, so other words are reported as not being an integer.
    // 450 is in range but fails the next test.
    int w = Keys::integer(*e, 100, 900);
    if (w % 100 != 0) fail(e->line, "「weight」は normal・bold か 100 から 900 の 100 刻みです");
    return w;
}

TextItem readText(const Keys& k, const PlgInfo& info, Colour ink) {
    TextItem t;
    t.box = readBox(k, info);
    const Entry& text = k.required("text");
    std::string why;
    // The template is compiled while the plug-in is loaded, so a mistake in it is reported with
    // its line here. The compiled pieces are also what collectFields searches later.
    auto compiled = compileTemplate(text.value, &why);
    if (!compiled) fail(text.line, why);
    if (compiled->empty()) fail(text.line, "「text」が空です");
    t.text = std::move(*compiled);
    if (const Entry* f = k.find("font")) {
        // The limit counts bytes, so a name in Japanese, at three bytes a character, can have at
        // most 33 characters.
        if (f->value.empty() || f->value.size() > 100) fail(f->line, "「font」の書体名が空か長すぎます");
        t.font = f->value;
    }
    t.size = k.integer("size", 1, kMaxTicketSide, 12);
    t.weight = readWeight(k);
    t.align = k.choice<HAlign>("align", {{"left", HAlign::Left}, {"center", HAlign::Center}, {"right", HAlign::Right}},
                               HAlign::Left);
    t.valign = k.choice<VAlign>(
        "valign", {{"top", VAlign::Top}, {"middle", VAlign::Middle}, {"bottom", VAlign::Bottom}}, VAlign::Middle);
    t.fit = k.choice<Fit>("fit", {{"condense", Fit::Condense}, {"shrink", Fit::Shrink}, {"clip", Fit::Clip}},
                          Fit::Condense);
    t.colour = k.colour("colour", ink);
    return t;
}

BarcodeItem readBarcode(const Keys& k, const PlgInfo& info, Colour ink) {
    using barcode::Symbology;
    BarcodeItem b;
    b.box = readBox(k, info);
    // choice would quietly fall back to NW-7 if the key were missing; this call makes the type
    // compulsory.
    k.required("type");
    b.symbology = k.choice<Symbology>("type", {{"nw7", Symbology::Nw7}, {"itf", Symbology::Itf}}, Symbology::Nw7);
    if (b.symbology == Symbology::Nw7) {
        b.check = k.choice<bool>("check", {{"mod16", true}, {"none", false}}, true);
        // Accepts either case, stores the capital and takes 'A' when the key is absent.
        auto letter = [&](std::string_view key) {
            const Entry* e = k.find(key);
            if (!e) return 'A';
            std::string v = lower(e->value);
            if (v.size() != 1 || v[0] < 'a' || v[0] > 'd')
                fail(e->line, "「" + e->written + "」は A・B・C・D のどれかです");
            return static_cast<char>(v[0] - 'a' + 'A');
        };
        b.start = letter("start");
        b.stop = letter("stop");
    } else {
        // The names of the check differ by symbology, so "mod16" on an ITF code is an error and
        // not a silent switch to modulus 10.
        b.check = k.choice<bool>("check", {{"mod10", true}, {"none", false}}, true);
        if (k.find("start") || k.find("stop"))
            fail(k.line(k.find("start") ? "start" : "stop"), "ITF にはスタート・ストップ文字の指定がありません");
    }
    b.part = k.choice<barcode::Part>(
        "carries", {{"all", barcode::Part::All}, {"route", barcode::Part::Route}, {"stop", barcode::Part::Stop}},
        barcode::Part::All);
    // Limited to 1 and 2, so the flag is one digit, which is what ticketDigitCount allows for.
    b.flag = k.integer("flag", 1, 2, 1);
    b.digits = k.integer("digits", 0, 1, 0) == 1;
    b.digitSize = k.integer("digitsize", 1, 100, 8);
    b.colour = k.colour("colour", ink);

    // The longest symbol this ticket can need must fit the box at one-pixel
    // bars; ':' is the widest check character NW-7 can get.
    int n = barcode::ticketDigitCount(info, b.part);
    // Zeros can stand for any number because every digit has exactly two wide elements in both
    // symbologies. In the same way the letter A below stands for all four start/stop letters,
    // which have three each.
    std::string worst(static_cast<std::size_t>(n), '0');
    std::optional<std::string> elements;
    if (b.symbology == Symbology::Nw7) {
        elements = barcode::encodeNw7("A" + worst + (b.check ? ":" : "") + "A");
    } else {
        // Follows makeSymbol: the check digit is added first and the count then rounded up to
        // even, so four digits and a check digit take six places.
        std::size_t count = worst.size() + (b.check ? 1 : 0);
        elements = barcode::encodeItf(std::string(count + count % 2, '0'));
    }
    // The smallest width in the message is that of narrow 1 and wide 2 plus two margins of 10. Six
    // digits in NW-7 with a check character make nine characters and 71 elements, 21 of them wide:
    // 71 + 21 + 20 = 112 pixels.
    if (!elements || !barcode::fitWidths(*elements, b.box.width))
        fail(k.line("width"), "バーコードが枠の幅に収まりません（幅 " +
                                  std::to_string(elements ? barcode::elementsWidth(*elements, 1, 2) + 20 : 0) +
                                  " ピクセル以上が必要です）");
    // Printed digits take their size and two more pixels from the box: a height of 30 with digits
    // of size 8 leaves 20 for the bars.
    int barHeight = b.box.height - (b.digits ? b.digitSize + 2 : 0);
    if (barHeight < 4) fail(k.line("height"), "バーコードのバーの高さが足りません");
    return b;
}

// ---- Checks across the whole file ----

void collectFields(const TicketPlugin& p, std::set<Field>& used) {
    // Only text items are searched, so what a bar code carries does not count as a printed route
    // or stop.
    for (const auto& item : p.items)
        if (const auto* t = std::get_if<TextItem>(&item))
            for (const auto& piece : t->text)
                if (piece.field) used.insert(*piece.field);
}

void checkConsistency(const TicketPlugin& p, const Keys& info, bool corpCountGiven) {
    std::set<Field> used;
    collectFields(p, used);
    auto any = [&](std::initializer_list<Field> fs) {
        for (Field f : fs)
            if (used.count(f)) return true;
        return false;
    };
    // Checks both directions: a capability that is claimed needs an item that prints it, and an
    // item needs its capability. A single part is enough, so a text with only the month requires
    // CanPrintDate = 1.
    auto agree = [&](std::string_view key, std::int32_t flag, bool printed, const char* what) {
        if (flag == 1 && !printed)
            fail(info.line(key), std::string(what) + "を印字することになっていますが、印字する項目がありません");
        if (flag != 1 && printed)
            fail(info.line(key), std::string(what) + "を印字する項目がありますが、印字しないことになっています");
    };
    agree("canprintdate", p.info.CanPrintDate, any({Field::Date, Field::Year, Field::Month, Field::Day}), "日付");
    agree("canprinttime", p.info.CanPrintTime, any({Field::Time, Field::Hour, Field::Minute, Field::Second}), "時刻");
    agree("canprintroute", p.info.CanPrintRoute, any({Field::Route}), "系統番号");
    agree("canprintstop", p.info.CanPrintStop, any({Field::Stop}), "停留所名");

    auto barcodes = static_cast<std::int32_t>(std::count_if(
        p.items.begin(), p.items.end(), [](const Item& i) { return std::holds_alternative<BarcodeItem>(i); }));
    agree("canprintbarcode", p.info.CanPrintBarcode, barcodes > 0, "バーコード");
    // Also holds for plug-ins without bar codes: a missing BarcodeCount is 0 and matches, while a
    // count above 0 without such a section is an error.
    if (p.info.BarcodeCount != barcodes)
        fail(info.line("barcodecount"), "BarcodeCount が [barcode] の数 " + std::to_string(barcodes) + " と違います");

    auto companies = static_cast<std::int32_t>(p.companies.size());
    if (corpCountGiven && p.info.CorpCount != companies)
        fail(info.line("corpcount"), "CorpCount が社名の数 " + std::to_string(companies) + " と違います");
    // The list of names and the {company} field must come together; either one alone is refused.
    if ((companies > 0) != any({Field::Company}))
        fail(info.section().line, companies > 0 ? "社名の一覧がありますが、{company} を印字する項目がありません"
                                                : "{company} を印字する項目がありますが、[company] に社名がありません");
}

TicketPlugin build(const std::vector<Section>& sections) {
    auto count = [&](std::string_view name) {
        return std::count_if(sections.begin(), sections.end(), [&](const Section& s) { return s.name == name; });
    };
    auto firstOf = [&](std::string_view name) -> const Section* {
        for (const auto& s : sections)
            if (s.name == name) return &s;
        return nullptr;
    };
    for (std::string_view once : {"info", "comment", "company", "ticket"}) {
        if (count(once) > 1) {
            const Section* second = nullptr;
            // The loop has no break, so the line reported is that of the last repeat.
            for (const auto& s : sections)
                if (s.name == once) second = &s;
            fail(second->line, "[" + std::string(once) + "] は一つだけです");
        }
    }
    const Section* infoSection = firstOf("info");
    if (!infoSection) fail(0, "[info] がありません");

    TicketPlugin p;
    // These are the names of kInfoKeys in lower case. A new capability key has to go into both
    // lists: missing here it is refused as unknown, missing there it is accepted but never stored.
    Keys info(*infoSection, {"prevwidth", "prevheight", "canprintdate", "canprinttime", "canprintroute", "canprintstop",
                             "canprintbarcode", "barcodecount", "maxroute", "barcoderoutemode", "stoprangelow",
                             "stoprangehigh", "corpcount"});
    bool corpCountGiven = false;
    p.info = readInfo(info, corpCountGiven);

    if (const Section* s = firstOf("comment")) {
        // With no known keys and "text" repeatable, the section is a plain list whose lines keep
        // the order of the file.
        Keys k(*s, {}, {"text"});
        for (const Entry* e : k.all("text")) p.comment.push_back(e->value);
        if (p.comment.size() > kMaxCommentLines) fail(s->line, "コメントの行が多すぎます");
    }
    if (const Section* s = firstOf("company")) {
        Keys k(*s, {}, {"name"});
        for (const Entry* e : k.all("name")) {
            if (e->value.empty()) fail(e->line, "社名が空です");
            p.companies.push_back(e->value);
        }
        if (p.companies.size() > kMaxCompanies) fail(s->line, "社名が多すぎます");
    }
    // The default ink is settled before the items are read, so [ticket] may stand anywhere in the
    // file and still colour the items above it.
    Colour ink = 0;
    if (const Section* s = firstOf("ticket")) {
        Keys k(*s, {"background", "ink"});
        p.background = k.colour("background", 0xFFFFFF);
        ink = k.colour("ink", 0);
    }

    // Goes through the file once, so items of different kinds keep their written order in p.items.
    // Sections already handled above are passed over.
    for (const auto& s : sections) {
        if (s.name == "rect") {
            p.items.emplace_back(
                std::in_place_type<RectItem>,
                readRect(Keys(s, {"x", "y", "width", "height", "line", "colour", "fill", "radius"}), p.info, ink));
        } else if (s.name == "line") {
            p.items.emplace_back(std::in_place_type<LineItem>,
                                 readLine(Keys(s, {"x1", "y1", "x2", "y2", "width", "colour", "style"}), p.info, ink));
        } else if (s.name == "text") {
            p.items.emplace_back(std::in_place_type<TextItem>,
                                 readText(Keys(s, {"x", "y", "width", "height", "text", "font", "size", "weight",
                                                   "align", "valign", "fit", "colour"}),
                                          p.info, ink));
        } else if (s.name == "barcode") {
            p.items.emplace_back(std::in_place_type<BarcodeItem>,
                                 readBarcode(Keys(s, {"x", "y", "width", "height", "type", "check", "start", "stop",
                                                      "carries", "flag", "digits", "digitsize", "colour"}),
                                             p.info, ink));
        } else {
            continue;
        }
        if (p.items.size() > kMaxItems) fail(s.line, "項目が多すぎます");
    }

    checkConsistency(p, info, corpCountGiven);
    p.info.Reserved = 0;
    // Set from the names actually read, because CorpCount may be left out and would then be 0.
    // This has to follow checkConsistency, which compares the number written in the file.
    p.info.CorpCount = static_cast<std::int32_t>(p.companies.size());
    return p;
}

}  // namespace

// Fills either plugin or error, never both, as the assignment happens only once build has
// returned. Fault is not derived from std::exception, so it needs its own handler to keep the line
// number.
ParseResult parseTicketPlugin(std::string_view bytes) {
    ParseResult r;
    try {
        r.plugin = build(readSections(bytes));
    } catch (const Fault& f) {
        r.error = ParseError{f.line, f.message};
    } catch (const std::exception& e) {
        // Out of memory and the like: still just "not a plug-in".
        r.error = ParseError{0, e.what()};
    }
    return r;
}

ParseResult loadTicketPlugin(const std::string& path) {
    ParseResult r;
    auto failWith = [&](std::string why) {
        r.error = ParseError{0, std::move(why)};
        return r;
    };
    if (path.empty()) return failWith("ファイル名が空です");
    std::string bytes;
    platform::files::Failure failure;
    switch (platform::files::readFile(path, kMaxFileBytes, bytes, &failure)) {
    case platform::files::ReadStatus::Read: break;
    case platform::files::ReadStatus::NotAFile: return failWith("通常のファイルではありません");
    case platform::files::ReadStatus::TooLarge: return failWith("ファイルが大きすぎます");
    case platform::files::ReadStatus::Failed:
        // Opened but not read (a failing disk); anything else kept it shut.
        if (failure.error == EIO) return failWith("ファイルを読めません");
        [[fallthrough]];
    case platform::files::ReadStatus::Missing: return failWith("ファイルを開けません");
    }
    return parseTicketPlugin(bytes);
}

}  // namespace companion::plugin
