// Reading ticket plug-in files: what a good file gives, every kind of bad
// file being refused at the right line, and no input making the reader fail
// in any other way.
#include "companion/plugin/TicketPlugin.h"
#include "companion/plugin/TicketRenderer.h"
#include "companion/plugin/TicketText.h"
#include "tests/support/TestSupport.h"

#include <QImage>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <random>
#include <vector>

using namespace companion::plugin;

namespace {

// A small plug-in that uses every capability; the malformed cases below are
// each one change to it.
const std::string kBase =
    "ZUV4-TICKET-PLUGIN 1\n"                                    // 1
    "[info]\n"                                                  // 2
    "PrevWidth = 120\n"                                         // 3
    "PrevHeight = 200\n"                                        // 4
    "CanPrintDate = 1\n"                                        // 5
    "CanPrintTime = 1\n"                                        // 6
    "CanPrintRoute = 1\n"                                       // 7
    "CanPrintStop = 1\n"                                        // 8
    "CanPrintBarcode = 1\n"                                     // 9
    "BarcodeCount = 1\n"                                        // 10
    "MaxRoute = 999\n"                                          // 11
    "BarcodeRouteMode = 1\n"                                    // 12
    "StopRangeLow = 1\n"                                        // 13
    "StopRangeHigh = 99\n"                                      // 14
    "CorpCount = 2\n"                                           // 15
    "[comment]\n"                                               // 16
    "text = 一行目\n"                                           // 17
    "text = 二行目\n"                                           // 18
    "[company]\n"                                               // 19
    "name = 東西交通\n"                                         // 20
    "name = 南北バス\n"                                         // 21
    "[text]\n"                                                  // 22
    "x = 0\n"                                                   // 23
    "y = 0\n"                                                   // 24
    "width = 120\n"                                             // 25
    "height = 100\n"                                            // 26
    "text = {ticket} {date} {time} {route} {stop} {company}\n"  // 27
    "[barcode]\n"                                               // 28
    "x = 0\n"                                                   // 29
    "y = 150\n"                                                 // 30
    "width = 120\n"                                             // 31
    "height = 40\n"                                             // 32
    "type = nw7\n";                                             // 33

using Mutation = std::function<std::string(std::string)>;

// The base with the first occurrence of a whole line replaced.
Mutation replaceLine(std::string from, std::string to) {
    // Swaps one line of a text, leaving its newline in place. The search is case-sensitive and not
    // tied to the start of a line: "width = 120" passes over "PrevWidth = 120" and hits the text
    // box's width, while "width = 120\nheight = 40" spans two lines to reach the bar code's.
    return [from, to](std::string s) {
        // The newline in the search key stops a shorter value from matching a longer one, as "y =
        // 1" would otherwise match "y = 150".
        auto p = s.find(from + "\n");
        // A non-fatal check, because the fatal macros return void and cannot stand in a lambda
        // that returns a string. The test below then keeps replace() from throwing on npos.
        EXPECT_NE(p, std::string::npos) << from;
        // The newline after `from` is not replaced, so an empty `to` leaves a blank line and the
        // numbers of the later lines hold. A `to` with a newline in it moves the later lines down.
        if (p != std::string::npos) s.replace(p, from.size(), to);
        return s;
    };
}
Mutation append(std::string tail) {
    return [tail](std::string s) { return s + tail; };
}

std::string sample(const std::string& name) {
    return testsupport::readFile(testsupport::sourceDir() + "/samples/plugins/" + name);
}

}  // namespace

TEST(PluginFormat, GoodFileGivesEveryField) {
    auto r = parseTicketPlugin(kBase);
    ASSERT_TRUE(r.plugin) << r.error.line << ": " << r.error.message;
    const PlgInfo& i = r.plugin->info;
    // No key of the base sets this field, so it has to come out as zero.
    EXPECT_EQ(i.Reserved, 0);
    EXPECT_EQ(i.PrevWidth, 120);
    EXPECT_EQ(i.PrevHeight, 200);
    // A capability is 0 or 1 (a 2 is refused, see the malformed cases), so the sum reaches 5 only
    // when all five are set.
    EXPECT_EQ(i.CanPrintDate + i.CanPrintTime + i.CanPrintRoute + i.CanPrintStop + i.CanPrintBarcode, 5);
    EXPECT_EQ(i.BarcodeCount, 1);
    EXPECT_EQ(i.MaxRoute, 999);
    EXPECT_EQ(i.BarcodeRouteMode, 1);
    EXPECT_EQ(i.StopRangeLow, 1);
    EXPECT_EQ(i.StopRangeHigh, 99);
    EXPECT_EQ(i.CorpCount, 2);
    // The two text lines are joined by a newline, with none after the last.
    EXPECT_EQ(r.plugin->commentText(), "一行目\n二行目");
    EXPECT_EQ(r.plugin->companies, (std::vector<std::string>{"東西交通", "南北バス"}));
    // Fatal, because the next statement indexes the second item; std::get would throw if that item
    // were not a bar code. Items keep the order of the file.
    ASSERT_EQ(r.plugin->items.size(), 2u);
    const auto& bc = std::get<BarcodeItem>(r.plugin->items[1]);
    EXPECT_EQ(bc.box.y, 150);
    EXPECT_TRUE(bc.check);  // modulus 16 unless told otherwise
}

TEST(PluginFormat, WrittenVariationsReadTheSame) {
    // A byte-order mark, CRLF line ends, remarks, blank lines, other letter
    // cases in keys and sections, and quotes that keep blanks.
    std::string s = kBase;
    // The byte-order mark comes before the identifier, which must still count as the first thing
    // in the file.
    std::string crlf = "\xEF\xBB\xBF";
    for (char c : s) {
        // Each line of the base gains a remark and a blank line after it, so original line n ends
        // up at 3n - 2. None of these additions may change what is read.
        if (c == '\n')
            crlf += "\r\n# remark\r\n\r\n";
        else
            crlf.push_back(c);
    }
    // These edits are made after the line ends were converted, so none of the search strings
    // contains a newline. Each pair holds plain C strings, hence strlen for the length to replace.
    for (auto [from, to] : {std::pair{"[info]", "[INFO]"},
                            {"PrevWidth = 120", "prevwidth=120"},
                            {"text = 二行目", "text = \"  二行目 \""}}) {
        auto p = crlf.find(from);
        ASSERT_NE(p, std::string::npos);
        crlf.replace(p, std::strlen(from), to);
    }
    auto r = parseTicketPlugin(crlf);
    ASSERT_TRUE(r.plugin) << r.error.line << ": " << r.error.message;
    EXPECT_EQ(r.plugin->info.PrevWidth, 120);
    // Index 1 is the second text line. The quotes are gone, but the two blanks in front and the
    // one behind are kept.
    EXPECT_EQ(r.plugin->comment.at(1), "  二行目 ");
}

TEST(PluginFormat, CorpCountMayBeLeftToTheCompanyList) {
    // The blanked key leaves the two name lines to supply the count. A CorpCount that is written
    // but disagrees with the names is refused, as the malformed case with 3 shows.
    auto r = parseTicketPlugin(replaceLine("CorpCount = 2", "")(kBase));
    ASSERT_TRUE(r.plugin) << r.error.message;
    EXPECT_EQ(r.plugin->info.CorpCount, 2);
}

// The malformed files of docs/plugin-malformed.md. Each is refused, and the
// fault is found where it is, not somewhere else.
struct Malformed {
    // Shown by SCOPED_TRACE when a case fails.
    const char* name;
    // Applied to a fresh copy of the base, so the cases do not build on each other.
    Mutation mutate;
    // Counted from 1 in the changed text, not in the base. 0 stands for a fault that belongs to no
    // line, such as a file without [info].
    int line;
    const char* says;  // part of the reason
};

// Each case checks the place and the reason of the refusal together, since a right line with a
// wrong reason would mean that another rule had caught the file first.
TEST(PluginFormat, MalformedFilesAreRefusedAtTheirFault) {
    const std::vector<Malformed> cases = {
        {"empty file", [](std::string) { return std::string(); }, 1, "識別子"},
        {"another identifier", replaceLine("ZUV4-TICKET-PLUGIN 1", "ZUV3-TICKET-PLUGIN 1"), 1, "識別子"},
        {"another version", replaceLine("ZUV4-TICKET-PLUGIN 1", "ZUV4-TICKET-PLUGIN 2"), 1, "版"},
        {"identifier not first", [](std::string s) { return "\n" + s; }, 1, "識別子"},
        {"picture file", [](std::string) { return std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16); }, 1, "UTF-8"},
        {"Shift_JIS text", replaceLine("text = 一行目", "text = \x88\xEA\x8D\x73\x96\xDA"), 17, "UTF-8"},
        {"NUL byte",
         replaceLine("y = 150", std::string("y = 1\0"
                                            "50",
                                            7)),
         30, "制御文字"},
        {"carriage return inside a line", replaceLine("y = 150", "y = 1\r50"), 30, "復帰"},
        {"overlong UTF-8", replaceLine("name = 南北バス", "name = \xC0\xAF"), 21, "UTF-8"},
        {"line too long", replaceLine("text = 一行目", "text = " + std::string(5000, 'a')), 17, "長すぎ"},
        {"unknown section", replaceLine("[comment]", "[comments]"), 16, "不明な節"},
        {"unclosed section header", replaceLine("[comment]", "[comment"), 16, "]"},
        {"key before any section", replaceLine("[info]", "PrevWidth = 120\n[info]"), 2, "節の前"},
        {"line without =", replaceLine("PrevHeight = 200", "PrevHeight 200"), 4, "キー = 値"},
        {"unknown key", replaceLine("CorpCount = 2", "CorpCount = 2\nColour = #000000"), 16, "不明なキー"},
        {"repeated key", replaceLine("PrevHeight = 200", "PrevHeight = 200\nPrevHeight = 100"), 5, "二度"},
        {"second [info]", append("[info]\nPrevWidth = 1\n"), 34, "一つだけ"},
        {"no [info]", [](std::string s) { return s.substr(0, s.find("[info]")) + s.substr(s.find("[comment]")); }, 0,
         "[info]"},
        {"required key missing", replaceLine("CanPrintStop = 1", ""), 2, "CanPrintStop"},
        {"bar code keys missing", replaceLine("MaxRoute = 999", ""), 2, "MaxRoute"},
        {"width 0", replaceLine("PrevWidth = 120", "PrevWidth = 0"), 3, "範囲"},
        {"height 2001", replaceLine("PrevHeight = 200", "PrevHeight = 2001"), 4, "範囲"},
        {"negative width", replaceLine("PrevWidth = 120", "PrevWidth = -120"), 3, "範囲"},
        {"letter in a number", replaceLine("PrevWidth = 120", "PrevWidth = 12O"), 3, "整数"},
        {"huge number", replaceLine("PrevWidth = 120", "PrevWidth = 99999999999999999999"), 3, "整数"},
        {"capability 2", replaceLine("CanPrintDate = 1", "CanPrintDate = 2"), 5, "範囲"},
        {"BarcodeCount against items", replaceLine("BarcodeCount = 1", "BarcodeCount = 2"), 10, "BarcodeCount"},
        {"CorpCount against names", replaceLine("CorpCount = 2", "CorpCount = 3"), 15, "CorpCount"},
        {"stop range reversed", replaceLine("StopRangeLow = 1", "StopRangeLow = 100"), 13, "StopRangeLow"},
        {"MaxRoute 0 with bar codes", replaceLine("MaxRoute = 999", "MaxRoute = 0"), 11, "MaxRoute"},
        {"empty company name", replaceLine("name = 南北バス", "name ="), 21, "社名"},
        {"text past the right edge", replaceLine("width = 120", "width = 121"), 25, "範囲"},
        {"text past the bottom", replaceLine("y = 0", "y = 150"), 26, "はみ出し"},
        {"item starting outside", replaceLine("x = 0", "x = 120"), 23, "範囲"},
        {"unknown placeholder",
         replaceLine("text = {ticket} {date} {time} {route} {stop} {company}",
                     "text = {fare} {ticket} {date} {time} {route} {stop} {company}"),
         27, "{fare}"},
        {"unclosed placeholder",
         replaceLine("text = {ticket} {date} {time} {route} {stop} {company}",
                     "text = {date} {time} {route} {stop} {company} {ticket"),
         27, "閉じられて"},
        {"width on a text field",
         replaceLine("text = {ticket} {date} {time} {route} {stop} {company}",
                     "text = {ticket} {date} {time} {route} {stop:3} {company}"),
         27, "桁数"},
        {"date promised, not printed",
         replaceLine("text = {ticket} {date} {time} {route} {stop} {company}",
                     "text = {ticket} {time} {route} {stop} {company}"),
         5, "日付"},
        {"time printed, not promised", replaceLine("CanPrintTime = 1", "CanPrintTime = 0"), 6, "時刻"},
        {"companies never printed",
         replaceLine("text = {ticket} {date} {time} {route} {stop} {company}",
                     "text = {ticket} {date} {time} {route} {stop}"),
         2, "{company}"},
        {"bar code too narrow", replaceLine("width = 120\nheight = 40", "width = 60\nheight = 40"), 31, "収まりません"},
        {"unknown symbology", replaceLine("type = nw7", "type = ean13"), 33, "type"},
        {"NW-7 start letter E", append("start = E\n"), 34, "start"},
        {"bad colour", append("colour = red\n"), 34, "#RRGGBB"},
        {"too many items", append([] {
             std::string s;
             // Each item takes five lines. The fault is expected at 34 + 5 × 254 = 1304, the
             // header of the 255th added item. With the two items of the base that is number 257,
             // so 256 items are still accepted.
             for (int i = 0; i < 300; ++i) s += "[line]\nx1 = 0\ny1 = 0\nx2 = 10\ny2 = 10\n";
             return s;
         }()),
         34 + 5 * 254, "多すぎ"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = parseTicketPlugin(c.mutate(kBase));
        // Fatal: if the file was accepted, the error fields checked below would have nothing to
        // say about the case.
        ASSERT_FALSE(r.plugin);
        EXPECT_EQ(r.error.line, c.line) << r.error.message;
        // Only a part of the message is compared, so the wording around it may change without
        // touching the table.
        EXPECT_NE(r.error.message.find(c.says), std::string::npos) << r.error.message;
    }
}

// Opens real files through loadTicketPlugin, where the other format tests mostly hand text to
// parseTicketPlugin. The plain good file comes first, to prove that its contents are acceptable
// before the kind or size of a file is put to the test.
TEST(PluginFormat, OnlyRegularFilesOfBoundedSizeAreRead) {
    std::string dir = testsupport::makeTempDir();
    std::string good = dir + "/good.4SP";
    testsupport::writeFile(good, kBase);
    ASSERT_TRUE(loadTicketPlugin(good).plugin);

    // A link to a good file is that file.
    ASSERT_EQ(symlink(good.c_str(), (dir + "/link.4SP").c_str()), 0);
    EXPECT_TRUE(loadTicketPlugin(dir + "/link.4SP").plugin);

    // A named pipe must not hang the reader; a device, a folder, a missing
    // file and an empty name are no plug-ins either.
    ASSERT_EQ(mkfifo((dir + "/pipe.4SP").c_str(), 0600), 0);
    // The path doubles as the trace text; `says` is the entire message, not a part of it.
    struct Refused {
        std::string path, says;
    };
    // Nothing ever writes to the pipe, so a plain blocking open for reading would wait forever,
    // and /dev/zero would never reach an end. A reader that opens or reads before it looks at the
    // kind of file would hang here rather than fail.
    for (const Refused& c : std::vector<Refused>{{dir + "/pipe.4SP", "通常のファイルではありません"},
                                                 {"/dev/zero", "通常のファイルではありません"},
                                                 {dir, "通常のファイルではありません"},
                                                 {dir + "/none.4SP", "ファイルを開けません"},
                                                 {"", "ファイル名が空です"}}) {
        SCOPED_TRACE(c.path);
        auto r = loadTicketPlugin(c.path);
        EXPECT_FALSE(r.plugin);
        EXPECT_EQ(r.error.line, 0);
        EXPECT_EQ(r.error.message, c.says);
    }

    // Just over the size limit, even though it is otherwise a good plug-in.
    std::string big = kBase + "[ticket]\n";
    while (big.size() <= kMaxFileBytes) big += "# " + std::string(1000, 'x') + "\n";
    // Each remark adds 1003 bytes (2 + 1000 + the newline) and the loop stops at the first size
    // above kMaxFileBytes, so the file is at most 1003 bytes over.
    testsupport::writeFile(dir + "/big.4SP", big);
    EXPECT_FALSE(loadTicketPlugin(dir + "/big.4SP").plugin);
    // The exact message separates a refusal for size from one for the contents.
    EXPECT_EQ(loadTicketPlugin(dir + "/big.4SP").error.message, "ファイルが大きすぎます");
}

TEST(PluginFormat, SamplesAreGoodPlugins) {
    struct Expect {
        const char* file;
        // Filled by position, so the rows of the table depend on the order in which PlgInfo
        // declares its members. Reordering that record means reordering the rows.
        PlgInfo info;
        // Equals the last number of the record, CorpCount, but is checked against the list of
        // names itself.
        std::size_t companies;
    };
    const Expect samples[] = {
        {"plain.4SP", {0, 120, 200, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0},
        {"standard.4SP", {0, 120, 220, 1, 1, 1, 1, 1, 1, 999, 1, 1, 99, 1}, 1},
        {"multi-company.4SP", {0, 140, 230, 1, 0, 1, 1, 1, 2, 999, 0, 1, 99, 4}, 4},
    };
    for (const auto& s : samples) {
        SCOPED_TRACE(s.file);
        // Fed as text, so a failure here is about the contents of the sample and not about opening
        // the file.
        auto r = parseTicketPlugin(sample(s.file));
        ASSERT_TRUE(r.plugin) << r.error.line << ": " << r.error.message;
        // Compares the records as raw bytes, which covers each field at once. This works as long
        // as PlgInfo has no padding, whose bytes need not agree.
        EXPECT_EQ(std::memcmp(&r.plugin->info, &s.info, sizeof(PlgInfo)), 0);
        EXPECT_EQ(r.plugin->companies.size(), s.companies);
        EXPECT_FALSE(r.plugin->comment.empty());
    }
}

TEST(PluginText, PlaceholdersPrintTheirArguments) {
    // The four numbers are route 12, ticket 7, index 3 and company 1. They are all different, so a
    // placeholder that takes the wrong one shows up in the result.
    TicketArgs a{"市役所前", "05-20-2024", "08:05:09", 12, 7, 3, 1};
    std::vector<std::string> companies = {"東西交通", "南北バス"};
    struct Case {
        const char* text;
        std::string expected;
    };
    // Without a width a number loses its leading zeros: month "05" prints 5. With one it is filled
    // up: route 12 with {route:3} gives 012. The company counts from 0, so 1 is the second name.
    // Doubled braces print as single ones and do not open a placeholder.
    const Case cases[] = {
        {"{ticket}", "7"},
        {"{ticket:2}番", "07番"},
        {"系統{route:3}", "系統012"},
        {"{index} {stop}", "3 市役所前"},
        {"{date} {time}", "05-20-2024 08:05:09"},
        {"{year}年{month}月{day}日", "2024年5月20日"},
        {"{hour}:{minute:2}:{second:2}", "8:05:09"},
        {"{company}", "南北バス"},
        {"{{ticket}} }}", "{ticket} }"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::string why;
        // Compiling and expanding are separate steps: the template is checked once without any
        // values, and the result can then be expanded with different arguments, as the next test
        // does.
        auto t = compileTemplate(c.text, &why);
        ASSERT_TRUE(t) << why;
        EXPECT_EQ(expandText(*t, a, companies), c.expected);
    }
}

TEST(PluginText, MissingValuesPrintNothing) {
    // The reason may be left out by passing a null pointer. The brackets are literal text that
    // makes an empty value visible as [].
    auto t = compileTemplate("[{company}][{year}/{month}/{day}][{hour}]", nullptr);
    ASSERT_TRUE(t);
    // The other date form reads the same; an unreadable one prints nothing.
    TicketArgs a{"", "2024/12/01", "bad", 0, 0, 0, -1};
    std::vector<std::string> one = {"東西交通"};
    // The year-first date gives 2024, 12 and 1. The unreadable time gives no hour, and company -1
    // no name.
    EXPECT_EQ(expandText(*t, a, one), "[][2024/12/1][]");
    a.company = 1;  // past the list
    a.date = "20-05-2024x";
    // An unreadable date empties its three placeholders but not the literal slashes between them,
    // so [//] remains.
    EXPECT_EQ(expandText(*t, a, one), "[][//][]");
    a.company = 0;
    // Index 0 is the first name, which shows that only the values on either side of the list were
    // left out.
    EXPECT_EQ(expandText(*t, a, one), "[東西交通][//][]");
    // A negative number keeps its sign in front of the zeros.
    auto n = compileTemplate("{ticket:3}", nullptr);
    a.ticket = -7;
    // The width counts digits and not the sign: -7 becomes three digits with a minus in front,
    // four characters in all.
    EXPECT_EQ(expandText(*n, a, one), "-007");
}

TEST(PluginFormat, DamagedSamplesNeverBreakTheReaderOrTheDrawing) {
    // Random damage to the samples: flipped, dropped and inserted bytes,
    // lines swapped and numbers turned extreme. Whatever still reads as a
    // plug-in must draw without touching anything outside its ticket.
    std::mt19937 rng(20240520);
    // Values on both sides of the side limit (2000 and 2001), one past the largest 32-bit int, an
    // empty value, loose braces, a character cut short after two of its three bytes, and section
    // headers where a value belongs.
    const char* extremes[] = {"0", "-1", "2000",       "2001",    "99999",    "2147483648", "",
                              "{", "}",  "{ticket:9}", "#FFFFFF", "\xE3\x81", "[text]",     "[barcode]"};
    // Without this count the test would also pass if the reader refused everything and nothing was
    // ever drawn.
    int accepted = 0;
    for (const char* name : {"plain.4SP", "standard.4SP", "multi-company.4SP"}) {
        const std::string original = sample(name);
        for (int round = 0; round < 700; ++round) {
            // Each round starts from the undamaged sample, so a file carries at most four edits.
            std::string s = original;
            // Every other round only turns numbers into other plausible
            // numbers, so that many files still read and get drawn.
            bool numbersOnly = round % 2 == 0;
            int edits = 1 + static_cast<int>(rng() % 4);
            // Erasing can empty the text, and the modulus below would then divide by zero.
            for (int e = 0; e < edits && !s.empty(); ++e) {
                std::size_t at = rng() % s.size();
                if (numbersOnly) {
                    // The search may start inside a number, in which case only its remaining
                    // digits are exchanged: landing on the 2 of 120 keeps the 1.
                    std::size_t d = s.find_first_of("0123456789", at);
                    // The identifier line is 20 characters long with its newline at offset 20, so
                    // the body starts at 21. Digits before that are left alone, since changing the
                    // version would make the reader refuse the file at once.
                    if (d == std::string::npos || s.compare(0, 20, "ZUV4-TICKET-PLUGIN 1") != 0 || d < 21) continue;
                    std::size_t end = s.find_first_not_of("0123456789", d);
                    // About half of the numbers have one digit and the rest run up to 2099, a
                    // little past the largest side. If the digits run to the end of the text,
                    // `end` is npos and replace() stops at the end by itself.
                    s.replace(d, end - d, std::to_string(rng() % (rng() % 2 ? 10 : 2100)));
                    continue;
                }
                switch (rng() % 5) {
                // Any of the 256 byte values may land here, including NUL and bytes that break a
                // UTF-8 sequence.
                case 0: s[at] = static_cast<char>(rng() % 256); break;
                // Drops one to eight bytes; erase() stops at the end of the text if fewer are
                // left.
                case 1: s.erase(at, 1 + rng() % 8); break;
                case 2: s.insert(at, 1, static_cast<char>(rng() % 256)); break;
                case 3: {  // a value replaced by an extreme one
                    std::size_t eq = s.find('=', at);
                    // npos is passed on when there is no '=', so the one check below covers a
                    // missing '=' as well as a missing line end.
                    std::size_t nl = eq == std::string::npos ? eq : s.find('\n', eq);
                    if (nl != std::string::npos)
                        s.replace(eq + 1, nl - eq - 1, std::string(" ") + extremes[rng() % std::size(extremes)]);
                    break;
                }
                default: {  // a line moved elsewhere
                    std::size_t nl = s.find('\n', at);
                    if (nl == std::string::npos) break;
                    // The cut starts at `at`, often in the middle of a line. The piece is then the
                    // tail of that line with its newline, and the head left behind runs into the
                    // next line.
                    std::string line = s.substr(at, nl - at + 1);
                    s.erase(at, line.size());
                    // The place is chosen in the shortened text and may be its very end or the
                    // middle of another line, which is split by it.
                    s.insert(rng() % (s.size() + 1), line);
                    break;
                }
                }
            }
            auto r = parseTicketPlugin(s);
            if (!r.plugin) {
                // A refusal is a valid outcome, but it must give a reason.
                EXPECT_FALSE(r.error.message.empty());
                continue;
            }
            ++accepted;
            const PlgInfo& i = r.plugin->info;
            // Both sides are checked before they size the picture, so a wrong range stops the test
            // here and not in the image allocation.
            ASSERT_GE(i.PrevWidth, 1);
            ASSERT_LE(i.PrevWidth, kMaxTicketSide);
            ASSERT_GE(i.PrevHeight, 1);
            ASSERT_LE(i.PrevHeight, kMaxTicketSide);
            // The eight spare pixels at the right and at the bottom catch drawing that runs past
            // the ticket.
            QImage img(i.PrevWidth + 8, i.PrevHeight + 8, QImage::Format_RGB32);
            img.fill(0xFF00FF);
            TicketArgs a{"県立総合医療センター東口", "05-20-2024", "08:15:30", 12, 3, 3, 0};
            // Whatever the reader accepts, the renderer must be able to draw. Company 0 is passed
            // even to the sample without companies, where it lies past the end of the list.
            ASSERT_TRUE(drawTicket(&img, *r.plugin, a));
            for (int y = 0; y < img.height(); ++y)
                for (int x = 0; x < img.width(); ++x)
                    if (x >= i.PrevWidth || y >= i.PrevHeight) {
                        // The mask drops the top byte, because pixel() returns an opaque alpha
                        // that the fill value does not have.
                        ASSERT_EQ(img.pixel(x, y) & 0xFFFFFF, 0xFF00FFu);
                    }
        }
    }
    // The damage is mild enough that some files still read.
    EXPECT_GT(accepted, 0);
}
