// Ticket plug-in host of the companion library: reads .4SP files and
// hands their capability record, comment and company names to the program,
// and draws the ticket for a stop. Every call reads the file afresh, so a
// plug-in edited while the program runs is used as it now is.
//
// Set QT_LOGGING_RULES="zuv4.plugin.info=true" to see why a file is refused.
#include "companion/ZeR4Iri.h"
#include "companion/plugin/TicketPlugin.h"
#include "companion/plugin/TicketRenderer.h"
#include "platform/AppPaths.h"
#include "platform/Cp932.h"
#include "platform/Handles.h"

#include <QComboBox>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPlainTextEdit>
#include <QTextEdit>

#include <cstring>
#include <optional>

namespace {

Q_LOGGING_CATEGORY(lcPlugin, "zuv4.plugin", QtWarningMsg)

using companion::plugin::TicketPlugin;

std::string text(const char* cp932) { return cp932 ? platform::cp932::decode(cp932) : std::string(); }

// The plug-in at a path as the program passes it, or nothing when the file
// is not a well-formed plug-in.
std::optional<TicketPlugin> load(const char* path) {
    std::string p = path ? platform::paths::pathFromCp932(path) : std::string();
    auto r = companion::plugin::loadTicketPlugin(p);
    if (!r.plugin) {
        if (r.error.line > 0)
            qCInfo(lcPlugin, "%s:%d: %s", p.c_str(), r.error.line, r.error.message.c_str());
        else
            qCInfo(lcPlugin, "%s: %s", p.c_str(), r.error.message.c_str());
    }
    return std::move(r.plugin);
}

}  // namespace

extern "C" std::int32_t Kv4_GetPlgInfo(const char* path, PlgInfo* info) {
    try {
        auto plugin = load(path);
        if (!plugin || !info) return 0;
        std::memcpy(info, &plugin->info, sizeof(PlgInfo));
        return 1;
    } catch (...) {
        return 0;  // nothing may leave a C function
    }
}

extern "C" void Kv4_SetPlgComment(const char* path, Handle32 textBox) {
    try {
        QObject* target = platform::handles::object(textBox);
        if (!target) return;
        auto plugin = load(path);
        if (!plugin) return;
        QString comment = QString::fromStdString(plugin->commentText());
        if (auto* plain = qobject_cast<QPlainTextEdit*>(target)) {
            plain->setPlainText(comment);
        } else if (auto* rich = qobject_cast<QTextEdit*>(target)) {
            rich->setPlainText(comment);
        } else if (auto* line = qobject_cast<QLineEdit*>(target)) {
            // One line only: the comment's lines follow each other.
            line->setText(QString(comment).replace('\n', ' '));
            line->setCursorPosition(0);
        }
    } catch (...) {}
}

extern "C" void Kv4_SetCorpAddList(const char* path, Handle32 comboBox) {
    try {
        auto* combo = platform::handles::as<QComboBox>(comboBox);
        if (!combo) return;
        auto plugin = load(path);
        if (!plugin) return;
        // Adding names selects none: a list that had no selection keeps none
        // (Qt would select the first name added to an empty list).
        const int selected = combo->currentIndex();
        for (const auto& name : plugin->companies) combo->addItem(QString::fromStdString(name));
        combo->setCurrentIndex(selected);
    } catch (...) {}
}

extern "C" void Kv4_DrawSeiriken(const char* path, Handle32 hdc, char* stopName, const char* date, const char* time,
                                 std::int32_t route, std::int16_t ticketNumber, std::int16_t row,
                                 std::int16_t company) {
    try {
        QPaintDevice* device = platform::handles::device(hdc);
        if (!device) return;
        auto plugin = load(path);
        if (!plugin) return;
        // The stop name is only read: the program takes its buffer back.
        const char* name = stopName;
        companion::plugin::TicketArgs args;
        args.stopName = text(name);
        args.date = text(date);
        args.time = text(time);
        args.route = route;
        args.ticket = ticketNumber;
        args.index = row;
        args.company = company;
        companion::plugin::drawTicket(device, *plugin, args);
    } catch (...) {}
}
