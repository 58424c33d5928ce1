#include "app/ui/EditorLink.h"

#include "app/ui/Simulator.h"
#include "simlink/SimulatorLink.h"
#include "platform/AppPaths.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QShortcut>

#include <cstdio>

namespace app {

namespace {

// A folder option as an absolute folder ending in "/": an empty or relative
// text is taken from the simulator's working folder, as its loads take it.
std::string absoluteFolder(const std::string& text) {
    const QString folder = QString::fromStdString(dataFolder(text));
    QString path = QDir::current().absoluteFilePath(folder.isEmpty() ? QStringLiteral(".") : folder);
    path = QDir::cleanPath(path);
    if (!path.endsWith('/')) path += '/';
    return path.toStdString();
}

// The fare file of the route on the board, if one was loaded.
QString currentFareFile(Simulator& s) {
    const ConsoleState& st = s.logic().state();
    if (st.RecordCount == 0) return {};
    const QString path = QString::fromStdString(absoluteFolder(s.options().fareFolder()) + st.RouteFileName + ".hy3");
    return QFileInfo::exists(path) ? path : QString();
}

}  // namespace

bool startRouteEditor(const QString& file, const QString& broadcastFolder) {
    const QString program = QString::fromStdString(platform::paths::executableDir()) + "/Zuv4Editor";
    QStringList args;
    if (!file.isEmpty() && !broadcastFolder.isEmpty()) args << QStringLiteral("--broadcast-folder") << broadcastFolder;
    if (!file.isEmpty()) args << file;
    return QProcess::startDetached(program, args);
}

void startEditorLink(Simulator& s) {
    simlink::Server::Handlers h;
    h.folders = [&s] {
        return simlink::Folders{absoluteFolder(s.options().fareFolder()),
                                absoluteFolder(s.options().broadcastFolder())};
    };
    h.shown = [&s] {
        const ConsoleState& st = s.logic().state();
        return st.RecordCount > 0 ? std::pair<std::string, int>{st.RouteNumber, st.CurrentIndex + 1}
                                  : std::pair<std::string, int>{};
    };
    h.reset = [&s](const std::string& route, int section, int row) {
        // As if typed on the keypad and reset there, then stepped forward
        // to the stop asked for with データ送り, so that everything that
        // follows the operator's steps (the position line, a timed run)
        // follows these too.
        s.console().Label2(0)->setText(QString::fromStdString(route));
        s.console().Label2(2)->setText(QString::number(section));
        s.logic().ResetRoute(1);
        const ConsoleState& st = s.logic().state();
        for (int at = section;
             at < row && st.RouteNumber == route && st.CurrentIndex + 1 < st.RecordCount && st.CurrentIndex + 1 == at;
             ++at)
            s.console().Command2(1)->click();
        s.display().raise();
        s.console().raise();
        s.console().activateWindow();
    };
    h.busy = [] {
        return QApplication::activeModalWidget()
                   ? std::string("シミュレーターでダイアログが開いています。閉じてからもう一度試してください")
                   : std::string();
    };
    auto* server = new simlink::Server(h, &s);
    std::string error;
    if (!server->listen(error)) {
        std::fprintf(stderr, "Zuv4: 路線エディターとのリンクを開けません: %s\n", error.c_str());
        delete server;
    }

    // The broadcast folder of the options goes along: it need not be the fare
    // file's, and the editor saves the announcements back where they came from.
    auto open = [&s] {
        startRouteEditor(currentFareFile(s), QString::fromStdString(absoluteFolder(s.options().broadcastFolder())));
    };
    auto* key = new QShortcut(QKeySequence(Qt::Key_E), &s.console());
    key->setContext(Qt::ApplicationShortcut);
    key->setWhatsThis(QString::fromUtf8("路線エディターを開く"));
    QObject::connect(key, &QShortcut::activated, &s, open);
    QAction* entry = s.console().MnuHide()->addAction(QString::fromUtf8("路線エディター(&E)..."));
    QObject::connect(entry, &QAction::triggered, &s, open);
}

}  // namespace app
