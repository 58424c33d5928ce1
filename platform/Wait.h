#pragma once
// Waiting on the user-interface thread.
//
// A wait keeps the windows painting and timers running but holds user input
// back: the program's steps are written to run one after the other, so a
// click given meanwhile is handled once the wait is over rather than in the
// middle of a step.
#include <functional>

namespace platform::wait {

// Waits ms milliseconds, keeping the windows painted, input held back.
void sleepMs(int ms);

// Runs until done() is true, the same way as sleepMs (for a waited sound).
void waitUntil(const std::function<bool()>& done);

// Lets pending events run once, input included.
void doEvents();

// Lets pending events run once except user input (paints, timers).
void processPaints();

// Tests replace the sleep: the handler receives the milliseconds asked for.
using SleepHandler = std::function<void(int)>;
SleepHandler setSleepHandler(SleepHandler handler);

// Tests may replace doEvents and processPaints, for example to count their
// calls.
using DoEventsHandler = std::function<void()>;
DoEventsHandler setDoEventsHandler(DoEventsHandler handler);
DoEventsHandler setProcessPaintsHandler(DoEventsHandler handler);

}  // namespace platform::wait
