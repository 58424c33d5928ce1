#pragma once
// A ticket plug-in (.4SP file): a UTF-8 text that describes one kind of
// numbered ticket: its capability record, a comment for the options
// dialog, the company names the console can switch between, and the items
// the ticket is drawn from. A plug-in is only read and drawn, never run.
//
// The format is described in docs/plugin-format.en.md.
#include "companion/ZeR4Iri.h"
#include "companion/plugin/Barcode.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace companion::plugin {

// The first line of every plug-in: identifier, one blank, version.
inline constexpr std::string_view kFormatId = "ZUV4-TICKET-PLUGIN";
inline constexpr int kFormatVersion = 1;

// Limits that keep a hostile or broken file from costing much.
inline constexpr std::size_t kMaxFileBytes = 1024 * 1024;
inline constexpr std::size_t kMaxLineBytes = 4096;
inline constexpr int kMaxTicketSide = 2000;
inline constexpr std::size_t kMaxItems = 256;
inline constexpr std::size_t kMaxCompanies = 100;
inline constexpr std::size_t kMaxCommentLines = 200;

// 0x00BBGGRR, as everywhere in the program; written #RRGGBB in the file.
using Colour = std::int32_t;

// What a placeholder of a text prints.
enum class Field { Stop, Date, Time, Route, Ticket, Index, Company, Year, Month, Day, Hour, Minute, Second };

// A text with placeholders, split into literal runs and fields. A numeric
// field may carry a width: {ticket:2} prints 7 as "07".
struct TextPiece {
    std::string literal;  // used when `field` is empty
    std::optional<Field> field;
    int width = 0;
};
using TextTemplate = std::vector<TextPiece>;

struct Box {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

struct RectItem {
    Box box;
    int line = 1;  // frame width in pixels, drawn inside the box; 0: no frame
    Colour colour = 0;
    std::optional<Colour> fill;
    int radius = 0;
};

struct LineItem {
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    int width = 1;
    Colour colour = 0;
    bool dashed = false;
};

enum class HAlign { Left, Center, Right };
enum class VAlign { Top, Middle, Bottom };
// A text wider than its box is squeezed sideways (condense, as ticket
// printers print long names), made smaller as a whole (shrink), or cut off.
enum class Fit { Condense, Shrink, Clip };

struct TextItem {
    Box box;
    TextTemplate text;
    std::string font = "ＭＳ ゴシック";  // a face name, mapped through platform::fonts
    int size = 12;                       // pixels
    int weight = 400;                    // 100..900, 400 normal, 700 bold
    HAlign align = HAlign::Left;
    VAlign valign = VAlign::Middle;
    Fit fit = Fit::Condense;
    Colour colour = 0;
};

struct BarcodeItem {
    Box box;
    barcode::Symbology symbology = barcode::Symbology::Nw7;
    bool check = true;  // NW-7 modulus 16 / ITF modulus 10
    barcode::Part part = barcode::Part::All;
    int flag = 1;  // outbound (1) or return (2), for the route + flag mode
    char start = 'A';
    char stop = 'A';
    bool digits = false;  // print the digits under the bars
    int digitSize = 8;
    Colour colour = 0;
};

using Item = std::variant<RectItem, LineItem, TextItem, BarcodeItem>;

struct TicketPlugin {
    PlgInfo info{};                    // Reserved is always 0
    std::vector<std::string> comment;  // lines
    std::vector<std::string> companies;
    Colour background = 0xFFFFFF;
    std::vector<Item> items;  // drawn in this order

    // The comment's lines joined with line feeds.
    std::string commentText() const;
};

struct ParseError {
    int line = 0;  // 1-based; 0 for the file as a whole
    std::string message;
};

struct ParseResult {
    std::optional<TicketPlugin> plugin;
    ParseError error;  // when there is no plugin
};

// Reads and checks a whole plug-in text. Anything that is not a well-formed
// plug-in gives no plugin and the first fault found; no input makes it fail
// in any other way.
ParseResult parseTicketPlugin(std::string_view bytes);

// The file at `path` (UTF-8), read as a plug-in. Only a regular file up to
// kMaxFileBytes is read; anything else is an error on line 0.
ParseResult loadTicketPlugin(const std::string& path);

// A text with placeholders compiled for drawing, or the reason it is not
// one (an unknown placeholder, an unclosed brace, a width on a text field).
std::optional<TextTemplate> compileTemplate(std::string_view text, std::string* error);

}  // namespace companion::plugin
