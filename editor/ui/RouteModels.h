#pragma once
// Table models over the route being edited: the stops, the fare grid and
// the announcements. Edits go through the document, so each is a step of
// its history; a refused edit is reported with refused() and changes
// nothing.
#include "editor/model/RouteDocument.h"

#include <QAbstractTableModel>

namespace editor::ui {

class RouteModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit RouteModel(RouteDocument& doc, QObject* parent = nullptr) : QAbstractTableModel(parent), doc_(doc) {}
    // Brings the views up to date after the document changed.
    void refresh();
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    RouteDocument& document() { return doc_; }

signals:
    void refused(const QString& reason);

protected:
    // Reports a refused edit; true when the edit was done.
    bool done(const std::string& error);
    RouteDocument& doc_;

private:
    int rows_ = -1, columns_ = -1;
};

// Stops: name, reading, ticket number, then the sound column and the
// information columns of the route.
class StopsModel : public RouteModel {
    Q_OBJECT
public:
    using RouteModel::RouteModel;
    std::vector<RouteDocument::StopColumn> columns() const;
    int rowCount(const QModelIndex& = {}) const override;
    int columnCount(const QModelIndex& = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;
};

// Fares: a row per stop, a column per ticket number. Board cells (1..24)
// are white, cells only stored are tinted, cells of tickets not issued yet
// are grey, suspicious cells red, columns holding other values blue.
class FareModel : public RouteModel {
    Q_OBJECT
public:
    using RouteModel::RouteModel;
    int rowCount(const QModelIndex& = {}) const override;
    int columnCount(const QModelIndex& = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;
};

// Announcements: text, link flag, sound flag.
class AnnouncementsModel : public RouteModel {
    Q_OBJECT
public:
    using RouteModel::RouteModel;
    int rowCount(const QModelIndex& = {}) const override;
    int columnCount(const QModelIndex& = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
};

// The colours of the fare grid, for the window's legend and the tests.
namespace colours {
inline constexpr unsigned kBoard = 0xFFFFFF;
inline constexpr unsigned kStored = 0xF4EEDC;
inline constexpr unsigned kNotIssued = 0xDCDCDC;
inline constexpr unsigned kOther = 0xDCE8F8;
inline constexpr unsigned kSuspicious = 0xFFB4B4;
}  // namespace colours

}  // namespace editor::ui
