#include "platform/ui/DialogPlacement.h"

#include "platform/Placement.h"
#include "platform/ui/WindowPlace.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QMargins>
#include <QMetaObject>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <functional>

namespace platform::ui {
namespace {

constexpr const char* kStandIn = "zuvStandIn";

QObject* standInOf(const QWidget& window) { return window.property(kStandIn).value<QObject*>(); }

// The work area of the screen `seen` is on.
QRect workAreaFor(const QRect& seen) {
    const QList<QScreen*> screens = QGuiApplication::screens();
    // Built in the order of the screens list, so the index that screenOf returns fits both lists.
    QList<QRect> rects;
    for (const QScreen* s : screens) rects.append(s->geometry());
    const qsizetype i = placement::screenOf(seen, rects);
    if (i >= 0) return screens[i]->availableGeometry();
    const QScreen* primary = QGuiApplication::primaryScreen();
    return primary ? primary->availableGeometry() : QRect(0, 0, 1024, 768);
}

// The frame a window manager draws around a dialog, before the dialog has
// one: that of another framed window of the program on screen.
QMargins likelyFrame(const QWidget& dialog) {
    // The first other visible window with a frame serves as the model. With its outer corner at
    // (100, 100) and its inner one at (104, 130), the left margin is 4 and the top one 30.
    for (const QWidget* w : QApplication::topLevelWidgets()) {
        if (w == &dialog || !w->isVisible() || (w->windowFlags() & Qt::FramelessWindowHint)) continue;
        const QRect outer = w->frameGeometry(), inner = w->geometry();
        if (outer != inner)
            return {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                    outer.bottom() - inner.bottom()};
    }
    // With no window to copy from, the first placing counts no frame; the one at Show corrects
    // that.
    return {};
}

// Moves the dialog to the place `target` gives for its outer size: now,
// with the frame it will likely have, and from its showing on as the window
// manager frames it (see placeOuterCorner).
class PlaceWhenMapped : public QObject {
public:
    using Target = std::function<QRect(const QSize& outer)>;
    PlaceWhenMapped(QWidget& dialog, Target target) : QObject(&dialog), dialog_(dialog), target_(std::move(target)) {
        setObjectName(kName);
        dialog.installEventFilter(this);
    }
    static constexpr const char* kName = "zuv-dialog-place";

    void placeNow() {
        // The target depends on the size, so a dialog without an explicit size takes its layout's
        // size first.
        if (!dialog_.testAttribute(Qt::WA_Resized)) dialog_.adjustSize();
        const QMargins frame = likelyFrame(dialog_);
        const QSize outer = dialog_.size().grownBy(frame);
        dialog_.move(target_(outer).topLeft());
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &dialog_ && event->type() == QEvent::Show && dialog_.windowHandle()) {
            // One Show is enough: with the filter gone, hiding and showing the dialog again does
            // not place it anew.
            dialog_.removeEventFilter(this);
            QWidget& dialog = dialog_;
            // The function takes its own copy of the target because this object is about to be
            // deleted. Deletion is deferred, since the object is still running its own event
            // filter.
            placeOuterCorner(dialog, [&dialog, target = target_] { return target(outerSize(dialog)).topLeft(); });
            deleteLater();
        }
        return false;
    }

private:
    QWidget& dialog_;
    Target target_;
};

void place(QWidget& dialog, PlaceWhenMapped::Target target) {
    // A dialog placed twice before it is shown keeps only the newest target; two helpers would
    // both move it at Show.
    delete dialog.findChild<PlaceWhenMapped*>(PlaceWhenMapped::kName, Qt::FindDirectChildrenOnly);
    (new PlaceWhenMapped(dialog, std::move(target)))->placeNow();
}

}  // namespace

void setStandIn(QWidget& shown, QObject* standIn) { shown.setProperty(kStandIn, QVariant::fromValue(standIn)); }

QWidget* seenWindow(const QWidget& w) {
    QWidget* window = w.window();
    if (window->isVisible()) return window;
    auto* standIn = qobject_cast<QWidget*>(standInOf(*window));
    return standIn && standIn->isVisible() ? standIn : window;
}

QRect seenRect(const QWidget& w) {
    const QWidget* window = w.window();
    if (!window->isVisible()) {
        auto* standIn = qobject_cast<QWidget*>(standInOf(*window));
        if (standIn && standIn->isVisible()) {
            if (&w == window) return standIn->frameGeometry();
            QRect seen;
            // Called by name, so any widget class with this invokable can stand in. A control of
            // 80 by 24 at (40, 60) in the hidden window is passed as (40, 60, 80, 24), and the
            // answer is already global.
            QMetaObject::invokeMethod(standIn, "seenRect", Qt::DirectConnection, Q_RETURN_ARG(QRect, seen),
                                      Q_ARG(QRect, QRect(w.mapTo(window, QPoint(0, 0)), w.size())));
            return seen;
        }
    }
    if (&w == window) return window->frameGeometry();
    return QRect(w.mapToGlobal(QPoint(0, 0)), w.size());
}

void placeBeside(QWidget& dialog, const QWidget& about) {
    const QRect anchor = seenRect(about);
    const QRect area = workAreaFor(anchor);
    place(dialog, [anchor, area](const QSize& outer) { return placement::beside(outer, anchor, area); });
}

void placeOver(QWidget& dialog, const QWidget& owner) {
    // A control may be passed as the owner; its whole window is what the dialog is centred over.
    const QRect seen = seenRect(*owner.window());
    const QRect area = workAreaFor(seen);
    place(dialog, [seen, area](const QSize& outer) { return placement::over(outer, seen, area); });
}

}  // namespace platform::ui
