#pragma once
// The system date and time, replaceable by tests.
#include <functional>
#include <string>

namespace platform::clock {

struct DateTime {
    int year = 0, month = 0, day = 0;
    int hour = 0, minute = 0, second = 0;
};

DateTime now();

// "mm-dd-yyyy", the form the ticket date takes.
std::string dateMmDdYyyy(const DateTime& t);
// "yyyy/mm/dd", the form of the fixed ticket date.
std::string dateYyyySlash(const DateTime& t);
// "hh:mm:ss", 24-hour.
std::string timeHhMmSs(const DateTime& t);

using NowHandler = std::function<DateTime()>;
NowHandler setNowHandler(NowHandler handler);

}  // namespace platform::clock
