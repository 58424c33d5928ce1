// The ticket plug-in reader (.4SP): any bytes give a plug-in or a fault
// with its line, never a crash. What it accepts keeps the promises the
// host relies on (a ticket of 1..2000 pixels a side, a company count that
// matches the list, every item inside the ticket), and drawing it, for
// ordinary and for extreme arguments, never paints outside the ticket.
#include "FuzzCheck.h"

#include "companion/plugin/TicketPlugin.h"
#include "companion/plugin/TicketRenderer.h"
#include "companion/plugin/TicketText.h"

#include <QGuiApplication>
#include <QImage>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <variant>

namespace plugin = companion::plugin;

namespace {

bool inside(const plugin::Box& b, int w, int h) {
    return b.x >= 0 && b.y >= 0 && b.width >= 1 && b.height >= 1 && b.x + b.width <= w && b.y + b.height <= h;
}

// The argument sets every accepted plug-in is drawn with.
const plugin::TicketArgs kArgs[] = {
    {"市役所前", "04-01-2024", "08:15:00", 12, 7, 3, 0},
    {std::string(300, 'W') + "停留所", "garbage", "", INT32_MAX, INT16_MIN, INT16_MAX, 99},
    {"", "2024/13/45", "99:99:99", -1, -1, 0, -1},
};

constexpr std::uint32_t kOutside = 0xFFFF00FF;  // a colour no ticket uses here
constexpr int kMargin = 3;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    static std::unique_ptr<QGuiApplication> app = std::make_unique<QGuiApplication>(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    plugin::ParseResult parsed = plugin::parseTicketPlugin(bytes);
    if (!parsed.plugin) {
        FUZZ_CHECK(!parsed.error.message.empty());
        FUZZ_CHECK(parsed.error.line >= 0);
        return 0;
    }
    const plugin::TicketPlugin& p = *parsed.plugin;
    const int w = p.info.PrevWidth, h = p.info.PrevHeight;
    FUZZ_CHECK(p.info.Reserved == 0);
    FUZZ_CHECK(w >= 1 && w <= plugin::kMaxTicketSide && h >= 1 && h <= plugin::kMaxTicketSide);
    FUZZ_CHECK(p.info.CorpCount == static_cast<std::int32_t>(p.companies.size()));
    FUZZ_CHECK(p.companies.size() <= plugin::kMaxCompanies);
    FUZZ_CHECK(p.comment.size() <= plugin::kMaxCommentLines);
    FUZZ_CHECK(p.items.size() <= plugin::kMaxItems);
    for (const plugin::Item& item : p.items) {
        if (const auto* r = std::get_if<plugin::RectItem>(&item)) FUZZ_CHECK(inside(r->box, w, h));
        if (const auto* t = std::get_if<plugin::TextItem>(&item)) FUZZ_CHECK(inside(t->box, w, h));
        if (const auto* b = std::get_if<plugin::BarcodeItem>(&item)) FUZZ_CHECK(inside(b->box, w, h));
        if (const auto* l = std::get_if<plugin::LineItem>(&item))
            FUZZ_CHECK(l->x1 >= 0 && l->x1 <= w && l->x2 >= 0 && l->x2 <= w && l->y1 >= 0 && l->y1 <= h && l->y2 >= 0 &&
                       l->y2 <= h);
    }

    // Drawn onto a surface a little larger than the ticket: the margin must
    // keep its colour.
    QImage surface(w + kMargin, h + kMargin, QImage::Format_ARGB32);
    for (const plugin::TicketArgs& args : kArgs) {
        surface.fill(kOutside);
        FUZZ_CHECK(plugin::drawTicket(&surface, p, args));
        for (int y = 0; y < surface.height(); ++y)
            for (int x = y < h ? w : 0; x < surface.width(); ++x) FUZZ_CHECK(surface.pixel(x, y) == kOutside);
    }
    return 0;
}
