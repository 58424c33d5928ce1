// Zuv4Editor: makes and checks a route's fare table and announcements.
//
//   Zuv4Editor [--broadcast-folder DIR] [FILE]
//     FILE: a fare file (.hy3), a fare CSV or a broadcast file; DIR: where a
//     fare file's broadcast file is (the simulator passes its own folder)
#include "editor/ui/EditorWindow.h"

#include <QApplication>
#include <QTimer>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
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
