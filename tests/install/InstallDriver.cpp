// Drives an installed Zuv4 as a user would, for the install test. The test
// preloads this library into the program (LD_PRELOAD); it then types route 12,
// section 1 on the keypad, presses リセット and データ送り, closes the console
// and answers the exit question with Yes. What it sees goes line by line to
// the file named by ZUV_DRIVER_REPORT:
//
//   slider0 N        the scroll-speed slider at start (restored settings)
//   message TEXT     any message box other than the exit question
//   reset ok|failed  whether the step buttons came alive after リセット
//   lib PATH         where the companion and platform libraries were loaded from
//   exit yes         the exit question was answered
//   timeout          the program did not get that far in time
//
// ZUV_DRIVER_SLIDER, when set, is given to that slider before the exit, so
// that a later run can tell whether the settings came back. Without
// ZUV_DRIVER_REPORT the library does nothing.
#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QSet>
#include <QTimer>
#include <QWidget>

#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <fstream>
#include <string>

namespace {

constexpr int kTimeoutMs = 90000;

class Driver {
public:
    explicit Driver(std::string reportPath) : reportPath_(std::move(reportPath)) {
        if (const char* v = std::getenv("ZUV_DRIVER_SLIDER")) slider_ = std::atoi(v);
        clock_.start();
        QObject::connect(&timer_, &QTimer::timeout, [this] { tick(); });
        timer_.start(50);
    }

private:
    void report(const QString& line) {
        std::ofstream out(reportPath_, std::ios::app);
        out << line.toStdString() << '\n';
    }

    static QWidget* window(const QString& title) {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->windowTitle() == title) return w;
        return nullptr;
    }

    static QPushButton* button(QWidget* in, const QString& text) {
        for (QPushButton* b : in->findChildren<QPushButton*>())
            if (b->text() == text) return b;
        return nullptr;
    }

    // Message boxes run their own event loop, so they are answered here even
    // while a step (the close that asked the question) has not returned.
    void answerMessageBoxes() {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (!box || !box->isVisible() || box->property("zuvAnswered").toBool()) continue;
            box->setProperty("zuvAnswered", true);
            if (box->text() == QString::fromUtf8("カルネードを終了しますか？")) {
                report("exit yes");
                box->button(QMessageBox::Yes)->click();
            } else {
                report("message " + box->text().replace('\n', ' '));
                QAbstractButton* b = box->defaultButton() ? box->defaultButton() : box->buttons().value(0);
                if (b) b->click();
            }
        }
    }

    void reportLibraries() {
        QFile maps("/proc/self/maps");
        if (!maps.open(QIODevice::ReadOnly)) return;
        QSet<QString> seen;
        for (const QByteArray& raw : maps.readAll().split('\n')) {
            QString line = QString::fromLocal8Bit(raw);
            int slash = line.indexOf('/');
            if (slash < 0) continue;
            QString path = line.mid(slash).trimmed();
            if ((path.endsWith("/libZeR4Iri.so") || path.endsWith("/libzuv4platform.so")) && !seen.contains(path)) {
                seen.insert(path);
                report("lib " + path);
            }
        }
    }

    void tick() {
        answerMessageBoxes();
        if (clock_.elapsed() > kTimeoutMs) {
            report("timeout");
            ::_exit(124);
        }
        if (!busy_ && !pending_) step();
    }

    // Runs a user action from the event loop rather than inside this timer's
    // slot: Qt does not fire a timer again while its slot is running, and an
    // action may not return for a while (the exit question runs its own
    // event loop inside the close), while the driver must go on answering.
    void later(std::function<void()> action) {
        pending_ = true;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [this, action = std::move(action)] {
                pending_ = false;
                action();
            },
            Qt::QueuedConnection);
    }

    void step() {
        QWidget* console = window(QString::fromUtf8("集中操作盤"));
        if (!console) return;
        // The scroll-speed slider, 1..2000 (the digit lists have scroll bars too).
        QScrollBar* speed = nullptr;
        for (QScrollBar* b : console->findChildren<QScrollBar*>())
            if (b->minimum() == 1 && b->maximum() == 2000) speed = b;
        QPushButton* forward = button(console, QString::fromUtf8("データ\n送り"));
        switch (stage_) {
        case 0:
            if (!speed) return;
            report("slider0 " + QString::number(speed->value()));
            stage_ = 1;
            return;
        case 1: {
            QPushButton* route = button(console, QString::fromUtf8("系統"));
            if (!route) return;
            stage_ = 2;
            // The keypad's own keys and リセット, whichever entry frame is in
            // front. The reset holds the user back during its lamp test; so
            // does the driver.
            QWidget* pad = route->parentWidget();
            later([this, pad, forward, speed] {
                busy_ = true;
                for (const char* key : {"系統", "1", "2", "区間", "1"}) button(pad, QString::fromUtf8(key))->click();
                button(pad, QString::fromUtf8("リセット"))->click();
                busy_ = false;
                report(forward && forward->isEnabled() ? "reset ok" : "reset failed");
                reportLibraries();
                if (slider_ >= 0 && speed) speed->setValue(slider_);
            });
            return;
        }
        case 2:
            stage_ = 3;
            if (forward && forward->isEnabled()) later([forward] { forward->click(); });
            return;
        case 3:
            stage_ = 4;
            later([console] { console->close(); });  // asks the exit question, answered above
            return;
        default: return;
        }
    }

    std::string reportPath_;
    int slider_ = -1;
    int stage_ = 0;
    bool busy_ = false;
    bool pending_ = false;
    QElapsedTimer clock_;
    QTimer timer_;
};

void startDriver() {
    const char* path = std::getenv("ZUV_DRIVER_REPORT");
    if (!path || !*path) return;
    // Lives as long as the process.
    static Driver* driver = nullptr;
    if (!driver) driver = new Driver(path);
}

}  // namespace

// Runs when the program creates its application object.
Q_COREAPP_STARTUP_FUNCTION(startDriver)
