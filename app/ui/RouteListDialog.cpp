/*
 * Shows the routes in a table that narrows as text is typed, and hands back the number of the
 * chosen one. The table is filled once, with row i holding route i of the filter model; filtering
 * then only hides rows and moves their lines in the vertical header, so a logical row number stays
 * a valid route index throughout. Keys typed in the filter box pass through eventFilter first,
 * which moves the selection or accepts the dialog while the focus stays in the box.
 */
#include "app/ui/RouteListDialog.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace app {

namespace {
QString u(const char* s) { return QString::fromUtf8(s); }
QString q(const std::string& s) { return QString::fromStdString(s); }
}  // namespace

// filterModel_ refers into *index_, so index_ has to be set first, must not be null, and is held
// for the dialog's whole life. The order of the two members in the class decides this.
RouteListDialog::RouteListDialog(std::shared_ptr<const RouteFilter> routes, QWidget* parent)
    : QDialog(parent), index_(std::move(routes)), filterModel_(*index_) {
    setWindowTitle(u("路線一覧"));
    auto* layout = new QVBoxLayout(this);
    filter_ = new QLineEdit(this);
    filter_->setPlaceholderText(u("系統番号、または停留所名の一部（かな・漢字）"));
    filter_->setClearButtonEnabled(true);
    filter_->installEventFilter(this);
    layout->addWidget(filter_);

    const auto& all = filterModel_.routes();
    table_ = new QTableWidget(static_cast<int>(all.size()), 7, this);
    table_->setHorizontalHeaderLabels(
        {u("系統"), u("始発"), u("終点"), u("停留所数"), u("経由"), u("行先"), u("路線名")});
    table_->verticalHeader()->hide();
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Row i must stay route i: selectedRoute and applyFilter use the row number as an index into
    // routes(). Sorting the table's items would break that link.
    for (int i = 0; i < static_cast<int>(all.size()); ++i) {
        const RouteEntry& r = all[static_cast<size_t>(i)];
        auto* number = new QTableWidgetItem(q(r.number));
        number->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        if (!r.routeId.empty()) number->setToolTip(q(r.routeId));
        table_->setItem(i, 0, number);
        table_->setItem(i, 1, new QTableWidgetItem(q(r.firstStop)));
        table_->setItem(i, 2, new QTableWidgetItem(q(r.lastStop)));
        auto* stops = new QTableWidgetItem(QString::number(r.stops));
        stops->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        table_->setItem(i, 3, stops);
        // What tells routes with the same ends apart (from index.csv).
        table_->setItem(i, 4, new QTableWidgetItem(q(r.via)));
        table_->setItem(i, 5, new QTableWidgetItem(q(r.headsign)));
        table_->setItem(i, 6, new QTableWidgetItem(q(r.longName)));
    }
    table_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    table_->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    table_->resizeColumnToContents(0);
    table_->resizeColumnToContents(3);
    for (int c = 4; c <= 6; ++c) table_->resizeColumnToContents(c);
    layout->addWidget(table_);

    count_ = new QLabel(this);
    layout->addWidget(count_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(u("選択"));
    buttons->button(QDialogButtonBox::Cancel)->setText(u("キャンセル"));
    QPushButton* reset = buttons->addButton(u("選んでリセット"), QDialogButtonBox::ActionRole);
    reset->setToolTip(u("選んだ系統にすぐリセットします  キー: Enter"));
    buttons->button(QDialogButtonBox::Ok)->setToolTip(u("系統を入力欄に入れるだけで、リセットはしません"));
    // Keeps 選択 from taking over as default button when it has the focus; Enter belongs to 選んでリセット.
    buttons->button(QDialogButtonBox::Ok)->setAutoDefault(false);
    reset->setDefault(true);
    layout->addWidget(buttons);
    connect(reset, &QPushButton::clicked, this, &RouteListDialog::acceptAndReset);
    connect(buttons, &QDialogButtonBox::accepted, this, &RouteListDialog::acceptSelected);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(filter_, &QLineEdit::textChanged, this, &RouteListDialog::applyFilter);
    connect(table_, &QTableWidget::cellDoubleClicked, this, &RouteListDialog::acceptSelected);
    resize(820, 420);
    // The empty filter goes through the same path as typed text, which sets the count, the order
    // and the first selected line.
    applyFilter();
    filter_->setFocus();
}

std::optional<std::string> RouteListDialog::selectedRoute() const {
    const int row = table_->currentRow();
    // The current row outlives clearSelection(), so it alone does not prove a choice: with no hits
    // it still names the last line. The row must also be shown and selected.
    if (row < 0 || table_->isRowHidden(row) || !table_->item(row, 0)->isSelected()) return std::nullopt;
    return filterModel_.routes()[static_cast<size_t>(row)].number;
}

int RouteListDialog::shownCount() const {
    int n = 0;
    for (int i = 0; i < table_->rowCount(); ++i) n += table_->isRowHidden(i) ? 0 : 1;
    return n;
}

// Runs at every change of the filter text. The hits are route indexes in the order of the match,
// and so also logical row numbers.
void RouteListDialog::applyFilter() {
    const std::vector<int> hits = filterModel_.matching(filter_->text().toStdString());
    std::vector<bool> shown(static_cast<size_t>(table_->rowCount()), false);
    for (int i : hits) shown[static_cast<size_t>(i)] = true;
    for (int i = 0; i < table_->rowCount(); ++i) table_->setRowHidden(i, !shown[static_cast<size_t>(i)]);
    // The lines in the order of the match: the route of the number typed on top.
    QHeaderView* lines = table_->verticalHeader();
    // Places before this one are already settled, so a line only ever moves up. With hits 5 and 2
    // of six routes, 5 goes to the top, which pushes 2 down to place 3, and 2 then moves to place
    // 1.
    int place = 0;
    for (int i : hits) {
        if (lines->visualIndex(i) != place) lines->moveSection(lines->visualIndex(i), place);
        ++place;
    }
    // Keep a visible line selected, so that Enter chooses it.
    table_->clearSelection();
    if (!hits.empty()) {
        table_->selectRow(hits.front());
        table_->scrollToItem(table_->item(hits.front(), 0));
    }
    count_->setText(filterModel_.routes().empty() ? u("運賃データのフォルダーに系統がありません。")
                                                  : QString::number(hits.size()) + u(" 系統"));
}

void RouteListDialog::acceptSelected() {
    if (selectedRoute()) accept();
}

void RouteListDialog::acceptAndReset() {
    // Set before accepting, so that whoever reacts to the acceptance already sees it; taken back
    // when no line was selected and the dialog stays open.
    reset_ = true;
    acceptSelected();
    if (result() != QDialog::Accepted) reset_ = false;
}

bool RouteListDialog::eventFilter(QObject* watched, QEvent* event) {
    // Up and down in the filter box move through the shown lines.
    if (watched == filter_ && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Down || key->key() == Qt::Key_Up) {
            // Through the lines as they are shown, in the order of the match.
            QHeaderView* lines = table_->verticalHeader();
            const int step = key->key() == Qt::Key_Down ? 1 : -1;
            const int current = table_->currentRow();
            // The search runs over visual places and skips hidden rows. With no current row, Down
            // starts at place 0, while Up starts at -2 and finds nothing. At either end the
            // selection stays where it is.
            for (int v = (current < 0 ? -1 : lines->visualIndex(current)) + step; v >= 0 && v < table_->rowCount();
                 v += step) {
                const int r = lines->logicalIndex(v);
                if (!table_->isRowHidden(r)) {
                    table_->selectRow(r);
                    break;
                }
            }
            // Taken even when no line was left to move to, so the filter box does not act on the
            // key as well.
            return true;
        }
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            acceptAndReset();
            // Not passed on, or the dialog's default button would answer the same key press.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace app
