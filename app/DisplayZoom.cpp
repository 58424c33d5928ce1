/*
 * Mirrors the unit in a second window, enlarged by whole pixels, and passes mouse presses back to
 * the unit's controls. setView() chooses between the unit, a magnified window and full screen, and
 * starts or stops the timer that grabs a new picture and repaints on a change. Painting and mouse
 * mapping share effectiveScale() and origin(), so a point on the picture leads back to the control
 * drawn there.
 */
#include "app/DisplayZoom.h"

#include "app/Form1.h"
#include "app/WindowPlacement.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QWindow>

#include <algorithm>

namespace app {

DisplayZoom::DisplayZoom(Form1* unit) : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint), unit_(unit) {
    setWindowTitle(unit->windowTitle());
    // Qt then skips erasing the background, so paintEvent() has to cover the whole window itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The unit's controls repaint themselves (the scrolling name, the cells);
    // the magnified picture follows at the rate of the strip's scroll, and is
    // drawn again only when it changed.
    refresh_.setInterval(30);
    connect(&refresh_, &QTimer::timeout, this, [this] {
        QImage now = unitPicture();
        if (now == picture_) return;
        picture_ = std::move(now);
        update();
    });
}

void DisplayZoom::setView(int scale, bool fullScreen, QScreen* screen) {
    scale_ = std::clamp(scale, 1, kMaxScale);
    fullScreen_ = fullScreen;
    if (scale_ == 1 && !fullScreen_) {
        refresh_.stop();
        hide();
        if (!unit_->isVisible()) unit_->show();
        return;
    }
    if (!screen) screen = unit_->screen();
    if (fullScreen_) {
        // Lifts the fixed size set for the magnified window, which would otherwise keep it from
        // filling the screen.
        setMinimumSize(0, 0);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        clearMask();
        if (windowHandle()) windowHandle()->setScreen(screen);
        setGeometry(screen->geometry());
        showFullScreen();
    } else {
        // Read before showNormal() and the resize. A window already magnified stays where it is;
        // otherwise it opens at the unit's place.
        const QPoint at = isVisible() && !isFullScreen() ? pos() : unit_->pos();
        if (isFullScreen()) showNormal();
        // The size comes before applyShape(), which cuts the mask from the current width and
        // height.
        setFixedSize(unit_->size() * scale_);
        applyShape();
        move(at);
        show();
    }
    // grab() also renders a hidden widget, so the unit can go on supplying the picture.
    unit_->hide();
    picture_ = unitPicture();
    refresh_.start();
    raise();
    update();
}

int DisplayZoom::effectiveScale() const {
    if (!fullScreen_) return scale_;
    const QSize unit = unit_->size();
    if (unit.isEmpty()) return 1;
    // The smaller whole ratio fits both ways: a 400x120 unit on 1920x1080 gives min(4, 9) = 4. It
    // never goes below 1.
    return std::max(1, std::min(width() / unit.width(), height() / unit.height()));
}

QPoint DisplayZoom::origin() const {
    if (!fullScreen_) return {0, 0};
    const QSize shown = unit_->size() * effectiveScale();
    // Centres the picture: 1600x480 on 1920x1080 starts at (160, 300).
    return {(width() - shown.width()) / 2, (height() - shown.height()) / 2};
}

QImage DisplayZoom::unitPicture() const { return unit_->grab().toImage(); }

QImage DisplayZoom::magnified() const {
    const QImage picture = unitPicture();
    const int n = effectiveScale();
    return picture.scaled(picture.size() * n, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

void DisplayZoom::applyShape() {
    // The unit's rounded corners, magnified with it.
    QPainterPath path;
    path.addRoundedRect(QRectF(0, 0, width(), height()), 6.0 * scale_, 6.0 * scale_);
    setMask(QRegion(path.toFillPolygon().toPolygon()));
}

void DisplayZoom::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    p.fillRect(rect(), Qt::black);
    const int n = effectiveScale();
    p.drawImage(origin(), picture_.scaled(picture_.size() * n, Qt::IgnoreAspectRatio, Qt::FastTransformation));
}

bool DisplayZoom::toUnit(const QPointF& p, QPointF& unitPoint) const {
    const int n = effectiveScale();
    const QPointF local = (p - QPointF(origin())) / n;
    // Set even when the point lies outside the unit, because forward() needs it for a release
    // beyond the edge.
    unitPoint = local;
    return QRectF(QPointF(0, 0), QSizeF(unit_->size())).contains(local);
}

void DisplayZoom::forward(QMouseEvent* event) {
    QPointF unitPoint;
    // After a press the events stay with the control that was pressed, wherever the pointer is;
    // without one, the control under the pointer is looked up.
    QWidget* target = pressTarget_;
    if (!target) {
        if (!toUnit(event->position(), unitPoint)) return;
        target = unit_->childAt(unitPoint.toPoint());
    } else {
        toUnit(event->position(), unitPoint);
    }
    if (!target) return;
    const QPointF local = target->mapFrom(unit_, unitPoint);
    QMouseEvent copy(event->type(), local, target->mapToGlobal(local), event->button(), event->buttons(),
                     event->modifiers());
    // With the real event's time: Qt takes a press's time as the start of
    // the next double-click, and the cell's would otherwise never come.
    copy.setTimestamp(event->timestamp());
    QCoreApplication::sendEvent(target, &copy);
}

void DisplayZoom::mousePressEvent(QMouseEvent* event) {
    QPointF unitPoint;
    QWidget* child = toUnit(event->position(), unitPoint) ? unit_->childAt(unitPoint.toPoint()) : nullptr;
    if (!child) {
        // The surface: a drag moves the window, as on the unit's own surface,
        // and only once the pointer moves.
        if (event->button() == Qt::LeftButton && !fullScreen_) dragFrom_ = event->position().toPoint();
        event->accept();
        return;
    }
    pressTarget_ = child;
    forward(event);
}

void DisplayZoom::mouseMoveEvent(QMouseEvent* event) {
    placement::moveOnceDragged(*this, dragFrom_, *event);
    event->accept();
}

void DisplayZoom::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) dragFrom_.reset();
    // Forwarded before the target is cleared, so the pressed control gets its release.
    if (pressTarget_) forward(event);
    pressTarget_ = nullptr;
}

void DisplayZoom::mouseDoubleClickEvent(QMouseEvent* event) {
    pressTarget_ = nullptr;
    forward(event);
}

void DisplayZoom::closeEvent(QCloseEvent* event) {
    // The window does not close by itself; the handler decides what happens.
    event->ignore();
    if (closeHandler_) closeHandler_();
}

}  // namespace app
