/*
 * Presents the route held by a RouteDocument as three tables for the views, without keeping a copy
 * of its data. Reads go straight to the document's current route, so a change is seen as soon as a
 * view asks again. Writes hand the typed text, or a changed copy of an announcement, to a setter
 * of the document, and done() turns the error string that comes back into success or a refused()
 * signal. The setData methods emit no dataChanged of their own, so refresh() has to follow a
 * change before the views repaint it.
 */
#include "editor/ui/RouteModels.h"

#include "platform/NameReadings.h"

#include <QBrush>
#include <QColor>
#include <QFont>

namespace editor::ui {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }
std::string s(const QVariant& v) { return v.toString().toStdString(); }
QBrush brush(unsigned rgb) { return QBrush(QColor::fromRgb(rgb)); }

// A stop name as a label of the fare grid: a name may hold up to 65,535
// bytes, and a label that long would push the fares out of sight (and take
// seconds to measure).
QString nameLabel(const std::string& name, std::size_t kLabelChars = 24) {
    // A QString unit takes at most three bytes of UTF-8, so with a limit of 24 the first 96 bytes
    // hold at least 31 whole units. A character split by the byte cut therefore lies beyond the 24
    // that are kept and does not show up as a broken one.
    QString n = q(name.size() > 4 * kLabelChars ? name.substr(0, 4 * kLabelChars) : name);
    if (std::size_t(n.size()) > kLabelChars || name.size() > 4 * kLabelChars)
        n = n.left(qsizetype(kLabelChars)) + QChar(0x2026);
    return n;
}

}  // namespace

// A changed size needs a reset, which makes a view drop its selection and current cell; with an
// equal size the change signals below leave both in place. rows_ and columns_ start at -1, so the
// first call resets.
void RouteModel::refresh() {
    const int r = rowCount(), c = columnCount();
    if (r != rows_ || c != columns_) {
        beginResetModel();
        endResetModel();
        rows_ = r;
        columns_ = c;
        return;
    }
    // An empty table has no corner indexes to report. The headers are announced apart from the
    // cells because stop names, ticket numbers and column titles appear there and can change while
    // the size stays the same.
    if (r > 0 && c > 0) emit dataChanged(index(0, 0), index(r - 1, c - 1));
    emit headerDataChanged(Qt::Vertical, 0, std::max(0, r - 1));
    emit headerDataChanged(Qt::Horizontal, 0, std::max(0, c - 1));
}

Qt::ItemFlags RouteModel::flags(const QModelIndex& index) const {
    return QAbstractTableModel::flags(index) | Qt::ItemIsEditable;
}

// An empty string means the edit was done. The result is also what setData returns to the view, so
// a refusal has to come back as false.
bool RouteModel::done(const std::string& error) {
    if (error.empty()) return true;
    emit refused(q(error));
    return false;
}

// ---- stops ----

std::vector<RouteDocument::StopColumn> StopsModel::columns() const {
    // The order here is the order of the view's columns, and data(), setData() and headerData()
    // all look their column up in it. With sound column 30 and information columns 31 and 32 there
    // are six columns, and view column 4 stands for cell 31. Without a sound column the
    // information columns move one to the left.
    std::vector<RouteDocument::StopColumn> c = {{StopField::Name}, {StopField::Reading}, {StopField::Ticket}};
    const Route& r = doc_.route();
    if (r.stepSoundColumn() > 0) c.push_back({StopField::Cell, r.stepSoundColumn()});
    for (int info : r.infoColumns) c.push_back({StopField::Cell, info});
    return c;
}

int StopsModel::rowCount(const QModelIndex&) const { return static_cast<int>(doc_.route().stops.size()); }
int StopsModel::columnCount(const QModelIndex&) const { return static_cast<int>(columns().size()); }

QVariant StopsModel::data(const QModelIndex& index, int role) const {
    // Views ask for many roles per cell; those not answered here leave before the column list is
    // built and the dictionary consulted.
    if (role != Qt::DisplayRole && role != Qt::EditRole && role != Qt::ToolTipRole && role != Qt::ForegroundRole)
        return {};
    const Stop& st = doc_.route().stops.at(static_cast<size_t>(index.row()));
    const auto col = columns().at(static_cast<size_t>(index.column()));
    // A stop without a reading of its own is read by the user's reading
    // dictionary when it holds the name: shown in grey, marked as its.
    const platform::reading::NameReading* fromDictionary = nullptr;
    const auto dictionary = platform::reading::nameReadings();
    if (col.field == StopField::Reading && st.Reading.empty() && dictionary)
        fromDictionary = dictionary->find(st.StopName);
    if (role == Qt::ForegroundRole) return fromDictionary ? QVariant(brush(0x707070)) : QVariant();
    if (role == Qt::ToolTipRole) {
        if (fromDictionary)
            return QStringLiteral("読み辞書の読み「%1」（ここに書いた読みが優先されます）")
                .arg(q(fromDictionary->reading));
        if (col.field == StopField::Reading) return QStringLiteral("放送で ｜名前《読み》 として読ませるかな");
        return {};
    }
    // The edit role falls through to the stop's own, empty reading. The editor thus opens blank,
    // and the dictionary's reading is not committed as if it had been typed for this stop.
    if (fromDictionary && role == Qt::DisplayRole) return QStringLiteral("辞書: %1").arg(q(fromDictionary->reading));
    // Numbers are edited as text too, so that the document can name what is
    // wrong. Long texts are shown by their beginning (laying out 32,000
    // characters on every repaint would take the edits' time), edited whole.
    const bool shown = role == Qt::DisplayRole;
    switch (col.field) {
    case StopField::Name: return shown ? nameLabel(st.StopName, 64) : q(st.StopName);
    case StopField::Reading: return shown ? nameLabel(st.Reading, 64) : q(st.Reading);
    case StopField::Ticket: return QString::number(st.TicketNumber);
    case StopField::Cell: return QString::number(st.Cells[static_cast<size_t>(col.cell)]);
    }
    return {};
}

bool StopsModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole) return false;
    const auto col = columns().at(static_cast<size_t>(index.column()));
    switch (col.field) {
    case StopField::Name: return done(doc_.setStopName(index.row(), s(value)));
    case StopField::Reading: return done(doc_.setReading(index.row(), s(value)));
    case StopField::Ticket: return done(doc_.setTicketNumber(index.row(), s(value)));
    case StopField::Cell: return done(doc_.setCell(index.row(), col.cell, s(value)));
    }
    return false;
}

QVariant StopsModel::headerData(int section, Qt::Orientation o, int role) const {
    if (role != Qt::DisplayRole) return QAbstractTableModel::headerData(section, o, role);
    if (o == Qt::Vertical) return section + 1;
    const auto cols = columns();
    // columns() follows the route at once, while a view learns of fewer columns at the next
    // refresh(), so a section past the end gets no title.
    if (section < 0 || section >= static_cast<int>(cols.size())) return {};
    const auto col = cols[static_cast<size_t>(section)];
    switch (col.field) {
    case StopField::Name: return QStringLiteral("停留所名");
    case StopField::Reading: return QStringLiteral("読み");
    case StopField::Ticket: return QStringLiteral("整理券");
    case StopField::Cell:
        if (col.cell == doc_.route().stepSoundColumn()) return QStringLiteral("効果音(%1)").arg(col.cell);
        return QStringLiteral("情報(%1)").arg(col.cell);
    }
    return {};
}

// ---- fares ----

int FareModel::rowCount(const QModelIndex&) const { return static_cast<int>(doc_.route().stops.size()); }
int FareModel::columnCount(const QModelIndex&) const {
    // Without stops there are no rows to hold fares, so the columns go as well.
    return doc_.route().stops.empty() ? 0 : doc_.route().fareColumnCount();
}

QVariant FareModel::data(const QModelIndex& index, int role) const {
    const Route& r = doc_.route();
    // Tickets and their cells count from 1 in this grid: view column 0 is cell 1. setData() adds
    // the same one.
    const int row = index.row(), cell = index.column() + 1;
    const int v = r.stops.at(static_cast<size_t>(row)).Cells[static_cast<size_t>(cell)];
    const bool issued = cell <= r.issuedBefore(row);
    const CellIssue issue = cellIssue(r, row, cell);
    switch (role) {
    case Qt::DisplayRole:
        // A zero is blank only where the ticket is not issued yet. With issuedBefore(row) at 3, a
        // zero in cell 3 shows as 0 and a zero in cell 4 as nothing, while a value other than zero
        // in cell 4 still shows.
        if (!issued && v == 0) return QString();  // the empty half of the triangle
        return v;
    // Qt's default delegate picks the editor by the type of this value: a string gets a line edit,
    // an int would get a spin box, which the Ctrl+Enter handling in SheetView does not recognise.
    case Qt::EditRole: return QString::number(v);  // typed as text, checked by the document
    case Qt::TextAlignmentRole: return int(Qt::AlignRight | Qt::AlignVCenter);
    case Qt::BackgroundRole:
        // The first match wins, so a suspicious cell is red whatever else holds for it, and the
        // board or stored colour is left for issued fares. Cell 30 of a fare column is grey before
        // its ticket is issued and tinted as stored afterwards.
        if (issue != CellIssue::None) return brush(colours::kSuspicious);
        if (!r.isFareColumn(cell)) return brush(colours::kOther);
        if (!issued) return brush(colours::kNotIssued);
        return brush(cell <= kBoardCells ? colours::kBoard : colours::kStored);
    case Qt::ToolTipRole: {
        QString tip = QStringLiteral("%1 で整理券 %2 番のお客様の運賃")
                          .arg(nameLabel(r.stops[static_cast<size_t>(row)].StopName))
                          .arg(cell);
        if (issue != CellIssue::None) tip += "\n" + q(describeCell(r, row, cell));
        if (!r.isFareColumn(cell)) tip += QStringLiteral("\nこの列は運賃以外（効果音・情報）に使われています");
        if (cell > kBoardCells) tip += QStringLiteral("\n25番以降は表示器に出ず、ファイルに記録されるだけです");
        return tip;
    }
    default: return {};
    }
}

bool FareModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole) return false;
    return done(doc_.setCell(index.row(), index.column() + 1, s(value)));
}

QVariant FareModel::headerData(int section, Qt::Orientation o, int role) const {
    const Route& r = doc_.route();
    if (o == Qt::Horizontal) {
        if (role == Qt::DisplayRole) return section + 1;
        // Sections count from 0: with 24 board cells, 0 to 23 are bold, and section 24, which is
        // ticket 25, is the first described as recorded only.
        if (role == Qt::FontRole && section < kBoardCells) {
            QFont f;
            f.setBold(true);
            return f;
        }
        if (role == Qt::ToolTipRole)
            return section < kBoardCells ? QStringLiteral("整理券 %1 番（表示器のコマ %1）").arg(section + 1)
                                         : QStringLiteral("整理券 %1 番（記録のみ）").arg(section + 1);
        return QAbstractTableModel::headerData(section, o, role);
    }
    if (role == Qt::DisplayRole && section >= 0 && section < static_cast<int>(r.stops.size())) {
        const Stop& st = r.stops[static_cast<size_t>(section)];
        return QStringLiteral("%1 %2 [%3]").arg(section + 1).arg(nameLabel(st.StopName)).arg(st.TicketNumber);
    }
    return QAbstractTableModel::headerData(section, o, role);
}

// ---- announcements ----

int AnnouncementsModel::rowCount(const QModelIndex&) const {
    return static_cast<int>(doc_.route().announcements.size());
}
int AnnouncementsModel::columnCount(const QModelIndex&) const { return 3; }

Qt::ItemFlags AnnouncementsModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = RouteModel::flags(index);
    // The link column is a check box without a text editor. A click on it reaches setData() with
    // CheckStateRole, not EditRole.
    if (index.column() == 1) f = (f & ~Qt::ItemIsEditable) | Qt::ItemIsUserCheckable;
    return f;
}

QVariant AnnouncementsModel::data(const QModelIndex& index, int role) const {
    const media::AnnouncementEntry& e = doc_.route().announcements.at(static_cast<size_t>(index.row()));
    switch (index.column()) {
    case 0:
        if (role == Qt::DisplayRole || role == Qt::EditRole) return q(e.Text);
        if (role == Qt::ToolTipRole) return QStringLiteral("読みは 漢字《かな》 または ｜語《かな》 で書きます");
        break;
    case 1:
        // A flag other than 1 shows as unchecked. Ticking the box stores 1 and clearing it stores
        // 0, so such a value is lost once the box is used.
        if (role == Qt::CheckStateRole) return e.LinkFlag == 1 ? Qt::Checked : Qt::Unchecked;
        if (role == Qt::ToolTipRole) return QStringLiteral("オン: この放送で運賃表示もデータ送りします");
        break;
    case 2:
        if (role == Qt::DisplayRole || role == Qt::EditRole) return QString::number(e.SoundFlag);
        if (role == Qt::ToolTipRole) return QStringLiteral("放送前のチャイム 1・2・3（ほかの値: なし）");
        break;
    }
    return {};
}

bool AnnouncementsModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    // Works on a copy, since the document replaces a whole announcement at a time. The two fields
    // not being edited keep their values, and a refusal leaves the route as it was.
    media::AnnouncementEntry e = doc_.route().announcements.at(static_cast<size_t>(index.row()));
    if (index.column() == 1 && role == Qt::CheckStateRole) {
        e.LinkFlag = value.toInt() == Qt::Checked ? 1 : 0;
    } else if (role == Qt::EditRole && index.column() == 0) {
        e.Text = s(value);
    } else if (role == Qt::EditRole && index.column() == 2) {
        // setAnnouncement() takes a finished entry, not text, so the number is parsed here; a
        // parse error is reported and ends the edit before the document is touched.
        if (!done(parseValue(s(value), e.SoundFlag))) return false;
    } else {
        return false;
    }
    return done(doc_.setAnnouncement(index.row(), e));
}

QVariant AnnouncementsModel::headerData(int section, Qt::Orientation o, int role) const {
    if (role != Qt::DisplayRole) return QAbstractTableModel::headerData(section, o, role);
    if (o == Qt::Vertical) return section + 1;
    switch (section) {
    case 0: return QStringLiteral("放送文");
    case 1: return QStringLiteral("連動");
    case 2: return QStringLiteral("チャイム");
    }
    return {};
}

}  // namespace editor::ui
