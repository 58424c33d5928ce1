// Zuv4Editor: makes and checks a route's fare table and announcements.
//
//   Zuv4Editor [--help] [--version] [--broadcast-folder DIR] [FILE]
//     FILE: a fare file (.hy3), a fare CSV or a broadcast file; DIR: where a
//     fare file's broadcast file is (the simulator passes its own folder)
#include "editor/ui/EditorWindow.h"
#include "platform/CommandLine.h"

#include <QApplication>
#include <QTimer>

#include <iostream>
#include <optional>

namespace {
const platform::commandline::Program kEditor{
    "Zuv4Editor",
    "Usage: Zuv4Editor [--help] [--version] [--broadcast-folder DIR] [FILE] [Qt options]\n"
    "\n"
    "Zuv4Editor makes and checks a route's fare table and announcements for the\n"
    "Zuv4 simulator.\n"
    "\n"
    "  FILE                     a fare file (.hy3), a fare CSV or a broadcast file\n"
    "                           (NNtp.csv) to open\n"
    "  --broadcast-folder DIR   where the fare file's broadcast file is\n"
    "  --help                   show this text and exit\n"
    "  --version                show the version and exit\n"
    "\n"
    "Qt's own options, such as -platform xcb, are passed to Qt. F1 opens the\n"
    "user's guide; see also Zuv4(1) and hy3(1).\n",
    {"--broadcast-folder"},
    1};
}  // namespace

int main(int argc, char** argv) {
    if (auto code = platform::commandline::handle(kEditor, argc, argv, std::cout, std::cerr)) return *code;
    std::optional<platform::commandline::NoDisplayGuard> noDisplay(std::in_place, "Zuv4Editor");
    QApplication app(argc, argv);
    noDisplay.reset();
    editor::ui::setUpEditorApplication();
    editor::ui::EditorWindow window;
    window.show();
    QStringList args = QApplication::arguments().mid(1);
    QString broadcastFolder;
    if (args.size() > 1 && args.at(0) == QLatin1String("--broadcast-folder")) {
        broadcastFolder = args.at(1);
        args = args.mid(2);
    }
    if (!args.isEmpty()) {
        const QString path = args.at(0);
        QTimer::singleShot(0, &window, [&window, path, broadcastFolder] { window.openPath(path, broadcastFolder); });
    }
    return app.exec();
}
