// The whole simulator on the offscreen platform with its passenger display
// on a loopback port (any free one, or PORT), driven line by line from
// stdin, for the browser tests (browser_test.py):
//   passenger-driver FARE_FOLDER [PORT]
// It prints "port N" once listening, then one answer a command:
//   route N             keypad: route N, section 1, reset
//   step | back         データ送り / データ戻し
//   clear 1|0           表示消去 pressed / released
//   late 1|0            深夜料金 on / off
//   english 1|0         英語表示・放送 on / off
//   lamp                the passengers' stop button
//   run                 the timed run at its fastest (運行)
//   token T             a token on every request from now on
//   pages               how many pages are open
//   cpu                 the process's CPU seconds so far
//   quit
#include "app/ui/BusRun.h"
#include "app/ui/PassengerDisplay.h"
#include "app/ui/Simulator.h"
#include "platform/Wait.h"
#include "tests/support/ProgramHome.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QSocketNotifier>
#include <QTextStream>

#include <unistd.h>
#include <cstdlib>
#include <ctime>
#include <iostream>
#include <string>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: passenger-driver FARE_FOLDER [PORT]\n";
        return 2;
    }
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    testsupport::isolateUserFolders();
    QApplication qapp(argc, argv);
    platform::wait::setSleepHandler([](int) {});
    testsupport::MessageRecorder messages;
    testsupport::ProgramHome home;
    app::Simulator sim;
    sim.start();
    sim.options().setText2(0, argv[1]);
    sim.options().setText2(1, argv[1]);
    app::PassengerDisplay& passenger = sim.passenger();
    passenger.setPort(argc > 2 ? std::atoi(argv[2]) : 0);
    if (!passenger.setEnabled(true)) return 1;
    std::cout << "port " << passenger.server().port() << std::endl;

    app::FrmCtl& c = sim.console();
    auto answer = [](const std::string& s) { std::cout << s << std::endl; };
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        std::string line;
        if (!std::getline(std::cin, line) || line == "quit") {
            // exit, not quit: quit would ask the windows to close, and the
            // console asks first whether to end.
            QCoreApplication::exit(0);
            return;
        }
        const auto space = line.find(' ');
        const std::string verb = line.substr(0, space), arg = space == std::string::npos ? "" : line.substr(space + 1);
        if (verb == "route") {
            c.CommandButton1(10)->click();
            for (char d : arg) c.CommandButton1(d - '0')->click();
            c.CommandButton1(11)->click();
            c.CommandButton1(1)->click();
            c.Command1(1)->click();
        } else if (verb == "step" || verb == "back") {
            c.Command2(verb == "step" ? 1 : 0)->click();
        } else if (verb == "clear") {
            if (c.Check1()->isChecked() != (arg == "1")) c.Check1()->click();
        } else if (verb == "late") {
            c.Check2()->setChecked(arg == "1");
        } else if (verb == "english") {
            sim.setEnglishEnabled(arg == "1");
        } else if (verb == "lamp") {
            c.cmdStopRequest()->click();
        } else if (verb == "run") {
            c.cboRunSpeed()->setCurrentIndex(c.cboRunSpeed()->count() - 1);
            c.cboRunInterval()->setCurrentIndex(0);
            c.cmdRun()->click();
        } else if (verb == "token") {
            passenger.setLan(false);
            web::ServerConfig cfg = passenger.server().config();
            cfg.port = passenger.server().port();
            cfg.token = QString::fromStdString(arg);
            passenger.server().start(cfg);
        } else if (verb == "pages") {
            answer(std::to_string(passenger.server().pageCount()));
            return;
        } else if (verb == "cpu") {
            answer(std::to_string(static_cast<double>(std::clock()) / CLOCKS_PER_SEC));
            return;
        } else {
            answer("unknown " + verb);
            return;
        }
        for (const std::string& m : messages.texts()) std::cerr << "message: " << m << "\n";
        messages.clear();
        answer("ok");
    });
    return qapp.exec();
}
