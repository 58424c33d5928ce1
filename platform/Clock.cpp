/*
 * Supplies the current local time and formats it as zero-padded text; an installed handler
 * replaces Qt's clock for now(), while the formatters use only the DateTime they are given.
 */
#include "platform/Clock.h"

#include <QDateTime>

#include <cstdio>

namespace platform::clock {
namespace {
NowHandler& nowHandler() {
    static NowHandler h;
    return h;
}
}  // namespace

DateTime now() {
    if (nowHandler()) return nowHandler()();
    // Read once, so date and time belong to the same instant even at midnight.
    QDateTime t = QDateTime::currentDateTime();
    return {t.date().year(), t.date().month(), t.date().day(), t.time().hour(), t.time().minute(), t.time().second()};
}

std::string dateMmDdYyyy(const DateTime& t) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d-%02d-%04d", t.month, t.day, t.year);
    return buf;
}

std::string dateYyyySlash(const DateTime& t) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d/%02d/%02d", t.year, t.month, t.day);
    return buf;
}

std::string timeHhMmSs(const DateTime& t) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", t.hour, t.minute, t.second);
    return buf;
}

NowHandler setNowHandler(NowHandler h) {
    // Moved out before the slot is overwritten, so the caller can hand it back later; an empty
    // handler restores the system clock.
    NowHandler old = std::move(nowHandler());
    nowHandler() = std::move(h);
    return old;
}

}  // namespace platform::clock
