// The two windows on a managed desktop: this suite runs on a private X
// server with a window manager (with-wm.sh: openbox, icewm, ...) and drives
// the windows with real X input (xdotool), as a user's mouse and keyboard
// would.
#include "app/ui/BusRun.h"
#include "app/ui/DisplayZoom.h"
#include "app/ui/EditorLink.h"
#include "app/ui/QtMessageBox.h"
#include "app/ui/StopLamp.h"
#include "app/ui/Simulator.h"
#include "app/ui/Twips.h"
#include "app/ui/WindowPlacement.h"
#include "companion/Companion.h"
#include "platform/AppPaths.h"
#include "platform/Placement.h"
#include "settings/ExtraSettings.h"
#include "settings/SettingsFile.h"
#include "simlink/SimulatorLink.h"
#include "tests/app/logic/ConsoleDoubles.h"
#include "tests/support/ModalDialogs.h"
#include "tests/support/ProgramHome.h"
#include "tests/support/Seams.h"
#include "tests/support/TestSupport.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <unistd.h>

#include <optional>
#include <thread>

#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>

namespace fs = std::filesystem;
using app::Simulator;
using testsupport::MessageRecorder;

namespace {

// Runs the event loop for a while, or until `done` holds.
bool pump(int ms, const std::function<bool()>& done = {}) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        if (done && done()) return true;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(2);
    }
    return done && done();
}

// Runs a tool with the event loop going, so that the program answers the
// input as it comes, and returns its output.
QString run(const QString& tool, const QStringList& args) {
    QProcess p;
    p.start(tool, args);
    if (!p.waitForStarted()) {
        ADD_FAILURE() << tool.toStdString() << " did not start";
        return {};
    }
    QElapsedTimer t;
    t.start();
    while (p.state() != QProcess::NotRunning && !p.waitForFinished(5)) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (t.elapsed() > 10000) {
            ADD_FAILURE() << tool.toStdString() << " " << args.join(' ').toStdString() << " did not end";
            p.kill();
            p.waitForFinished(1000);
            return {};
        }
    }
    pump(30);
    return QString::fromUtf8(p.readAllStandardOutput());
}
QString xdo(const QStringList& args) { return run("xdotool", args); }

QString num(int v) { return QString::number(v); }
QString hex(WId id) { return "0x" + QString::number(id, 16); }

void pointAt(const QPoint& global) {
    // From a little way off, so that the window under the pointer sees it
    // arrive even when it was there already.
    xdo({"mousemove", num(global.x() + 3), num(global.y() + 3)});
    pump(30);
    xdo({"mousemove", num(global.x()), num(global.y())});
    pump(50);
}

// The window's outer rectangle as the X server and the window manager tell
// it: the client's place on the root window widened by the frame extents.
QRect outerFromX(QWidget& w) {
    const QString info = run("xwininfo", {"-id", hex(w.winId())});
    auto field = [&](const QString& name) {
        const qsizetype at = info.indexOf(name);
        return at < 0 ? 0 : info.mid(at + name.size()).section('\n', 0, 0).trimmed().toInt();
    };
    const int x = field("Absolute upper-left X:"), y = field("Absolute upper-left Y:");
    const int width = field("Width:"), height = field("Height:");
    int left = 0, right = 0, top = 0, bottom = 0;
    const QString extents = run("xprop", {"-id", hex(w.winId()), "_NET_FRAME_EXTENTS"});
    const qsizetype eq = extents.indexOf('=');
    if (eq >= 0) {
        const QStringList parts = extents.mid(eq + 1).split(',');
        if (parts.size() == 4) {
            left = parts[0].trimmed().toInt();
            right = parts[1].trimmed().toInt();
            top = parts[2].trimmed().toInt();
            bottom = parts[3].trimmed().toInt();
        }
    }
    return QRect(x - left, y - top, width + left + right, height + top + bottom);
}

// An X property of a window as xprop prints it ("NAME(TYPE) = value").
QString xprop(QWidget& w, const char* name) { return run("xprop", {"-id", hex(w.winId()), name}).trimmed(); }

// Where the X server stacks a top-level window: the place, from the bottom,
// of the window manager's frame around it among the root's children.
int stackPlace(QWidget& w) {
    xcb_connection_t* c = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
    auto tree = [c](xcb_window_t win) {
        return std::unique_ptr<xcb_query_tree_reply_t, decltype(&free)>(
            xcb_query_tree_reply(c, xcb_query_tree(c, win), nullptr), &free);
    };
    auto win = static_cast<xcb_window_t>(w.winId());
    for (auto up = tree(win); up && up->parent != up->root; up = tree(win)) win = up->parent;
    const auto root = tree(win);
    if (!root) return -1;
    const auto all = tree(root->root);
    const xcb_window_t* children = xcb_query_tree_children(all.get());
    const int n = xcb_query_tree_children_length(all.get());
    for (int i = 0; i < n; ++i)
        if (children[i] == win) return i;
    return -1;
}

// The window that the next mouse press lands in.
class PressWatch : public QObject {
public:
    PressWatch() { qApp->installEventFilter(this); }
    ~PressWatch() override { qApp->removeEventFilter(this); }
    QWidget* take() { return std::exchange(window_, nullptr); }
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::MouseButtonPress && o->isWidgetType() && !window_)
            window_ = static_cast<QWidget*>(o)->window();
        return false;
    }

private:
    QWidget* window_ = nullptr;
};

// The window manager the suite runs under (with-wm.sh).
QString windowManager() { return qEnvironmentVariable("ZUV_WM", "openbox"); }

// The screen less the window manager's panels (icewm's task bar).
QRect workArea() { return QGuiApplication::primaryScreen()->availableGeometry(); }

class WindowsTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "needs an X server (run by with-wm.sh)";
        home.emplace();
        dir = home->dir;
    }
    void TearDown() override {
        if (sim) exit(true);
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    // Starts the program and waits until the window manager shows both
    // windows.
    void start(media::CreateSpeechPort speech = {}) {
        sim = std::make_unique<Simulator>(std::move(speech));
        sim->start();
        auto shown = [](QWidget& w) { return w.windowHandle() && w.windowHandle()->isExposed(); };
        // The console, and the unit or (saved magnified) the magnified window
        // (given time: on a loaded machine the window manager may take a few
        // seconds to map a program's first windows).
        ASSERT_TRUE(pump(10000, [&] { return shown(c()) && (shown(d()) || shown(zoom())); }));
        settle();
        pump(100);
    }
    // The exit question answered Yes (the settings are saved), or only the
    // windows dropped.
    void exit(bool save) {
        if (save) {
            MessageRecorder yes(platform::MsgResult::Yes);
            c().close();
            // The exit asks the application's loop to end, which here is
            // not running; one turn of it takes the request back, or every
            // later modal dialog would return at once.
            QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
            QCoreApplication::exec();
        }
        sim.reset();
        pump(100);
    }
    void restart() {
        exit(true);
        start();
    }

    // Until the windows are where the program put them.
    void settle() {
        using app::placement::placing;
        EXPECT_TRUE(pump(4000, [&] { return !placing(c()) && !placing(d()) && !placing(zoom()); }));
    }

    app::Form1& d() { return sim->display(); }
    app::FrmCtl& c() { return sim->console(); }
    QPoint centreOf(QWidget* w) { return w->mapToGlobal(w->rect().center()); }

    // A point of the display's own surface, clear of every control.
    QPoint panelSurface() {
        const QPoint local(12, 150);
        EXPECT_EQ(d().childAt(local), nullptr);
        return d().mapToGlobal(local);
    }

    // A sample route on the board at section 1, set through the console's
    // own keypad buttons.
    void setRoute(const std::string& route) {
        const std::string routes = testsupport::sourceDir() + "/samples/routes";
        sim->options().setText2(0, routes);
        sim->options().setText2(1, routes);
        c().CommandButton1(10)->click();
        for (char ch : route) c().CommandButton1(ch - '0')->click();
        c().CommandButton1(11)->click();
        c().CommandButton1(1)->click();
        c().Command1(1)->click();
    }

    // A slow drag in six steps.
    void drag(const QPoint& from, const QPoint& by) {
        pointAt(from);
        xdo({"mousedown", "1"});
        pump(150);
        for (int i = 1; i <= 6; ++i) {
            xdo({"mousemove", num(from.x() + by.x() * i / 6), num(from.y() + by.y() * i / 6)});
            pump(30);
        }
        xdo({"mouseup", "1"});
        pump(300);
    }
    // A quick flick: the whole way at once, then one pixel more.
    void flick(const QPoint& from, const QPoint& by) {
        pointAt(from);
        xdo({"mousedown", "1"});
        pump(100);
        xdo({"mousemove", num(from.x() + by.x()), num(from.y() + by.y())});
        xdo({"mousemove", num(from.x() + by.x() + 1), num(from.y() + by.y() + 1)});
        pump(100);
        xdo({"mouseup", "1"});
        pump(300);
    }
    // Presses a key with the console active, as the user would after a
    // click on it.
    void keyOnConsole(const char* key) {
        pointAt(centreOf(c().Label2(0)));
        xdo({"click", "1"});
        pump(200);
        xdo({"key", key});
        pump(400);
    }
    app::DisplayZoom& zoom() { return sim->busRun().zoom(); }
    bool zoomShown() { return zoom().windowHandle() && zoom().windowHandle()->isExposed(); }

    std::string dir;
    std::optional<testsupport::ProgramHome> home;
    std::unique_ptr<Simulator> sim;
};

TEST_F(WindowsTest, DoubleClicksOnACellOpenItsDialogEveryTime) {
    start();
    const QPoint cells[3] = {centreOf(d().Degit(1)), centreOf(d().Degit(12)), centreOf(d().Degit(24))};
    for (int interval : {100, 300}) {
        for (int n = 0; n < 3; ++n) {
            const QPoint at = cells[n];
            bool consoleDisabled = false;
            testsupport::WhenModalShows cancel([&](QDialog* dialog) {
                consoleDisabled = !c().isEnabled();
                dialog->done(0);
            });
            pointAt(at);
            xdo({"click", "--repeat", "2", "--delay", num(interval), "1"});
            EXPECT_TRUE(pump(2000, [&] { return cancel.ran(); })) << "interval " << interval << " try " << n;
            EXPECT_TRUE(consoleDisabled);
            EXPECT_TRUE(c().isEnabled());
            // Apart, so that the next double-click is not a triple one.
            pump(600);
        }
    }
}

TEST_F(WindowsTest, OnlyTheDisplaysOwnSurfaceMovesIt) {
    start();
    app::placement::moveOuterCorner(d(), QPoint(200, 200));
    pump(300);
    ASSERT_EQ(outerFromX(d()).topLeft(), QPoint(200, 200));

    // A drag that starts on a cell, on a label or on the stop-name strip
    // moves nothing.
    for (QWidget* from : {static_cast<QWidget*>(d().Degit(5)), static_cast<QWidget*>(d().lblSeiriNum(3)),
                          static_cast<QWidget*>(d().ChimeiCtl())}) {
        drag(centreOf(from), QPoint(120, 60));
        EXPECT_EQ(outerFromX(d()).topLeft(), QPoint(200, 200)) << from->metaObject()->className();
    }

    // From the panel's surface it moves the window with the pointer, the
    // spot pressed staying under it from the first pixel, slowly or in a
    // flick; the right button does not.
    drag(panelSurface(), QPoint(120, 60));
    QPoint moved = outerFromX(d()).topLeft();
    EXPECT_NEAR(moved.x(), 320, 1);
    EXPECT_NEAR(moved.y(), 260, 1);
    flick(panelSurface(), QPoint(150, 0));
    moved = outerFromX(d()).topLeft();
    EXPECT_NEAR(moved.x(), 320 + 151, 1);
    EXPECT_NEAR(moved.y(), 260 + 1, 1);
    EXPECT_EQ(app::placement::outerCorner(d()), moved);
    pointAt(panelSurface());
    xdo({"mousedown", "3"});
    xdo({"mousemove_relative", "--", "80", "40"});
    xdo({"mouseup", "3"});
    pump(300);
    EXPECT_EQ(outerFromX(d()).topLeft(), moved);
}

TEST_F(WindowsTest, ShortcutsWorkWhicheverWindowWasClickedLast) {
    start();
    int fives = 0;
    QObject::connect(c().CommandButton1(5), &QPushButton::clicked, [&] { ++fives; });
    const std::pair<const char*, std::function<QPoint()>> clicks[] = {
        {"the console", [&] { return centreOf(c().Label2(0)); }},
        {"the display's surface", [&] { return panelSurface(); }},
        {"a fare cell", [&] { return centreOf(d().Degit(9)); }},
        {"the stop-name strip", [&] { return centreOf(d().ChimeiCtl()); }},
        {"a slider", [&] { return centreOf(c().HScroll1(0)); }},
    };
    int expected = 0;
    for (const auto& [what, where] : clicks) {
        pointAt(where());
        xdo({"click", "1"});
        pump(200);
        xdo({"key", "5"});
        ++expected;
        EXPECT_TRUE(pump(1000, [&] { return fives == expected; })) << "after a click on " << what;
        fives = expected;
        pump(500);
    }
}

TEST_F(WindowsTest, TheMagnifiedDisplayTakesClicksAsTheUnitDoes) {
    start();
    sim->busRun().setDisplayScale(2);
    app::DisplayZoom& zoom = sim->busRun().zoom();
    ASSERT_TRUE(pump(3000, [&] { return zoom.windowHandle() && zoom.windowHandle()->isExposed(); }));
    pump(300);
    auto atUnit = [&](const QPoint& unitPoint) { return zoom.mapToGlobal(unitPoint * 2); };

    // On the screen, inside the rounded corners: each of the unit's pixels
    // a 2 x 2 block.
    const QImage unit = sim->display().grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRect inner = zoom.rect().adjusted(24, 24, -24, -24);
    const QPoint at = zoom.mapToGlobal(inner.topLeft()) - zoom.screen()->geometry().topLeft();
    const QImage onScreen = zoom.screen()
                                ->grabWindow(0, at.x(), at.y(), inner.width(), inner.height())
                                .toImage()
                                .convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(onScreen, unit.scaled(unit.size() * 2, Qt::IgnoreAspectRatio, Qt::FastTransformation).copy(inner));

    // A double-click on a cell opens its dialog, at a quick and a slow pace.
    for (int interval : {100, 300}) {
        testsupport::WhenModalShows cancel([](QDialog* dialog) { dialog->done(0); });
        pointAt(atUnit(d().Degit(12)->geometry().center()));
        xdo({"click", "--repeat", "2", "--delay", num(interval), "1"});
        EXPECT_TRUE(pump(2000, [&] { return cancel.ran(); })) << "interval " << interval;
        pump(600);
    }

    // A plain click on the surface leaves the keyboard to the shortcuts.
    int fives = 0;
    QObject::connect(c().CommandButton1(5), &QPushButton::clicked, [&] { ++fives; });
    const QPoint surface(12, 150);
    ASSERT_EQ(d().childAt(surface), nullptr);
    pointAt(atUnit(surface));
    xdo({"click", "1"});
    pump(300);
    xdo({"key", "5"});
    EXPECT_TRUE(pump(1000, [&] { return fives == 1; }));

    // A drag from the surface moves the magnified window with the pointer.
    const QPoint before = outerFromX(zoom).topLeft();
    drag(atUnit(surface), QPoint(120, 60));
    EXPECT_NEAR(outerFromX(zoom).x(), before.x() + 120, 1);
    EXPECT_NEAR(outerFromX(zoom).y(), before.y() + 60, 1);
    flick(atUnit(surface), QPoint(-100, 0));
    EXPECT_NEAR(outerFromX(zoom).x(), before.x() + 120 - 99, 1);
    EXPECT_NEAR(outerFromX(zoom).y(), before.y() + 61, 1);
}

TEST_F(WindowsTest, ArrowKeysStepTheFaresAfterTheConsoleIsActivated) {
    start();
    setRoute("12");
    ASSERT_TRUE(c().Command2(1)->isEnabled());
    // The focus a window gives its first control when it is activated must
    // not turn → into a slider key.
    pointAt(centreOf(c().Label2(0)));
    xdo({"click", "1"});
    pump(200);
    const int before = sim->logic().state().CurrentIndex;
    const int speed = c().HScroll1(0)->value();
    xdo({"key", "Right"});
    EXPECT_TRUE(pump(1000, [&] { return sim->logic().state().CurrentIndex == before + 1; }));
    EXPECT_EQ(c().HScroll1(0)->value(), speed);
}

TEST_F(WindowsTest, FirstStartPutsTheWindowsInTheirCornersWithTheirFrames) {
    start();
    const QRect display = outerFromX(d()), console = outerFromX(c());
    EXPECT_EQ(display.topLeft(), QPoint(0, 0));
    EXPECT_EQ(console.bottomRight(), workArea().bottomRight());
    EXPECT_GT(console.height(), c().height()) << "the console has a title bar";
    EXPECT_TRUE(workArea().contains(display));
    EXPECT_TRUE(workArea().contains(console));
    EXPECT_EQ(app::placement::outerCorner(c()), console.topLeft());
}

TEST_F(WindowsTest, SavedPositionsComeBackExactlyAndTheFileKeepsTheOuterCorner) {
    struct Case {
        QPoint display, console;
    };
    start();
    // The console's corner that puts it into the bottom-right corner of the
    // work area, and one a pixel inside that.
    const QPoint corner = workArea().bottomRight() - QPoint(outerFromX(c()).width() - 1, outerFromX(c()).height() - 1);
    const Case cases[] = {
        {{0, 0}, {0, 0}},
        {{0, 0}, corner},
        {{321, 123}, {500, 500}},
        {{1, 1}, corner - QPoint(1, 1)},
    };
    for (const Case& k : cases) {
        app::placement::moveOuterCorner(d(), k.display);
        app::placement::moveOuterCorner(c(), k.console);
        settle();
        restart();
        EXPECT_EQ(outerFromX(d()).topLeft(), k.display);
        EXPECT_EQ(outerFromX(c()).topLeft(), k.console);
        // What was saved is the corner the user sees, in twips.
        const settings::LoadResult saved = settings::load();
        ASSERT_TRUE(saved.ok());
        EXPECT_EQ(saved.record.DisplayPosition.Form1_Left, k.display.x() * 15);
        EXPECT_EQ(saved.record.DisplayPosition.Form1_Top, k.display.y() * 15);
        EXPECT_EQ(saved.record.ConsoleState.frmCtl_Left, k.console.x() * 15);
        EXPECT_EQ(saved.record.ConsoleState.frmCtl_Top, k.console.y() * 15);
    }
}

TEST_F(WindowsTest, TenRestartsLeaveBothWindowsWhereTheyWere) {
    start();
    // The user drags the console by its title bar.
    const QRect console = outerFromX(c());
    drag(QPoint(console.left() + 60, console.top() + 8), QPoint(-300, -200));
    const QPoint consoleAt = outerFromX(c()).topLeft(), displayAt = outerFromX(d()).topLeft();
    // How far a title-bar drag takes a frame is the window manager's affair
    // (fluxbox loses the first motion); it went up and to the left.
    ASSERT_LT(consoleAt.x(), console.left() - 200);
    ASSERT_LT(consoleAt.y(), console.top() - 100);
    for (int run = 1; run <= 10; ++run) {
        restart();
        ASSERT_EQ(outerFromX(c()).topLeft(), consoleAt) << "restart " << run;
        ASSERT_EQ(outerFromX(d()).topLeft(), displayAt) << "restart " << run;
    }
}

TEST_F(WindowsTest, AWindowSavedOffEveryScreenComesBackOntoIt) {
    start();
    exit(true);
    settings::LoadResult saved = settings::load();
    ASSERT_TRUE(saved.ok());
    struct Case {
        const char* what;
        QPoint console, display;
        std::function<void(const QRect&, const QRect&)> check;
    };
    const Case cases[] = {
        {"both beyond the right and bottom edges",
         {2000, 600},
         {300, 1500},
         [](const QRect& console, const QRect& display) {
             EXPECT_TRUE(workArea().contains(console)) << console.x() << "," << console.y();
             EXPECT_EQ(console.right(), workArea().right());
             EXPECT_EQ(console.top(), 600);
             EXPECT_TRUE(workArea().contains(display)) << display.x() << "," << display.y();
             EXPECT_EQ(display.left(), 300);
         }},
        {"above and left of the screen",
         {-900, -400},
         {-2000, 100},
         [](const QRect& console, const QRect& display) {
             EXPECT_EQ(console.topLeft(), QPoint(0, 0));
             EXPECT_EQ(display.topLeft(), QPoint(0, 100));
         }},
        {"partly visible",
         {1200, 900},
         {-500, -100},
         [](const QRect& console, const QRect& display) {
             // The program leaves them; openbox does too, where others
             // (icewm) bring a window partly off the screen onto it.
             if (windowManager() == "openbox") {
                 EXPECT_EQ(console.topLeft(), QPoint(1200, 900));
                 EXPECT_EQ(display.topLeft(), QPoint(-500, -100));
             }
             EXPECT_TRUE(workArea().intersects(console));
             EXPECT_TRUE(workArea().intersects(display));
         }},
    };
    for (const Case& k : cases) {
        settings::SettingsRecord r = saved.record;
        r.ConsoleState.frmCtl_Left = k.console.x() * 15;
        r.ConsoleState.frmCtl_Top = k.console.y() * 15;
        r.DisplayPosition.Form1_Left = k.display.x() * 15;
        r.DisplayPosition.Form1_Top = k.display.y() * 15;
        ASSERT_TRUE(settings::save(r).ok);
        start();
        SCOPED_TRACE(k.what);
        k.check(outerFromX(c()), outerFromX(d()));
        exit(false);
    }
}

TEST_F(WindowsTest, AMagnifiedDisplaySavedOffEveryScreenComesBackOntoIt) {
    start();
    sim->busRun().setDisplayScale(2);
    app::DisplayZoom& zoom = sim->busRun().zoom();
    ASSERT_TRUE(pump(3000, [&] { return zoom.windowHandle() && zoom.windowHandle()->isExposed(); }));
    exit(true);
    // Saved where a second monitor was.
    const std::string conf = settings::extraLocation().path;
    std::string text = testsupport::readFile(conf);
    for (const char* key : {"zoom_x=", "zoom_y="}) {
        const size_t at = text.find(key);
        ASSERT_NE(at, std::string::npos) << key;
        text.replace(at, text.find('\n', at) - at, std::string(key) + (key[5] == 'x' ? "1900" : "1200"));
    }
    testsupport::writeFile(conf, text);
    // Started again, the magnified window is shown instead of the unit.
    sim = std::make_unique<Simulator>();
    sim->start();
    app::DisplayZoom& again = sim->busRun().zoom();
    ASSERT_TRUE(pump(3000, [&] { return again.windowHandle() && again.windowHandle()->isExposed(); }));
    pump(300);
    const QRect shown = outerFromX(again);
    EXPECT_TRUE(workArea().contains(shown)) << shown.x() << "," << shown.y();
}

TEST_F(WindowsTest, ACloseRequestOnTheDisplayAsksTheExitQuestion) {
    start();
    const std::string file = settings::settingsFilePath();
    {
        // Alt+F4 on the display, answered No: everything stays.
        MessageRecorder no(platform::MsgResult::No);
        pointAt(panelSurface());
        xdo({"click", "1"});
        pump(300);
        xdo({"key", "alt+F4"});
        ASSERT_TRUE(pump(2000, [&] { return !no.messages().empty(); }));
        EXPECT_EQ(no.texts(), std::vector<std::string>{"カルネードを終了しますか？"});
        EXPECT_EQ(no.messages().front().title, "カルネードの終了確認");
        pump(300);
        EXPECT_TRUE(d().isVisible());
        EXPECT_TRUE(c().isVisible());
        EXPECT_FALSE(fs::exists(file));
    }
    {
        // The window manager's close, answered Yes: the program ends.
        MessageRecorder yes(platform::MsgResult::Yes);
        run("wmctrl", {"-i", "-c", hex(d().winId())});
        ASSERT_TRUE(pump(2000, [&] { return !yes.messages().empty(); }));
        pump(300);
        EXPECT_FALSE(d().isVisible());
        EXPECT_FALSE(c().isVisible());
        EXPECT_TRUE(fs::exists(file));
    }
    exit(false);
}

TEST_F(WindowsTest, SliderArrowsTroughAndWheelMoveTowardsTheirEnd) {
    start();
    // The values fall from left to right: ▶ and the right of the trough
    // lower them, ◀ and the left raise them.
    struct Case {
        const char* what;
        int from;
        std::function<QPoint(QScrollBar*)> where;
        const char* button;
        int to;
    };
    auto left = [](QScrollBar* s) { return s->mapToGlobal(QPoint(4, s->height() / 2)); };
    auto right = [](QScrollBar* s) { return s->mapToGlobal(QPoint(s->width() - 5, s->height() / 2)); };
    auto troughRight = [](QScrollBar* s) { return s->mapToGlobal(QPoint(s->width() * 3 / 4, s->height() / 2)); };
    auto troughLeft = [](QScrollBar* s) { return s->mapToGlobal(QPoint(s->width() / 4, s->height() / 2)); };
    auto middle = [](QScrollBar* s) { return s->mapToGlobal(s->rect().center()); };
    const int lines = QApplication::wheelScrollLines();
    const Case cases[] = {
        {"▶ on ｽｸﾛｰﾙ間隔", 1500, right, "1", 1490},
        {"◀ on ｽｸﾛｰﾙ間隔", 1500, left, "1", 1510},
        {"trough right of the thumb", 3000, troughRight, "1", 2750},
        {"trough left of the thumb", 0, troughLeft, "1", 250},
        {"wheel down", 1500, middle, "5", 1500 - 10 * lines},
        {"wheel up", 1500, middle, "4", 1500 + 10 * lines},
    };
    QScrollBar* s = c().HScroll1(1);
    for (const Case& k : cases) {
        s->setValue(k.from);
        pump(50);
        pointAt(k.where(s));
        xdo({"click", k.button});
        pump(200);
        EXPECT_EQ(s->value(), k.to) << k.what;
        EXPECT_EQ(c().Label1(1)->text().toInt(), k.to) << k.what;
    }
    // The speed slider's ends: 2000 at the left, 1 at the right.
    QScrollBar* speed = c().HScroll1(0);
    speed->setValue(2);
    pointAt(right(speed));
    xdo({"click", "--repeat", "3", "--delay", "50", "1"});
    pump(200);
    EXPECT_EQ(speed->value(), 1);
    speed->setValue(1999);
    pointAt(left(speed));
    xdo({"click", "--repeat", "3", "--delay", "50", "1"});
    pump(200);
    EXPECT_EQ(speed->value(), 2000);
}

TEST_F(WindowsTest, TheOpenPreviewNeverTakesTheConsolePastTheScreen) {
    start();
    pointAt(centreOf(c().Check4()));
    xdo({"click", "1"});
    ASSERT_TRUE(pump(1000, [&] { return c().Check4()->isChecked(); }));
    // The largest ticket a plug-in may ask for.
    c().picSeirikenPrev()->setPictureSize(2000, 2000);
    pump(500);
    const QRect console = outerFromX(c());
    EXPECT_TRUE(workArea().contains(console))
        << console.width() << "x" << console.height() << " at " << console.x() << "," << console.y();
    EXPECT_LT(c().picSeirikenPrev()->width(), 2000);
}

TEST_F(WindowsTest, AConsoleSavedOpenNearTheCornerOpensInsideTheScreen) {
    start();
    exit(true);
    settings::LoadResult saved = settings::load();
    ASSERT_TRUE(saved.ok());
    settings::SettingsRecord r = saved.record;
    // Folded it fits there; opened it would reach past the right edge.
    r.ConsoleState.frmCtl_Left = 900 * 15;
    r.ConsoleState.frmCtl_Top = 700 * 15;
    r.ConsoleState.frmCtl_Check4 = 1;
    ASSERT_TRUE(settings::save(r).ok);
    start();
    ASSERT_TRUE(c().Check4()->isChecked());
    const QRect console = outerFromX(c());
    EXPECT_TRUE(workArea().contains(console))
        << console.x() << "," << console.y() << " " << console.width() << "x" << console.height();
    // Moved left just enough; its top stays.
    EXPECT_EQ(console.right(), workArea().right());
    EXPECT_EQ(console.top(), 700);
}

TEST_F(WindowsTest, TheOptionsDialogClosesFromItsTitleBarAndAltF4AtOnePlace) {
    start();
    settings::FrmOption& dialog = sim->optionsDialog();
    // Each opening is closed another way than the one before: Alt+F4, the
    // window manager's close (what its title bar's button does), Alt+F4...
    const std::function<void()> byKey = [] { xdo({"key", "alt+F4"}); };
    const std::function<void()> byWindowManager = [&] { run("wmctrl", {"-i", "-c", hex(dialog.winId())}); };
    const std::function<void()> closes[] = {byKey, byWindowManager, byKey, byWindowManager, byKey};
    std::vector<QPoint> places;
    for (const auto& close : closes) {
        bool closed = false;
        testsupport::WhenModalShows shown([&](QDialog* d) {
            EXPECT_EQ(d, &dialog);
            ASSERT_TRUE(pump(3000, [&] { return dialog.windowHandle() && dialog.windowHandle()->isExposed(); }));
            pump(300);
            EXPECT_TRUE(pump(4000, [&] { return !app::placement::placing(dialog); }));
            places.push_back(outerFromX(dialog).topLeft());
            // The window manager offers the close on the title bar.
            EXPECT_TRUE(xprop(dialog, "_NET_WM_ALLOWED_ACTIONS").contains("_NET_WM_ACTION_CLOSE"))
                << xprop(dialog, "_NET_WM_ALLOWED_ACTIONS").toStdString();
            // Keys go where the focus is: the user presses Alt+F4 on the
            // dialog once it has the focus (on a loaded machine the window
            // manager may give it a moment after the mapping).
            EXPECT_TRUE(pump(3000, [&] { return dialog.isActiveWindow(); }));
            close();
            closed = pump(2000, [&] { return !dialog.isVisible(); });
        });
        pointAt(centreOf(c().Command4()));
        xdo({"click", "1"});
        ASSERT_TRUE(pump(3000, [&] { return shown.ran(); }));
        EXPECT_TRUE(closed) << "opening " << places.size();
        pump(300);
        EXPECT_TRUE(c().isEnabled());
        EXPECT_TRUE(d().isEnabled());
    }
    ASSERT_EQ(places.size(), 5u);
    for (std::size_t i = 1; i < places.size(); ++i)
        EXPECT_EQ(places[i], places[0]) << "opening " << i + 1 << " at " << places[i].x() << "," << places[i].y();
    EXPECT_TRUE(workArea().contains(places[0])) << places[0].x() << "," << places[0].y();
}

TEST_F(WindowsTest, TheMagnifiedDisplayLeavesFullScreenWhereItWas) {
    start();
    keyOnConsole("ctrl+2");
    ASSERT_TRUE(pump(3000, [&] { return zoomShown(); }));
    pump(300);
    ASSERT_EQ(outerFromX(zoom()).topLeft(), QPoint(0, 0)) << "where the unit was";
    drag(zoom().mapToGlobal(QPoint(24, 300)), QPoint(90, 110));
    ASSERT_EQ(outerFromX(zoom()).topLeft(), QPoint(90, 110));
    const QRect screen = zoom().screen()->geometry();

    keyOnConsole("F11");
    ASSERT_TRUE(pump(3000, [&] { return zoomShown() && zoom().geometry() == screen; }));
    EXPECT_EQ(outerFromX(zoom()), screen);
    keyOnConsole("F11");
    ASSERT_TRUE(pump(3000, [&] { return zoomShown() && !zoom().isFullScreen(); }));
    pump(300);
    EXPECT_EQ(outerFromX(zoom()).topLeft(), QPoint(90, 110));
    EXPECT_EQ(zoom().size(), d().size() * 2);

    // Saved in full screen, started again, and back.
    keyOnConsole("F11");
    ASSERT_TRUE(pump(3000, [&] { return zoomShown() && zoom().geometry() == screen; }));
    restart();
    ASSERT_TRUE(pump(3000, [&] { return zoomShown(); }));
    pump(300);
    EXPECT_EQ(outerFromX(zoom()), screen);
    keyOnConsole("F11");
    ASSERT_TRUE(pump(3000, [&] { return zoomShown() && !zoom().isFullScreen(); }));
    pump(300);
    EXPECT_EQ(outerFromX(zoom()).topLeft(), QPoint(90, 110));
}

TEST_F(WindowsTest, EverySizeKeyGoesToTheSizeItNamesOrTheLargestThatFits) {
    start();
    const QRect screen = d().screen()->geometry();
    // On this screen 2x is the largest that fits: 3x and 4x give 2x.
    struct Step {
        const char* key;
        bool full;
        int scale;  // of the window shown; 1: the unit itself
    };
    const Step steps[] = {
        {"ctrl+2", false, 2}, {"ctrl+1", false, 1}, {"F11", true, 0},     {"F11", false, 1},
        {"ctrl+4", false, 2}, {"F11", true, 0},     {"ctrl+3", false, 2}, {"ctrl+1", false, 1},
    };
    for (const Step& k : steps) {
        SCOPED_TRACE(std::string("after ") + k.key);
        keyOnConsole(k.key);
        if (k.full) {
            EXPECT_TRUE(pump(3000, [&] { return zoomShown() && zoom().geometry() == screen; }));
            EXPECT_EQ(outerFromX(zoom()), screen);
        } else if (k.scale > 1) {
            EXPECT_TRUE(pump(3000, [&] { return zoomShown() && zoom().size() == d().size() * k.scale; }));
            EXPECT_TRUE(workArea().contains(outerFromX(zoom())));
            EXPECT_FALSE(d().isVisible());
        } else {
            EXPECT_TRUE(pump(3000, [&] { return d().isVisible() && !zoom().isVisible(); }));
        }
    }
}

TEST_F(WindowsTest, TheConsoleStaysAboveTheDisplayAtEverySizeAndTakesTheClicksWhereTheyOverlap) {
    start();
    // The console over the display's right half, as on a small screen.
    app::placement::restoreOuterCorner(c(), QPoint(400, 150));
    pump(300);
    const QPoint overlap = centreOf(c().Label2(0));
    ASSERT_TRUE(d().frameGeometry().contains(overlap));
    PressWatch press;
    auto clickAt = [&](const QPoint& p) {
        press.take();
        pointAt(p);
        xdo({"click", "1"});
        pump(300);
        return press.take();
    };
    // What shows the display, and a point of its surface clear of the console.
    auto shown = [&]() -> QWidget& { return zoom().isVisible() ? static_cast<QWidget&>(zoom()) : d(); };
    auto surface = [&] {
        if (!zoom().isVisible()) return panelSurface();
        const int n = zoom().effectiveScale();
        const QPoint picture((zoom().width() - d().width() * n) / 2, (zoom().height() - d().height() * n) / 2);
        return zoom().mapToGlobal(picture + QPoint(12, 150) * n);
    };
    struct View {
        const char* key;  // pressed on the console (a click in the overlap first)
        const char* what;
    };
    const View views[] = {{nullptr, "at start"},
                          {"ctrl+2", "magnified"},
                          {"F11", "full screen"},
                          {"F11", "magnified again"},
                          {"ctrl+1", "the unit again"}};
    for (const View& v : views) {
        SCOPED_TRACE(v.what);
        if (v.key) keyOnConsole(v.key);
        ASSERT_TRUE(pump(3000, [&] { return shown().windowHandle() && shown().windowHandle()->isExposed(); }));
        pump(300);
        EXPECT_EQ(outerFromX(c()).topLeft(), QPoint(400, 150));
        EXPECT_GT(stackPlace(c()), stackPlace(shown()));
        EXPECT_EQ(clickAt(overlap), &c());
        // A click on the display lands there and leaves the console above it.
        EXPECT_EQ(clickAt(surface()), &shown());
        EXPECT_GT(stackPlace(c()), stackPlace(shown()));
        EXPECT_EQ(clickAt(overlap), &c());
    }
}

TEST_F(WindowsTest, TheMagnifiedDisplayCarriesTheDisplaysTitleAndClass) {
    start();
    const QString title = xprop(d(), "_NET_WM_NAME"), wmClass = xprop(d(), "WM_CLASS");
    ASSERT_TRUE(title.contains(QString::fromUtf8("カルネード - 型番:"))) << title.toStdString();
    keyOnConsole("ctrl+2");
    ASSERT_TRUE(pump(3000, [&] { return zoomShown(); }));
    EXPECT_EQ(xprop(zoom(), "_NET_WM_NAME"), title);
    EXPECT_EQ(xprop(zoom(), "WM_CLASS"), wmClass);
}

// Two monitors side by side (with-wm.sh -m 2): every dialog opens on the
// monitor of the window it belongs to, next to what it is about, as the
// user sees it.
class TwoMonitors : public WindowsTest {
protected:
    void SetUp() override {
        WindowsTest::SetUp();
        if (IsSkipped()) return;
        if (QGuiApplication::screens().size() < 2) GTEST_SKIP() << "needs two monitors (with-wm.sh -m 2)";
    }
    // The monitor right of the primary one.
    QScreen* second() {
        const QRect primary = QGuiApplication::primaryScreen()->geometry();
        for (QScreen* s : QGuiApplication::screens())
            if (s->geometry().left() > primary.right()) return s;
        ADD_FAILURE() << "no monitor right of the primary one";
        return QGuiApplication::primaryScreen();
    }
    // The outer rectangle, as X has it, of the modal dialog that `act`
    // opens; the dialog is then cancelled.
    std::optional<QRect> dialogOpenedBy(const std::function<void()>& act) {
        std::optional<QRect> outer;
        testsupport::WhenModalShows look([&](QDialog* dialog) {
            EXPECT_TRUE(pump(3000, [&] { return dialog->windowHandle() && dialog->windowHandle()->isExposed(); }));
            // Once the window manager has framed it where it was put.
            EXPECT_TRUE(pump(4000, [&] { return !app::placement::placing(*dialog); }));
            pump(100);
            outer = outerFromX(*dialog);
            dialog->done(0);
        });
        act();
        EXPECT_TRUE(pump(3000, [&] { return look.ran(); }));
        pump(600);
        return outer;
    }
    void doubleClick(const QPoint& at) {
        pointAt(at);
        xdo({"click", "--repeat", "2", "--delay", "100", "1"});
    }
};

TEST_F(TwoMonitors, TheCellDialogOpensBesideTheCellAsShownOnTheDisplaysMonitor) {
    start();
    const QRect area = second()->availableGeometry();
    app::placement::moveOuterCorner(d(), area.topLeft() + QPoint(300, 200));
    EXPECT_TRUE(pump(4000, [&] { return !app::placement::placing(d()); }));
    ASSERT_TRUE(area.contains(outerFromX(d())));
    struct View {
        const char* what;
        std::function<void()> enter;
    };
    const View views[] = {
        {"1x", [] {}},
        {"2x", [&] { sim->busRun().setDisplayScale(2); }},
        {"full screen on the second monitor",
         [&] {
             sim->busRun().setFullScreenScreen(second()->name());
             sim->busRun().toggleFullScreen();
         }},
        {"full screen on the second monitor, the unit left on the first",
         [&] {
             sim->busRun().toggleFullScreen();
             sim->busRun().setDisplayScale(1);
             pump(1000);
             app::placement::moveOuterCorner(d(), QPoint(100, 100));
             EXPECT_TRUE(pump(4000, [&] { return !app::placement::placing(d()); }));
             EXPECT_TRUE(QGuiApplication::primaryScreen()->geometry().contains(outerFromX(d())));
             sim->busRun().toggleFullScreen();
         }},
    };
    for (const View& view : views) {
        SCOPED_TRACE(view.what);
        view.enter();
        pump(1500);
        // Where the user sees a cell: on the unit, or magnified on the
        // window that stands in for it (centred when full screen).
        auto seen = [&](QWidget* cell) {
            if (!zoom().isVisible()) return QRect(cell->mapToGlobal(QPoint(0, 0)), cell->size());
            const int n = zoom().effectiveScale();
            const QSize around = zoom().size() - d().size() * n;
            const QPoint origin(around.width() / 2, around.height() / 2);
            return QRect(zoom().mapToGlobal(origin + cell->geometry().topLeft() * n), cell->size() * n);
        };
        ASSERT_TRUE(second()->geometry().contains(seen(d().Degit(1))));
        for (int index : {1, 12, 24}) {
            const QRect cell = seen(d().Degit(index));
            const auto dialog = dialogOpenedBy([&] { doubleClick(cell.center()); });
            ASSERT_TRUE(dialog) << "cell " << index;
            const QRect r = *dialog;
            EXPECT_TRUE(area.contains(r))
                << "cell " << index << ": " << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
            EXPECT_FALSE(r.intersects(cell)) << "cell " << index;
            EXPECT_LE(platform::placement::distance2(r, cell), 8 * 8)
                << "cell " << index << " at " << cell.x() << "," << cell.y() << ", dialog at " << r.x() << "," << r.y();
        }
    }
}

TEST_F(TwoMonitors, TheConsolesDialogsOpenOverTheConsoleOnItsMonitor) {
    start();
    const QRect area = second()->availableGeometry();
    app::placement::moveOuterCorner(c(), area.topLeft() + QPoint(400, 150));
    EXPECT_TRUE(pump(4000, [&] { return !app::placement::placing(c()); }));
    const QRect console = outerFromX(c());
    ASSERT_TRUE(area.contains(console));
    const std::pair<const char*, QPushButton*> buttons[] = {{"options", c().Command4()}, {"version", c().Command8()}};
    for (const auto& [what, button] : buttons) {
        const auto dialog = dialogOpenedBy([&] {
            pointAt(centreOf(button));
            xdo({"click", "1"});
        });
        ASSERT_TRUE(dialog) << what;
        EXPECT_TRUE(area.contains(*dialog)) << what;
        EXPECT_LE((dialog->center() - console.center()).manhattanLength(), 4) << what;
    }
    // A message box of the console's, as the program shows it: the exit
    // question.
    testsupport::Scoped<&platform::setMessageHandler> previous{platform::MessageHandler()};
    app::installQtMessageBoxes();
    const auto question = dialogOpenedBy([&] { keyOnConsole("alt+F4"); });
    ASSERT_TRUE(question);
    EXPECT_TRUE(area.contains(*question));
    EXPECT_LE((question->center() - console.center()).manhattanLength(), 4);
}

#ifdef ZUV_PROGRAM
TEST_F(WindowsTest, InAWaylandSessionTheProgramComesUpOnX11) {
    // The program itself, in a folder of its own (its settings file goes
    // there), started as a Wayland desktop would start it: no platform
    // chosen, a Wayland display named, an XWayland display to use.
    const fs::path program(ZUV_PROGRAM);
    for (const char* file : {"Zuv4", "libzuv4platform.so", "libZeR4Iri.so"})
        fs::copy_file(program.parent_path() / file, fs::path(dir) / file);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("QT_QPA_PLATFORM");
    env.insert("WAYLAND_DISPLAY", "wayland-zuv4-none");
    env.insert("XDG_SESSION_TYPE", "wayland");
    QProcess zuv;
    zuv.setProcessEnvironment(env);
    zuv.setWorkingDirectory(QString::fromStdString(dir));
    zuv.start(QString::fromStdString(dir + "/Zuv4"), {});
    ASSERT_TRUE(zuv.waitForStarted());
    const bool shown = pump(15000, [] {
        return !run("xdotool", {"search", "--onlyvisible", "--name", "集中操作盤"}).trimmed().isEmpty();
    });
    EXPECT_TRUE(shown) << zuv.readAllStandardError().toStdString();
    zuv.kill();
    zuv.waitForFinished(3000);
}
#endif

}  // namespace

// The console's keys do what the console says whichever of its controls
// has the keyboard, and a box's own keys stay the box's.
class ConsoleKeysTest : public WindowsTest {
protected:
    void SetUp() override {
        WindowsTest::SetUp();
        if (IsSkipped()) return;
        start();
        setRoute("12");
        c().Command2(1)->click();
        c().Command2(1)->click();
        ASSERT_EQ(row(), 3);
        for (int i = 0; i < 2; ++i) QObject::connect(c().Command1(i), &QPushButton::clicked, [this] { ++resets; });
        // The console active, as after a click on its surface.
        pointAt(centreOf(c().Label2(0)));
        xdo({"click", "1"});
        pump(200);
    }
    int row() const { return sim->logic().state().CurrentIndex + 1; }
    void openList(QComboBox* box) {
        pointAt(centreOf(box));
        xdo({"click", "1"});
        ASSERT_TRUE(pump(2000, [box] { return box->view()->isVisible(); }));
        pump(200);
    }
    int resets = 0;
};

TEST_F(ConsoleKeysTest, UpAndEnterInTheSpeedBoxChooseTheSpeedAndNothingElse) {
    QComboBox* speed = c().cboRunSpeed();
    speed->setCurrentIndex(2);  // ×3
    openList(speed);
    xdo({"key", "Up"});
    pump(200);
    xdo({"key", "Return"});
    ASSERT_TRUE(pump(2000, [speed] { return !speed->view()->isVisible(); }));
    pump(300);
    EXPECT_EQ(speed->currentData().toInt(), 2);
    EXPECT_EQ(sim->busRun().run().timing().speed, 2);
    EXPECT_EQ(resets, 0) << "Enter in the list took the choice only";
    EXPECT_EQ(row(), 3);
    EXPECT_FALSE(c().lblPosition()->text().isEmpty());
}

TEST_F(ConsoleKeysTest, RightStepsWhicheverControlHasTheKeyboard) {
    struct Case {
        const char* what;
        std::function<void()> focus;
        std::function<bool()> untouched;
    };
    QScrollBar* slider = c().HScroll1(0);
    const int sliderValue = slider->value();
    const bool lateNight = c().Check2()->isChecked();
    const int speedIndex = c().cboRunSpeed()->currentIndex();
    const Case cases[] = {
        {"the speed box's open list", [&] { openList(c().cboRunSpeed()); },
         [&] { return c().cboRunSpeed()->currentIndex() == speedIndex && !c().cboRunSpeed()->view()->isVisible(); }},
        {"the interval box's open list", [&] { openList(c().cboRunInterval()); },
         [&] { return !c().cboRunInterval()->view()->isVisible(); }},
        {"a slider reached with Tab", [&] { slider->setFocus(Qt::TabFocusReason); },
         [&] { return slider->value() == sliderValue; }},
        {"the late-night switch", [&] { c().Check2()->setFocus(Qt::TabFocusReason); },
         [&] { return c().Check2()->isChecked() == lateNight; }},
    };
    for (const Case& k : cases) {
        k.focus();
        pump(200);
        const int before = row();
        xdo({"key", "Right"});
        EXPECT_TRUE(pump(2000, [&] { return row() == before + 1; })) << k.what;
        pump(200);
        EXPECT_TRUE(k.untouched()) << k.what;
    }
    // Space is the stop button, not the focused switch's.
    c().Check2()->setFocus(Qt::TabFocusReason);
    pump(100);
    xdo({"key", "space"});
    EXPECT_TRUE(pump(1000, [&] { return sim->busRun().stopRequest().lit(); }));
    EXPECT_EQ(c().Check2()->isChecked(), lateNight);
    EXPECT_EQ(resets, 0);
}

// Driving a route: the run, the stop lamp and the resets, with real keys.
class DrivingTest : public WindowsTest {
protected:
    void SetUp() override {
        WindowsTest::SetUp();
        if (IsSkipped()) return;
        routes = dir + "/routes";
        fs::create_directories(routes);
        for (const char* f : {"1.hy3", "1tp.csv", "12.hy3", "12tp.csv"})
            fs::copy_file(testsupport::sourceDir() + "/samples/routes/" + f, routes + "/" + f);
        start([this] {
            return std::unique_ptr<media::SpeechPort>(std::make_unique<consoletest::RecordingVoice>(&said));
        });
        sim->options().setText2(0, routes);
        sim->options().setText2(1, routes);
        pointAt(centreOf(c().Label2(0)));
        xdo({"click", "1"});
        pump(200);
    }
    void keys(const QStringList& names) {
        for (const QString& k : names) {
            xdo({"key", k});
            pump(60);
        }
    }
    // Route `route` reset on the keypad with real keys.
    void keypadReset(const QString& route) {
        QStringList k{"r"};
        for (QChar ch : route) k << QString(ch);
        k << "s"
          << "1"
          << "Return";
        keys(k);
        ASSERT_TRUE(pump(6000, [&] { return sim->logic().state().RouteNumber == route.toStdString() && row() == 1; }));
        pump(200);
    }
    int row() const { return sim->logic().state().CurrentIndex + 1; }
    bool lampLit() { return d().stopLamp()->lit(); }
    // The screen, into ZUV_SCREENSHOT_DIR when it is set.
    void shot(const char* name) {
        const char* out = std::getenv("ZUV_SCREENSHOT_DIR");
        if (!out) return;
        pump(300);
        run("import", {"-window", "root", QString("%1/%2.png").arg(out, name)});
    }

    std::string routes;
    std::vector<std::string> said;
};

TEST_F(DrivingTest, ResumedAfterAManualStepTheRunGoesOnFromTheBoardsStop) {
    keypadReset("1");
    ASSERT_TRUE(c().grpY_Tape()->isEnabled()) << "the recording voice speaks";
    c().cboRunInterval()->setCurrentIndex(0);  // 5 s
    c().cboRunSpeed()->setCurrentIndex(9);     // ×10: a dwell of 0.5 s, shorter than any announcement
    said.clear();
    keys({"F5"});
    ASSERT_TRUE(pump(2000, [&] { return said.size() == 1 && row() == 2; })) << "the first entry steps to stop 2";
    EXPECT_TRUE(c().lblPosition()->text().contains(QString::fromUtf8("［運行中 あと")))
        << c().lblPosition()->text().toStdString();
    shot("run-running");
    keys({"Right"});  // the operator steps on by hand: the run pauses
    ASSERT_TRUE(pump(1000, [&] { return row() == 3; }));
    EXPECT_FALSE(sim->busRun().run().running());
    EXPECT_TRUE(c().lblPosition()->text().endsWith(QString::fromUtf8("［一時停止］")));
    shot("run-paused");
    keys({"F5"});
    // Stop 3 is shown for its dwell before the run goes on.
    pump(app::TimedRun::kAfterAnnouncementMs - 300);
    EXPECT_EQ(row(), 3);
    EXPECT_EQ(said.size(), 1u);
    ASSERT_TRUE(pump(3000, [&] { return said.size() == 2; }));
    // The entry for leaving stop 3 (the third), not the second.
    EXPECT_EQ(said[1], sim->tape().GetText(3));
    EXPECT_EQ(row(), 4);
    keys({"F5"});
    EXPECT_FALSE(sim->busRun().run().running());

    // From the stop before the terminal the run ends there, and says so.
    keys({"Right"});
    keys({"F5"});
    ASSERT_TRUE(pump(20000, [&] { return sim->busRun().run().state() == app::TimedRun::State::Ended; }));
    EXPECT_EQ(row(), 6);
    EXPECT_EQ(said.back(), sim->tape().GetText(6)) << "the terminal's own announcement";
    EXPECT_TRUE(c().lblPosition()->text().endsWith(QString::fromUtf8("［終点］")));
    shot("run-ended");
}

TEST_F(DrivingTest, TheStopLampIsDarkWhileTheDisplayIsCleared) {
    keypadReset("12");
    keys({"space"});
    ASSERT_TRUE(pump(1000, [&] { return lampLit(); }));
    const auto press = [&] {
        pointAt(centreOf(c().Check1()));
        xdo({"click", "1"});
        pump(300);
    };
    press();  // 表示消去
    ASSERT_TRUE(c().Check1()->isChecked());
    EXPECT_FALSE(lampLit());
    press();  // released: the request of this stop is still there
    ASSERT_FALSE(c().Check1()->isChecked());
    EXPECT_TRUE(lampLit());
}

TEST_F(DrivingTest, TheRouteEditorsResetIsTheKeypadsReset) {
    // Route 1 with a timetable, running with the lamp lit: then reset to
    // route 12, once from the route editor and once on the keypad.
    std::string times = "stop,arrival,departure\r\n";
    for (int i = 1; i <= 6; ++i)
        times += std::to_string(i) + ",08:0" + std::to_string(i) + ":00,08:0" + std::to_string(i) + ":30\r\n";
    testsupport::writeFile(routes + "/1tt.csv", times);
    const std::string run = dir + "/run";
    fs::create_directories(run);
    fs::permissions(run, fs::perms::owner_all, fs::perm_options::replace);
    testsupport::ScopedEnv runtime("XDG_RUNTIME_DIR", run);
    app::startEditorLink(*sim);

    struct Fields {
        bool lamp, running, trip, intervalEnabled;
        std::string position, route;
        int row, rows;
        bool operator==(const Fields&) const = default;
    };
    auto observe = [&] {
        return Fields{lampLit(),
                      sim->busRun().run().running(),
                      sim->busRun().run().timing().trip.has_value(),
                      c().cboRunInterval()->isEnabled(),
                      c().lblPosition()->text().toStdString(),
                      sim->logic().state().RouteNumber,
                      row(),
                      sim->logic().state().RecordCount};
    };
    auto onRouteOne = [&] {
        keypadReset("1");
        ASSERT_TRUE(sim->busRun().run().timing().trip) << "route 1's timetable";
        EXPECT_FALSE(c().cboRunInterval()->isEnabled());
        keys({"F5"});
        ASSERT_TRUE(pump(2000, [&] { return row() == 2; }));
        keys({"space"});
        ASSERT_TRUE(pump(1000, [&] { return lampLit(); }));
    };

    onRouteOne();
    // The run on the timetable shows the timetable's time of its next step.
    EXPECT_TRUE(c().lblPosition()->text().contains(
        QRegularExpression(QString::fromUtf8("［運行中 あと\\d+秒 08:0\\d:\\d\\d］"))))
        << c().lblPosition()->text().toStdString();
    shot("run-timetable");
    std::string answer = "pending";
    // Asked as the editor asks, from another thread (the simulator answers on
    // this one), of this process's simulator: suites running beside this one
    // may have theirs.
    std::thread ask([&answer] {
        for (const simlink::Simulator& s : simlink::findSimulators(5000))
            if (s.pid == ::getpid()) answer = simlink::askReset(s.socket, "12", 1, 0, 5000);
    });
    const bool reset = pump(10000, [&] { return sim->logic().state().RouteNumber == "12" && row() == 1; });
    ask.join();
    ASSERT_EQ(answer, "");
    ASSERT_TRUE(reset);
    pump(300);
    const Fields fromEditor = observe();

    onRouteOne();
    keypadReset("12");
    const Fields fromKeypad = observe();

    EXPECT_EQ(fromEditor, fromKeypad);
    EXPECT_FALSE(fromEditor.lamp);
    EXPECT_FALSE(fromEditor.running);
    EXPECT_FALSE(fromEditor.trip) << "route 12 has no timetable";
    EXPECT_TRUE(fromEditor.intervalEnabled);
    EXPECT_EQ(fromEditor.position.rfind("系統12  1 / 23", 0), 0u) << fromEditor.position;

    // Tried from a later stop: the console steps there as データ送り does,
    // its position line with it.
    std::thread later([&answer] {
        for (const simlink::Simulator& s : simlink::findSimulators(5000))
            if (s.pid == ::getpid()) answer = simlink::askReset(s.socket, "12", 1, 5, 5000);
    });
    const bool stepped = pump(10000, [&] { return row() == 5; });
    later.join();
    ASSERT_EQ(answer, "");
    ASSERT_TRUE(stepped);
    pump(300);
    EXPECT_EQ(c().lblPosition()->text().toStdString().rfind("系統12  5 / 23", 0), 0u)
        << c().lblPosition()->text().toStdString();
}

TEST_F(DrivingTest, TwoAndEnterInTheRouteListResetToRouteTwo) {
    // Route 1 has a stop whose name holds the digit 2.
    using consoletest::Stop;
    testsupport::writeFile(routes + "/1.hy3",
                           consoletest::fareFileBytes({Stop{"中央2丁目", 1, {}}, Stop{"駅", 2, {}}}));
    testsupport::writeFile(routes + "/2.hy3", consoletest::fareFileBytes({Stop{"本町", 1, {}}, Stop{"駅", 2, {}}}));
    // The list's own loop runs inside F2: typed into from a timer.
    testsupport::WhenModalShows type([&](QDialog* list) {
        pump(200);
        keys({"2"});
        shot("route-list");
        keys({"Return"});
        EXPECT_TRUE(pump(2000, [list] { return !list->isVisible(); }));
    });
    keys({"F2"});
    ASSERT_TRUE(pump(6000, [&] { return type.ran() && sim->logic().state().RouteNumber == "2"; }))
        << "route " << sim->logic().state().RouteNumber;
    EXPECT_EQ(sim->logic().state().RecordCount, 2);
    EXPECT_EQ(c().lblPosition()->text().toStdString().rfind("系統2  1 / 2  本町", 0), 0u);
}
