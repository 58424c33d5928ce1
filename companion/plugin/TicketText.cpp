/*
 * Splits a ticket text such as "No. {ticket:2}" into literal runs and fields, and later prints
 * those pieces for one stop. compileTemplate checks each placeholder against a table of names and
 * reports the first fault it meets; expandText then walks the finished pieces in order and appends
 * what each one prints. Expansion has no error path: a company number outside the list, or a year
 * or hour taken from an unreadable date or time, simply adds nothing. No state is kept between
 * calls.
 */
#include "companion/plugin/TicketText.h"

#include <array>
#include <charconv>
#include <utility>

namespace companion::plugin {
namespace {

struct FieldName {
    std::string_view name;
    Field field;
    bool numeric;
};
// Names are matched exactly, including case. The numeric flag decides whether compileTemplate
// accepts a width, so a field that expandText prints as text must have it false. A new entry needs
// a case in expandText's switch as well.
constexpr std::array<FieldName, 13> kFields = {{
    {"stop", Field::Stop, false},
    {"date", Field::Date, false},
    {"time", Field::Time, false},
    {"route", Field::Route, true},
    {"ticket", Field::Ticket, true},
    {"index", Field::Index, true},
    {"company", Field::Company, false},
    {"year", Field::Year, true},
    {"month", Field::Month, true},
    {"day", Field::Day, true},
    {"hour", Field::Hour, true},
    {"minute", Field::Minute, true},
    {"second", Field::Second, true},
}};

// A run of 1..4 digits at `s[pos..]`, or -1.
int digitsAt(const std::string& s, std::size_t pos, std::size_t count) {
    // Checked before any character is read, so a short string gives -1 rather than a read past its
    // end. A real value is never negative, which keeps -1 unambiguous.
    if (pos + count > s.size()) return -1;
    int v = 0;
    for (std::size_t i = pos; i < pos + count; ++i) {
        if (s[i] < '0' || s[i] > '9') return -1;
        v = v * 10 + (s[i] - '0');
    }
    return v;
}

// Pads with zeros up to the width but never cuts: 7 at width 2 gives "07", 123 at width 2 stays
// "123". The sign is added after the padding and is not counted, so -7 at width 2 gives "-07".
std::string number(std::int64_t v, int width) {
    std::string s = std::to_string(v < 0 ? -v : v);
    if (static_cast<int>(s.size()) < width) s.insert(0, static_cast<std::size_t>(width) - s.size(), '0');
    if (v < 0) s.insert(0, 1, '-');
    return s;
}

// Hours, minutes and seconds of hh:mm:ss; nothing for another text.
std::optional<std::array<int, 3>> parseTime(const std::string& t) {
    // The length test comes first so that the colon positions exist. Only the shape is checked,
    // not the ranges: "25:70:00" is accepted.
    if (t.size() != 8 || t[2] != ':' || t[5] != ':') return std::nullopt;
    int h = digitsAt(t, 0, 2), m = digitsAt(t, 3, 2), s = digitsAt(t, 6, 2);
    if (h < 0 || m < 0 || s < 0) return std::nullopt;
    return std::array<int, 3>{h, m, s};
}

}  // namespace

std::optional<TextTemplate> compileTemplate(std::string_view text, std::string* error) {
    auto fail = [&](std::string why) -> std::optional<TextTemplate> {
        if (error) *error = std::move(why);
        return std::nullopt;
    };
    TextTemplate out;
    std::string literal;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '}') {
            if (i + 1 < text.size() && text[i + 1] == '}') {
                literal.push_back('}');
                ++i;
                continue;
            }
            return fail("対応する「{」のない「}」があります（「}」そのものは「}}」と書きます）");
        }
        if (c != '{') {
            literal.push_back(c);
            continue;
        }
        if (i + 1 < text.size() && text[i + 1] == '{') {
            literal.push_back('{');
            ++i;
            continue;
        }
        // The first closing brace ends the placeholder, and scanning resumes after it. In
        // "{stop}}}" the field takes the first brace and the remaining pair becomes a literal "}".
        std::size_t close = text.find('}', i + 1);
        if (close == std::string_view::npos) return fail("「{」が閉じられていません");
        std::string_view inner = text.substr(i + 1, close - i - 1);
        std::string_view name = inner;
        int width = 0;
        if (auto colon = inner.find(':'); colon != std::string_view::npos) {
            name = inner.substr(0, colon);
            std::string_view w = inner.substr(colon + 1);
            auto [p, ec] = std::from_chars(w.data(), w.data() + w.size(), width);
            // One character that parses as a number of at least 1 leaves just 1 to 9; "{ticket:}",
            // "{ticket:0}" and "{ticket:10}" all fail here.
            if (ec != std::errc() || p != w.data() + w.size() || w.size() != 1 || width < 1)
                return fail("桁数は 1 から 9 の数字 1 文字で書きます: {" + std::string(inner) + "}");
        }
        const FieldName* found = nullptr;
        for (const auto& f : kFields)
            if (f.name == name) found = &f;
        if (!found) return fail("不明なプレースホルダー {" + std::string(inner) + "}");
        if (width > 0 && !found->numeric)
            return fail("桁数を付けられるのは数値のプレースホルダーだけです: {" + std::string(inner) + "}");
        // The pending literal goes out before the field to keep the printed order. The clear
        // afterwards gives the moved-from string a known empty state for the next run.
        if (!literal.empty()) out.push_back(TextPiece{std::move(literal), std::nullopt, 0});
        literal.clear();
        out.push_back(TextPiece{{}, found->field, width});
        i = close;
    }
    if (!literal.empty()) out.push_back(TextPiece{std::move(literal), std::nullopt, 0});
    return out;
}

DateParts parseDate(const std::string& d) {
    // Guarantees that every separator index tested below exists. As with times, month and day
    // ranges are not checked.
    if (d.size() != 10) return {};
    if (d[2] == '-' && d[5] == '-') {  // mm-dd-yyyy
        int m = digitsAt(d, 0, 2), day = digitsAt(d, 3, 2), y = digitsAt(d, 6, 4);
        if (m >= 0 && day >= 0 && y >= 0) return {y, m, day};
    }
    if (d[4] == '/' && d[7] == '/') {  // yyyy/mm/dd
        int y = digitsAt(d, 0, 4), m = digitsAt(d, 5, 2), day = digitsAt(d, 8, 2);
        if (m >= 0 && day >= 0 && y >= 0) return {y, m, day};
    }
    return {};
}

std::string expandText(const TextTemplate& text, const TicketArgs& args, const std::vector<std::string>& companies) {
    std::string out;
    std::optional<DateParts> date;
    // The outer optional says whether parsing was tried, the inner one whether it succeeded, so an
    // unreadable time is parsed only once however many fields ask for it.
    std::optional<std::optional<std::array<int, 3>>> time;
    auto dateParts = [&]() -> const DateParts& {
        if (!date) date = parseDate(args.date);
        return *date;
    };
    auto timeParts = [&]() -> const std::optional<std::array<int, 3>>& {
        if (!time) time = parseTime(args.time);
        return *time;
    };
    for (const auto& piece : text) {
        if (!piece.field) {
            out += piece.literal;
            continue;
        }
        switch (*piece.field) {
        case Field::Stop: out += args.stopName; break;
        case Field::Date: out += args.date; break;
        case Field::Time: out += args.time; break;
        case Field::Route: out += number(args.route, piece.width); break;
        case Field::Ticket: out += number(args.ticket, piece.width); break;
        case Field::Index: out += number(args.index, piece.width); break;
        case Field::Company:
            if (args.company >= 0 && static_cast<std::size_t>(args.company) < companies.size())
                out += companies[static_cast<std::size_t>(args.company)];
            break;
        case Field::Year:
        case Field::Month:
        case Field::Day: {
            const DateParts& d = dateParts();
            // All zeros stands for a date that could not be read, so these fields print nothing
            // instead of "0".
            if (d.year == 0 && d.month == 0 && d.day == 0) break;
            int v = *piece.field == Field::Year ? d.year : *piece.field == Field::Month ? d.month : d.day;
            out += number(v, piece.width);
            break;
        }
        case Field::Hour:
        case Field::Minute:
        case Field::Second: {
            const auto& t = timeParts();
            if (!t) break;
            int v = (*t)[*piece.field == Field::Hour ? 0 : *piece.field == Field::Minute ? 1 : 2];
            out += number(v, piece.width);
            break;
        }
        }
    }
    return out;
}

}  // namespace companion::plugin
