#pragma once
// A small picture of the fare board as it will show one stop: the stop's
// name, and the 24 fare cells in three rows of eight with their ticket
// numbers, each cell lighting at most three digits (1200 lights "200"),
// blank for 0 and below the section the board starts at. A cell the board
// cannot show as typed is framed red; the cell being edited yellow.
#include "editor/model/Route.h"

#include <QWidget>

namespace editor::ui {

class BoardPreview : public QWidget {
    Q_OBJECT
public:
    explicit BoardPreview(QWidget* parent = nullptr);
    // Shows stop `row` (0-based; none when out of range) of `route`, from
    // cell `section` on, with cell `current` (0: none) marked.
    void show(const Route& route, int row, int section, int current);
    // What cell `cell` (1..24) lights now ("" for a blank cell).
    QString cellText(int cell) const { return texts_.value(cell - 1); }
    QString stopName() const { return name_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    QString name_;
    QStringList texts_;   // cells 1..24
    QList<bool> beyond_;  // the cell cannot show its fare
    int current_ = 0;
};

}  // namespace editor::ui
