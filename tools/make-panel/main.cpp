// make-panel OUT.png: draws the face of the fare display unit, 558 x 282
// pixels, with its fixed printing: the stop-name window and です, the note on
// children's fares, 整理券 and 運賃, and the 24 fare windows under their
// ticket-number plates. The program places its own controls over the
// windows, so every window here sits exactly under one of them.
#include "platform/FileIo.h"
#include "platform/Fonts.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cstdio>

namespace {

constexpr int kWidth = 558;
constexpr int kHeight = 282;

// Control places of the display window, in twips (15 to a pixel).
constexpr double kTwip = 1.0 / 15.0;
constexpr int kCellX[2][8] = {{750, 1673, 2596, 3519, 4442, 5365, 6288, 7215},
                              {750, 1680, 2595, 3525, 4440, 5370, 6285, 7215}};
constexpr int kCellY[3] = {2025, 2760, 3495};
constexpr int kCellW = 855, kCellH = 435;
constexpr int kLabelY[3] = {1770, 2475, 3225};
constexpr int kLabelW = 780, kLabelH = 240;
constexpr int kStripX = 1095, kStripY = 450, kStripW = 6480, kStripH = 840;

QFont gothic(int px, bool bold = false) {
    QFont f(QString::fromStdString(platform::fonts::family(platform::fonts::kMsGothic)));
    f.setPixelSize(px);
    f.setBold(bold);
    f.setHintingPreference(QFont::PreferFullHinting);
    return f;
}

QRectF twips(int x, int y, int w, int h) { return QRectF(x * kTwip, y * kTwip, w * kTwip, h * kTwip); }

// A window sunk into the face: dark glass with a shadow at the top left and a
// light edge at the bottom right.
void sunkenWindow(QPainter& p, const QRectF& r, double radius, const QColor& glass) {
    QRectF outer = r.adjusted(-1.5, -1.5, 1.5, 1.5);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 150));
    p.drawRoundedRect(outer.translated(0.8, 0.8), radius + 1, radius + 1);
    p.setBrush(QColor(70, 70, 70));
    p.drawRoundedRect(outer, radius + 1, radius + 1);
    p.setBrush(glass);
    p.drawRoundedRect(r, radius, radius);
    QLinearGradient shine(r.topLeft(), r.bottomLeft());
    shine.setColorAt(0, QColor(255, 255, 255, 28));
    shine.setColorAt(0.45, QColor(255, 255, 255, 6));
    shine.setColorAt(0.5, QColor(0, 0, 0, 0));
    p.setBrush(shine);
    p.drawRoundedRect(r, radius, radius);
}

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: make-panel OUT.png\n");
        return 2;
    }

    QImage img(kWidth, kHeight, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);

    // The housing: a light grey moulding with a soft top light.
    QLinearGradient face(0, 0, 0, kHeight);
    face.setColorAt(0, QColor(214, 214, 208));
    face.setColorAt(0.5, QColor(200, 200, 194));
    face.setColorAt(1, QColor(184, 184, 178));
    p.fillRect(img.rect(), face);
    p.setPen(QPen(QColor(120, 120, 116), 2));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(1, 1, kWidth - 2, kHeight - 2), 7, 7);
    p.setPen(QPen(QColor(240, 240, 236), 1));
    p.drawRoundedRect(QRectF(3.5, 3.5, kWidth - 7, kHeight - 7), 5, 5);

    // Screw heads in the corners.
    for (QPointF c :
         {QPointF(12, 12), QPointF(kWidth - 12, 12), QPointF(12, kHeight - 12), QPointF(kWidth - 12, kHeight - 12)}) {
        QRadialGradient g(c + QPointF(-1, -1), 4);
        g.setColorAt(0, QColor(235, 235, 230));
        g.setColorAt(1, QColor(140, 140, 136));
        p.setPen(QPen(QColor(110, 110, 106), 0.8));
        p.setBrush(g);
        p.drawEllipse(c, 3.5, 3.5);
        p.setPen(QPen(QColor(90, 90, 88), 1));
        p.drawLine(c + QPointF(-2, 0), c + QPointF(2, 0));
    }

    // The stop-name window and です.
    QRectF strip = twips(kStripX, kStripY, kStripW, kStripH).adjusted(-4, -4, 4, 4);
    sunkenWindow(p, strip, 3, QColor(34, 34, 34));
    p.setPen(QColor(30, 30, 30));
    p.setFont(gothic(21, true));
    p.drawText(QRectF(strip.right() + 4, strip.top(), kWidth - strip.right() - 10, strip.height()), Qt::AlignCenter,
               QString::fromUtf8("です"));

    // The note on children's fares, under the stop-name window.
    p.setFont(gothic(12));
    p.setPen(QColor(40, 40, 40));
    p.drawText(QRectF(strip.left(), strip.bottom() + 4, strip.width(), 16), Qt::AlignCenter,
               QString::fromUtf8("小児は半額、ただし5円は10円に切り上げ"));

    // The fare board: a dark panel holding the ticket-number plates and the
    // fare windows, three rows of eight.
    QRectF board(44, 113, kWidth - 44 - 10, 270 - 113);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 140));
    p.drawRoundedRect(board.translated(0.8, 0.8).adjusted(-1, -1, 1, 1), 5, 5);
    p.setBrush(QColor(90, 90, 88));
    p.drawRoundedRect(board.adjusted(-1, -1, 1, 1), 5, 5);
    QLinearGradient boardFill(board.topLeft(), board.bottomLeft());
    boardFill.setColorAt(0, QColor(26, 28, 26));
    boardFill.setColorAt(1, QColor(14, 15, 14));
    p.setBrush(boardFill);
    p.drawRoundedRect(board, 4, 4);

    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 8; ++col) {
            int x = kCellX[row == 2 ? 1 : 0][col];
            // The plate behind the ticket number: backlit glass, dark when off.
            QRectF plate = twips(x + 37, kLabelY[row], kLabelW, kLabelH).adjusted(0, 1, 0, -1);
            p.setPen(QPen(QColor(60, 64, 60), 1));
            p.setBrush(QColor(22, 30, 22));
            p.drawRoundedRect(plate, 2, 2);
            // The fare window.
            QRectF cell = twips(x, kCellY[row], kCellW, kCellH);
            sunkenWindow(p, cell, 1.5, QColor(10, 10, 10));
        }
    }

    // 整理券 above the first column of plates, 運賃 downwards beside the rows.
    p.setPen(QColor(30, 30, 30));
    p.setFont(gothic(12, true));
    p.drawText(QRectF(4, 114, 40, 18), Qt::AlignCenter, QString::fromUtf8("整理券"));
    p.setFont(gothic(24, true));
    p.drawText(QRectF(8, 150, 32, 30), Qt::AlignCenter, QString::fromUtf8("運"));
    p.drawText(QRectF(8, 196, 32, 30), Qt::AlignCenter, QString::fromUtf8("賃"));
    p.setFont(gothic(11));
    p.drawText(QRectF(4, 238, 40, 16), Qt::AlignCenter, QString::fromUtf8("（円）"));

    p.end();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    const bool encoded = img.save(&buffer, "PNG");
    if (!encoded || !platform::files::saveFile(argv[1], std::string_view(png.constData(), std::size_t(png.size())))) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
