#include "app/ui/DisplayZoom.h"

#include "app/ui/Form1.h"
#include "app/ui/WindowPlacement.h"
#include "platform/ui/DialogPlacement.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QWindow>

#include <algorithm>
#include <cstring>

namespace app {

QRect changedRect(const QImage& before, const QImage& now) {
    if (before.size() != now.size() || before.format() != now.format() || now.depth() != 32) return now.rect();
    const int w = now.width(), h = now.height();
    const size_t rowBytes = static_cast<size_t>(w) * 4;
    auto same = [&](int y) { return std::memcmp(before.constScanLine(y), now.constScanLine(y), rowBytes) == 0; };
    int top = 0;
    while (top < h && same(top)) ++top;
    if (top == h) return {};
    int bottom = h - 1;
    while (bottom > top && same(bottom)) --bottom;
    int left = w, right = -1;
    for (int y = top; y <= bottom; ++y) {
        const auto* a = reinterpret_cast<const quint32*>(before.constScanLine(y));
        const auto* b = reinterpret_cast<const quint32*>(now.constScanLine(y));
        for (int x = 0; x < left; ++x)
            if (a[x] != b[x]) {
                left = x;
                break;
            }
        for (int x = w - 1; x > right; --x)
            if (a[x] != b[x]) {
                right = x;
                break;
            }
    }
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

bool repeatPixels(const QImage& from, const QRect& part, int n, QImage& into) {
    if (from.depth() != 32 || n < 1 || !from.rect().contains(part)) return false;
    const QSize size = part.size() * n;
    // The block of the last part drawn is used again when it is large enough.
    if (into.format() != from.format() || into.width() < size.width() || into.height() < size.height())
        into = QImage(size.expandedTo(into.size()), from.format());
    const size_t rowBytes = static_cast<size_t>(size.width()) * 4;
    for (int y = 0; y < part.height(); ++y) {
        const auto* in = reinterpret_cast<const quint32*>(from.constScanLine(part.top() + y)) + part.left();
        auto* out = reinterpret_cast<quint32*>(into.scanLine(y * n));
        for (int x = 0; x < part.width(); ++x)
            for (int k = 0; k < n; ++k) *out++ = in[x];
        for (int k = 1; k < n; ++k) std::memcpy(into.scanLine(y * n + k), into.constScanLine(y * n), rowBytes);
    }
    return true;
}

int largestFitting(const QSize& unit, const QSize& area, int max) {
    for (int n = max; n > 1; --n)
        if (unit.width() * n <= area.width() && unit.height() * n <= area.height()) return n;
    return 1;
}

DisplayZoom::DisplayZoom(Form1* unit) : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint), unit_(unit) {
    // The unit's name in task bars and window lists, whichever is shown.
    setWindowTitle(unit->windowTitle());
    connect(unit, &QWidget::windowTitleChanged, this, &QWidget::setWindowTitle);
    setWindowIcon(unit->windowIcon());
    platform::ui::setStandIn(*unit, this);
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The unit's controls repaint themselves (the scrolling name, the cells);
    // the magnified picture follows at the rate of the strip's scroll, and
    // only the part that changed is drawn again.
    refresh_.setInterval(30);
    connect(&refresh_, &QTimer::timeout, this, &DisplayZoom::refresh);
}

void DisplayZoom::setView(int scale, bool fullScreen, QScreen* screen) {
    // Where the magnified window is, before it goes full screen or away.
    const bool wasMagnified = shownMagnified();
    if (wasMagnified) normalCorner_ = placement::outerCorner(*this);
    scale_ = std::clamp(scale, 1, kMaxScale);
    fullScreen_ = fullScreen;
    if (scale_ == 1 && !fullScreen_) {
        refresh_.stop();
        hide();
        if (!unit_->isVisible()) unit_->show();
        emit displayWindowChanged(unit_);
        return;
    }
    if (!screen) screen = displayScreen();
    // Between full screen and a window the window is made afresh: window
    // managers differ in what they restore on leaving full screen, in
    // whether a window shown before takes full screen at all, and in where
    // they put a window mapped again; a new window mapped in the state it is
    // to have is placed alike by all of them, as at the program's start.
    if (testAttribute(Qt::WA_WState_Created) && madeFullScreen_ != fullScreen_) {
        hide();
        destroy();
    }
    madeFullScreen_ = fullScreen_;
    if (fullScreen_) {
        setMinimumSize(0, 0);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        clearMask();
        if (!windowHandle()) create();
        windowHandle()->setScreen(screen);
        setGeometry(screen->geometry());
        showFullScreen();
    } else {
        const QPoint at = normalCorner_.value_or(placement::outerCorner(*unit_));
        setWindowState(windowState() & ~Qt::WindowFullScreen);
        setFixedSize(unit_->size() * scale_);
        applyShape();
        move(at);
        show();
        placement::restoreOuterCorner(*this, at);
        placement::keepInsideWorkArea(*this);
    }
    unit_->hide();
    picture_ = unit_->grab().toImage();
    refresh_.start();
    raise();
    update();
    emit displayWindowChanged(this);
}

QScreen* DisplayZoom::displayScreen() const {
    QScreen* s = isVisible() ? screen() : unit_->screen();
    return s ? s : QGuiApplication::primaryScreen();
}

int DisplayZoom::largestScale() const {
    const QScreen* s = displayScreen();
    return s ? largestFitting(unit_->size(), s->availableGeometry().size(), kMaxScale) : 1;
}

std::optional<QPoint> DisplayZoom::normalCorner() const {
    if (shownMagnified()) return placement::outerCorner(*this);
    return normalCorner_;
}

QRect DisplayZoom::seenRect(const QRect& unitRect) const {
    const int n = effectiveScale();
    return QRect(mapToGlobal(origin() + unitRect.topLeft() * n), unitRect.size() * n);
}

int DisplayZoom::effectiveScale() const {
    if (!fullScreen_) return scale_;
    const QSize unit = unit_->size();
    if (unit.isEmpty()) return 1;
    return std::max(1, std::min(width() / unit.width(), height() / unit.height()));
}

QPoint DisplayZoom::origin() const {
    if (!fullScreen_) return {0, 0};
    const QSize shown = unit_->size() * effectiveScale();
    return {(width() - shown.width()) / 2, (height() - shown.height()) / 2};
}

void DisplayZoom::refresh() {
    // The stop-name strip moves at every frame; the rest of the unit (the
    // cells, labels and lamp) changes on a step or a setting, and is looked
    // at every few ticks: taking the whole unit at the strip's rate is most
    // of what magnifying would cost.
    QRect changed;
    if (++tick_ % kWholeEvery == 0 || picture_.size() != unit_->size()) {
        QImage now = unit_->grab().toImage();
        changed = changedRect(picture_, now);
        if (changed.isEmpty()) return;
        picture_ = std::move(now);
    } else {
        const QRect strip = unit_->ChimeiCtl()->geometry() & unit_->rect();
        QImage now = unit_->grab(strip).toImage();
        if (now.format() != picture_.format()) now.convertTo(picture_.format());
        changed = changedRect(picture_.copy(strip), now).translated(strip.topLeft());
        if (changed.isEmpty()) return;
        QPainter p(&picture_);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(strip.topLeft(), now);
    }
    const int n = effectiveScale();
    update(QRect(origin() + changed.topLeft() * n, changed.size() * n));
}

void DisplayZoom::applyShape() {
    // The unit's rounded corners, magnified with it.
    QPainterPath path;
    path.addRoundedRect(QRectF(0, 0, width(), height()), 6.0 * scale_, 6.0 * scale_);
    setMask(QRegion(path.toFillPolygon().toPolygon()));
}

void DisplayZoom::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    const int n = effectiveScale();
    const QPoint o = origin();
    const QRect shown(o, picture_.size() * n);
    for (const QRect& r : event->region()) {
        // Around the picture (full screen): black.
        for (const QRect& around : QRegion(r).subtracted(shown)) p.fillRect(around, Qt::black);
        const QRect target = r & shown;
        if (target.isEmpty()) continue;
        // The unit's pixels under that part, each made an n x n block.
        const QRect source(QPoint((target.left() - o.x()) / n, (target.top() - o.y()) / n),
                           QPoint((target.right() - o.x()) / n, (target.bottom() - o.y()) / n));
        if (repeatPixels(picture_, source, n, block_))
            p.drawImage(o + source.topLeft() * n, block_, QRect(QPoint(0, 0), source.size() * n));
        else
            p.drawImage(QRect(o + source.topLeft() * n, source.size() * n), picture_, source);
    }
}

bool DisplayZoom::toUnit(const QPointF& p, QPointF& unitPoint) const {
    const int n = effectiveScale();
    const QPointF local = (p - QPointF(origin())) / n;
    unitPoint = local;
    return QRectF(QPointF(0, 0), QSizeF(unit_->size())).contains(local);
}

void DisplayZoom::forward(QMouseEvent* event) {
    QPointF unitPoint;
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
        // The surface: a drag moves the window, as on the unit's own surface.
        if (event->button() == Qt::LeftButton && !fullScreen_) drag_.press(*this, *event);
        event->accept();
        return;
    }
    pressTarget_ = child;
    forward(event);
}

void DisplayZoom::mouseMoveEvent(QMouseEvent* event) {
    drag_.move(*this, *event);
    event->accept();
}

void DisplayZoom::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) drag_.release();
    if (pressTarget_) forward(event);
    pressTarget_ = nullptr;
}

void DisplayZoom::mouseDoubleClickEvent(QMouseEvent* event) {
    pressTarget_ = nullptr;
    forward(event);
}

void DisplayZoom::closeEvent(QCloseEvent* event) {
    event->ignore();
    if (closeHandler_) closeHandler_();
}

}  // namespace app
