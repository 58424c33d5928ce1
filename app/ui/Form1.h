#pragma once
// The display window: the face of the fare display unit with the stop-name
// strip, 24 fare cells under their ticket-number labels, the hidden
// information cell and the (hidden) clock.
#include "app/ui/WindowPlacement.h"
#include "controls/ChimeiCtl_C2.h"
#include "controls/Y_Degit.h"

#include <QLabel>
#include <QPixmap>
#include <QTimer>
#include <QWidget>

#include <array>
#include <functional>
#include <optional>

namespace app {

class StopLamp;

class Form1 : public QWidget {
    Q_OBJECT
public:
    explicit Form1(QWidget* parent = nullptr);

    // Degit(0..24): 0 is the hidden information cell, 1..24 the fare cells.
    controls::Y_Degit* Degit(int i) const { return degit_.at(static_cast<size_t>(i)); }
    QLabel* lblSeiriNum(int i) const { return labels_.at(static_cast<size_t>(i)); }
    controls::Y_Degit* TimeDegit(int i) const { return timeDegit_.at(static_cast<size_t>(i)); }
    controls::ChimeiCtl_C2* ChimeiCtl() const { return chimei_; }
    // The stop-request lamp 「次、止まります」 above the stop-name strip.
    StopLamp* stopLamp() const { return stopLamp_; }
    QTimer* Timer1() { return &timer1_; }

    // The stored panel pictures of the three backlight states.
    QPixmap& imgRes(int i) { return imgRes_.at(static_cast<size_t>(i)); }
    // The window's background picture, drawn unscaled from the top-left
    // corner on the window's grey.
    void setPicture(const QPixmap& picture);
    const QPixmap& picture() const { return picture_; }

    // The built-in panel picture.
    static QPixmap builtInPanel();

    // Where the built-in panel prints the 「です」 after the stop name, and
    // whether it is covered now: while the strip shows an English name, the
    // panel's blank grey below it is painted over it.
    static QRect desuRect() { return QRect(511, 44, 42, 26); }
    bool desuCovered() const { return coverDesu_; }

    // Gives the window its rounded shape (corner ellipses 12 x 12).
    void applyRoundedShape();

    // Settings file: the window's left and top in twips (its outer corner).
    void GetFormInfo(std::int32_t& left, std::int32_t& top) const;
    void SetFormInfo(std::int32_t left, std::int32_t top);

    // The console window, disabled while a cell's settings dialog is open.
    void setConsole(QWidget* console) { console_ = console; }
    // Asked on every close request; returns true when the window may close.
    void setCloseHandler(std::function<bool()> handler) { closeHandler_ = std::move(handler); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void Degit_DblClick(int index);
    void Timer1_Timer();

    std::array<controls::Y_Degit*, 25> degit_{};
    std::array<QLabel*, 25> labels_{};
    std::array<controls::Y_Degit*, 2> timeDegit_{};
    controls::ChimeiCtl_C2* chimei_ = nullptr;
    StopLamp* stopLamp_ = nullptr;
    QTimer timer1_;
    // While the strip shows an English name, the built-in panel's 「です」
    // after it is covered with the blank panel below it.
    void coverDesuIfEnglish();
    bool coverDesu_ = false;
    std::array<QPixmap, 3> imgRes_;
    QPixmap picture_;
    QWidget* console_ = nullptr;
    std::function<bool()> closeHandler_;
    // A drag of the panel's surface, while the left button is held.
    placement::SurfaceDrag drag_;
};

}  // namespace app
