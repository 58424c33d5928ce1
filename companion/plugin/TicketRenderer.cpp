#include "companion/plugin/TicketRenderer.h"

#include "platform/Fonts.h"

#include <QFont>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPaintDevice>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QPen>
#include <QRawFont>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace companion::plugin {
namespace {

// Every letter drawn costs some time, and a large one more, in proportion to
// its area. A text draws at most kMaxTextChars letters and a whole ticket at
// most kLetterBudget letters, a letter of s pixels counting 1 + s²/15000
// (one of 100 pixels 1.7, one of 2000 pixels 268): twenty times what a
// sample ticket needs, and no plug-in can make a stop take much more than a
// quarter of a second.
constexpr std::size_t kMaxTextChars = 200;
constexpr double kLetterBudget = 1200;
constexpr double kLargeLetter = 15000;
// Boxes, lines and bar codes cost time by the area they cover: at most that
// of 25 tickets of the largest size in all.
constexpr double kAreaBudget = 25.0 * kMaxTicketSide * kMaxTicketSide;

// The area an item paints over, for the budget above.
double areaOf(const Item& item) {
    if (const auto* r = std::get_if<RectItem>(&item)) return double(r->box.width) * r->box.height;
    if (const auto* b = std::get_if<BarcodeItem>(&item)) return double(b->box.width) * b->box.height;
    if (const auto* l = std::get_if<LineItem>(&item))
        return (std::abs(l->x2 - l->x1) + l->width) * double(std::abs(l->y2 - l->y1) + l->width);
    return 0;
}

QColor toQColor(Colour c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

QRect toQRect(const Box& b) { return QRect(b.x, b.y, b.width, b.height); }

QFont makeFont(const std::string& face, double pixelSize, int weight) {
    QFont f(QString::fromStdString(platform::fonts::family(face)));
    f.setPixelSize(std::max(1, static_cast<int>(std::lround(pixelSize))));
    f.setWeight(static_cast<QFont::Weight>(weight));
    f.setStyleStrategy(QFont::PreferAntialias);
    // Unhinted, so that a ticket looks the same whatever the desktop's font
    // settings: the shapes as designed, scaled to the ticket.
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

void drawRect(QPainter& p, const RectItem& r) {
    QRectF box = toQRect(r.box);
    p.setRenderHint(QPainter::Antialiasing, r.radius > 0);
    if (r.fill) {
        p.setPen(Qt::NoPen);
        p.setBrush(toQColor(*r.fill));
        if (r.radius > 0)
            p.drawRoundedRect(box, r.radius, r.radius);
        else
            p.fillRect(box, toQColor(*r.fill));
    }
    if (r.line > 0) {
        // The frame lies inside the box: its centre line is half a width in.
        double half = std::min({r.line / 2.0, box.width() / 2.0, box.height() / 2.0});
        QRectF inner = box.adjusted(half, half, -half, -half);
        QPen pen(toQColor(r.colour), r.line);
        pen.setJoinStyle(Qt::MiterJoin);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        double radius = std::max(0.0, r.radius - half);
        if (r.radius > 0)
            p.drawRoundedRect(inner, radius, radius);
        else
            p.drawRect(inner);
    }
}

void drawLine(QPainter& p, const LineItem& l) {
    QPen pen(toQColor(l.colour), l.width, l.dashed ? Qt::DashLine : Qt::SolidLine, Qt::FlatCap);
    p.setPen(pen);
    bool straight = l.x1 == l.x2 || l.y1 == l.y2;
    p.setRenderHint(QPainter::Antialiasing, !straight);
    // A straight line of odd width sits on pixel centres so it stays sharp.
    double shift = (straight && l.width % 2 == 1) ? 0.5 : 0.0;
    double dx = l.y1 == l.y2 ? 0.0 : shift, dy = l.x1 == l.x2 ? 0.0 : shift;
    p.drawLine(QPointF(l.x1 + dx, l.y1 + dy), QPointF(l.x2 + dx, l.y2 + dy));
}

// Heavier weights are drawn as the regular face's outlines with a stroke
// around them, so that every size comes out equally bold whether or not the
// face has a bold design (the stand-in faces have none, and the system's
// synthetic bold stops at large sizes).
double emboldening(const TextItem& t, double pixelSize) {
    return t.weight > 400 ? pixelSize * 0.045 * (t.weight - 400) / 300.0 : 0.0;
}

void drawText(QPainter& p, const TextItem& t, const std::string& utf8, double& budget) {
    std::u32string chars = QString::fromStdString(utf8).toStdU32String();
    if (chars.size() > kMaxTextChars) chars.resize(kMaxTextChars);
    // Nothing more once the ticket's letters are spent (shrinking could make
    // the letters cheaper, but measuring them is already costly).
    if (chars.empty() || budget < 1.0 + double(t.size) * t.size / kLargeLetter) return;
    QString text = QString::fromStdU32String(chars);
    QRectF box = toQRect(t.box);
    int faceWeight = std::min(t.weight, 400);
    double size = t.size;
    QFont font = makeFont(t.font, size, faceWeight);
    QFontMetricsF fm(font, p.device());
    double stroke = emboldening(t, size);
    double advance = fm.horizontalAdvance(text) + stroke;
    if (t.fit == Fit::Shrink) {
        // Smaller as a whole until it fits both ways.
        double scale = 1.0;
        if (advance > box.width()) scale = box.width() / advance;
        if ((fm.height() + stroke) * scale > box.height()) scale = box.height() / (fm.height() + stroke);
        if (scale < 1.0) {
            size = std::max(1.0, t.size * scale);
            font = makeFont(t.font, size, faceWeight);
            fm = QFontMetricsF(font, p.device());
            stroke = emboldening(t, size);
            advance = fm.horizontalAdvance(text) + stroke;
        }
    }
    if ((t.fit == Fit::Condense || t.fit == Fit::Shrink) && advance > box.width()) {
        // Narrower letters of the same height, in whole percent steps (a
        // shrunk text may still be a little too wide: sizes are whole pixels).
        int stretch = std::clamp(static_cast<int>(100.0 * box.width() / advance), 1, 100);
        for (int tries = 0; tries < 3; ++tries) {
            font.setStretch(stretch);
            fm = QFontMetricsF(font, p.device());
            advance = fm.horizontalAdvance(text) + stroke;
            if (advance <= box.width() || stretch == 1) break;
            stretch = std::max(1, stretch - 1);
        }
    }
    double x = box.left();
    if (t.align == HAlign::Center) x = box.left() + (box.width() - advance) / 2.0;
    if (t.align == HAlign::Right) x = box.right() + 1 - advance;

    // Letters wholly outside the box would only cost time: leave them out.
    auto prefix = [&](std::size_t n) {
        return n == 0 ? 0.0 : fm.horizontalAdvance(QString::fromStdU32String(chars.substr(0, n)));
    };
    std::size_t first = 0, last = chars.size();
    if (advance > box.width()) {
        // The first letter that ends inside the box, and the end of the last
        // one that starts inside it.
        std::size_t lo = 0, hi = chars.size();
        while (lo < hi) {
            std::size_t mid = (lo + hi) / 2;
            if (x + prefix(mid + 1) + stroke <= box.left())
                lo = mid + 1;
            else
                hi = mid;
        }
        first = lo;
        lo = first;
        hi = chars.size();
        while (lo < hi) {
            std::size_t mid = (lo + hi + 1) / 2;
            if (x + prefix(mid - 1) < box.right() + 1)
                lo = mid;
            else
                hi = mid - 1;
        }
        last = std::max(first, lo);
    }
    double cost = 1.0 + size * size / kLargeLetter;
    auto allowed = static_cast<std::size_t>(std::max(0.0, budget / cost));
    last = std::min(last, first + allowed);
    if (last <= first) return;
    budget -= static_cast<double>(last - first) * cost;
    double start = x + prefix(first);
    QString shown = QString::fromStdU32String(chars.substr(first, last - first));

    double ascent = fm.ascent() + stroke / 2, descent = fm.descent() + stroke / 2;
    double baseline;
    switch (t.valign) {
    case VAlign::Top: baseline = box.top() + ascent; break;
    case VAlign::Bottom: baseline = box.bottom() + 1 - descent; break;
    default: baseline = box.top() + (box.height() - ascent - descent) / 2.0 + ascent; break;
    }
    p.save();
    p.setClipRect(box, Qt::IntersectClip);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    p.translate(start + stroke / 2, baseline);
    QColor ink = toQColor(t.colour);
    if (stroke > 0) {
        // Each letter is filled with its outline stroked around it, one at a
        // time: a whole line's outline in one path fills many times slower.
        QTextLayout layout(shown, font, p.device());
        layout.beginLayout();
        QTextLine line = layout.createLine();
        line.setLineWidth(1e9);
        layout.endLayout();
        QPainterPathStroker outline;
        outline.setWidth(stroke);
        outline.setJoinStyle(Qt::RoundJoin);
        outline.setCapStyle(Qt::RoundCap);
        p.setPen(Qt::NoPen);
        p.setBrush(ink);
        for (const QGlyphRun& run : layout.glyphRuns()) {
            QRawFont raw = run.rawFont();
            const auto glyphs = run.glyphIndexes();
            const auto positions = run.positions();
            for (qsizetype i = 0; i < glyphs.size() && i < positions.size(); ++i) {
                QPainterPath letter =
                    raw.pathForGlyph(glyphs[i]).translated(positions[i].x(), positions[i].y() - line.ascent());
                p.drawPath(letter);
                p.drawPath(outline.createStroke(letter));
            }
        }
    } else {
        p.setFont(font);
        p.setPen(ink);
        p.drawText(QPointF(0, 0), shown);
    }
    p.restore();
}

void drawBarcode(QPainter& p, const TicketPlugin& plugin, const BarcodeItem& b, const TicketArgs& args,
                 double& budget) {
    auto digits = barcode::ticketDigits(plugin.info, b.part, b.flag, args.route, args.index);
    if (!digits) return;  // out of the plug-in's ranges: no bar code on this ticket
    auto symbol = barcode::makeSymbol(b.symbology, b.check, b.start, b.stop, *digits);
    if (!symbol) return;
    auto widths = barcode::fitWidths(symbol->elements, b.box.width);
    if (!widths) return;
    int barsWidth = static_cast<int>(barcode::elementsWidth(symbol->elements, widths->narrow, widths->wide));
    int barHeight = b.box.height - (b.digits ? b.digitSize + 2 : 0);
    int x = b.box.x + (b.box.width - barsWidth) / 2;
    QColor ink = toQColor(b.colour);
    p.setRenderHint(QPainter::Antialiasing, false);
    bool bar = true;
    for (char e : symbol->elements) {
        int w = e == 'w' ? widths->wide : widths->narrow;
        if (bar) p.fillRect(x, b.box.y, w, barHeight, ink);
        x += w;
        bar = !bar;
    }
    if (b.digits) {
        TextItem t;
        t.box = Box{b.box.x, b.box.y + barHeight + 1, b.box.width, b.box.height - barHeight - 1};
        t.size = b.digitSize;
        t.align = HAlign::Center;
        t.valign = VAlign::Top;
        t.fit = Fit::Condense;
        t.colour = b.colour;
        drawText(p, t, symbol->readable, budget);
    }
}

}  // namespace

void drawTicket(QPainter& painter, const TicketPlugin& plugin, const TicketArgs& args) {
    painter.save();
    QRect ticket(0, 0, plugin.info.PrevWidth, plugin.info.PrevHeight);
    painter.setClipRect(ticket, painter.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
    painter.fillRect(ticket, toQColor(plugin.background));
    double budget = kLetterBudget;
    double area = kAreaBudget;
    for (const auto& item : plugin.items) {
        double a = areaOf(item);
        if (a > area) continue;
        area -= a;
        painter.save();
        if (const auto* r = std::get_if<RectItem>(&item)) {
            drawRect(painter, *r);
        } else if (const auto* l = std::get_if<LineItem>(&item)) {
            drawLine(painter, *l);
        } else if (const auto* t = std::get_if<TextItem>(&item)) {
            drawText(painter, *t, expandText(t->text, args, plugin.companies), budget);
        } else if (const auto* b = std::get_if<BarcodeItem>(&item)) {
            drawBarcode(painter, plugin, *b, args, budget);
        }
        painter.restore();
    }
    painter.restore();
}

bool drawTicket(QPaintDevice* device, const TicketPlugin& plugin, const TicketArgs& args) {
    if (!device || device->width() <= 0 || device->height() <= 0) return false;
    QPainter painter;
    if (!painter.begin(device)) return false;
    drawTicket(painter, plugin, args);
    painter.end();
    return true;
}

}  // namespace companion::plugin
