/*
 * Draws the fare board for one stop from a copy of what it needs: show() turns the route into a
 * name, 24 cell texts and 24 warning flags, and paintEvent() draws from those alone. The route is
 * therefore not needed after show() returns. A change to the route reaches the picture when show()
 * is called again.
 */
#include "editor/ui/BoardPreview.h"

#include <QPainter>

namespace editor::ui {

namespace {
// 24 cells in 8 columns make 3 rows.
constexpr int kColumns = 8, kRows = kBoardCells / kColumns;
constexpr int kCellW = 44, kCellH = 34, kLabelH = 13, kNameH = 26, kGap = 4;
}  // namespace

BoardPreview::BoardPreview(QWidget* parent) : QWidget(parent) {
    setObjectName("boardPreview");
    setToolTip(QStringLiteral("表示器の見え方（選んだ停留所、区間から24まで）"));
    for (int i = 0; i < kBoardCells; ++i) {
        texts_ << QString();
        beyond_ << false;
    }
    setMinimumSize(sizeHint());
}

QSize BoardPreview::sizeHint() const {
    // Comes to 4 + 8 * 48 = 388 wide and 26 + 4 + 3 * 51 + 4 = 187 high. It has to follow the same
    // sums as paintEvent().
    return {kGap + kColumns * (kCellW + kGap), kNameH + kGap + kRows * (kLabelH + kCellH + kGap) + kGap};
}

// Hides QWidget::show() for calls through a BoardPreview. The old texts and flags are cleared
// first, so a row out of range or a cell below the section stays blank.
void BoardPreview::show(const Route& route, int row, int section, int current) {
    current_ = current;
    name_.clear();
    for (int i = 0; i < kBoardCells; ++i) {
        texts_[i].clear();
        beyond_[i] = false;
    }
    if (row >= 0 && row < static_cast<int>(route.stops.size())) {
        // The cut at 256 bytes may split a character, but 32 UTF-16 units take at most 96 bytes of
        // UTF-8, so the damaged end is dropped by left(32).
        const Stop& s = route.stops[static_cast<size_t>(row)];
        // A name may be 65,535 bytes long: the strip shows its beginning.
        name_ = QString::fromStdString(s.StopName.substr(0, 256)).left(32);
        for (int c = std::max(section, 1); c <= kBoardCells; ++c) {
            const int v = s.Cells[static_cast<size_t>(c)];
            texts_[c - 1] = v == 0 ? QString() : QString::fromStdString(boardText(v));
            beyond_[c - 1] = cellIssue(route, row, c) == CellIssue::BeyondBoard;
        }
    }
    update();
}

void BoardPreview::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor(0x20, 0x20, 0x20));
    QFont nameFont = font();
    nameFont.setPixelSize(kNameH - 8);
    nameFont.setBold(true);
    p.setFont(nameFont);
    p.setPen(QColor(0xFF, 0xA0, 0x20));
    p.fillRect(QRect(kGap, kGap / 2, width() - 2 * kGap, kNameH - kGap), Qt::black);
    p.drawText(QRect(kGap * 2, kGap / 2, width() - 4 * kGap, kNameH - kGap), Qt::AlignVCenter | Qt::AlignLeft,
               p.fontMetrics().elidedText(name_, Qt::ElideRight, width() - 4 * kGap));
    QFont label = font();
    label.setPixelSize(kLabelH - 2);
    QFont digits(QStringLiteral("Monospace"));
    digits.setStyleHint(QFont::TypeWriter);
    digits.setPixelSize(kCellH - 10);
    digits.setBold(true);
    for (int i = 0; i < kBoardCells; ++i) {
        // Cell 10 has i = 9, column 1 of row 1: x = 4 + 48 = 52 and y = 30 + 51 = 81.
        const int x = kGap + (i % kColumns) * (kCellW + kGap);
        const int y = kNameH + kGap + (i / kColumns) * (kLabelH + kCellH + kGap);
        p.setFont(label);
        p.setPen(Qt::white);
        p.drawText(QRect(x, y, kCellW, kLabelH), Qt::AlignCenter, QString::number(i + 1));
        const QRect cell(x, y + kLabelH, kCellW, kCellH);
        p.fillRect(cell, Qt::black);
        p.setFont(digits);
        // The unlit segments go first; the lit digits then cover them in the same font, rectangle
        // and alignment.
        p.setPen(QColor(0x50, 0x18, 0x10));
        p.drawText(cell.adjusted(2, 0, -2, 0), Qt::AlignVCenter | Qt::AlignRight, QStringLiteral("888"));
        p.setPen(QColor(0xFF, 0x40, 0x20));
        p.drawText(cell.adjusted(2, 0, -2, 0), Qt::AlignVCenter | Qt::AlignRight, texts_[i]);
        if (beyond_[i] || current_ == i + 1) {
            // Red wins when the cell being edited also cannot show its fare.
            p.setPen(QPen(beyond_[i] ? QColor(0xFF, 0x30, 0x30) : QColor(0xFF, 0xE0, 0x40), 2));
            p.setBrush(Qt::NoBrush);
            p.drawRect(cell.adjusted(1, 1, -1, -1));
        }
    }
}

}  // namespace editor::ui
