// Try it, end to end under a window manager: the simulator runs with its
// link, the editor runs as its own program, a fare is typed into the
// editor's grid and F5 pressed; the simulator's board then shows the new
// fare on screen. Runs under tests/desktop/with-wm.sh.
#include "app/ui/EditorLink.h"
#include "app/ui/Simulator.h"
#include "controls/PropertyBag.h"
#include "editor/model/RouteFiles.h"
#include "simlink/SimulatorLink.h"
#include "tests/editor/XInput.h"
#include "tests/support/ProgramHome.h"
#include "tests/support/TestSupport.h"

#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QThread>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

namespace fs = std::filesystem;
using namespace xinput;

namespace {

// What the screen shows where the widget is.
QImage onScreen(QWidget* w) {
    const QPoint g = w->mapToGlobal(QPoint(0, 0));
    return QGuiApplication::primaryScreen()
        ->grabWindow(0, g.x(), g.y(), w->width(), w->height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// A digit cell drawn by a control of its own with the look of `shown`.
QImage cellFor(const controls::Y_Degit& shown, long long value) {
    controls::PropertyBag bag;
    shown.writeProperties(bag);
    controls::Y_Degit ref;
    ref.readProperties(bag);
    ref.resize(shown.size());
    ref.setValue(value);
    return ref.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// The programs' files of a folder (Zuv4, Zuv4Editor and what they keep
// beside themselves, Zuv4.in4, Zuv4.conf ...) with their sizes and times.
std::map<std::string, std::string> stateOf(const std::string& folder) {
    std::map<std::string, std::string> out;
    for (const fs::directory_entry& e : fs::directory_iterator(folder)) {
        if (e.path().filename().string().rfind("Zuv4", 0) != 0) continue;
        std::error_code ec;
        out[e.path().filename().string()] = std::to_string(e.is_regular_file(ec) ? e.file_size(ec) : 0) + " " +
                                            std::to_string(e.last_write_time(ec).time_since_epoch().count());
    }
    return out;
}

// The programs live in a folder of their own for the run, so that the
// settings and recent files they keep beside themselves stay out of the
// build: the simulator through the executable's path, the editor as a copy
// (a hard link where it can) with the library it loads from beside itself.
void installEditor(const std::string& from, const std::string& to) {
    for (const char* f : {"Zuv4Editor", "libzuv4platform.so"}) {
        std::error_code ec;
        fs::create_hard_link(from + "/" + f, to + "/" + f, ec);
        if (ec) fs::copy_file(from + "/" + f, to + "/" + f);
    }
}

TEST(TryItX, TheBoardShowsTheFareTypedIntoTheEditor) {
    const std::string built = QCoreApplication::applicationDirPath().toStdString();
    const auto builtBefore = stateOf(built);
    testsupport::ProgramHome program;
    installEditor(built, program.dir);
    const std::string dir = testsupport::makeTempDir();
    const std::string src = dir + "/src", fare = dir + "/fare", bc = dir + "/bc", run = dir + "/run";
    for (const std::string& d : {src, fare, bc, run}) fs::create_directories(d);
    fs::permissions(run, fs::perms::owner_all, fs::perm_options::replace);
    for (const char* f : {"12.hy3", "12tp.csv"})
        fs::copy_file(testsupport::sourceDir() + "/samples/routes/" + f, src + "/" + f);
    ::setenv("XDG_RUNTIME_DIR", run.c_str(), 1);

    testsupport::MessageRecorder messages;
    // Another simulator of this user runs too, listed first: the user picks.
    const std::string decoy = dir + "/decoy";
    fs::create_directories(decoy);
    QThread decoyThread;
    QObject decoyAnchor;
    decoyAnchor.moveToThread(&decoyThread);
    decoyThread.start();
    simlink::Server* decoyServer = nullptr;
    QMetaObject::invokeMethod(
        &decoyAnchor,
        [&] {
            simlink::Server::Handlers h;
            h.folders = [decoy] { return simlink::Folders{decoy + "/", decoy + "/"}; };
            h.reset = [](const std::string&, int, int) { ADD_FAILURE() << "the simulator not chosen was reset"; };
            decoyServer = new simlink::Server(h);
            std::string error;
            EXPECT_TRUE(decoyServer->listen(error)) << error;
        },
        Qt::BlockingQueuedConnection);
    auto sim = std::make_unique<app::Simulator>();
    sim->start();
    sim->options().setText2(0, fare);
    sim->options().setText2(1, bc);
    app::startEditorLink(*sim);

    QProcess editor;
    editor.setProcessChannelMode(QProcess::ForwardedChannels);
    editor.start(QString::fromStdString(program.dir + "/Zuv4Editor"), {QString::fromStdString(src + "/12.hy3")});
    ASSERT_TRUE(editor.waitForStarted());
    QString window;
    ASSERT_TRUE(waitFor(
        [&] {
            QProcess p;
            p.start("xdotool", {"search", "--onlyvisible", "--pid", QString::number(editor.processId())});
            p.waitForFinished();
            window = QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts).value(0);
            return !window.isEmpty();
        },
        15000));
    settle(800);  // the route is opened once the window is up
    ASSERT_TRUE(waitFor(
        [&] {
            xdo({"windowactivate", "--sync", window});
            return xdo({"getactivewindow"}) == window;
        },
        10000))
        << "the editor got the focus";
    settle(300);

    // The cursor starts on the first fare: 本町一丁目, ticket 1 (170 yen).
    // Typed, and back onto the cell typed into.
    type("990");
    key("Return");
    key("Up");
    key("F5");
    // Two simulators answer: the editor asks which. The second is ours.
    settle(1500);
    if (const char* out = std::getenv("ZUV_SCREENSHOT_DIR"))
        QProcess::execute("import", {"-window", "root", QString("%1/try-it-choose.png").arg(out)});
    key("Down");
    key("Return");
    ASSERT_TRUE(waitFor([&] { return sim->logic().state().RecordCount == 23; }, 10000))
        << "the simulator chosen was reset to the route";
    EXPECT_EQ(sim->logic().state().RouteNumber, "12");
    // Ticket 1 is seen from section 1 on, at 本町一丁目 (the second stop).
    EXPECT_EQ(sim->logic().state().StartSection, 1);
    ASSERT_TRUE(waitFor([&] { return sim->logic().state().CurrentIndex == 1; }, 10000))
        << "stepped on to the stop of the cell typed into";
    EXPECT_TRUE(messages.messages().empty());
    EXPECT_TRUE(fs::is_empty(decoy)) << "nothing written into the other simulator's folders";
    editor::Opened written = editor::openFareFile(fare + "/12.hy3");
    ASSERT_TRUE(written.ok()) << written.error;
    EXPECT_EQ(written.route.stops[1].Cells[1], 990);
    EXPECT_EQ(testsupport::readFile(bc + "/12tp.csv"), testsupport::readFile(src + "/12tp.csv"));

    // The board shows the cell typed into, read back from the screen.
    controls::Y_Degit* cell1 = sim->display().Degit(1);
    EXPECT_EQ(std::get<long long>(cell1->Value()), 990);
    sim->display().raise();
    settle(400);
    const QImage shown = onScreen(cell1);
    EXPECT_EQ(shown, cellFor(*cell1, 990)) << "the screen shows 990 in cell 1";
    EXPECT_NE(shown, cellFor(*cell1, 170));
    if (const char* out = std::getenv("ZUV_SCREENSHOT_DIR"))
        QProcess::execute("import", {"-window", "root", QString("%1/try-it.png").arg(out)});

    // The E key on the console starts another editor on the route on the board.
    const QString first = window;
    ASSERT_TRUE(activate(&sim->console()));
    key("e");
    QString second;
    ASSERT_TRUE(waitFor(
        [&] {
            QProcess p;
            p.start("xdotool", {"search", "--onlyvisible", "--name", QString::fromUtf8("系統 12 \\(12.hy3\\)")});
            p.waitForFinished();
            for (const QString& id : QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts))
                if (id != first) second = id;
            return !second.isEmpty();
        },
        15000))
        << "the editor started from the console shows route 12";
    // It has the announcements of the simulator's broadcast folder, apart from
    // the fare folder, and saves them back there: nothing is emptied or added.
    const auto bcWritten = fs::last_write_time(bc + "/12tp.csv");
    settle(800);
    ASSERT_TRUE(waitFor(
        [&] {
            xdo({"windowactivate", "--sync", second});
            return xdo({"getactivewindow"}) == second;
        },
        10000));
    key("ctrl+s");
    settle(800);
    key("Return");  // yes, save with the cell to be checked (990 before 170)
    ASSERT_TRUE(waitFor([&] { return fs::last_write_time(bc + "/12tp.csv") != bcWritten; }, 10000));
    EXPECT_EQ(testsupport::readFile(bc + "/12tp.csv"), testsupport::readFile(src + "/12tp.csv"));
    EXPECT_FALSE(fs::exists(fare + "/12tp.csv"));
    const QString pid = xdo({"getwindowpid", second});
    ASSERT_FALSE(pid.isEmpty());
    QProcess::execute("kill", {pid});

    editor.kill();
    editor.waitForFinished();
    sim.reset();
    QMetaObject::invokeMethod(
        &decoyAnchor, [&] { delete decoyServer; }, Qt::BlockingQueuedConnection);
    decoyThread.quit();
    decoyThread.wait();
    fs::remove_all(dir);
    // The editors kept their recent files in the run's program folder, and
    // nothing of the build's changed.
    EXPECT_NE(testsupport::readFile(program.dir + "/Zuv4.conf").find("[recent_files]"), std::string::npos);
    EXPECT_EQ(stateOf(built), builtBefore);
}

}  // namespace
