// Drawing a ticket from its items: each item inks only its own place, long
// texts stay in their boxes, and no plug-in can make drawing take long.
#include "companion/plugin/TicketPlugin.h"
#include "companion/plugin/TicketRenderer.h"
#include "tests/support/TestSupport.h"

#include <QElapsedTimer>
#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>

using namespace companion::plugin;

namespace {

TicketPlugin readSample(const std::string& name) {
    auto r = loadTicketPlugin(testsupport::sourceDir() + "/samples/plugins/" + name);
    EXPECT_TRUE(r.plugin) << name << ":" << r.error.line << ": " << r.error.message;
    return r.plugin ? *r.plugin : TicketPlugin{};
}

const QRgb kOutside = qRgb(255, 0, 255);
const QRgb kPaper = qRgb(0, 255, 0);  // a paper colour no sample prints in
const TicketArgs kArgs{"市役所前", "05-20-2024", "08:15:30", 12, 3, 3, 0};

QRect toRect(const Box& b) { return QRect(b.x, b.y, b.width, b.height); }

// Where the picture is not plain paper.
QRect inkOf(const QImage& img, QRgb paper) {
    QRect ink;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixel(x, y) != paper) ink |= QRect(x, y, 1, 1);
    return ink;
}

// A plug-in with nothing but the given items, on green paper.
TicketPlugin withItems(int width, int height, std::vector<Item> items) {
    TicketPlugin p;
    p.info.PrevWidth = width;
    p.info.PrevHeight = height;
    p.background = 0x00FF00;
    p.items = std::move(items);
    return p;
}

QImage draw(const TicketPlugin& p, const TicketArgs& args) {
    QImage img(p.info.PrevWidth, p.info.PrevHeight, QImage::Format_RGB32);
    img.fill(kOutside);
    EXPECT_TRUE(drawTicket(&img, p, args));
    return img;
}

TextItem textItem(Box box, const std::string& text, int size, Fit fit, HAlign align, int weight = 400) {
    TextItem t;
    t.box = box;
    t.text = *compileTemplate(text, nullptr);
    t.size = size;
    t.fit = fit;
    t.align = align;
    t.weight = weight;
    return t;
}

}  // namespace

TEST(PluginRenderer, EveryItemInksInsideItsBoxOnly) {
    // Each item of each sample drawn alone: there is ink, and none of it
    // outside the item's place. Long stop names are tried with each way of
    // fitting a text.
    TicketArgs args = kArgs;
    args.stopName = "県立総合医療センター東口前バスターミナル";
    for (const char* name : {"plain.4SP", "standard.4SP", "multi-company.4SP"}) {
        TicketPlugin plugin = readSample(name);
        for (std::size_t i = 0; i < plugin.items.size(); ++i) {
            for (Fit fit : {Fit::Condense, Fit::Shrink, Fit::Clip}) {
                SCOPED_TRACE(std::string(name) + " item " + std::to_string(i) + " fit " +
                             std::to_string(static_cast<int>(fit)));
                TicketPlugin alone = plugin;
                alone.items = {plugin.items[i]};
                alone.background = 0x00FF00;
                QRect place;
                if (auto* t = std::get_if<TextItem>(&alone.items[0])) {
                    t->fit = fit;
                    place = toRect(t->box);
                } else if (fit != Fit::Condense) {
                    continue;
                } else if (const auto* r = std::get_if<RectItem>(&alone.items[0])) {
                    place = toRect(r->box);
                } else if (const auto* b = std::get_if<BarcodeItem>(&alone.items[0])) {
                    place = toRect(b->box);
                } else if (const auto* l = std::get_if<LineItem>(&alone.items[0])) {
                    int m = l->width / 2 + 1;
                    place = QRect(QPoint(std::min(l->x1, l->x2), std::min(l->y1, l->y2)),
                                  QPoint(std::max(l->x1, l->x2), std::max(l->y1, l->y2)))
                                .adjusted(-m, -m, m, m);
                }
                QRect ink = inkOf(draw(alone, args), kPaper);
                ASSERT_FALSE(ink.isEmpty());
                EXPECT_TRUE(place.contains(ink))
                    << ink.x() << "," << ink.y() << " " << ink.width() << "x" << ink.height();
            }
        }
    }
}

TEST(PluginRenderer, LongTextsFillTheirBoxFromTheAlignedSide) {
    // Squeezed or shrunk, a long name spans its box; cut off, it keeps the
    // side it is aligned to.
    const Box box{10, 10, 100, 20};
    const std::string name = "県立総合医療センター東口前バスターミナル";
    struct Case {
        Fit fit;
        HAlign align;
        bool reachesLeft, reachesRight;
    };
    const Case cases[] = {
        {Fit::Condense, HAlign::Left, true, true}, {Fit::Condense, HAlign::Right, true, true},
        {Fit::Shrink, HAlign::Center, true, true}, {Fit::Clip, HAlign::Left, true, true},
        {Fit::Clip, HAlign::Right, true, true},
    };
    for (int weight : {400, 700}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::to_string(static_cast<int>(c.fit)) + "/" + std::to_string(static_cast<int>(c.align)) +
                         "/" + std::to_string(weight));
            auto p = withItems(120, 40, {textItem(box, name, 16, c.fit, c.align, weight)});
            QRect ink = inkOf(draw(p, kArgs), kPaper);
            ASSERT_FALSE(ink.isEmpty());
            EXPECT_TRUE(toRect(box).contains(ink));
            EXPECT_LE(ink.left(), box.x + 3);
            EXPECT_GE(ink.right(), box.x + box.width - 4);
        }
    }
    // A short name is not stretched: left-aligned it leaves the right free.
    auto p = withItems(120, 40, {textItem(box, "駅前", 16, Fit::Condense, HAlign::Left)});
    EXPECT_LT(inkOf(draw(p, kArgs), kPaper).right(), box.x + 50);
}

TEST(PluginRenderer, BoldDigitsAreHeavierAtEverySize) {
    for (int size : {14, 40, 80, 200}) {
        SCOPED_TRACE(size);
        const Box box{0, 0, size * 2, size * 2};
        auto ink = [&](int weight) {
            QImage img = draw(
                withItems(box.width, box.height, {textItem(box, "8", size, Fit::Clip, HAlign::Center, weight)}), kArgs);
            int dark = 0;
            for (int y = 0; y < img.height(); ++y)
                for (int x = 0; x < img.width(); ++x) dark += qGray(img.pixel(x, y)) < 64;
            return dark;
        };
        EXPECT_GT(ink(700), ink(400) * 5 / 4);
    }
}

TEST(PluginRenderer, NoPluginCanMakeDrawingTakeLong) {
    // The largest ticket full of the costliest items the format allows:
    // 256 huge bold texts of 200 letters squeezed into the ticket, or 256
    // thick filled boxes over all of it.
    const Box all{0, 0, kMaxTicketSide, kMaxTicketSide};
    std::string letters;
    for (int i = 0; i < 25; ++i) letters += "整理券番号運賃";
    for (int size : {30, 300, 2000}) {
        std::vector<Item> items;
        for (int i = 0; i < 256; ++i) items.push_back(textItem(all, letters, size, Fit::Condense, HAlign::Left, 900));
        auto p = withItems(kMaxTicketSide, kMaxTicketSide, items);
        QElapsedTimer timer;
        timer.start();
        QImage img = draw(p, kArgs);
        EXPECT_LT(timer.elapsed(), 3000) << size;
        EXPECT_FALSE(inkOf(img, kPaper).isEmpty()) << size;  // the first texts are drawn
    }
    RectItem box;
    box.box = all;
    box.line = 100;
    box.fill = 0x0000FF;
    box.radius = 1000;
    auto p = withItems(kMaxTicketSide, kMaxTicketSide, std::vector<Item>(256, box));
    QElapsedTimer timer;
    timer.start();
    draw(p, kArgs);
    EXPECT_LT(timer.elapsed(), 3000);
}
