// Whole-program measurements of the simulator: the real windows and logic of
// app::Simulator, driven as a user drives them. Each measurement runs in a
// process of its own, so that one cannot warm up or fill the memory of the
// next.
//
//   zuv4-measure startup [runs]    process start to both windows shown
//   zuv4-measure step [steps]      click on データ送り to the board repainted
//   zuv4-measure scroll [seconds]  processor share of a scrolling stop name
//   zuv4-measure zoom VIEW [seconds]
//                                  processor share of a scrolling stop name
//                                  on the magnified display: VIEW is 2, 3 or
//                                  4 (times) or full (full screen)
//   zuv4-measure memory            peak resident memory over a session
//   zuv4-measure longname [steps]  step onto a stop name of 65,535 bytes: the
//                                  time until the console answers again,
//                                  clicks answered while it scrolls, memory
//   zuv4-measure answer            how soon the console answers again after
//                                  送り on a 20,000-character entry and after
//                                  a key whose sound is a 300 s MIDI file
//
// Results are "key value" lines on standard output; anything else goes to
// standard error. The windows use whatever Qt platform is chosen
// (QT_QPA_PLATFORM; offscreen when nothing is set and there is no display).
//
// Settings: every run starts from the sample setup that setup.sh gives a
// first start (the sample-settings tool beside this program writes it),
// with the sample routes, chimes and ticket plug-in.
#include "app/ui/BusRun.h"
#include "app/ui/Simulator.h"
#include "app/ui/Startup.h"
#include "fare/FareFile.h"
#include "media/TapePorts.h"
#include "platform/Cp932.h"
#include "platform/MessageBox.h"
#include "platform/Wait.h"
#include "settings/SettingsFile.h"
#include "tests/platform/MciTestFiles.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

std::int64_t nowNs(clockid_t clock = CLOCK_MONOTONIC) {
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

double ms(std::int64_t ns) { return static_cast<double>(ns) / 1e6; }

std::string selfPath() {
    char buf[4096];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    return n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string();
}

std::string selfDir() {
    std::string p = selfPath();
    return p.substr(0, p.rfind('/'));
}

std::string samplesDir() { return std::string(ZUV_SOURCE_DIR) + "/samples"; }

void result(const char* key, double value) { std::printf("%s %.3f\n", key, value); }

// Runs a program and waits for it; its exit status.
int run(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A settings file beside this program, as setup.sh gives a first start.
// Without the tool the run is a first start without settings.
void writeSampleSettings() {
    const std::string tool = selfDir() + "/sample-settings";
    const std::string path = settings::settingsFilePath();
    if (access(tool.c_str(), X_OK) != 0 || run({tool, samplesDir(), path}) != 0) {
        std::remove(path.c_str());
        std::fprintf(stderr, "no sample settings: measuring a first start without a settings file\n");
    }
}

// Peak and current resident memory of this process in MiB, from
// /proc/self/status.
double statusMiB(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(in, line)) {
        if (line.rfind(key, 0) == 0) {
            std::istringstream s(line.substr(key.size()));
            double kb = 0;
            s >> kb;
            return kb / 1024.0;
        }
    }
    return 0;
}

double cpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// When each window last finished painting. A window paints in one pass
// over all its widgets, started by an expose (the first showing) or an
// update request; the watch runs that pass itself and notes when it ended,
// which is when the window's new image has been handed to the window system.
class PaintWatch : public QObject {
public:
    struct Window {
        QWidget* widget = nullptr;
        std::int64_t lastEnd = 0;
        int passes = 0;
    };

    PaintWatch(QWidget* display, QWidget* console) {
        windows_[0].widget = display;
        windows_[1].widget = console;
        qApp->installEventFilter(this);
    }
    ~PaintWatch() override { qApp->removeEventFilter(this); }

    const Window& display() const { return windows_[0]; }
    const Window& console() const { return windows_[1]; }
    // Called after every painting pass of the display window.
    std::function<void()> onDisplayPainted;
    // Called after every painting pass of either window.
    std::function<void()> onPainted;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::UpdateRequest && event->type() != QEvent::Expose) return false;
        for (int i = 0; i < 2; ++i) {
            Window& w = windows_[i];
            if (watched != w.widget && watched != w.widget->windowHandle()) continue;
            if (inPass_) return false;
            inPass_ = true;
            watched->event(event);  // QObject::event is public
            inPass_ = false;
            w.lastEnd = nowNs();
            ++w.passes;
            if (i == 0 && onDisplayPainted) onDisplayPainted();
            if (onPainted) onPainted();
            return true;
        }
        return false;
    }

private:
    Window windows_[2];
    bool inPass_ = false;
};

// Runs the event loop for ms milliseconds.
void runFor(int msecs) {
    QEventLoop loop;
    QTimer::singleShot(msecs, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

void click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(w->width() / 2, w->height() / 2)); }

// Messages would wait for a user; they are reported and answered.
int g_messages = 0;
void routeMessages() {
    platform::setMessageHandler([](const platform::MessageRequest& r) {
        ++g_messages;
        std::fprintf(stderr, "message: %s\n", r.text.c_str());
        return r.buttons == platform::MsgButtons::YesNo ? platform::MsgResult::No : platform::MsgResult::Ok;
    });
}

void silence(settings::Options& o) {
    for (int i : {0, 1, 3, 4, 5, 6, 7, 8, 9, 10}) o.setTxtSelectSound(i, "");
}

// Enters route and section on the keypad and presses its リセット.
void resetRoute(app::Simulator& sim, const std::string& route, const std::string& section) {
    app::ConsoleLogic& l = sim.logic();
    l.CommandButton1Click(10);
    for (char ch : route) l.CommandButton1Click(ch - '0');
    l.CommandButton1Click(11);
    for (char ch : section) l.CommandButton1Click(ch - '0');
    click(sim.console().Command1(1));
}

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// ---- start-up ----

// The first moment of main.
std::int64_t g_mainNs = 0;

// The time since the kernel started this process, from /proc/self/stat (in
// clock ticks, so only to 10 ms).
double procStatAgeMs() {
    std::ifstream in("/proc/self/stat");
    std::string s((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::size_t p = s.rfind(')');
    if (p == std::string::npos) return -1;
    std::istringstream fields(s.substr(p + 2));
    std::string f;
    // Fields from 3 (state) on; starttime is field 22.
    for (int i = 3; i < 22; ++i) fields >> f;
    unsigned long long start = 0;
    fields >> start;
    const double startS = static_cast<double>(start) / static_cast<double>(sysconf(_SC_CLK_TCK));
    return (static_cast<double>(nowNs(CLOCK_BOOTTIME)) / 1e9 - startS) * 1000.0;
}

// One start, in a process spawned at spawnNs: the program's own main up to
// both windows painted for the first time.
int startupChild(int argc, char** argv, std::int64_t spawnNs) {
    const std::int64_t mainNs = g_mainNs;
    // What the program's main does before the simulator starts.
    QApplication app(argc, argv);
    app::setUpApplication();
    routeMessages();
    // The system's voice, timed: when the engine began and ended loading.
    std::int64_t speechBegin = 0, speechEnd = 0;
    app::Simulator sim([&]() -> std::unique_ptr<media::SpeechPort> {
        speechBegin = nowNs();
        auto voice = media::createSystemSpeech();
        speechEnd = nowNs();
        return voice;
    });
    PaintWatch watch(&sim.display(), &sim.console());
    std::int64_t shownNs = 0;
    double procAge = -1;
    watch.onPainted = [&] {
        if (shownNs || !watch.display().passes || !watch.console().passes) return;
        shownNs = nowNs();
        procAge = procStatAgeMs();
        QTimer::singleShot(0, &app, [] { QCoreApplication::exit(0); });
    };
    const std::int64_t startNs = nowNs();
    sim.start();
    const std::int64_t startedNs = nowNs();
    QTimer::singleShot(10000, &app, [] { QCoreApplication::exit(1); });
    if (app.exec() != 0 || !shownNs) {
        std::fprintf(stderr, "the windows were not shown within 10 s\n");
        return 1;
    }
    result("startup_ms", ms(shownNs - spawnNs));
    result("startup_loader_ms", ms(mainNs - spawnNs));
    result("startup_start_call_ms", ms(startedNs - startNs));
    result("startup_procstat_ms", procAge);
    // The speech voice may still be loading when the windows are up.
    QElapsedTimer limit;
    limit.start();
    while (!speechEnd && limit.elapsed() < 10000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        usleep(500);
    }
    result("startup_speech_available", sim.tape().SpeechAvailable() ? 1 : 0);
    result("startup_speech_load_ms", ms(speechEnd - speechBegin));
    result("startup_speech_ready_ms", ms(speechEnd - spawnNs));
    result("startup_tape_caption_ok",
           sim.console().grpY_TapeCaption()->text() ==
                   QString::fromUtf8(sim.tape().SpeechAvailable() ? "音合使用可" : "音合使用不可")
               ? 1
               : 0);
    return 0;
}

int startup(int runs) {
    writeSampleSettings();
    std::vector<double> starts, loaders, calls, proc, speech, speechLoad;
    for (int i = 0; i < runs; ++i) {
        int fds[2];
        if (pipe(fds) != 0) return 1;
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_adddup2(&fa, fds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&fa, fds[0]);
        const std::string exe = selfPath();
        const std::int64_t t0 = nowNs();
        const std::string t0s = std::to_string(t0);
        char* argv[] = {const_cast<char*>(exe.c_str()), const_cast<char*>("startup-child"),
                        const_cast<char*>(t0s.c_str()), nullptr};
        pid_t pid = 0;
        int rc = posix_spawn(&pid, exe.c_str(), &fa, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&fa);
        close(fds[1]);
        if (rc != 0) return 1;
        std::string out;
        char buf[512];
        ssize_t n;
        while ((n = read(fds[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<std::size_t>(n));
        close(fds[0]);
        int status = 0;
        waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            std::fprintf(stderr, "start %d failed\n%s", i + 1, out.c_str());
            return 1;
        }
        std::istringstream lines(out);
        std::string key;
        double v;
        while (lines >> key >> v) {
            if (key == "startup_ms") starts.push_back(v);
            if (key == "startup_loader_ms") loaders.push_back(v);
            if (key == "startup_start_call_ms") calls.push_back(v);
            if (key == "startup_procstat_ms") proc.push_back(v);
            if (key == "startup_speech_ready_ms") speech.push_back(v);
            if (key == "startup_speech_load_ms") speechLoad.push_back(v);
            if (key == "startup_speech_available" && v != 1) std::fprintf(stderr, "start %d: no speech voice\n", i + 1);
            if (key == "startup_tape_caption_ok" && v != 1)
                std::fprintf(stderr, "start %d: the tape caption does not match the voice\n", i + 1);
        }
    }
    std::remove(settings::settingsFilePath().c_str());
    result("startup_runs", runs);
    result("startup_median_ms", median(starts));
    result("startup_max_ms", *std::max_element(starts.begin(), starts.end()));
    result("startup_loader_median_ms", median(loaders));
    result("startup_start_call_median_ms", median(calls));
    result("startup_procstat_median_ms", median(proc));
    result("startup_speech_ready_median_ms", median(speech));
    result("startup_speech_load_median_ms", median(speechLoad));
    return 0;
}

// ---- a step ----

// A running simulator in the sample setup, its paints watched; without sounds
// every sound text is emptied.
struct Session {
    app::Simulator sim;
    PaintWatch watch{&sim.display(), &sim.console()};

    explicit Session(bool sounds) {
        sim.start();
        if (!sounds) silence(sim.options());
    }
};

int step(int steps) {
    writeSampleSettings();
    std::vector<double> board[2], handler[2];
    for (int preview = 0; preview < 2; ++preview) {
        Session s(false);
        settings::Options& o = s.sim.options();
        o.setChkUseSeiriPrev(preview ? 1 : 0);
        o.setTxtSeiriPlgDir(samplesDir() + "/plugins/standard.4SP");
        auto instant = platform::wait::setSleepHandler([](int) {});
        resetRoute(s.sim, "12", "1");
        platform::wait::setSleepHandler(instant);
        const int rows = s.sim.logic().state().RecordCount;
        for (int i = 0; i < steps && s.sim.logic().state().CurrentIndex + 1 < rows; ++i) {
            // A quiet board first; a new stop name rests 1500 ms before it
            // scrolls, so no scroll frame falls into the measurement.
            runFor(50);
            const int before = s.watch.display().passes;
            const std::int64_t t0 = nowNs();
            click(s.sim.console().Command2(1));
            const std::int64_t returned = nowNs();
            // Paints still queued when the click has been handled.
            QCoreApplication::processEvents();
            QCoreApplication::processEvents();
            if (s.watch.display().passes == before) {
                std::fprintf(stderr, "step %d: the board was not repainted\n", i + 1);
                return 1;
            }
            board[preview].push_back(ms(s.watch.display().lastEnd - t0));
            handler[preview].push_back(ms(returned - t0));
        }
        if (s.sim.logic().state().CurrentIndex != static_cast<int>(board[preview].size())) {
            std::fprintf(stderr, "the steps did not move the board\n");
            return 1;
        }
    }
    std::remove(settings::settingsFilePath().c_str());
    const char* names[2] = {"step_nopreview", "step_preview"};
    for (int p = 0; p < 2; ++p) {
        std::string n = names[p];
        result((n + "_count").c_str(), static_cast<double>(board[p].size()));
        result((n + "_median_ms").c_str(), median(board[p]));
        result((n + "_max_ms").c_str(), *std::max_element(board[p].begin(), board[p].end()));
        result((n + "_handler_median_ms").c_str(), median(handler[p]));
    }
    return g_messages ? 1 : 0;
}

// ---- scrolling ----

// ---- the magnified display ----

int zoom(const std::string& view, int seconds) {
    writeSampleSettings();
    Session s(false);
    s.sim.console().HScroll1(0)->setValue(8);
    s.sim.console().HScroll1(1)->setValue(0);
    app::BusRun& bus = s.sim.busRun();
    if (view == "full") {
        bus.toggleFullScreen();
    } else {
        const int n = std::atoi(view.c_str());
        bus.setDisplayScale(n);
        if (bus.zoom().scale() != n) {
            std::fprintf(stderr, "%dx does not fit this screen\n", n);
            return 1;
        }
    }
    auto instant = platform::wait::setSleepHandler([](int) {});
    resetRoute(s.sim, "12", "10");
    platform::wait::setSleepHandler(instant);
    if (!s.sim.display().ChimeiCtl()->isScrolling()) {
        std::fprintf(stderr, "the stop name does not scroll\n");
        return 1;
    }
    runFor(1000);
    const double cpu0 = cpuSeconds();
    const std::int64_t t0 = nowNs();
    runFor(seconds * 1000);
    const double wallS = static_cast<double>(nowNs() - t0) / 1e9;
    const double cpu = cpuSeconds() - cpu0;
    std::remove(settings::settingsFilePath().c_str());
    const QSize shown = bus.zoom().size();
    result("zoom_scale", bus.zoom().effectiveScale());
    result("zoom_width", shown.width());
    result("zoom_height", shown.height());
    result("zoom_seconds", wallS);
    result("zoom_cpu_percent", 100.0 * cpu / wallS);
    return g_messages ? 1 : 0;
}

int scroll(int seconds) {
    writeSampleSettings();
    Session s(false);
    // Moving at every frame: no rest between passes, 160 pixels a second
    // (2.7 pixels a frame at 60 Hz).
    s.sim.console().HScroll1(0)->setValue(8);
    s.sim.console().HScroll1(1)->setValue(0);
    auto instant = platform::wait::setSleepHandler([](int) {});
    // Route 12 from stop 10, 市立総合医療センター前: 11 cells, it scrolls.
    resetRoute(s.sim, "12", "10");
    platform::wait::setSleepHandler(instant);
    controls::ChimeiCtl_C2* strip = s.sim.display().ChimeiCtl();
    if (!strip->isScrolling()) {
        std::fprintf(stderr, "the stop name does not scroll\n");
        return 1;
    }
    runFor(1000);

    // Frames come at the display's rate while the text is on the strip;
    // while the strip is blank (the last strip width of a pass) nothing
    // needs painting. The share while moving is taken over the stretches
    // between frames that follow each other within 1.5 frame periods.
    int frames = 0, moved = 0, lastX = strip->Picture1()->x();
    std::int64_t lastFrame = 0, movingNs = 0;
    double lastCpu = 0, movingCpu = 0;
    std::vector<double> intervals;
    s.watch.onDisplayPainted = [&] {
        const std::int64_t t = nowNs();
        const double c = cpuSeconds();
        const int x = strip->Picture1()->x();
        if (lastFrame && t - lastFrame < 25'000'000) {
            movingNs += t - lastFrame;
            movingCpu += c - lastCpu;
            intervals.push_back(ms(t - lastFrame));
            ++frames;
            if (x != lastX) ++moved;
        }
        lastFrame = t;
        lastCpu = c;
        lastX = x;
    };
    const double cpu0 = cpuSeconds();
    const std::int64_t t0 = nowNs();
    runFor(seconds * 1000);
    const double wallS = static_cast<double>(nowNs() - t0) / 1e9;
    const double cpu = cpuSeconds() - cpu0;
    s.watch.onDisplayPainted = nullptr;
    std::remove(settings::settingsFilePath().c_str());

    result("scroll_seconds", wallS);
    result("scroll_cpu_percent", 100.0 * cpu / wallS);
    result("scroll_moving_seconds", static_cast<double>(movingNs) / 1e9);
    result("scroll_moving_cpu_percent", movingNs ? 100.0 * movingCpu / (static_cast<double>(movingNs) / 1e9) : 0);
    result("scroll_frame_interval_median_ms", median(intervals));
    result("scroll_moving_frames_percent", frames ? 100.0 * moved / frames : 0);
    result("scroll_passes", static_cast<double>(strip->scrollModel().passes()));
    return g_messages ? 1 : 0;
}

// ---- memory ----

int memory() {
    writeSampleSettings();
    {
        // The sample setup as it is, sounds, speech and ticket preview on.
        Session s(true);
        app::FrmCtl& c = s.sim.console();
        resetRoute(s.sim, "12", "1");  // with its 3-second lamp test
        for (int i = 0; i < 20; ++i) {
            click(c.Command2(1));
            runFor(100);
        }
        for (int i = 0; i < 5; ++i) {
            if (!c.cmdTapeNext()->isEnabled()) {
                std::fprintf(stderr, "the tape is not usable\n");
                return 1;
            }
            click(c.cmdTapeNext());
            runFor(500);
        }
        if (s.sim.tape().GetCurrentEntry() != 5) {
            std::fprintf(stderr, "the announcements did not step\n");
            return 1;
        }
        // The options dialog, closed with OK once it is up.
        bool closed = false;
        QTimer::singleShot(500, [&] {
            closed = s.sim.optionsDialog().isVisible();
            click(s.sim.optionsDialog().Command4());  // OK
        });
        click(c.Command4());
        if (!closed) {
            std::fprintf(stderr, "the options dialog did not open\n");
            return 1;
        }
        runFor(500);
        result("memory_last_row", s.sim.logic().state().CurrentIndex + 1);
        result("memory_rss_end_mb", statusMiB("VmRSS"));
        result("memory_peak_mb", statusMiB("VmHWM"));
    }
    std::remove(settings::settingsFilePath().c_str());
    return g_messages ? 1 : 0;
}

// ---- the longest stop name ----

int longName(int steps) {
    writeSampleSettings();
    // A route of three stops whose second holds the longest name a fare
    // file can hold: 32,767 full-width characters and one half-width.
    QTemporaryDir dir;
    std::vector<fare::StopRow> rows(3);
    for (int k = 0; k < 3; ++k) rows[static_cast<std::size_t>(k)].StopName = "停留所" + std::to_string(k + 1);
    rows[1].StopName.clear();
    for (int i = 0; i < 32767; ++i) rows[1].StopName += "駅";
    rows[1].StopName += "A";
    const fare::EncodeResult bytes = fare::encodeFareFile(rows);
    if (!bytes.ok() || !dir.isValid()) {
        std::fprintf(stderr, "cannot write the route: %s\n", bytes.error.c_str());
        return 1;
    }
    const std::string folder = dir.path().toStdString();
    std::ofstream(folder + "/9.hy3", std::ios::binary) << bytes.bytes;

    Session s(false);
    s.sim.options().setText2(0, folder);
    s.sim.options().setText2(1, folder);
    s.sim.console().HScroll1(1)->setValue(0);  // scroll at once, no rest
    auto instant = platform::wait::setSleepHandler([](int) {});
    resetRoute(s.sim, "9", "1");
    platform::wait::setSleepHandler(instant);
    app::FrmCtl& c = s.sim.console();

    std::vector<double> answer, lag;
    for (int i = 0; i < steps; ++i) {
        runFor(100);
        // Onto the long name: the time until an event queued with the click
        // is handled, that is until the console answers again.
        std::int64_t answered = 0;
        QTimer::singleShot(0, [&] { answered = nowNs(); });
        const std::int64_t t0 = nowNs();
        click(c.Command2(1));
        while (!answered) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        answer.push_back(ms(answered - t0));
        if (!s.sim.display().ChimeiCtl()->isScrolling()) {
            std::fprintf(stderr, "the long name does not scroll\n");
            return 1;
        }
        // Clicks while it scrolls, each queued and timed until handled.
        for (int k = 0; k < 10; ++k) {
            runFor(37);
            const std::int64_t posted = nowNs();
            QTimer::singleShot(0, [&] {
                click(c.CommandButton1(k % 10));
                lag.push_back(ms(nowNs() - posted));
            });
            while (lag.size() < static_cast<std::size_t>(i * 10 + k + 1))
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        click(c.Command2(0));
    }
    std::remove(settings::settingsFilePath().c_str());
    result("longname_count", static_cast<double>(answer.size()));
    result("longname_answer_median_ms", median(answer));
    result("longname_answer_max_ms", *std::max_element(answer.begin(), answer.end()));
    result("longname_click_max_ms", *std::max_element(lag.begin(), lag.end()));
    result("longname_peak_mb", statusMiB("VmHWM"));
    return g_messages ? 1 : 0;
}

// ---- answering while something long runs ----

// From a click to the moment the console's event loop runs again (an event
// posted just before the click is handled), then the longest pause of the
// event loop over the following seconds.
struct Answer {
    double clickMs = 0;
    double longestPauseMs = 0;
};

Answer answerAfter(const std::function<void()>& clickIt, int watchMs) {
    Answer a;
    std::int64_t answered = 0;
    QTimer::singleShot(0, [&] { answered = nowNs(); });
    const std::int64_t t0 = nowNs();
    clickIt();
    while (!answered) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    a.clickMs = ms(answered - t0);
    std::int64_t last = nowNs();
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        const std::int64_t now = nowNs();
        a.longestPauseMs = std::max(a.longestPauseMs, ms(now - last));
        last = now;
    });
    timer.start(10);
    runFor(watchMs);
    return a;
}

std::string makeTempFolder() {
    char tmpl[] = "/tmp/zuv4-measure-XXXXXX";
    return mkdtemp(tmpl) ? tmpl : "";
}

int answer() {
    writeSampleSettings();
    const std::string dir = makeTempFolder();
    if (dir.empty()) return 1;
    // Route 12's broadcast file with a first entry of 20,000 characters.
    std::string text;
    while (text.size() < 60'000) text += "毎度ご乗車ありがとうございます。次は、市役所前です。";
    {
        std::ofstream f(dir + "/12tp.csv", std::ios::binary);
        f << platform::cp932::encode("\"" + text + "\",0,0\r\n次は、終点です。,0,0\r\n");
    }
    // Five minutes of MIDI as the key sound.
    {
        std::ofstream f(dir + "/long.mid", std::ios::binary);
        f << mcitest::organNoteMidi(300'000);
    }
    int failures = 0;
    {
        Session s(false);
        settings::Options& o = s.sim.options();
        o.setText2(1, dir);
        auto instant = platform::wait::setSleepHandler([](int) {});
        resetRoute(s.sim, "12", "1");
        platform::wait::setSleepHandler(instant);
        app::FrmCtl& c = s.sim.console();
        if (!c.cmdTapeNext()->isEnabled()) {
            std::fprintf(stderr, "the tape is not usable\n");
            return 1;
        }
        const Answer tape = answerAfter([&] { click(c.cmdTapeNext()); }, 2000);
        result("tape_long_click_ms", tape.clickMs);
        result("tape_long_pause_ms", tape.longestPauseMs);
        if (s.sim.tape().GetCurrentEntry() != 1) {
            std::fprintf(stderr, "the long entry was not announced\n");
            ++failures;
        }
        click(c.cmdTapeStop());

        // The synthesizer is made at the first MIDI sound of a run; a short
        // one first, so that the figure is the one of every later press.
        {
            std::ofstream f(dir + "/short.mid", std::ios::binary);
            f << mcitest::organNoteMidi(100);
        }
        o.setTxtSelectSound(1, dir + "/short.mid");
        click(c.CommandButton1(1));
        runFor(500);
        o.setTxtSelectSound(1, dir + "/long.mid");
        const Answer midi = answerAfter([&] { click(c.CommandButton1(2)); }, 2000);
        result("midi_long_click_ms", midi.clickMs);
        result("midi_long_pause_ms", midi.longestPauseMs);
    }
    std::remove((dir + "/12tp.csv").c_str());
    std::remove((dir + "/long.mid").c_str());
    std::remove((dir + "/short.mid").c_str());
    rmdir(dir.c_str());
    std::remove(settings::settingsFilePath().c_str());
    return failures || g_messages ? 1 : 0;
}

int usage() {
    std::fprintf(stderr,
                 "usage: zuv4-measure startup [runs] | step [steps] | scroll [seconds] | zoom 2|3|4|full [seconds] | "
                 "memory | "
                 "longname [steps] | answer\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    g_mainNs = nowNs();
    if (argc < 2) return usage();
    const std::string what = argv[1];
    // Without a display the windows go to the offscreen platform; sounds go
    // to no device unless asked for.
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    if (what == "startup-child" && argc >= 3) {
        const std::int64_t spawnNs = std::strtoll(argv[2], nullptr, 10);
        int qargc = 1;
        return startupChild(qargc, argv, spawnNs);
    }
    if (what == "startup") return startup(argc >= 3 ? std::atoi(argv[2]) : 5);

    int qargc = 1;
    QApplication app(qargc, argv);
    QApplication::setApplicationName("Zuv4");
    QApplication::setQuitOnLastWindowClosed(false);
    routeMessages();
    if (what == "step") return step(argc >= 3 ? std::atoi(argv[2]) : 20);
    if (what == "scroll") return scroll(argc >= 3 ? std::atoi(argv[2]) : 10);
    if (what == "zoom" && argc >= 3) return zoom(argv[2], argc >= 4 ? std::atoi(argv[3]) : 10);
    if (what == "memory") return memory();
    if (what == "longname") return longName(argc >= 3 ? std::atoi(argv[2]) : 5);
    if (what == "answer") return answer();
    return usage();
}
