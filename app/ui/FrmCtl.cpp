#include "app/ui/FrmCtl.h"

#include "app/ui/Form1.h"
#include "app/ui/Twips.h"
#include "app/ui/WindowPlacement.h"
#include "platform/Fonts.h"
#include "platform/Handles.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QWheelEvent>

#include <algorithm>

namespace app {
namespace {

QFont face(const char* name, double points, bool bold = false) {
    QFont f(QString::fromStdString(platform::fonts::family(name)));
    f.setPixelSize(static_cast<int>(points * 96 / 72 + 0.5));
    f.setBold(bold);
    return f;
}

QString u(const char* s) { return QString::fromUtf8(s); }

QLabel* label(QWidget* parent, const char* text, QRect r, const QFont& f, const QString& style) {
    auto* l = new QLabel(u(text), parent);
    l->setGeometry(r);
    l->setFont(f);
    l->setStyleSheet(style);
    return l;
}

// The two key colours of the console.
const QColor kKeyGrey(0xd4, 0xd0, 0xc8);
const QColor kKeyYellow(0xff, 0xff, 0x00);

// A push button of the console: flat colours like the real one's keys. A
// key held down, or a toggle that stays down, sinks into the console's black
// with a lit orange caption; a key that cannot be pressed loses its colour
// and its caption greys out.
QPushButton* button(QWidget* parent, const char* text, QRect r, const QColor& colour, const QFont& f) {
    auto* b = new QPushButton(u(text), parent);
    b->setGeometry(r);
    b->setFont(f);
    b->setFocusPolicy(Qt::NoFocus);
    const QColor off(colour.red() * 2 / 5, colour.green() * 2 / 5, colour.blue() * 2 / 5);
    b->setStyleSheet(QString("QPushButton { background: %1; color: black;"
                             " border: 1px solid #202020; border-radius: 3px; padding: 0px; }"
                             "QPushButton:pressed, QPushButton:checked { background: #2a2a2a; color: #ffa000;"
                             " border: 2px solid #909090; }"
                             "QPushButton:disabled { background: %2; color: #8c8c8c; border: 1px solid #404040; }")
                         .arg(colour.name(), off.name()));
    return b;
}

const char* kWhiteText = "color: white; background: transparent;";

// Keys that an open list of a box moves through and chooses with.
bool isListKey(int key) {
    switch (key) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape: return true;
    default: return false;
    }
}

}  // namespace

// The console's keys (its shortcuts) do what the console says whichever of
// its controls has the keyboard: no control takes one over, and a key that
// is no shortcut (↑ ↓ on a slider) stays the control's. An open list of a
// box keeps the keys it moves and chooses with, so that Enter there takes
// the choice and nothing else; any other key of the console closes the list
// and does what the console says.
class ConsoleKeys : public QObject {
public:
    explicit ConsoleKeys(FrmCtl* console) : QObject(console), console_(console) {
        QCoreApplication::instance()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::ShortcutOverride) return false;
        auto* w = qobject_cast<QWidget*>(watched);
        if (!w) return false;
        QComboBox* box = nullptr;
        for (QWidget* p = w; p && !box; p = p->parentWidget()) box = qobject_cast<QComboBox*>(p);
        if (box && box->window() == console_ && w->window() != console_) {
            if (isListKey(static_cast<QKeyEvent*>(event)->key())) {
                // The list's own handling (Enter takes the choice) still runs.
                event->accept();
                return false;
            }
            box->hidePopup();
            event->ignore();
            return true;
        }
        if (w->window() != console_) return false;
        event->ignore();
        return true;
    }

private:
    FrmCtl* console_;
};

// ---- DigitList -------------------------------------------------------------

DigitList::DigitList(QWidget* parent) : QListWidget(parent) {
    for (int d = 0; d <= 9; ++d) addItem(QString::number(d));
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setFont(face(platform::fonts::kMsGothic, 12.75));
    setFrameShape(QFrame::Box);
    setStyleSheet(
        "QListWidget { background: white; color: black; border: 1px solid #606060; }"
        "QListWidget::item { padding: 0px; }"
        "QListWidget::item:selected { background: #000080; color: white; }");
    // The keyboard belongs to the console's shortcuts.
    setFocusPolicy(Qt::NoFocus);
    setCurrentRow(-1);
    clearSelection();
}

std::string DigitList::selectedText() const {
    auto items = selectedItems();
    if (items.isEmpty()) return {};
    return items.front()->text().toStdString();
}

void DigitList::showDigit(int digit) {
    const int row = std::clamp(digit, 0, count() - 1);
    setCurrentRow(row);
    scrollToItem(item(row), QAbstractItemView::PositionAtTop);
}

void DigitList::selectRow(int row) {
    row = std::clamp(row, 0, count() - 1);
    setCurrentRow(row);
    scrollToItem(item(row), QAbstractItemView::PositionAtTop);
    emit clickedItem();
}

void DigitList::wheelEvent(QWheelEvent* event) {
    int row = selectedItems().isEmpty() ? indexAt(QPoint(2, 2)).row() : currentRow();
    if (row < 0) row = 0;
    int step = event->angleDelta().y() > 0 ? -1 : (event->angleDelta().y() < 0 ? 1 : 0);
    if (step != 0) selectRow(row + step);
    event->accept();
}

void DigitList::mousePressEvent(QMouseEvent* event) {
    QModelIndex idx = indexAt(event->pos());
    if (event->button() == Qt::LeftButton && idx.isValid()) {
        selectRow(idx.row());
        event->accept();
        return;
    }
    QListWidget::mousePressEvent(event);
}

// ---- ScrollSlider ----------------------------------------------------------

ScrollSlider::ScrollSlider(int leftEnd, int rightEnd, QWidget* parent) : QScrollBar(Qt::Horizontal, parent) {
    // Drawn the other way round from a plain bar, with every step it takes
    // turned round with it.
    setRange(rightEnd, leftEnd);
    setInvertedAppearance(true);
    setFocusPolicy(Qt::TabFocus);
    connect(this, &QAbstractSlider::actionTriggered, this, &ScrollSlider::towardsItsEnd);
}

// The arrows and the trough ask a plain bar's steps; turned round here.
void ScrollSlider::towardsItsEnd(int action) {
    const int v = value();
    switch (action) {
    case SliderSingleStepAdd: setSliderPosition(v - singleStep()); break;
    case SliderSingleStepSub: setSliderPosition(v + singleStep()); break;
    case SliderPageStepAdd: setSliderPosition(v - pageStep()); break;
    case SliderPageStepSub: setSliderPosition(v + pageStep()); break;
    case SliderToMinimum: setSliderPosition(maximum()); break;
    case SliderToMaximum: setSliderPosition(minimum()); break;
    default: break;
    }
}

void ScrollSlider::focusInEvent(QFocusEvent* event) {
    // A window that is activated gives its first control the focus; the
    // slider is the console's first. Only Tab gives it the keyboard.
    if (event->reason() == Qt::ActiveWindowFocusReason) {
        clearFocus();
        return;
    }
    QScrollBar::focusInEvent(event);
}

void ScrollSlider::keyPressEvent(QKeyEvent* event) {
    // ← and → are the console's data steps whatever has the keyboard; ↑
    // raises the value and ↓ lowers it.
    switch (event->key()) {
    case Qt::Key_Up: setValue(value() + singleStep()); break;
    case Qt::Key_Down: setValue(value() - singleStep()); break;
    case Qt::Key_Home: setValue(maximum()); break;
    case Qt::Key_End: setValue(minimum()); break;
    default: QScrollBar::keyPressEvent(event); return;
    }
    event->accept();
}

void ScrollSlider::wheelEvent(QWheelEvent* event) {
    // Turning the wheel down (or to the right) moves the thumb right.
    const QPoint d = event->angleDelta();
    const int delta = d.x() != 0 ? d.x() : d.y();
    const int notches = delta / 120 != 0 ? delta / 120 : (delta > 0 ? 1 : delta < 0 ? -1 : 0);
    if (notches != 0) setValue(value() + notches * QApplication::wheelScrollLines() * singleStep());
    event->accept();
}

// ---- PreviewBox ------------------------------------------------------------

PreviewBox::PreviewBox(QWidget* parent) : QWidget(parent) {
    image_ = QImage(1, 1, QImage::Format_RGB32);
    image_.fill(Qt::white);
    hdc_ = platform::handles::forDevice(&image_);
}

PreviewBox::~PreviewBox() { platform::handles::releaseDevice(hdc_); }

void PreviewBox::setPictureSize(int w, int h) {
    w = std::max(w, 1);
    h = std::max(h, 1);
    QImage next(w, h, QImage::Format_RGB32);
    next.fill(Qt::white);
    image_.swap(next);
    fit();
    update();
}

void PreviewBox::setDisplayLimit(const QSize& limit) {
    limit_ = limit.expandedTo(QSize(1, 1));
    fit();
}

void PreviewBox::fit() {
    QSize shown = image_.size();
    if (limit_.isValid() && (shown.width() > limit_.width() || shown.height() > limit_.height()))
        shown = shown.scaled(limit_, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
    if (shown != size()) resize(shown);
}

void PreviewBox::Cls() {
    image_.fill(Qt::white);
    update();
}

void PreviewBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    if (size() == image_.size()) {
        p.drawImage(0, 0, image_);
    } else {
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(rect(), image_);
    }
}

void PreviewBox::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) emit rightPressed(event->globalPosition().toPoint());
    QWidget::mousePressEvent(event);
}

// ---- FrmCtl ----------------------------------------------------------------

FrmCtl::FrmCtl(Form1* display, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      display_(display) {
    setWindowTitle(u("集中操作盤"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    setPalette(pal);
    setFixedSize(px(5295), px(2595) + runStripHeight());

    buildEntryFrames();
    buildRightSide();
    buildRunStrip();
    new ConsoleKeys(this);
    // Without a settings file the keypad is in front.
    Frame1_DblClick(0);
}

void FrmCtl::closeEvent(QCloseEvent* event) {
    if (!closeHandler_ || closeHandler_())
        event->accept();
    else
        event->ignore();
}

void FrmCtl::buildEntryFrames() {
    const QFont pgothic14 = face(platform::fonts::kMsPGothic, 14.25);
    for (int f = 0; f < 2; ++f) {
        auto* frame = new QFrame(this);
        frame->setGeometry(twipRect(30, -60, 1995, 2625));
        frame->setAutoFillBackground(true);
        QPalette p = frame->palette();
        p.setColor(QPalette::Window, Qt::black);
        frame->setPalette(p);
        frame->installEventFilter(this);
        frame1_[static_cast<size_t>(f)] = frame;
    }

    // The list frame.
    QFrame* lists = frame1_[0];
    label(lists, "系統設定", twipRect(105, 150, 1845, 330), pgothic14, kWhiteText)->setAlignment(Qt::AlignCenter);
    const QFont pgothic9 = face(platform::fonts::kMsPGothic, 9);
    label(lists, "系　統", twipRect(90, 600, 960, 270), pgothic9, kWhiteText)->setAlignment(Qt::AlignCenter);
    label(lists, "区間", twipRect(1230, 600, 705, 270), pgothic9, kWhiteText)->setAlignment(Qt::AlignCenter);
    const int routeX[5] = {90, 285, 480, 675, 870};
    for (int i = 0; i < 5; ++i) {
        auto* l = new DigitList(lists);
        // Each list shows the part the next one leaves visible.
        l->setGeometry(twipRect(routeX[i], 915, 180, 315));
        list2_[static_cast<size_t>(i)] = l;
    }
    auto* gap = new QFrame(lists);
    gap->setGeometry(twipRect(1065, 825, 165, 465));
    gap->setStyleSheet("background: black;");
    const int sectionX[3] = {1230, 1470, 1710};
    for (int i = 0; i < 3; ++i) {
        auto* l = new DigitList(lists);
        l->setGeometry(twipRect(sectionX[i], 915, 225, 315));
        list3_[static_cast<size_t>(i)] = l;
    }
    command1_[0] =
        button(lists, "リセット", twipRect(105, 1455, 1845, 315), kKeyGrey, face(platform::fonts::kMsPGothic, 9));

    // The keypad frame.
    QFrame* pad = frame1_[1];
    auto* border = new QLabel(pad);
    border->setGeometry(twipRect(255, 165, 1545, 330));
    border->setStyleSheet("border: 1px solid #c0c0c0; background: black;");
    const QFont field = face(platform::fonts::kMsGothic, 14.25);
    const QString orange = "color: rgb(255, 128, 0); background: transparent;";
    label2_[0] = label(pad, "", twipRect(225, 180, 810, 315), field, orange);
    label2_[1] = label(pad, "-", twipRect(1125, 180, 150, 315), field, orange);
    label2_[2] = label(pad, "", twipRect(1290, 180, 465, 270), field, orange);
    label2_[0]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label2_[2]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    const int colX[3] = {330, 810, 1290};
    const int rowY[4] = {570, 975, 1395, 1815};
    // Keys 7 8 9 / 4 5 6 / 1 2 3 / 0 系統 区間.
    const int layout[4][3] = {{7, 8, 9}, {4, 5, 6}, {1, 2, 3}, {0, 10, 11}};
    const QFont digitFont = face(platform::fonts::kMsPGothic, 15.75, true);
    const QFont smallFont = face(platform::fonts::kMsPGothic, 8.25);
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 3; ++c) {
            int k = layout[r][c];
            const char* text = k == 10 ? "系統" : k == 11 ? "区間" : nullptr;
            QString caption = text ? u(text) : QString::number(k);
            auto* b = button(pad, "", twipRect(colX[c], rowY[r], 450, 390), k >= 10 ? kKeyYellow : kKeyGrey,
                             k >= 10 ? smallFont : digitFont);
            b->setText(caption);
            // The key's own rounded shape: (2, 2) to (28, 25), corners 2 x 2.
            QPainterPath path;
            path.addRoundedRect(QRectF(2, 2, 26, 23), 1, 1);
            b->setMask(QRegion(path.toFillPolygon().toPolygon()));
            keys_[static_cast<size_t>(k)] = b;
        }
    }
    command1_[1] =
        button(pad, "リセット", twipRect(330, 2250, 1380, 315), kKeyGrey, face(platform::fonts::kMsPGothic, 9));
}

void FrmCtl::buildRightSide() {
    const QFont pgothic9 = face(platform::fonts::kMsPGothic, 9);
    check1_ = button(this, "表示消去", twipRect(2130, 75, 1275, 375), kKeyGrey, pgothic9);
    check1_->setCheckable(true);
    check1_->setEnabled(false);
    command2_[0] = button(this, "データ\n戻し", twipRect(2070, 495, 645, 750), kKeyYellow, pgothic9);
    command2_[1] = button(this, "データ\n送り", twipRect(2730, 495, 690, 750), kKeyYellow, pgothic9);
    command2_[0]->setEnabled(false);
    command2_[1]->setEnabled(false);

    // The tape group.
    grpY_Tape_ = new QFrame(this);
    grpY_Tape_->setGeometry(twipRect(2085, 1260, 1290, 1275));
    grpY_Tape_->setStyleSheet("QFrame#tape { border: 1px solid #808080; }");
    grpY_Tape_->setObjectName("tape");
    tapeCaption_ =
        label(grpY_Tape_, "音合使用不可", QRect(4, 0, 80, 14), face(platform::fonts::kMsPGothic, 8.25), kWhiteText);
    cmdTapeBack_ = button(grpY_Tape_, "戻し", QRect(4, 16, 38, 30), kKeyGrey, pgothic9);
    cmdTapeNext_ = button(grpY_Tape_, "送り", QRect(44, 16, 38, 30), kKeyGrey, pgothic9);
    cmdTapeStop_ = button(grpY_Tape_, "■", QRect(4, 50, 38, 30), kKeyGrey, pgothic9);
    cmdTapeSet_ = button(grpY_Tape_, "調整", QRect(44, 50, 38, 30), kKeyGrey, pgothic9);
    for (QPushButton* b : {cmdTapeBack_, cmdTapeNext_, cmdTapeStop_, cmdTapeSet_}) b->setEnabled(false);
    grpY_Tape_->setEnabled(false);

    // The backlight switch.
    auto* frame2 = new QFrame(this);
    frame2->setGeometry(twipRect(3465, 60, 1695, 720));
    frame2->setObjectName("backlight");
    frame2->setStyleSheet("QFrame#backlight { border: 1px solid #808080; }");
    label(frame2, "バックライト", QRect(4, 1, 100, 14), face(platform::fonts::kMsPGothic, 8.25), kWhiteText);
    const char* names[3] = {"OFF", "ON1", "ON2"};
    for (int i = 0; i < 3; ++i) {
        auto* b = button(frame2, names[i], QRect(4 + i * 36, 17, 34, 26), kKeyGrey, pgothic9);
        b->setCheckable(true);
        b->setAutoExclusive(true);
        option4_[static_cast<size_t>(i)] = b;
    }
    option4_[0]->setChecked(true);

    // Scroll sliders and the late-night switch.
    frame6_ = new QFrame(this);
    frame6_->setGeometry(twipRect(3450, 780, 1725, 1410));
    const QFont small = face(platform::fonts::kMsPGothic, 8.25);
    label(frame6_, "ｽｸﾛｰﾙ速度", QRect(4, 2, 60, 14), small, kWhiteText);
    label(frame6_, "ｽｸﾛｰﾙ間隔", QRect(4, 34, 60, 14), small, kWhiteText);
    for (int i = 0; i < 2; ++i) {
        // Speed 2000 to 1, rest 3000 to 0 ms, from left to right.
        auto* s = i == 0 ? new ScrollSlider(2000, 1, frame6_) : new ScrollSlider(3000, 0, frame6_);
        s->setGeometry(4, 16 + i * 32, 106, 14);
        s->setValue(i == 0 ? 1 : 0);
        s->setSingleStep(i == 0 ? 1 : 10);
        s->setPageStep(i == 0 ? 50 : 250);
        hscroll1_[static_cast<size_t>(i)] = s;
        label1_[static_cast<size_t>(i)] =
            label(frame6_, i == 0 ? "1" : "0", QRect(66, 2 + i * 32, 44, 14), small, kWhiteText);
        label1_[static_cast<size_t>(i)]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        connect(s, &QScrollBar::valueChanged, this, [this, i] { HScroll1_Change(i); });
    }
    check2_ = new QCheckBox(u("深夜料金"), frame6_);
    check2_->setGeometry(4, 70, 106, 20);
    check2_->setFont(pgothic9);
    // Greyed with the rest of its frame while the display is cleared.
    check2_->setStyleSheet(
        "QCheckBox { background: #000080; color: #ffffc0; padding-left: 3px; } QCheckBox:disabled { color: #7070a0; }");

    command4_ = button(this, "設定...", twipRect(3450, 2250, 840, 300), kKeyGrey, pgothic9);
    command8_ = button(this, "ﾊﾞｰｼﾞｮﾝ", twipRect(4290, 2250, 870, 300), kKeyGrey, pgothic9);
    check4_ = button(this, ">>", twipRect(4935, 45, 330, 300), kKeyGrey, pgothic9);
    check4_->setCheckable(true);
    check4_->setToolTip(u("整理券プレビューを開きます"));
    connect(check4_, &QPushButton::toggled, this, [this] { Check4_Click(); });

    // The preview panel, seen when the window is widened.
    label(this, "整理券プレビュー", twipRect(5370, 135, 1800, 240), pgothic9, kWhiteText);
    picSeirikenPrev_ = new PreviewBox(this);
    picSeirikenPrev_->move(px(5415), px(390));
    picSeirikenPrev_->setPictureSize(px(1800), px(1700));
    combo1_ = new QComboBox(this);
    combo1_->setGeometry(px(5430), px(2160), px(3000), 22);
    combo1_->setFont(pgothic9);
    mnuHide_ = new QMenu(this);
    mnuHideCopy_ = mnuHide_->addAction(u("コピー(&C)"));
    connect(picSeirikenPrev_, &PreviewBox::rightPressed, this, [this](const QPoint& at) { mnuHide_->popup(at); });
    connect(mnuHideCopy_, &QAction::triggered, this, [this] {
        QClipboard* cb = QApplication::clipboard();
        cb->clear();
        cb->setImage(picSeirikenPrev_->image());
    });
    // The plug-in sizes the box; the panel follows.
    picSeirikenPrev_->installEventFilter(this);
    layoutPreviewPanel();
}

bool FrmCtl::eventFilter(QObject* watched, QEvent* event) {
    if (watched == picSeirikenPrev_ && event->type() == QEvent::Resize) layoutPreviewPanel();
    if (event->type() == QEvent::MouseButtonDblClick) {
        for (int i = 0; i < 2; ++i) {
            if (watched == frame1_[static_cast<size_t>(i)]) {
                Frame1_DblClick(i);
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void FrmCtl::Frame1_DblClick(int index) {
    hiddenEntryFrame_ = static_cast<std::int16_t>(index);
    frame1_[static_cast<size_t>(index)]->lower();
}

void FrmCtl::HScroll1_Change(int index) {
    label1_[static_cast<size_t>(index)]->setText(QString::number(hscroll1_[static_cast<size_t>(index)]->value()));
    display_->ChimeiCtl()->setSpeed(static_cast<std::int16_t>(hscroll1_[0]->value()));
    display_->ChimeiCtl()->setScrollStartWait(static_cast<std::int32_t>(hscroll1_[1]->value()));
}

void FrmCtl::Check4_Click() {
    if (check4_->isChecked()) {
        check4_->setText("<<");
        check4_->setToolTip(u("整理券プレビューを隠します"));
    } else {
        check4_->setText(">>");
        check4_->setToolTip(u("整理券プレビューを開きます"));
    }
    layoutPreviewPanel();
}

int FrmCtl::runStripHeight() { return 46; }

void FrmCtl::buildRunStrip() {
    runStrip_ = new QFrame(this);
    runStrip_->setGeometry(0, px(2595), px(5295), runStripHeight());
    runStrip_->setStyleSheet("QFrame#runStrip { border-top: 1px solid #404040; }");
    runStrip_->setObjectName("runStrip");
    const QFont pgothic9 = face(platform::fonts::kMsPGothic, 9);
    cmdRouteList_ = button(runStrip_, "路線一覧", QRect(4, 3, 60, 21), kKeyGrey, pgothic9);
    cmdRouteList_->setToolTip(u("運賃データのフォルダーの系統から選びます"));
    cmdRun_ = button(runStrip_, "運行", QRect(68, 3, 44, 21), kKeyGrey, pgothic9);
    cmdRun_->setCheckable(true);
    cmdRun_->setEnabled(false);
    cmdRun_->setToolTip(u("停留所ごとに放送し、停車時間の後に運賃を送ります"));
    cboRunSpeed_ = new QComboBox(runStrip_);
    cboRunSpeed_->setGeometry(116, 3, 48, 21);
    cboRunSpeed_->setFont(pgothic9);
    cboRunSpeed_->setFocusPolicy(Qt::NoFocus);
    for (int i = 1; i <= 10; ++i) cboRunSpeed_->addItem(u("×") + QString::number(i), i);
    cboRunSpeed_->setToolTip(u("運行の速さ"));
    cboRunInterval_ = new QComboBox(runStrip_);
    cboRunInterval_->setGeometry(168, 3, 60, 21);
    cboRunInterval_->setFont(pgothic9);
    cboRunInterval_->setFocusPolicy(Qt::NoFocus);
    for (int sec : {5, 10, 15, 20, 30, 45, 60, 90, 120}) cboRunInterval_->addItem(QString::number(sec) + u("秒"), sec);
    cboRunInterval_->setToolTip(u("停留所ごとの間隔（時刻表のない系統）"));
    // Each box as wide as its longest choice (×10, 120秒) needs, the next
    // control after it.
    int x = 116;
    for (QComboBox* box : {cboRunSpeed_, cboRunInterval_}) {
        box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        box->setGeometry(x, 3, std::max(box->width(), box->sizeHint().width()), 21);
        x = box->geometry().right() + 5;
    }
    cmdStopRequest_ = button(runStrip_, "降車", QRect(x, 3, 44, 21), kKeyYellow, pgothic9);
    cmdStopRequest_->setEnabled(false);
    cmdStopRequest_->setContextMenuPolicy(Qt::CustomContextMenu);
    lblPosition_ = label(runStrip_, "", QRect(4, 26, px(5295) - 8, 17), pgothic9,
                         "color: rgb(255, 160, 64); background: transparent;");
}

void FrmCtl::layoutPreviewPanel() {
    constexpr int kGap = 4;
    // The console never grows past its screen's work area: a ticket larger
    // than the room left beside and above the company list is shown scaled
    // down (which resizes the box and brings us back here).
    if (const QScreen* s = screen()) {
        const QRect area = s->availableGeometry();
        const QSize frame = frameGeometry().size() - size();
        const QPoint at = picSeirikenPrev_->pos();
        picSeirikenPrev_->setDisplayLimit(
            QSize(area.width() - frame.width() - at.x() - kGap,
                  area.height() - frame.height() - at.y() - 3 * kGap - combo1_->height()));
    }
    // The company list sits under the ticket: at its own place, or lower
    // when a tall ticket reaches down to it.
    const QRect box = picSeirikenPrev_->geometry();
    combo1_->move(px(5430), std::max(px(2160), box.bottom() + 1 + kGap));
    // The border adds 90 twips to the client width.
    if (!check4_->isChecked()) {
        setFixedSize(px(5385 - 90), px(2595) + runStripHeight());
        return;
    }
    // Opened, the console is 9000 twips wide, wider or taller only when the
    // ticket and the list need it, so that neither is cut off.
    const QRect combo = combo1_->geometry();
    setFixedSize(std::max(px(9000 - 90), std::max(box.right(), combo.right()) + 1 + kGap),
                 std::max(px(2595) + runStripHeight(), combo.bottom() + 1 + kGap));
    // A window that grew past the screen's edge comes back onto it.
    placement::keepInsideWorkArea(*this);
}

}  // namespace app
