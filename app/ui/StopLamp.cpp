#include "app/ui/StopLamp.h"

#include "platform/Fonts.h"

#include <QPainter>

#include <algorithm>

namespace app {

StopLamp::StopLamp(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setToolTip(QString::fromUtf8("降車ボタン: スペースキー"));
}

void StopLamp::setLit(bool lit) {
    lit_ = lit;
    // Only a lit lamp is drawn, so that the panel (the built-in one or the
    // user's own picture) is exactly as it was while nobody presses.
    setVisible(lit);
    update();
}

void StopLamp::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // Whole pixels only: the lamp is magnified with the unit by repeating pixels.
    const QRect glass = rect().adjusted(0, 0, -1, -1);
    p.setPen(QColor(70, 70, 70));
    p.setBrush(QColor(170, 0, 0));
    p.drawRect(glass);
    QFont f(QString::fromStdString(platform::fonts::family(platform::fonts::kMsGothic)));
    f.setPixelSize(std::max(8, height() - 5));
    f.setBold(true);
    f.setStyleStrategy(QFont::NoAntialias);
    p.setFont(f);
    p.setPen(QColor(255, 226, 200));
    p.drawText(glass, Qt::AlignCenter, QString::fromUtf8("次、止まります"));
}

}  // namespace app
