/*
 * A table view with the keys of a spreadsheet, and a delegate that checks text while it is typed.
 * The view does not write to the model for clearing or filling: it emits clearRequested() or
 * fillRequested() and leaves the change to whoever is connected. During an edit, edit() puts the
 * view's event filter on the editor, eventFilter() catches Ctrl+Enter there, and closeEditor()
 * moves down after a plain Enter.
 */
#include "editor/ui/SheetView.h"

#include "editor/model/Route.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QValidator>

namespace editor::ui {

namespace {

// Invalid makes the line edit reject the change and keep its former text, so a refused character
// never appears. The delegate is held as a const pointer, so refused() has to stay a const signal,
// and the delegate must outlive its editors.
class Cp932Validator : public QValidator {
public:
    Cp932Validator(const Cp932Delegate* delegate, QObject* parent) : QValidator(parent), delegate_(delegate) {}
    State validate(QString& input, int&) const override {
        std::string reason = checkName(input.toStdString());
        if (reason.empty()) return Acceptable;
        emit delegate_->refused(QString::fromStdString(reason));
        return Invalid;
    }

private:
    const Cp932Delegate* delegate_;
};

}  // namespace

SheetView::SheetView(QWidget* parent) : QTableView(parent) {
    setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked |
                    QAbstractItemView::EditKeyPressed);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setTabKeyNavigation(true);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
}

// Gives the bounding box, gaps included: cells (2,1) and (4,3) yield rows 2 to 4 and columns 1 to
// 3. Without a selection it is the current cell, and without that either the rectangle stays
// invalid.
CellRect SheetView::selectedRect() const {
    CellRect r;
    const QModelIndexList sel = selectionModel() ? selectionModel()->selectedIndexes() : QModelIndexList{};
    const QModelIndexList cells = sel.isEmpty() && currentIndex().isValid() ? QModelIndexList{currentIndex()} : sel;
    for (const QModelIndex& i : cells) {
        if (!r.valid()) {
            r = {i.row(), i.column(), i.row(), i.column()};
            continue;
        }
        r.top = std::min(r.top, i.row());
        r.left = std::min(r.left, i.column());
        r.bottom = std::max(r.bottom, i.row());
        r.right = std::max(r.right, i.column());
    }
    return r;
}

void SheetView::keyPressEvent(QKeyEvent* e) {
    // Tab moves from cell to cell; Ctrl+Tab and Ctrl+Shift+Tab leave the
    // table for the next or previous control, as where Tab is typed text.
    if ((e->key() == Qt::Key_Tab || e->key() == Qt::Key_Backtab) && e->modifiers().testFlag(Qt::ControlModifier)) {
        const bool back = e->key() == Qt::Key_Backtab || e->modifiers().testFlag(Qt::ShiftModifier);
        // Calls QWidget's version on purpose: the item view's own override would turn this into a
        // Tab key press and move between cells.
        QWidget::focusNextPrevChild(!back);
        return;
    }
    if (state() != EditingState) {
        if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && e->modifiers() == Qt::NoModifier) {
            // Below the last row the sibling is invalid and the current cell stays, but the key is
            // still consumed.
            QModelIndex next = currentIndex().sibling(currentIndex().row() + 1, currentIndex().column());
            if (next.isValid()) setCurrentIndex(next);
            return;
        }
        if ((e->key() == Qt::Key_Delete || e->key() == Qt::Key_Backspace) && e->modifiers() == Qt::NoModifier) {
            emit clearRequested();
            return;
        }
    }
    QTableView::keyPressEvent(e);
}

void SheetView::paintEvent(QPaintEvent* e) {
    QTableView::paintEvent(e);
    // A negative edgeAfter_ means no line, and it is tested first, so the model is needed only
    // once an edge is set. After the last column there is nothing to divide.
    if (edgeAfter_ < 0 || edgeAfter_ >= model()->columnCount() - 1) return;
    const int x = columnViewportPosition(edgeAfter_) + columnWidth(edgeAfter_) - 1;
    QPainter p(viewport());
    p.setPen(QPen(QColor(0x30, 0x30, 0x30), 2));
    p.drawLine(x, 0, x, viewport()->height());
}

bool SheetView::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) {
    // The base call comes first because it creates the editor and installs the delegate's filter;
    // Qt runs the filter installed last before the others.
    const bool started = QTableView::edit(index, trigger, event);
    // Seen before the delegate, which takes every Enter as a commit of one cell.
    if (started && state() == EditingState)
        if (QWidget* editor = QApplication::focusWidget(); editor && viewport()->isAncestorOf(editor))
            editor->installEventFilter(this);
    return started;
}

bool SheetView::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        auto* line = qobject_cast<QLineEdit*>(watched);
        if (line && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            key->modifiers().testFlag(Qt::ControlModifier)) {
            // The text is taken before the editor closes. Closing with the revert hint commits
            // nothing, and returning true keeps the delegate from committing the single cell.
            const QString text = line->text();
            QTableView::closeEditor(line, QAbstractItemDelegate::RevertModelCache);
            emit fillRequested(text);
            return true;
        }
    }
    return QTableView::eventFilter(watched, event);
}

void SheetView::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
    // Enter commits with SubmitModelCache: go on to the cell below, as
    // spreadsheets do.
    QTableView::closeEditor(editor,
                            hint == QAbstractItemDelegate::SubmitModelCache ? QAbstractItemDelegate::NoHint : hint);
    if (hint == QAbstractItemDelegate::SubmitModelCache) {
        QModelIndex next = currentIndex().sibling(currentIndex().row() + 1, currentIndex().column());
        if (next.isValid()) setCurrentIndex(next);
    }
}

QWidget* Cp932Delegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                     const QModelIndex& index) const {
    QWidget* w = QStyledItemDelegate::createEditor(parent, option, index);
    // The line edit owns the validator, which goes when the editor does. Editors of another kind
    // are left unchecked.
    if (auto* line = qobject_cast<QLineEdit*>(w)) line->setValidator(new Cp932Validator(this, line));
    return w;
}

}  // namespace editor::ui
