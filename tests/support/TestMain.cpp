// The shared main of all test suites. The suites of the windows
// (ZUV_TEST_WINDOWS) get a QApplication and the services' windows; the
// core's suites a QCoreApplication, so that none of them can open a window.
#include "platform/Wait.h"
#include "tests/support/TestSupport.h"

#ifdef ZUV_TEST_WINDOWS
#include "platform/ui/SpeechDialog.h"

#include <QApplication>
using TestApplication = QApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    testsupport::isolateUserFolders();
    TestApplication app(argc, argv);
#ifdef ZUV_TEST_WINDOWS
    platform::installSpeechAdjustDialog();
#endif
    // Waits of the program (the lamp test, scroll rests) return at once in
    // tests unless a test installs its own handler.
    platform::wait::setSleepHandler([](int) {});
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
