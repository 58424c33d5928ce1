#pragma once
// A table view that answers the keyboard as a spreadsheet does: typing
// starts an edit of the current cell, Enter commits and moves down, Tab
// moves right, Ctrl+Tab leaves the table, Delete asks to clear the
// selection, Ctrl+Enter in an edit
// asks to fill the whole selection with the text typed; and the text
// editors it opens refuse characters that code page 932 cannot hold,
// naming them.
#include <QStyledItemDelegate>
#include <QTableView>

namespace editor::ui {

struct CellRect {
    int top = -1, left = -1, bottom = -1, right = -1;
    bool valid() const { return top >= 0; }
};

class SheetView : public QTableView {
    Q_OBJECT
public:
    explicit SheetView(QWidget* parent = nullptr);
    // The rectangle around the selection (the current cell without one).
    CellRect selectedRect() const;
    // Draws a clear line after column `column` (0-based; -1 for none).
    void setEdgeAfterColumn(int column) { edgeAfter_ = column; }
    using QTableView::edit;

signals:
    void clearRequested();
    void fillRequested(const QString& text);
    void refused(const QString& reason);

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    int edgeAfter_ = -1;
};

// Line editors whose text must fit code page 932.
class Cp932Delegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

signals:
    void refused(const QString& reason) const;
};

}  // namespace editor::ui
