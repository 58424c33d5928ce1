#pragma once
// Waiting on the user-interface thread.
//
// The original blocked its only thread with Sleep, which froze the windows.
// Here a wait keeps the windows painting and timers running but holds user
// input back; input given meanwhile is handled once the wait is over, which is
// what the blocked thread amounted to for the user.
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

// Tests may replace doEvents, for example to count its calls.
using DoEventsHandler = std::function<void()>;
DoEventsHandler setDoEventsHandler(DoEventsHandler handler);

}  // namespace platform::wait
