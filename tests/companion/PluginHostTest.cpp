// The plug-in host of the companion library, called the way the program
// calls it: through the loader, with handles of real Qt widgets and images.
#include "companion/Companion.h"
#include "companion/plugin/TicketPlugin.h"
#include "companion/plugin/TicketRenderer.h"
#include "platform/Handles.h"
#include "tests/support/TestSupport.h"

#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

using namespace companion::plugin;
namespace handles = platform::handles;

namespace {

std::string samplePath(const std::string& name) { return testsupport::sourceDir() + "/samples/plugins/" + name; }

// Reads a sample directly, without going through the companion calls, to give the tests their
// expected values. A failure is reported but yields an empty plug-in, since a function that
// returns a value cannot use the fatal checks.
TicketPlugin readSample(const std::string& name) {
    auto r = loadTicketPlugin(samplePath(name));
    EXPECT_TRUE(r.plugin) << name << ":" << r.error.line << ": " << r.error.message;
    return r.plugin ? *r.plugin : TicketPlugin{};
}

// The tests take this colour to mean that nothing was drawn on a pixel.
const QRgb kOutside = qRgb(255, 0, 255);

// The picture the library draws into an image of `size` that starts filled
// with magenta.
QImage drawThroughLibrary(const std::string& path, QSize size, TicketArgs args) {
    QImage img(size, QImage::Format_RGB32);
    img.fill(kOutside);
    // The handle stands for the local image, so it is released again before the image leaves this
    // function.
    handles::Handle hdc = handles::forDevice(&img);
    // A string of its own goes to the call, so that a write to it would show in the comparison
    // afterwards.
    std::string stop = args.stopName;
    // The last four numbers go in the order route, ticket, index, company. They have the same
    // type, so swapping two would still compile.
    companion::Kv4_DrawSeiriken(path, hdc, stop, args.date, args.time, args.route, args.ticket, args.index,
                                args.company);
    handles::releaseDevice(hdc);
    EXPECT_EQ(stop, args.stopName);
    return img;
}

// The smallest rectangle holding every pixel where the two pictures differ
// clearly. Text may land a fraction of a pixel apart from one drawing to the
// next (the text shaper keeps state between calls), which shades the edges
// of letters a little differently; ink against paper differs by far more.
QRect differences(const QImage& a, const QImage& b) {
    // Starts as a null rectangle; uniting it with the first differing pixel gives just that pixel.
    // Both pictures must have the same size, since the loops follow `a`.
    QRect r;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            // One colour channel more than 96 steps apart is enough. Black on white differs by
            // 255, while an edge pixel shaded 60 steps lighter does not count.
            if (std::abs(qRed(p) - qRed(q)) > 96 || std::abs(qGreen(p) - qGreen(q)) > 96 ||
                std::abs(qBlue(p) - qBlue(q)) > 96)
                r |= QRect(x, y, 1, 1);
        }
    // Stays empty when no pixel differs, which the tests use as their sign of equal pictures.
    return r;
}

QRect toRect(const Box& b) { return QRect(b.x, b.y, b.width, b.height); }

// True if at least one part of the text prints one of the given fields. A box that mixes several
// fields therefore counts for each of them.
bool usesField(const TextItem& t, std::initializer_list<Field> fields) {
    for (const auto& p : t.text)
        for (Field f : fields)
            if (p.field == f) return true;
    return false;
}

// Ticket and index are both 3 here, so this set alone cannot show the two being swapped. The test
// of the single arguments changes each by itself.
const TicketArgs kArgs{"市役所前", "05-20-2024", "08:15:30", 12, 3, 3, 0};

}  // namespace

TEST(PluginHostInfo, SamplesFillTheRecordAndOtherFilesAreRefused) {
    for (const char* name : {"plain.4SP", "standard.4SP", "multi-company.4SP"}) {
        SCOPED_TRACE(name);
        PlgInfo info{};
        // The call returns nonzero on success and 0 on refusal.
        EXPECT_NE(companion::Kv4_GetPlgInfo(samplePath(name), info), 0);
        PlgInfo expected = readSample(name).info;
        EXPECT_EQ(std::memcmp(&info, &expected, sizeof(PlgInfo)), 0);
        // If reading the sample failed, the expected record would be all zero and could match an
        // untouched one. A positive width rules that out.
        EXPECT_GT(info.PrevWidth, 0);
    }

    std::string dir = testsupport::makeTempDir();
    testsupport::writeFile(dir + "/broken.4SP", "ZUV4-TICKET-PLUGIN 1\n[info]\nPrevWidth = 120\n");
    testsupport::writeFile(dir + "/picture.4SP", std::string("\x89PNG\r\n\x1a\n", 8));
    // Two files with bad contents, a missing file, a folder and an empty name. broken.4SP has a
    // good identifier but ends before its required keys.
    for (std::string p : {dir + "/broken.4SP", dir + "/picture.4SP", dir + "/missing.4SP", dir, std::string()}) {
        SCOPED_TRACE(p);
        PlgInfo info{};
        EXPECT_EQ(companion::Kv4_GetPlgInfo(p, info), 0);
        PlgInfo zero{};
        EXPECT_EQ(std::memcmp(&info, &zero, sizeof(PlgInfo)), 0);  // left as the program zeroed it
    }
}

// Both the folder and the file have Japanese names, so each part of the path must survive its way
// through the library.
TEST(PluginHostInfo, JapanesePathsAndEditedFilesAreReadAsTheyAreNow) {
    // 〜 and − as Linux input methods type them: code page 932 carries them
    // as the codes it reads back as ～ and －.
    std::string dir = testsupport::makeTempDir() + "/整理券〜プラグイン−1";
    ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
    std::string path = dir + "/標準.4SP";
    // The good contents are kept in memory, so the file can be mended byte for byte after it is
    // spoilt.
    const std::string good = testsupport::readFile(samplePath("standard.4SP"));
    testsupport::writeFile(path, good);
    PlgInfo info{};
    EXPECT_NE(companion::Kv4_GetPlgInfo(path, info), 0);
    // Spoilt and mended again between calls: each call sees the file as it is.
    testsupport::writeFile(path, good.substr(0, good.size() / 2));
    // `info` still holds the values of the first call, so it is the return value alone that tells
    // the refusal.
    EXPECT_EQ(companion::Kv4_GetPlgInfo(path, info), 0);
    testsupport::writeFile(path, good);
    EXPECT_NE(companion::Kv4_GetPlgInfo(path, info), 0);
}

TEST(PluginHostComment, AnyKindOfTextBoxShowsTheComment) {
    const std::string path = samplePath("standard.4SP");
    const QString comment = QString::fromStdString(readSample("standard.4SP").commentText());
    // With a comment of one line, the check of the single-line box below would prove nothing about
    // how line breaks are handled.
    ASSERT_TRUE(comment.contains('\n'));

    // Three unrelated widget classes, each with its own way to set text, are given to the same
    // call.
    QPlainTextEdit plain;
    QTextEdit rich;
    QLineEdit line;
    companion::Kv4_SetPlgComment(path, handles::forObject(&plain));
    companion::Kv4_SetPlgComment(path, handles::forObject(&rich));
    companion::Kv4_SetPlgComment(path, handles::forObject(&line));
    EXPECT_EQ(plain.toPlainText(), comment);
    EXPECT_EQ(rich.toPlainText(), comment);
    // A QLineEdit holds a single line, so each line break is expected as a blank. The copy is
    // needed because replace() changes the string it is called on.
    EXPECT_EQ(line.text(), QString(comment).replace('\n', ' '));

    // A file that is no plug-in leaves the box as it was; a handle of
    // something else, or of nothing, is ignored.
    companion::Kv4_SetPlgComment("/nonexistent.4SP", handles::forObject(&plain));
    EXPECT_EQ(plain.toPlainText(), comment);
    // A button has a text too but is no text box, so its label must stay.
    QPushButton button("押す");
    companion::Kv4_SetPlgComment(path, handles::forObject(&button));
    EXPECT_EQ(button.text(), "押す");
    // Passes if the call returns; handle 0 stands for no widget.
    companion::Kv4_SetPlgComment(path, 0);
}

TEST(PluginHostCompanies, NamesAreAppendedInThePluginsOrder) {
    QComboBox combo;
    // An entry present beforehand shows whether names are appended or the list is replaced.
    combo.addItem("既存");
    handles::Handle h = handles::forObject(&combo);
    companion::Kv4_SetCorpAddList(samplePath("multi-company.4SP"), h);
    QStringList items;
    for (int i = 0; i < combo.count(); ++i) items << combo.itemText(i);
    EXPECT_EQ(items, (QStringList{"既存", "北辰バス", "港南交通", "市営バス", "青葉観光バス"}));

    // No companies, no plug-in, or no combo box: nothing is added.
    companion::Kv4_SetCorpAddList(samplePath("plain.4SP"), h);
    companion::Kv4_SetCorpAddList("/nonexistent.4SP", h);
    // The one entry from before plus the four names of the first call.
    EXPECT_EQ(combo.count(), 5);
    QLineEdit notACombo;
    companion::Kv4_SetCorpAddList(samplePath("multi-company.4SP"), handles::forObject(&notACombo));
    EXPECT_TRUE(notACombo.text().isEmpty());
}

TEST(PluginHostDrawing, TicketIsDrawnFromTheTopLeftAndNothingOutsideIt) {
    for (const char* name : {"plain.4SP", "standard.4SP", "multi-company.4SP"}) {
        SCOPED_TRACE(name);
        TicketPlugin plugin = readSample(name);
        const int w = plugin.info.PrevWidth, h = plugin.info.PrevHeight;
        // The image is 30 pixels wider and 20 taller than the ticket, which leaves a strip of
        // magenta at the right and at the bottom to check.
        QImage img = drawThroughLibrary(samplePath(name), QSize(w + 30, h + 20), kArgs);
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (x >= w || y >= h) {
                    // Compared without a mask, since qRgb() and pixel() on an RGB32 image both
                    // give an opaque alpha.
                    ASSERT_EQ(img.pixel(x, y), kOutside) << x << "," << y;
                }
        // Inside: exactly the ticket the renderer draws from the same values.
        QImage direct(img.size(), QImage::Format_RGB32);
        // The second picture needs the same starting colour; otherwise the strip around the ticket
        // would count as a difference.
        direct.fill(kOutside);
        ASSERT_TRUE(drawTicket(&direct, plugin, kArgs));
        EXPECT_TRUE(differences(img, direct).isEmpty());
        // Two pictures with nothing drawn on them would also agree, so the centre must have been
        // painted.
        EXPECT_NE(img.pixel(w / 2, h / 2), kOutside);
    }
}

// Draws the ticket once as a base and once more for each argument changed on its own. The pixels
// that change must lie within the boxes that print this argument.
TEST(PluginHostDrawing, EachArgumentLandsInItsOwnPlace) {
    const std::string path = samplePath("standard.4SP");
    TicketPlugin plugin = readSample("standard.4SP");
    const QSize size(plugin.info.PrevWidth, plugin.info.PrevHeight);
    const QImage base = drawThroughLibrary(path, size, kArgs);

    // Gives one rectangle round all matching boxes. If they lie apart, it also takes in whatever
    // is between them, so the check is looser there.
    auto boxesOf = [&](std::initializer_list<Field> fields, bool barcodes) {
        QRect r;
        for (const auto& item : plugin.items) {
            if (const auto* t = std::get_if<TextItem>(&item); t && usesField(*t, fields)) r |= toRect(t->box);
            if (const auto* b = std::get_if<BarcodeItem>(&item); b && barcodes) r |= toRect(b->box);
        }
        return r;
    };
    struct Case {
        const char* what;
        TicketArgs args;
        QRect where;
    };
    // Takes a copy of kArgs and changes one value in it, so the other arguments stay as they were
    // in the base picture.
    auto with = [&](auto change) {
        TicketArgs a = kArgs;
        change(a);
        return a;
    };
    // The route is looked for in its text and in the bar code, the index in the bar code alone,
    // and the ticket number in text alone. An argument handed on in the wrong place changes pixels
    // outside its rectangle.
    const Case cases[] = {
        {"stop", with([](TicketArgs& a) { a.stopName = "県立総合医療センター東口"; }), boxesOf({Field::Stop}, false)},
        {"date", with([](TicketArgs& a) { a.date = "2024/12/01"; }),
         boxesOf({Field::Year, Field::Month, Field::Day}, false)},
        {"time", with([](TicketArgs& a) { a.time = "17:42:05"; }), boxesOf({Field::Hour, Field::Minute}, false)},
        {"route", with([](TicketArgs& a) { a.route = 123; }), boxesOf({Field::Route}, true)},
        {"ticket", with([](TicketArgs& a) { a.ticket = 24; }), boxesOf({Field::Ticket}, false)},
        {"index", with([](TicketArgs& a) { a.index = 24; }), boxesOf({}, true)},
        {"no company", with([](TicketArgs& a) { a.company = -1; }), boxesOf({Field::Company}, false)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // An empty rectangle would mean that the sample has no place for this argument, and the
        // case would test nothing.
        ASSERT_FALSE(c.where.isEmpty());
        QRect changed = differences(base, drawThroughLibrary(path, size, c.args));
        // Checked apart from the position, because an argument that is ignored changes no pixel at
        // all.
        EXPECT_FALSE(changed.isEmpty());
        EXPECT_TRUE(c.where.contains(changed))
            << changed.x() << "," << changed.y() << " " << changed.width() << "x" << changed.height();
    }
}

TEST(PluginHostDrawing, CompanyOutOfTheListPrintsNoCompany) {
    const std::string path = samplePath("multi-company.4SP");
    // The width and height of the multi-company ticket.
    const QSize size(140, 230);
    TicketArgs none = kArgs, past = kArgs, first = kArgs;
    none.company = -1;
    // The sample has four companies with indexes 0 to 3, so 4 is the first one past the list.
    past.company = 4;
    first.company = 0;
    QImage blank = drawThroughLibrary(path, size, none);
    EXPECT_TRUE(differences(drawThroughLibrary(path, size, past), blank).isEmpty());
    // Shows that a printed name is visible in the comparison. Without this, the equality above
    // would also hold if names were never drawn.
    EXPECT_FALSE(differences(drawThroughLibrary(path, size, first), blank).isEmpty());
}

namespace {
// The bars and spaces along one row, from the first dark pixel to the last,
// as 'n' and 'w' (a run more than one and a half times the narrowest is wide).
std::string readBars(const QImage& img, int y, int x0, int x1) {
    // One entry for each column of the row, true where the pixel is darker than mid-grey.
    std::vector<bool> dark;
    for (int x = x0; x < x1; ++x) dark.push_back(qGray(img.pixel(x, y)) < 128);
    auto first = std::find(dark.begin(), dark.end(), true);
    // Searching from the back and taking base() gives the position just after the last dark pixel,
    // so the blank margins on both sides drop out.
    auto last = std::find(dark.rbegin(), dark.rend(), true).base();
    // With no dark pixel `first` is the end and `last` the beginning, and the result is an empty
    // string.
    if (first >= last) return {};
    // The run that starts at the first dark pixel already counts 1, so the loop begins with the
    // pixel after it.
    std::vector<int> runs{1};
    for (auto it = first + 1; it != last; ++it) {
        if (*it == *(it - 1))
            ++runs.back();
        else
            runs.push_back(1);
    }
    int narrow = *std::min_element(runs.begin(), runs.end());
    std::string out;
    // In whole numbers, to avoid fractions: with a narrowest run of 2, a run of 3 is still narrow
    // (6 > 6 fails) and a run of 4 is wide (8 > 6).
    for (int r : runs) out.push_back(r * 2 > narrow * 3 ? 'w' : 'n');
    return out;
}
}  // namespace

// Scans the drawn bars like a reader would and compares them with the symbol that the bar code
// functions give for the same route and index.
TEST(PluginHostDrawing, BarsReadBackAsTheSymbolAndVanishOutOfRange) {
    struct Case {
        const char* file;
        std::size_t barcode;  // which bar code item
    };
    for (const auto& c : {Case{"standard.4SP", 0}, Case{"multi-company.4SP", 0}, Case{"multi-company.4SP", 1}}) {
        SCOPED_TRACE(std::string(c.file) + " " + std::to_string(c.barcode));
        TicketPlugin plugin = readSample(c.file);
        std::vector<BarcodeItem> codes;
        // Collects the bar codes in the order of the items, so the number in the case picks the
        // first or second one whatever other items lie between.
        for (const auto& item : plugin.items)
            if (const auto* b = std::get_if<BarcodeItem>(&item)) codes.push_back(*b);
        ASSERT_LT(c.barcode, codes.size());
        const BarcodeItem& b = codes[c.barcode];
        const QSize size(plugin.info.PrevWidth, plugin.info.PrevHeight);

        QImage img = drawThroughLibrary(samplePath(c.file), size, kArgs);
        // Takes part, flag and check setting from the item itself, as the two bar codes of one
        // ticket may differ in them.
        auto digits = barcode::ticketDigits(plugin.info, b.part, b.flag, kArgs.route, kArgs.index);
        ASSERT_TRUE(digits);
        auto symbol = barcode::makeSymbol(b.symbology, b.check, b.start, b.stop, *digits);
        ASSERT_TRUE(symbol);
        // The row two pixels below the top of the box is read across its full width. Its runs use
        // the same 'n' and 'w' letters as the symbol's elements.
        EXPECT_EQ(readBars(img, b.box.y + 2, b.box.x, b.box.x + b.box.width), symbol->elements);

        // A route past MaxRoute: the bar code's place stays blank paper.
        TicketArgs far = kArgs;
        // One past the limit, 1000 for both samples, is the smallest route that gives no digits.
        far.route = plugin.info.MaxRoute + 1;
        QImage none = drawThroughLibrary(samplePath(c.file), size, far);
        // The corner pixel serves as the paper colour, and the rest of the box must equal it
        // exactly, so not even part of the symbol may be left.
        const QRgb paper = none.pixel(b.box.x, b.box.y);
        for (int y = b.box.y; y < b.box.y + b.box.height; ++y)
            for (int x = b.box.x; x < b.box.x + b.box.width; ++x) ASSERT_EQ(none.pixel(x, y), paper);
    }
}

TEST(PluginHostDrawing, StopNameBufferIsOnlyReadAndBadCallsDrawNothing) {
    const std::string path = samplePath("standard.4SP");
    // Full-width and half-width text, an empty name and one of 200 characters, far longer than the
    // ticket can show.
    for (const std::string& name :
         {std::string("市役所前"), std::string("ｼﾔｸｼｮﾏｴ"), std::string(), std::string(200, 'A')}) {
        TicketArgs a = kArgs;
        a.stopName = name;
        drawThroughLibrary(path, QSize(120, 220), a);  // checks the name it gets back
    }

    QImage img(120, 220, QImage::Format_RGB32);
    img.fill(kOutside);
    // Keeps the untouched picture: QImage shares its pixels on copying and separates them once one
    // of the two is painted on.
    const QImage before = img;
    handles::Handle hdc = handles::forDevice(&img);
    std::string stop = "市役所前";
    companion::Kv4_DrawSeiriken("/nonexistent.4SP", hdc, stop, "05-20-2024", "08:15:30", 12, 3, 3, 0);
    std::string dir = testsupport::makeTempDir();
    // The identifier is right, but the [info] section has no keys, so the file opens and is then
    // refused.
    testsupport::writeFile(dir + "/bad.4SP", "ZUV4-TICKET-PLUGIN 1\n[info]\n");
    companion::Kv4_DrawSeiriken(dir + "/bad.4SP", hdc, stop, "05-20-2024", "08:15:30", 12, 3, 3, 0);
    EXPECT_EQ(img, before);
    // `hdc` keeps its value after the release and is passed once more below on purpose, as a
    // handle that no longer stands for anything.
    handles::releaseDevice(hdc);
    // A released or made-up surface handle is nothing to draw on.
    companion::Kv4_DrawSeiriken(path, hdc, stop, "05-20-2024", "08:15:30", 12, 3, 3, 0);
    companion::Kv4_DrawSeiriken(path, 0, stop, "05-20-2024", "08:15:30", 12, 3, 3, 0);
    EXPECT_EQ(img, before);
    EXPECT_EQ(stop, "市役所前");
}
