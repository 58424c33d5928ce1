/*
 * Draws a small lamp with a fixed text, dark when off and brighter when lit. setLit stores the
 * state and requests a repaint only on a change; paintEvent picks the colours from it.
 */
#include "app/StopLamp.h"

#include "platform/Fonts.h"

#include <QPainter>

#include <algorithm>

namespace app {

StopLamp::StopLamp(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setToolTip(QString::fromUtf8("降車ボタン: スペースキー"));
}

void StopLamp::setLit(bool lit) {
    if (lit_ == lit) return;
    lit_ = lit;
    update();
}

void StopLamp::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // Whole pixels only: the lamp is magnified with the unit by repeating pixels.
    const QRect glass = rect().adjusted(0, 0, -1, -1);
    p.setPen(QColor(70, 70, 70));
    p.setBrush(lit_ ? QColor(150, 0, 0) : QColor(40, 8, 8));
    p.drawRect(glass);
    QFont f(QString::fromStdString(platform::fonts::family(platform::fonts::kMsGothic)));
    // Follows the height: 20 pixels give a 15 pixel font, and below 13 it stays at 8.
    f.setPixelSize(std::max(8, height() - 5));
    f.setBold(true);
    f.setStyleStrategy(QFont::NoAntialias);
    p.setFont(f);
    p.setPen(lit_ ? QColor(255, 220, 200) : QColor(85, 30, 30));
    p.drawText(glass, Qt::AlignCenter, QString::fromUtf8("次、止まります"));
}

}  // namespace app
