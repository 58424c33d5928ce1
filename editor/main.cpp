// Zuv4Editor: makes and checks a route's fare table and announcements.
//
//   Zuv4Editor [FILE]   FILE: a fare file (.hy3), a fare CSV or a broadcast file
#include "editor/ui/EditorWindow.h"

#include <QApplication>
#include <QIcon>
#include <QTimer>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("Zuv4Editor");
    QGuiApplication::setDesktopFileName("io.github.zuv4.Zuv4Editor");
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128, 256}) icon.addFile(QString(":/editor-icons/%1.png").arg(size));
    QApplication::setWindowIcon(icon);
    editor::ui::EditorWindow window;
    window.show();
    const QStringList args = QApplication::arguments();
    if (args.size() > 1) {
        const QString path = args.at(1);
        QTimer::singleShot(0, &window, [&window, path] { window.openPath(path); });
    }
    return app.exec();
}
