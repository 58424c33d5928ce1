#include "app/ui/Startup.h"

#include "platform/QtTranslations.h"
#include "platform/ui/SpeechDialog.h"

#include <QApplication>
#include <QIcon>

namespace app {

void setUpApplication() {
    QApplication::setApplicationName("Zuv4");
    // The menu entry and the icon that window systems show for our windows.
    QGuiApplication::setDesktopFileName("io.github.zuv4.Zuv4");
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128, 256}) icon.addFile(QString(":/icons/%1.png").arg(size));
    QApplication::setWindowIcon(icon);
    // Closing the console ends the program, not the last window.
    QApplication::setQuitOnLastWindowClosed(false);
    // Qt's own dialog texts in Japanese, as ours are.
    platform::installQtTranslations();
    platform::installSpeechAdjustDialog();
}

}  // namespace app
