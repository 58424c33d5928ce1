#pragma once
// Real X input for window tests run under with-x.sh: xdotool moves the
// pointer, clicks and types, and the test lets the events arrive.
#include <QApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

namespace xinput {

// Runs xdotool with the arguments and returns its output.
inline QString xdo(const QStringList& args) {
    QProcess p;
    p.start("xdotool", args);
    p.waitForFinished(15000);
    EXPECT_EQ(p.exitCode(), 0) << "xdotool " << args.join(' ').toStdString() << ": "
                               << p.readAllStandardError().toStdString();
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// Lets events in until `done` holds or `ms` have passed; true when it held.
inline bool waitFor(const std::function<bool()>& done, int ms = 5000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        QTest::qWait(20);
    }
    return true;
}

inline void settle(int ms = 150) { QTest::qWait(ms); }

// Gives the window the focus through the window manager; asked again while
// a window manager that has just started does not answer yet.
inline bool activate(QWidget* window) {
    for (int attempt = 0; attempt < 10; ++attempt) {
        xdo({"windowactivate", "--sync", QString::number(window->window()->winId())});
        if (waitFor([window] { return window->window()->isActiveWindow(); }, 1000)) {
            settle();
            return true;
        }
    }
    return false;
}

// Where the X server has a widget's window, less where Qt believes it is.
// They differ under icewm for a message box placed by the program: Qt takes
// the place it asked for, icewm puts the frame's corner there.
inline QPoint offsetSeenByX(QWidget* w) {
    QProcess p;
    p.start("xwininfo", {"-id", QString::number(w->window()->winId())});
    p.waitForFinished(15000);
    const QString info = QString::fromUtf8(p.readAllStandardOutput());
    static const QRegularExpression x("Absolute upper-left X: +(-?\\d+)"), y("Absolute upper-left Y: +(-?\\d+)");
    const QRegularExpressionMatch mx = x.match(info), my = y.match(info);
    if (!mx.hasMatch() || !my.hasMatch()) return {};
    return QPoint(mx.captured(1).toInt(), my.captured(1).toInt()) - w->window()->mapToGlobal(QPoint(0, 0));
}

// A real click at a point of a widget (its centre when none is given), at
// the place it is seen.
inline void click(QWidget* w, QPoint at = QPoint(-1, -1), int button = 1, bool twice = false) {
    if (at.x() < 0) at = w->rect().center();
    const QPoint g = w->mapToGlobal(at) + offsetSeenByX(w);
    // mousemove --sync waits for the pointer to move, which it never does
    // when it is there already (a button where the last one was clicked).
    const QString here = xdo({"getmouselocation", "--shell"});
    if (!here.contains(QString("X=%1\n").arg(g.x())) || !here.contains(QString("Y=%1\n").arg(g.y())))
        xdo({"mousemove", "--sync", QString::number(g.x()), QString::number(g.y())});
    settle(50);
    QStringList args = {"click"};
    if (twice)
        args << "--repeat"
             << "2"
             << "--delay"
             << "80";
    args << QString::number(button);
    xdo(args);
    settle();
}

inline void key(const QString& keys) {
    xdo({"key", "--delay", "40", keys});
    settle();
}

inline void type(const QString& text) {
    xdo({"type", "--delay", "40", text});
    settle();
}

}  // namespace xinput
