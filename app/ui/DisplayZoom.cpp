#include "app/ui/DisplayZoom.h"

#include "app/ui/Form1.h"
#include "app/ui/StopLamp.h"
#include "app/ui/WindowPlacement.h"
#include "platform/ui/DialogPlacement.h"

#include <QCloseEvent>
#include <QChildEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace app {

QRect changedRect(const QImage& before, const QImage& now, const QPoint& at) {
    const QRect placed(at, now.size());
    if (!before.rect().contains(placed) || before.format() != now.format() || now.depth() != 32) return placed;
    const int w = now.width(), h = now.height();
    const size_t rowBytes = static_cast<size_t>(w) * 4;
    auto was = [&](int y) { return reinterpret_cast<const quint32*>(before.constScanLine(at.y() + y)) + at.x(); };
    auto is = [&](int y) { return reinterpret_cast<const quint32*>(now.constScanLine(y)); };
    auto same = [&](int y) { return std::memcmp(was(y), is(y), rowBytes) == 0; };
    int top = 0;
    while (top < h && same(top)) ++top;
    if (top == h) return {};
    int bottom = h - 1;
    while (bottom > top && same(bottom)) --bottom;
    int left = w, right = -1;
    for (int y = top; y <= bottom; ++y) {
        const quint32* a = was(y);
        const quint32* b = is(y);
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
    return QRect(QPoint(left, top), QPoint(right, bottom)).translated(at);
}

namespace {

// One row of pixels with each made n wide; n known at compile time lets the
// compiler write each block in one go.
template <int N>
void widenRow(const quint32* in, int width, quint32* out) {
    for (int x = 0; x < width; ++x, out += N)
        for (int k = 0; k < N; ++k) out[k] = in[x];
}

void widenRow(const quint32* in, int width, int n, quint32* out) {
    switch (n) {
    case 1: std::memcpy(out, in, static_cast<size_t>(width) * 4); return;
    case 2: widenRow<2>(in, width, out); return;
    case 3: widenRow<3>(in, width, out); return;
    case 4: widenRow<4>(in, width, out); return;
    default:
        for (int x = 0; x < width; ++x, out += n) std::fill(out, out + n, in[x]);
    }
}

void mix(std::size_t& key, std::size_t value) { key ^= value + 0x9e3779b97f4a7c15ULL + (key << 6) + (key >> 2); }

// What of a widget's look can change while the unit is hidden without an
// event reaching the widget: whether it is shown, where, and what a label,
// a fare cell, the lamp or the strip's dots show. (Palette, font, style and
// children come as events, see DisplayZoom::eventFilter.)
std::size_t lookKey(const QWidget& w, const QWidget& dots) {
    // Every widget of the unit has a key, so its own hidden flag is enough:
    // those of its parents are in their keys.
    std::size_t key = w.isHidden() ? 2 : 1;
    const QRect g = w.geometry();
    for (int v : {g.x(), g.y(), g.width(), g.height()}) mix(key, static_cast<std::size_t>(v));
    if (const auto* label = qobject_cast<const QLabel*>(&w)) {
        mix(key, qHash(label->text()));
        mix(key, static_cast<std::size_t>(label->pixmap().cacheKey()));
        mix(key, static_cast<std::size_t>(label->alignment().toInt()));
    } else if (const auto* cell = qobject_cast<const controls::Y_Degit*>(&w)) {
        mix(key, static_cast<std::size_t>(cell->face().cacheKey()));
    } else if (const auto* lamp = qobject_cast<const StopLamp*>(&w)) {
        mix(key, lamp->lit() ? 1 : 2);
    } else if (&w == &dots) {
        mix(key, static_cast<std::size_t>(static_cast<const controls::chimei::DotSurface&>(w).image().cacheKey()));
    }
    return key;
}

// `part` of `from` with each pixel made an n x n block, written from `first`
// on into an image whose rows are `bytesPerLine` apart.
void widenInto(const QImage& from, const QRect& part, int n, uchar* first, qsizetype bytesPerLine) {
    const size_t rowBytes = static_cast<size_t>(part.width()) * static_cast<size_t>(n) * 4;
    for (int y = 0; y < part.height(); ++y) {
        const auto* in = reinterpret_cast<const quint32*>(from.constScanLine(part.top() + y)) + part.left();
        uchar* out = first + static_cast<qsizetype>(y) * n * bytesPerLine;
        widenRow(in, part.width(), n, reinterpret_cast<quint32*>(out));
        for (int k = 1; k < n; ++k) std::memcpy(out + k * bytesPerLine, out, rowBytes);
    }
}

// The image the painter draws into, when it is one whose pixels an opaque
// 32-bit pixel can be written into as it is, at whole pixels; `at` is where
// the painter's (0, 0) lies in it and `scale` its pixels per logical pixel
// (2 on a desktop scaled 200 %).
QImage* drawnImage(QPainter& p, QPoint& at, int& scale) {
    QPaintEngine* engine = p.paintEngine();
    QPaintDevice* device = engine ? engine->paintDevice() : nullptr;
    if (!device || device->devType() != QInternal::Image) return nullptr;
    auto* image = static_cast<QImage*>(device);
    const QImage::Format f = image->format();
    if (f != QImage::Format_RGB32 && f != QImage::Format_ARGB32 && f != QImage::Format_ARGB32_Premultiplied)
        return nullptr;
    const QTransform t = p.deviceTransform();
    const qreal dpr = image->devicePixelRatio();
    if (dpr != std::floor(dpr) || t.type() > QTransform::TxScale || t.m11() != dpr || t.m22() != dpr ||
        t.dx() != std::floor(t.dx()) || t.dy() != std::floor(t.dy()))
        return nullptr;
    at = QPoint(static_cast<int>(t.dx()), static_cast<int>(t.dy()));
    scale = static_cast<int>(dpr);
    return image;
}

}  // namespace

bool repeatPixels(const QImage& from, const QRect& part, int n, QImage& into) {
    if (from.depth() != 32 || n < 1 || !from.rect().contains(part)) return false;
    const QSize size = part.size() * n;
    // The block of the last part drawn is used again when it is large enough.
    if (into.format() != from.format() || into.width() < size.width() || into.height() < size.height())
        into = QImage(size.expandedTo(into.size()), from.format());
    widenInto(from, part, n, into.bits(), into.bytesPerLine());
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
    // The unit's controls draw themselves (the scrolling name, the cells)
    // while it is hidden; the magnified picture follows at the rate of the
    // strip's scroll, and only the part that changed is drawn again.
    refresh_.setInterval(kIdleRefreshMs);
    connect(&refresh_, &QTimer::timeout, this, &DisplayZoom::refresh);
    connect(unit->ChimeiCtl(), &controls::ChimeiCtl_C2::scrolled, this, &DisplayZoom::stripMoved);
    watch(unit);
}

void DisplayZoom::stripMoved() {
    if (!refresh_.isActive()) return;
    // While the name scrolls the picture follows the strip's frames, in the
    // same wake-up; the timer of its own, which starts again at every frame,
    // runs out only when the strip stands still.
    refresh_.start();
    refresh();
}

void DisplayZoom::watch(QObject* object) {
    if (!object->isWidgetType()) return;
    object->installEventFilter(this);
    for (QObject* child : object->children()) watch(child);
}

bool DisplayZoom::eventFilter(QObject* watched, QEvent* event) {
    // Changes of the unit's look that reach its widgets as events.
    switch (event->type()) {
    case QEvent::ChildAdded:
        watch(static_cast<QChildEvent*>(event)->child());
        widgetsChanged_ = restChanged_ = true;
        break;
    case QEvent::ChildRemoved: widgetsChanged_ = restChanged_ = true; break;
    case QEvent::PaletteChange:
    case QEvent::FontChange:
    case QEvent::StyleChange:
    case QEvent::EnabledChange:
    case QEvent::LayoutDirectionChange:
    case QEvent::ContentsRectChange: restChanged_ = true; break;
    default: break;
    }
    return QWidget::eventFilter(watched, event);
}

void DisplayZoom::setView(int scale, bool fullScreen, QScreen* screen) {
    // Where the magnified window is, before it goes full screen or away.
    const bool wasMagnified = shownMagnified();
    if (wasMagnified) normalCorner_ = placement::outerCorner(*this);
    scale_ = std::clamp(scale, 1, kMaxScale);
    fullScreen_ = fullScreen;
    if (scale_ == 1 && !fullScreen_) {
        refresh_.stop();
        unit_->ChimeiCtl()->setFrameIntervalMs(controls::ChimeiCtl_C2::kFrameIntervalMs);
        hide();
        if (!unit_->isVisible()) unit_->show();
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
    // The strip is seen here only: at this window's rate, not the screen's.
    unit_->ChimeiCtl()->setFrameIntervalMs(kFrameMs);
    take(unit_->rect());
    refresh_.start();
    raise();
    update();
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

void DisplayZoom::lookKeys(std::size_t& strip, std::size_t& rest) {
    const QWidget* chimei = unit_->ChimeiCtl();
    const QWidget* dots = unit_->ChimeiCtl()->Picture1();
    if (widgetsChanged_) {
        widgets_.assign(1, unit_->ChimeiCtl());
        const QList<QWidget*> all = unit_->findChildren<QWidget*>();
        for (QWidget* w : all)
            if (chimei->isAncestorOf(w)) widgets_.push_back(w);
        stripWidgets_ = widgets_.size();
        for (QWidget* w : all)
            if (w != chimei && !chimei->isAncestorOf(w)) widgets_.push_back(w);
        widgetsChanged_ = false;
    }
    strip = 0;
    for (std::size_t i = 0; i < stripWidgets_; ++i) mix(strip, lookKey(*widgets_[i], *dots));
    rest = static_cast<std::size_t>(unit_->picture().cacheKey());
    mix(rest, unit_->desuCovered() ? 1 : 2);
    mix(rest, static_cast<std::size_t>(unit_->width()) << 16 | static_cast<std::size_t>(unit_->height()));
    for (std::size_t i = stripWidgets_; i < widgets_.size(); ++i) mix(rest, lookKey(*widgets_[i], *dots));
}

QSize DisplayZoom::wholePixels() const { return unit_->size() * unit_->devicePixelRatioF(); }

QRect DisplayZoom::take(const QRect& part) {
    // In the unit's device pixels: a scaled desktop (QT_SCALE_FACTOR=2) draws
    // the unit with more pixels than it has logical ones.
    QImage taken = unit_->grab(part).toImage();
    if (taken.format() != QImage::Format_RGB32) taken.convertTo(QImage::Format_RGB32);
    const QPoint at = (QPointF(part.topLeft()) * unit_->devicePixelRatioF()).toPoint();
    const QRect changed = changedRect(picture_, taken, at);
    if (changed.isEmpty()) return {};
    if (picture_.size() != wholePixels() || picture_.format() != taken.format() ||
        picture_.devicePixelRatio() != taken.devicePixelRatio()) {
        picture_ = std::move(taken);
        return picture_.rect();
    }
    const size_t rowBytes = static_cast<size_t>(changed.width()) * 4;
    for (int y = changed.top(); y <= changed.bottom(); ++y)
        std::memcpy(picture_.scanLine(y) + changed.left() * 4,
                    taken.constScanLine(y - at.y()) + (changed.left() - at.x()) * 4, rowBytes);
    return changed;
}

void DisplayZoom::refresh() {
    // The stop-name strip moves at every frame; the rest of the unit (the
    // cells, labels and lamp) changes on a step or a setting. Drawing a
    // part of the unit again to see whether it changed is most of what
    // magnifying costs, so a part is drawn only when its key or an event
    // says it may have changed; the whole unit, now and then, all the same.
    std::size_t strip = 0, rest = 0;
    lookKeys(strip, rest);
    QRect part;
    // At a fractional scale a part's edges fall between device pixels: the
    // whole unit is taken instead.
    const qreal dpr = unit_->devicePixelRatioF();
    if (++tick_ % kWholeEvery == 0 || restChanged_ || rest != restKey_ || picture_.size() != wholePixels() ||
        dpr != std::floor(dpr))
        part = unit_->rect();
    else if (strip != stripKey_)
        part = unit_->ChimeiCtl()->geometry() & unit_->rect();
    restChanged_ = false;
    stripKey_ = strip;
    restKey_ = rest;
    if (part.isEmpty()) return;
    const QRect changed = take(part);
    if (changed.isEmpty()) return;
    const qreal f = effectiveScale() / picture_.devicePixelRatio();
    update(QRectF(QPointF(origin()) + QPointF(changed.topLeft()) * f, QSizeF(changed.size()) * f).toAlignedRect());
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
    const QRect shown(o, unit_->size() * n);
    // The picture's pixels per logical pixel of the unit (2 on a desktop
    // scaled 200 %).
    const qreal dpr = picture_.devicePixelRatio();
    // Painting into the window's backing store, an image: the blocks are
    // written straight into it, without a copy in between, when it has as
    // many pixels to a logical one as the picture.
    QPoint storeAt;
    int storeScale = 0;
    QImage* store = picture_.format() == QImage::Format_RGB32 ? drawnImage(p, storeAt, storeScale) : nullptr;
    if (storeScale != dpr) store = nullptr;
    for (const QRect& r : event->region()) {
        // Around the picture (full screen): black.
        for (const QRect& around : QRegion(r).subtracted(shown)) p.fillRect(around, Qt::black);
        const QRect target = r & shown;
        if (target.isEmpty()) continue;
        // The picture's pixels under that part, each made an n x n block: in
        // the store's pixels when they are written straight into it, else in
        // logical ones (the same at scale 1).
        const int k = store ? storeScale : 1;
        const QRect dev(target.topLeft() * k, target.size() * k);
        const QPoint od = o * k;
        const QRect source(QPoint((dev.left() - od.x()) / n, (dev.top() - od.y()) / n),
                           QPoint((dev.right() - od.x()) / n, (dev.bottom() - od.y()) / n));
        const QRect blocks(od + source.topLeft() * n, source.size() * n);
        if (store && store->rect().contains(blocks.translated(storeAt))) {
            const QPoint at = blocks.topLeft() + storeAt;
            // constBits: the painter draws into this very memory; a detach
            // would move the image away from it.
            uchar* first = const_cast<uchar*>(store->constBits()) +
                           static_cast<qsizetype>(at.y()) * store->bytesPerLine() + static_cast<qsizetype>(at.x()) * 4;
            widenInto(picture_, source, n, first, store->bytesPerLine());
        } else if (dpr == 1.0 && repeatPixels(picture_, source, n, block_)) {
            p.drawImage(blocks.topLeft(), block_, QRect(QPoint(0, 0), blocks.size()));
        } else {
            // The painter scales, without smoothing: crisp blocks, at a
            // fractional scale the nearest pixel.
            const qreal f = dpr / n;
            p.drawImage(QRectF(target), picture_,
                        QRectF((target.left() - o.x()) * f, (target.top() - o.y()) * f, target.width() * f,
                               target.height() * f));
        }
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
