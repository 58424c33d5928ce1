/*
 * Ties the simulator's two windows to the platform's help functions. One function binds the help
 * key, the other fills a submenu, and both pass on reportFailure, so that a failure text ends in a
 * message box.
 */
#include "app/ui/Help.h"

#include "app/ui/Form1.h"
#include "app/ui/FrmCtl.h"
#include "app/ui/Simulator.h"
#include "platform/MessageBox.h"
#include "platform/ui/Help.h"

#include <QMenu>
#include <QShortcut>

namespace app {

namespace {

const QString kProgram = QStringLiteral("Zuv4 運賃表示器シミュレーター");

void reportFailure(const QString& text) {
    platform::showMessage(text.toStdString(), platform::MsgButtons::Ok, platform::MsgIcon::Exclamation);
}

}  // namespace

void wireHelpKey(Simulator& simulator) {
    auto* key = new QShortcut(QKeySequence::HelpContents, &simulator.console());
    // The shortcut belongs to the console; the application context lets it fire while the display
    // window has the focus too.
    key->setContext(Qt::ApplicationShortcut);
    key->setWhatsThis(QStringLiteral("ユーザーズガイド"));
    QObject::connect(key, &QShortcut::activated, &simulator, [] { platform::help::openUserGuide(reportFailure); });
}

void addHelpMenu(QMenu& menu, Simulator& simulator) {
    QMenu* help = menu.addMenu(QStringLiteral("ヘルプ(&H)"));
    // The keys are collected when the callback runs, so simulator must outlive the menu.
    platform::help::addHelpEntries(
        help, &simulator.console(), kProgram,
        [&simulator] {
            return platform::help::keysOf({&simulator.console(), &simulator.display()});
        },
        reportFailure);
}

}  // namespace app
