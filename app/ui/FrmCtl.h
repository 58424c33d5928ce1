#pragma once
// The operator console (集中操作盤): route entry by digit lists or keypad,
// リセット, data stepping, display clear, the tape group, the backlight
// switch, the scroll sliders, late-night fares, the options and version
// buttons and the fold-out ticket preview.
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QImage>
#include <QWidget>

#include <array>
#include <functional>

namespace app {

class Form1;

// A digit list: one digit visible at a time, like a thumbwheel; the wheel,
// the arrow keys or a click choose the digit shown.
class DigitList : public QListWidget {
    Q_OBJECT
public:
    explicit DigitList(QWidget* parent);
    // The selected item's text, or nothing when no item is selected.
    std::string selectedText() const;
    // Selects a digit without the click's sound (a route chosen from a list).
    void showDigit(int digit);

signals:
    void clickedItem();

protected:
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void selectRow(int row);
};

// A scroll slider of the console, whose values fall from its left end to its
// right end. Every way of moving it (arrows, a click in the trough, the
// wheel, ↑ ↓ Home End) moves the thumb towards the end it points at. It
// takes the keyboard only when reached with Tab; the console's keys (← →
// among them) stay the console's even then.
class ScrollSlider : public QScrollBar {
    Q_OBJECT
public:
    ScrollSlider(int leftEnd, int rightEnd, QWidget* parent);

protected:
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    void towardsItsEnd(int action);
};

// The ticket preview box: white, no border, keeps its drawn image, which is
// the surface the ticket plug-in draws on.
class PreviewBox : public QWidget {
    Q_OBJECT
public:
    explicit PreviewBox(QWidget* parent);
    ~PreviewBox() override;
    QImage& image() { return image_; }
    // The drawing surface's handle for the companion library.
    std::uint32_t hdc() const { return hdc_; }
    // Resizes the box and its image (to the plug-in's ticket size).
    void setPictureSize(int w, int h);
    // The largest the box may be on screen: a larger image is shown scaled
    // down to fit, keeping its proportions (the image keeps its own size).
    void setDisplayLimit(const QSize& limit);
    // Clears the kept image to white.
    void Cls();

signals:
    void rightPressed(const QPoint& globalPos);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void fit();

    QImage image_;
    QSize limit_;
    std::uint32_t hdc_ = 0;
};

class FrmCtl : public QWidget {
    Q_OBJECT
public:
    explicit FrmCtl(Form1* display, QWidget* parent = nullptr);

    // Controls by their names.
    QFrame* Frame1(int i) const { return frame1_.at(static_cast<size_t>(i)); }
    DigitList* List2(int i) const { return list2_.at(static_cast<size_t>(i)); }
    DigitList* List3(int i) const { return list3_.at(static_cast<size_t>(i)); }
    QPushButton* Command1(int i) const { return command1_.at(static_cast<size_t>(i)); }
    QPushButton* CommandButton1(int i) const { return keys_.at(static_cast<size_t>(i)); }
    QLabel* Label2(int i) const { return label2_.at(static_cast<size_t>(i)); }
    QPushButton* Check1() const { return check1_; }
    QPushButton* Command2(int i) const { return command2_.at(static_cast<size_t>(i)); }
    QFrame* grpY_Tape() const { return grpY_Tape_; }
    QLabel* grpY_TapeCaption() const { return tapeCaption_; }
    QPushButton* cmdTapeBack() const { return cmdTapeBack_; }
    QPushButton* cmdTapeNext() const { return cmdTapeNext_; }
    QPushButton* cmdTapeStop() const { return cmdTapeStop_; }
    QPushButton* cmdTapeSet() const { return cmdTapeSet_; }
    QPushButton* Option4(int i) const { return option4_.at(static_cast<size_t>(i)); }
    QFrame* Frame6() const { return frame6_; }
    QScrollBar* HScroll1(int i) const { return hscroll1_.at(static_cast<size_t>(i)); }
    QLabel* Label1(int i) const { return label1_.at(static_cast<size_t>(i)); }
    QCheckBox* Check2() const { return check2_; }
    QPushButton* Command4() const { return command4_; }
    QPushButton* Command8() const { return command8_; }
    QPushButton* Check4() const { return check4_; }
    PreviewBox* picSeirikenPrev() const { return picSeirikenPrev_; }
    QComboBox* Combo1() const { return combo1_; }
    QMenu* MnuHide() const { return mnuHide_; }

    // The strip under the console's own controls: the route list, the timed
    // run (運行) with its speed and interval, the stop request (降車) and
    // where the bus is.
    QPushButton* cmdRouteList() const { return cmdRouteList_; }
    QPushButton* cmdRun() const { return cmdRun_; }
    QComboBox* cboRunSpeed() const { return cboRunSpeed_; }
    QComboBox* cboRunInterval() const { return cboRunInterval_; }
    QPushButton* cmdStopRequest() const { return cmdStopRequest_; }
    QLabel* lblPosition() const { return lblPosition_; }
    // Height the strip adds to the console.
    static int runStripHeight();
    QAction* MnuHideCopy() const { return mnuHideCopy_; }

    std::int16_t HiddenEntryFrame() const { return hiddenEntryFrame_; }
    // Asked on every close request; returns true when the window may close.
    void setCloseHandler(std::function<bool()> handler) { closeHandler_ = std::move(handler); }
    // Double-click on the front entry frame: send Frame1(i) to the back.
    void Frame1_DblClick(int index);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildEntryFrames();
    void buildRightSide();
    void buildRunStrip();
    void HScroll1_Change(int index);
    void Check4_Click();
    // Places the company list under the ticket and sizes the window for
    // the panel, open or folded.
    void layoutPreviewPanel();

    Form1* display_;
    std::array<QFrame*, 2> frame1_{};
    std::array<DigitList*, 5> list2_{};
    std::array<DigitList*, 3> list3_{};
    std::array<QPushButton*, 2> command1_{};
    std::array<QPushButton*, 12> keys_{};
    std::array<QLabel*, 3> label2_{};
    QPushButton* check1_ = nullptr;
    std::array<QPushButton*, 2> command2_{};
    QFrame* grpY_Tape_ = nullptr;
    QLabel* tapeCaption_ = nullptr;
    QPushButton *cmdTapeBack_ = nullptr, *cmdTapeNext_ = nullptr, *cmdTapeStop_ = nullptr, *cmdTapeSet_ = nullptr;
    std::array<QPushButton*, 3> option4_{};
    QFrame* frame6_ = nullptr;
    std::array<ScrollSlider*, 2> hscroll1_{};
    std::array<QLabel*, 2> label1_{};
    QCheckBox* check2_ = nullptr;
    QPushButton *command4_ = nullptr, *command8_ = nullptr, *check4_ = nullptr;
    PreviewBox* picSeirikenPrev_ = nullptr;
    QComboBox* combo1_ = nullptr;
    QMenu* mnuHide_ = nullptr;
    QAction* mnuHideCopy_ = nullptr;
    QFrame* runStrip_ = nullptr;
    QPushButton *cmdRouteList_ = nullptr, *cmdRun_ = nullptr, *cmdStopRequest_ = nullptr;
    QComboBox *cboRunSpeed_ = nullptr, *cboRunInterval_ = nullptr;
    QLabel* lblPosition_ = nullptr;
    std::int16_t hiddenEntryFrame_ = 0;
    std::function<bool()> closeHandler_;
};

}  // namespace app
