#pragma once
// The values a ticket is drawn with, and the texts they make.
#include "companion/plugin/TicketPlugin.h"

#include <cstdint>
#include <string>
#include <vector>

namespace companion::plugin {

// The drawing call's arguments, texts in UTF-8.
struct TicketArgs {
    std::string stopName;
    std::string date;  // mm-dd-yyyy or yyyy/mm/dd
    std::string time;  // hh:mm:ss
    std::int32_t route = 0;
    std::int16_t ticket = 0;
    std::int16_t index = 0;     // 1-based stop index
    std::int16_t company = -1;  // position in the company list; -1: none
};

// Year, month and day read from either date form; zeros when the text is
// neither.
struct DateParts {
    int year = 0, month = 0, day = 0;
};
DateParts parseDate(const std::string& date);

// The text of a template for these arguments. {company} is empty when the
// company index is -1 or past the list; {year}/{month}/{day} and
// {hour}/{minute}/{second} are empty when the date or time cannot be read.
std::string expandText(const TextTemplate& text, const TicketArgs& args, const std::vector<std::string>& companies);

}  // namespace companion::plugin
