#include "platform/Fonts.h"

#include <map>

namespace platform::fonts {

std::string family(const std::string& faceName) {
    // IPA Gothic and IPA Mincho are metric twins of the Windows faces. The
    // ticket-number face only needs full-width digits, which IPA Gothic has.
    // Marlett's close cross is drawn as a plain multiplication sign by the
    // button that uses it, so any face will do.
    static const std::map<std::string, std::string> map = {
        {kMsGothic, "IPAGothic"},     {"MS Gothic", "IPAGothic"}, {kMsMincho, "IPAMincho"},
        {"MS Mincho", "IPAMincho"},   {kMsPGothic, "IPAPGothic"}, {"MS PGothic", "IPAPGothic"},
        {kTicketDigits, "IPAGothic"}, {kMarlett, "IPAGothic"},
    };
    auto it = map.find(faceName);
    return it == map.end() ? faceName : it->second;
}

}  // namespace platform::fonts
