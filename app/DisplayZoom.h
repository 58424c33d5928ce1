#pragma once
// The display window for a room: the unit magnified by a whole number (2x,
// 3x, 4x) or as large as it fits on a chosen screen. The unit itself (Form1)
// stays the one that holds every control and state; this window shows its
// picture with each pixel made an n x n block (no smoothing, so dots and
// segments stay crisp) and hands the mouse on to the control under it, so
// dragging, the per-cell dialog and the backlight work at every size.
#include <QImage>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>

class QScreen;

namespace app {

class Form1;

class DisplayZoom : public QWidget {
    Q_OBJECT
public:
    explicit DisplayZoom(Form1* unit);

    // Whole-number magnification of a window that is not full screen.
    static constexpr int kMaxScale = 4;
    // Shows the unit magnified `scale` times (1..4), or full screen on
    // `screen` (null: the screen the display is on). Scale 1 without full
    // screen hides this window: the unit is shown as it is.
    void setView(int scale, bool fullScreen, QScreen* screen = nullptr);
    int scale() const { return scale_; }
    bool isFullScreenView() const { return fullScreen_; }
    // The magnification in use (full screen: the largest that fits).
    int effectiveScale() const;
    // The unit's picture as last drawn here, unmagnified, and magnified.
    QImage unitPicture() const;
    QImage magnified() const;

    // A close request (Alt+F4, the window manager) goes where the unit's goes.
    void setCloseHandler(std::function<void()> handler) { closeHandler_ = std::move(handler); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // Top-left of the picture in this window and the unit point under `p`.
    QPoint origin() const;
    bool toUnit(const QPointF& p, QPointF& unitPoint) const;
    void forward(QMouseEvent* event);
    void applyShape();

    Form1* unit_;
    int scale_ = 1;
    bool fullScreen_ = false;
    QTimer refresh_;
    QImage picture_;  // the unit as last shown here
    QPointer<QWidget> pressTarget_;
    std::optional<QPoint> dragFrom_;  // a left press on the surface, until it moves
    std::function<void()> closeHandler_;
};

}  // namespace app
