// The shared main of all test suites.
#include "platform/Wait.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    QApplication app(argc, argv);
    // Waits of the program (the lamp test, scroll rests) return at once in
    // tests unless a test installs its own handler.
    platform::wait::setSleepHandler([](int) {});
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
