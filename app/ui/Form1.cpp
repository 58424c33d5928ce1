#include "app/ui/Form1.h"

#include "app/ui/StopLamp.h"
#include "app/ui/Twips.h"
#include "app/ui/WindowPlacement.h"
#include "platform/Clock.h"
#include "platform/Errors.h"
#include "platform/Fonts.h"

#include <QCloseEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

// The resources are compiled into a static library and must be registered
// once by hand, outside any namespace.
static void initResources() { Q_INIT_RESOURCE(app); }

namespace app {
namespace {

// Places of the fare cells, in twips: x per column (the third row is placed a
// little differently), y per row.
constexpr int kCellX[2][8] = {{750, 1673, 2596, 3519, 4442, 5365, 6288, 7215},
                              {750, 1680, 2595, 3525, 4440, 5370, 6285, 7215}};
constexpr int kCellY[3] = {2025, 2760, 3495};
constexpr int kLabelY[3] = {1770, 2475, 3225};
// A label stands a little right of its cell's left edge.
constexpr int kLabelOffsetX = 37;

// The window's grey, shown where a smaller panel picture leaves room.
const QColor kWindowGrey(192, 192, 192);

QFont labelFont() {
    QFont f(QString::fromStdString(platform::fonts::family(platform::fonts::kTicketDigits)));
    f.setPixelSize(17);  // 12.75 pt at 96 dpi
    f.setBold(true);
    return f;
}

}  // namespace

Form1::Form1(QWidget* parent) : QWidget(parent, Qt::Window | Qt::FramelessWindowHint) {
    setFixedSize(px(8385), px(4245));

    chimei_ = new controls::ChimeiCtl_C2(this);
    chimei_->move(px(1095), px(450));
    chimei_->setForeColor(8438015);

    // On the panel's grey above the strip, clear of the name and the cells.
    stopLamp_ = new StopLamp(this);
    stopLamp_->setGeometry((px(8385) - 124) / 2, 4, 124, 17);
    stopLamp_->setLit(false);

    for (int i = 1; i <= 24; ++i) {
        int row = (i - 1) / 8, col = (i - 1) % 8;
        int x = kCellX[row == 2 ? 1 : 0][col];
        auto* d = new controls::Y_Degit(this);
        d->setKeta(3);
        d->setDegitSize(2);
        d->move(px(x), px(kCellY[row]));
        degit_[static_cast<size_t>(i)] = d;
        connect(d, &controls::Y_Degit::DblClick, this, [this, i] { Degit_DblClick(i); });

        auto* l = new QLabel(this);
        l->setGeometry(twipRect(x + kLabelOffsetX, kLabelY[row], 780, 240));
        l->setAlignment(Qt::AlignCenter);
        l->setAttribute(Qt::WA_TranslucentBackground);
        l->setFont(labelFont());
        l->setStyleSheet("color: rgb(0, 128, 0); background: transparent;");
        labels_[static_cast<size_t>(i)] = l;
    }

    // The hidden information cell and label, never shown.
    degit_[0] = new controls::Y_Degit(this);
    degit_[0]->setKeta(4);
    degit_[0]->move(px(975), px(60));
    degit_[0]->hide();
    labels_[0] = new QLabel(this);
    labels_[0]->move(px(60), px(75));
    labels_[0]->hide();

    // The clock: hours and minutes, two digits each; hidden.
    for (int i = 0; i < 2; ++i) {
        auto* t = new controls::Y_Degit(this);
        t->setKeta(2);
        t->move(px(i == 0 ? 4320 : 4725), px(60));
        t->hide();
        timeDegit_[static_cast<size_t>(i)] = t;
    }
    timer1_.setInterval(1000);
    connect(&timer1_, &QTimer::timeout, this, &Form1::Timer1_Timer);

    imgRes_[0] = builtInPanel();

    connect(chimei_, &controls::ChimeiCtl_C2::englishShownChanged, this, &Form1::coverDesuIfEnglish);
}

QPixmap Form1::builtInPanel() {
    static const QPixmap panel = [] {
        initResources();
        return QPixmap(":/app/panel.png");
    }();
    return panel;
}

void Form1::setPicture(const QPixmap& picture) {
    picture_ = picture;
    coverDesuIfEnglish();
    update();
}

void Form1::coverDesuIfEnglish() {
    // Other panel pictures may have no 「です」 there.
    const bool cover = chimei_->showingEnglish() && picture_.cacheKey() == builtInPanel().cacheKey();
    if (cover == coverDesu_) return;
    coverDesu_ = cover;
    update(desuRect());
}

void Form1::applyRoundedShape() {
    // The region of a rounded rectangle from (0, 0) to (right, bottom) of the
    // client area with corner ellipses of 12 x 12 pixels.
    QPainterPath path;
    path.addRoundedRect(QRectF(0, 0, width(), height()), 6, 6);
    setMask(QRegion(path.toFillPolygon().toPolygon()));
    update();
}

void Form1::GetFormInfo(std::int32_t& left, std::int32_t& top) const {
    const QPoint corner = placement::outerCorner(*this);
    left = twipsOf(corner.x());
    top = twipsOf(corner.y());
}

void Form1::SetFormInfo(std::int32_t left, std::int32_t top) {
    placement::restoreOuterCorner(*this, QPoint(px(left), px(top)));
}

void Form1::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), kWindowGrey);
    if (!picture_.isNull()) p.drawPixmap(0, 0, picture_);
    if (coverDesu_) p.drawPixmap(desuRect(), picture_, desuRect().translated(0, desuRect().height() + 4));
}

void Form1::mousePressEvent(QMouseEvent* event) {
    // Dragging the panel's own surface moves the window, as its title bar
    // would. A press on a cell, a label or the stop-name strip stays with the
    // control under it.
    if (event->button() == Qt::LeftButton && !childAt(event->position().toPoint())) {
        drag_.press(*this, *event);
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void Form1::mouseMoveEvent(QMouseEvent* event) {
    if (drag_.move(*this, *event)) {
        event->accept();
        return;
    }
    QWidget::mouseMoveEvent(event);
}

void Form1::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) drag_.release();
    QWidget::mouseReleaseEvent(event);
}

void Form1::closeEvent(QCloseEvent* event) {
    if (!closeHandler_ || closeHandler_())
        event->accept();
    else
        event->ignore();
}

void Form1::Degit_DblClick(int index) {
    controls::Y_Degit* cell = Degit(index);
    if (!cell->UserSet()) return;
    if (console_) console_->setEnabled(false);
    std::int32_t result = 0;
    try {
        result = cell->ShowSetDlg();
    } catch (const platform::RuntimeError&) {
        // Without the companion library there is no dialog; nothing changes.
    }
    if (result == 1) {
        std::int16_t zero = cell->ZeroMode(), shift = cell->Shift(), fill = cell->FillZero();
        for (int i = 1; i <= 24; ++i) {
            controls::Y_Degit* d = Degit(i);
            fare::DegitValue v = d->Value();
            d->setShift(shift);
            d->setFillZero(fill);
            d->setZeroMode(zero);
            d->setValue(v);
        }
    }
    if (console_) console_->setEnabled(true);
}

void Form1::Timer1_Timer() {
    std::string t = platform::clock::timeHhMmSs(platform::clock::now());
    timeDegit_[0]->setValue(static_cast<double>(std::stoi(t.substr(0, 2))));
    timeDegit_[1]->setValue(static_cast<double>(std::stoi(t.substr(3, 2))));
}

}  // namespace app
