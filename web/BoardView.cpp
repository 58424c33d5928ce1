/*
 * Turns a board view into compact JSON text, which PassengerServer::publish compares with the last
 * one and sends to the pages only when it differs.
 */
#include "web/BoardView.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace web {
namespace {
QString q(const std::string& s) { return QString::fromStdString(s); }
}  // namespace

QByteArray toJson(const BoardView& v) {
    QJsonArray next;
    for (const std::string& s : v.nextStops) next.append(q(s));
    QJsonArray fares;
    // A pair with the ticket first: ticket 3 with "210" gives [3,"210"], an unlit cell [3,""].
    for (const BoardFare& f : v.fares) fares.append(QJsonArray{f.ticket, q(f.text)});
    QJsonObject o{
        {"routeSet", v.routeSet},
        {"cleared", v.cleared},
        {"route", q(v.route)},
        {"headsign", q(v.headsign)},
        {"stop", q(v.stopName)},
        {"english", q(v.englishName)},
        {"tsugiwa", v.tsugiwa},
        {"switchMs", v.englishSwitchMs},
        {"next", next},
        {"fares", fares},
        {"lamp", v.stopRequested},
    };
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

}  // namespace web
