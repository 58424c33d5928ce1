// Zuv4: the fare display unit and operator console of a Japanese route bus.
#include "app/CommandLine.h"
#include "app/EditorLink.h"
#include "app/QtMessageBox.h"
#include "app/Simulator.h"

#include <QApplication>
#include <QIcon>

#include <iostream>

int main(int argc, char** argv) {
    // --help and --version answer without a window system.
    if (auto code = app::handleCommandLine(argc, argv, std::cout, std::cerr)) return *code;
    QApplication app(argc, argv);
    QApplication::setApplicationName("Zuv4");
    // The menu entry and the icon that window systems show for our windows.
    QGuiApplication::setDesktopFileName("io.github.zuv4.Zuv4");
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128, 256}) icon.addFile(QString(":/icons/%1.png").arg(size));
    QApplication::setWindowIcon(icon);
    // Closing the console ends the program, not the last window.
    QApplication::setQuitOnLastWindowClosed(false);
    app::installQtMessageBoxes();
    app::Simulator simulator;
    simulator.start();
    app::startEditorLink(simulator);
    return app.exec();
}
