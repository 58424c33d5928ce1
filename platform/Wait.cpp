/*
 * Keeps the user interface alive during waits by alternating short passes over the event queue
 * with short sleeps on the calling thread. The timed and the conditional wait share one loop,
 * which leaves user input queued. An installed handler replaces the matching call entirely, and
 * the setters swap handlers kept in function-local statics.
 */
#include "platform/Wait.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>

namespace platform::wait {
namespace {
SleepHandler& sleepHandler() {
    static SleepHandler h;
    return h;
}
DoEventsHandler& doEventsHandler() {
    static DoEventsHandler h;
    return h;
}
DoEventsHandler& paintsHandler() {
    static DoEventsHandler h;
    return h;
}

// The condition is tested before each pass, so a wait that is already over returns at once. The 2
// ms sleep keeps the loop from using a whole core.
void holdInputWhile(const std::function<bool()>& keepWaiting) {
    while (keepWaiting()) {
        if (QCoreApplication::instance()) QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 5);
        QThread::msleep(2);
    }
}
}  // namespace

void sleepMs(int ms) {
    if (sleepHandler()) {
        sleepHandler()(ms);
        return;
    }
    // The loop would end at once for 0 or less; pending paints still get one pass this way.
    if (ms <= 0) {
        processPaints();
        return;
    }
    QElapsedTimer timer;
    timer.start();
    holdInputWhile([&] { return timer.elapsed() < ms; });
}

void waitUntil(const std::function<bool()>& done) {
    holdInputWhile([&] { return !done(); });
}

void doEvents() {
    if (doEventsHandler()) {
        doEventsHandler()();
        return;
    }
    if (QCoreApplication::instance()) QCoreApplication::processEvents();
}

void processPaints() {
    if (paintsHandler()) {
        paintsHandler()();
        return;
    }
    if (QCoreApplication::instance()) QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

SleepHandler setSleepHandler(SleepHandler h) {
    // Moved out before the new one goes in, so a caller can put the old handler back later.
    SleepHandler old = std::move(sleepHandler());
    sleepHandler() = std::move(h);
    return old;
}

DoEventsHandler setDoEventsHandler(DoEventsHandler h) {
    DoEventsHandler old = std::move(doEventsHandler());
    doEventsHandler() = std::move(h);
    return old;
}

DoEventsHandler setProcessPaintsHandler(DoEventsHandler h) {
    DoEventsHandler old = std::move(paintsHandler());
    paintsHandler() = std::move(h);
    return old;
}

}  // namespace platform::wait
