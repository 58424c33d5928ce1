#pragma once
// 路線一覧: the routes of the fare folder, filtered as the operator types a
// route number or part of a stop name in kana or kanji. Choosing one gives
// its route number; the console fills the entry frame in front with it.
#include "app/logic/RouteCatalog.h"

#include <QDialog>

#include <memory>
#include <optional>
#include <string>

class QLabel;
class QLineEdit;
class QTableWidget;

namespace app {

class RouteListDialog : public QDialog {
    Q_OBJECT
public:
    // The routes of a kept index (RouteIndex), filtered by their readings.
    explicit RouteListDialog(std::shared_ptr<const RouteFilter> routes, QWidget* parent = nullptr);

    QLineEdit* filterBox() const { return filter_; }
    QTableWidget* table() const { return table_; }
    // The route of the selected line, when one is selected.
    std::optional<std::string> selectedRoute() const;
    // True when the route was chosen with 選んでリセット (Enter): the
    // console resets to it at once.
    bool resetChosen() const { return reset_; }
    // Rows shown for the current filter text.
    int shownCount() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyFilter();
    void acceptSelected();
    void acceptAndReset();

    std::shared_ptr<const RouteFilter> index_;
    const RouteFilter& filterModel_;
    QLineEdit* filter_ = nullptr;
    QTableWidget* table_ = nullptr;
    QLabel* count_ = nullptr;
    bool reset_ = false;
};

}  // namespace app
