// Zuv4: the fare display unit and operator console of a Japanese route bus.
#include "app/QtMessageBox.h"
#include "app/Simulator.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("Zuv4");
    // Closing the console ends the program, not the last window.
    QApplication::setQuitOnLastWindowClosed(false);
    app::installQtMessageBoxes();
    app::Simulator simulator;
    simulator.start();
    return app.exec();
}
