// The link between the editor and the running simulators: the sockets in a
// folder of this user alone, one for each simulator, the requests and their
// answers, the link's limits against a hostile peer of the same user, and
// try it writing the route into the chosen simulator's folders.
#include "editor/model/RouteFiles.h"
#include "editor/model/TryIt.h"
#include "simlink/SimulatorLink.h"

#include "tests/support/Seams.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <mutex>
#include <optional>
#include <set>
#include <tuple>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using testsupport::readFile;

namespace {

// Something that lives on a thread of its own, since the editor's side waits.
class OnThread {
public:
    // Builds the object on its own thread: the anchor moves there first, and the blocking call
    // then runs make() through it, so a QObject created inside belongs to that thread. The
    // constructor returns only after make() has finished, which is why make may capture the
    // caller's locals by reference.
    explicit OnThread(std::function<QObject*()> make) {
        anchor_.moveToThread(&thread_);
        thread_.start();
        QMetaObject::invokeMethod(
            &anchor_, [&] { object_ = make(); }, Qt::BlockingQueuedConnection);
    }
    ~OnThread() {
        // The object is deleted on the thread it lives on, while that thread's event loop still
        // runs. Quitting first would leave this blocking call waiting forever.
        QMetaObject::invokeMethod(
            &anchor_, [this] { delete object_; }, Qt::BlockingQueuedConnection);
        thread_.quit();
        thread_.wait();
    }
    // Runs f on the object's thread and waits for its result. f must return a
    // default-constructible value, and calling this from that same thread would deadlock.
    template <class F>
    auto call(F f) {
        decltype(f()) result{};
        QMetaObject::invokeMethod(
            object_, [&] { result = f(); }, Qt::BlockingQueuedConnection);
        return result;
    }

private:
    QThread thread_;
    QObject anchor_;
    QObject* object_ = nullptr;
};

// Each simulator here is a simlink::Server on a thread of its own inside the test process, so they
// all report the same pid and differ by socket and fare folder. They share the broadcast folder,
// the busy flag and the list of resets.
class SimulatorLinkTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Set before any server starts, because the link's socket folder is looked up under
        // XDG_RUNTIME_DIR.
        runtimeDir.emplace("XDG_RUNTIME_DIR", runtime);
        fs::create_directory(fare);
        fs::create_directory(broadcast);
    }
    void TearDown() override {
        // The servers go first: their handlers use the fixture's members and their sockets lie in
        // the runtime folder. The members declared after `servers` would otherwise be destroyed
        // while the threads still ran.
        servers.clear();
        runtimeDir.reset();
        fs::remove_all(runtime);
    }
    // A simulator's side; `resetMs` is how long each reset keeps its
    // thread (a message box of the reset), events running meanwhile.
    simlink::Server* startServer(simlink::Server::Limits limits = {}, int resetMs = 0,
                                 const std::string& fareFolder = {}) {
        // Assigned inside the lambda on the new thread, and readable here because OnThread's
        // constructor waits. The pointer is valid until `servers` drops its entry.
        simlink::Server* server = nullptr;
        simlink::Server::Handlers h;
        // Copied into the handler, which outlives this call; an empty argument stands for the
        // fixture's own fare folder.
        const std::string folder = fareFolder.empty() ? fare : fareFolder;
        h.folders = [this, folder] { return simlink::Folders{folder + "/", broadcast + "/"}; };
        h.shown = [] { return std::pair<std::string, int>{"12", 3}; };
        // An empty string means free. Other text refuses the reset, and askReset hands it back as
        // the reason.
        h.busy = [this] { return busy.load() ? std::string("a dialog is open") : std::string(); };
        h.reset = [this, resetMs](const std::string& route, int section, int row) {
            {
                // The lock ends before the wait below, so resetsSoFar() can see a reset that is
                // still being done.
                std::lock_guard<std::mutex> lock(mutex);
                // Recorded as route@section>row: route "00012", section 3 and row 7 give
                // "00012@3>7".
                resets.push_back(route + "@" + std::to_string(section) + ">" + std::to_string(row));
            }
            if (resetMs > 0) {
                // A nested loop holds the handler back from returning yet keeps delivering socket
                // events, so further requests arrive in the middle of a reset. A plain sleep would
                // block them.
                QEventLoop loop;
                QTimer::singleShot(resetMs, &loop, &QEventLoop::quit);
                loop.exec();
            }
        };
        std::string error;
        servers.push_back(std::make_unique<OnThread>([&]() -> QObject* {
            server = new simlink::Server(h, limits);
            // An ASSERT cannot be used in a lambda that returns a value, so a failed listen is
            // reported this way and the server is still returned.
            if (!server->listen(error)) ADD_FAILURE() << error;
            return server;
        }));
        return server;
    }
    // The handler runs on another thread and may not have recorded its reset when the answer
    // arrives, so this polls up to 100 times, 10 ms apart, about one second. It returns as soon as
    // atLeast entries exist, without waiting for more; on a timeout it returns what there is and
    // the caller's comparison fails.
    std::vector<std::string> resetsSoFar(std::size_t atLeast = 1) {
        for (int i = 0; i < 100 &&
                        [&] {
                            std::lock_guard<std::mutex> l(mutex);
                            return resets.size() < atLeast;
                        }();
             ++i)
            QThread::msleep(10);
        std::lock_guard<std::mutex> lock(mutex);
        return resets;
    }
    // With none found it returns an empty Simulator, so the test goes on to fail its checks
    // instead of indexing an empty list.
    simlink::Simulator only() {
        auto found = simlink::findSimulators();
        EXPECT_EQ(found.size(), 1u);
        return found.empty() ? simlink::Simulator{} : found[0];
    }

    std::string runtime = testsupport::makeTempDir();
    // Built from `runtime`, so these must stay declared after it: members are initialised in
    // declaration order.
    std::string fare = runtime + "/fare", broadcast = runtime + "/bc";
    std::optional<testsupport::ScopedEnv> runtimeDir;
    std::vector<std::unique_ptr<OnThread>> servers;
    std::mutex mutex;
    std::vector<std::string> resets;
    // Atomic because the test's thread sets it while a server's thread reads it.
    std::atomic<bool> busy{false};
};

TEST_F(SimulatorLinkTest, EverySimulatorHasASocketOfItsOwnInAFolderOfThisUserAlone) {
    EXPECT_TRUE(simlink::findSimulators(200).empty()) << "none running";
    simlink::Server* first = startServer();
    // Another fare folder tells the two apart; the pid in their socket names is the same, so the
    // part after it has to differ.
    simlink::Server* second = startServer({}, 0, runtime);
    const std::string path = first->path();
    EXPECT_EQ(path.rfind(runtime + "/zuv4/editor-link-" + std::to_string(::getpid()) + "-", 0), 0u) << path;
    EXPECT_NE(second->path(), path);
    struct stat st {};
    ASSERT_EQ(::stat((runtime + "/zuv4").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    EXPECT_EQ(st.st_mode & 077, 0u) << "nobody else may connect";

    // Both answer, each with its own folders, the route it shows and where.
    const std::vector<simlink::Simulator> found = simlink::findSimulators();
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].pid, ::getpid());
    EXPECT_EQ(found[0].route, "12");
    EXPECT_EQ(found[0].row, 3);
    // Compared as a set, since the order in which simulators are found is not fixed.
    std::set<std::string> folders{found[0].folders.fare, found[1].folders.fare};
    EXPECT_EQ(folders, (std::set<std::string>{fare + "/", runtime + "/"}));

    // A socket left behind by a simulator that ended is cleared away.
    const std::string stale = runtime + "/zuv4/editor-link-999999999-0";
    // 999999999 is above any process id Linux hands out, so no running simulator can own this
    // name.
    testsupport::writeFile(stale, "");
    EXPECT_EQ(simlink::findSimulators().size(), 2u);
    EXPECT_FALSE(fs::exists(stale));

    servers.clear();
    ::chmod((runtime + "/zuv4").c_str(), 0755);
    std::string error;
    // With mode 0755 other users could enter the folder, so it is refused: an empty path comes
    // back and the reason is in `error`.
    EXPECT_EQ(simlink::socketFolder(error), "");
    EXPECT_NE(error, "");
    // Needs no handlers, since listen() must fail before a request could arrive.
    simlink::Server refused({});
    EXPECT_FALSE(refused.listen(error));
}

TEST_F(SimulatorLinkTest, RequestsAndAnswers) {
    startServer();
    const simlink::Simulator s = only();
    EXPECT_EQ(s.folders.fare, fare + "/");
    EXPECT_EQ(s.folders.broadcast, broadcast + "/");
    EXPECT_EQ(simlink::askReset(s.socket, "00012", 3, 7), "");
    EXPECT_EQ(resetsSoFar(), std::vector<std::string>{"00012@3>7"});
    // Each case is refused for its own reason: section 301 is too high, "12a" is not a number, row
    // 4 lies before section 5, and row 302 is too high.
    for (auto [route, section, row] : {std::tuple{"12", 301, 0}, {"12a", 1, 0}, {"12", 5, 4}, {"12", 5, 302}}) {
        SCOPED_TRACE(std::string(route) + " " + std::to_string(section) + " " + std::to_string(row));
        EXPECT_NE(simlink::askReset(s.socket, route, section, row), "");
    }
    busy = true;
    EXPECT_EQ(simlink::askReset(s.socket, "12", 1), "a dialog is open");
    EXPECT_EQ(resetsSoFar(), std::vector<std::string>{"00012@3>7"});
}

// Three requests in one write get three answers, in order.
TEST_F(SimulatorLinkTest, PipelinedRequestsAreAnsweredInOrder) {
    startServer();
    // A bare socket, because askReset and askInfo send one request each and could not put three
    // lines into one write.
    QLocalSocket socket;
    socket.connectToServer(QString::fromStdString(only().socket));
    ASSERT_TRUE(socket.waitForConnected(2000));
    socket.write("{\"op\":\"info\"}\n{\"op\":\"reset\",\"route\":\"x\",\"section\":1}\n{\"op\":\"nothing\"}\n");
    QByteArray got;
    QElapsedTimer t;
    t.start();
    // Answers may arrive in pieces, so the bytes are gathered until three line ends are in or 3
    // seconds have passed.
    while (got.count('\n') < 3 && t.elapsed() < 3000)
        if (socket.waitForReadyRead(200)) got += socket.readAll();
    const QList<QByteArray> lines = got.split('\n');
    // Three complete answers split into four parts, the last one empty after the final line end,
    // hence "at least".
    ASSERT_GE(lines.size(), 3);
    EXPECT_TRUE(lines[0].contains("\"fare\"")) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].contains("\"ok\":false") && lines[1].contains("301")) << lines[1].toStdString();
    EXPECT_TRUE(lines[2].contains("\"ok\":false")) << lines[2].toStdString();
}

// Resets asked for while one is being done (its message box open) are
// answered busy, not queued.
TEST_F(SimulatorLinkTest, OneResetAtATime) {
    startServer({}, 600);
    const simlink::Simulator s = only();
    ASSERT_EQ(simlink::askReset(s.socket, "12", 1), "");
    // Waits until the handler has begun, so the five requests that follow fall inside its 600 ms.
    ASSERT_EQ(resetsSoFar().size(), 1u);
    for (int i = 0; i < 5; ++i) EXPECT_NE(simlink::askReset(s.socket, "12", 1), "");
    EXPECT_EQ(resetsSoFar().size(), 1u);
    // 700 ms outlasts the 600 ms reset.
    QThread::msleep(700);
    EXPECT_EQ(simlink::askReset(s.socket, "12", 2), "") << "free again once it is done";
}

// The simulator's side: idle connections and endless requests of a hostile
// peer cost a bounded amount, and are let go.
TEST_F(SimulatorLinkTest, TheSimulatorBoundsConnectionsAndRequests) {
    // At most four connections, each let go after 400 ms without a request.
    simlink::Server* server = startServer({4, 400});
    const std::string path = only().socket;
    std::vector<std::unique_ptr<QLocalSocket>> idle;
    for (int i = 0; i < 40; ++i) {
        // Kept in the vector so the client ends stay open and only the server can close them. The
        // result of waiting is ignored, as most of the 40 are expected to be turned away.
        idle.push_back(std::make_unique<QLocalSocket>());
        idle.back()->connectToServer(QString::fromStdString(path));
        idle.back()->waitForConnected(500);
    }
    QThread::msleep(100);
    // Asked on the server's own thread, where its connections change.
    auto count = [&] { return servers.back()->call([&] { return server->connections(); }); };
    EXPECT_LE(count(), 4);
    // A request that never ends is cut off at the size limit.
    QLocalSocket endless;
    QThread::msleep(600);  // the idle ones are let go
    EXPECT_EQ(count(), 0);
    endless.connectToServer(QString::fromStdString(path));
    ASSERT_TRUE(endless.waitForConnected(1000));
    const QByteArray chunk(16 * 1024, 'x');
    // Up to 8 × 16 KiB = 128 KiB without a line end; the loop stops early once the server has hung
    // up.
    for (int i = 0; i < 8 && endless.state() == QLocalSocket::ConnectedState; ++i) {
        endless.write(chunk);
        endless.waitForBytesWritten(200);
    }
    // The client may notice the closing late, so a socket that still looks connected passes too,
    // provided no answer comes.
    EXPECT_TRUE(endless.state() != QLocalSocket::ConnectedState || !endless.waitForReadyRead(300));
    QThread::msleep(100);
    EXPECT_EQ(count(), 0) << "the endless request's connection is closed";
    simlink::Simulator s;
    EXPECT_EQ(simlink::askInfo(path, s), "") << "and the simulator still answers";
}

// The editor's side: a peer that never ends its answer, slowly or in a
// flood, costs it at most its time limit and its size cap.
TEST_F(SimulatorLinkTest, TheEditorWaitsAtMostItsTimeLimitForAnAnswer) {
    std::string error;
    const std::string path = simlink::socketFolder(error) + "/editor-link-" + std::to_string(::getpid()) + "-hostile";
    struct Case {
        const char* what;
        int everyMs;  // a piece of the answer this often
        int pieceBytes;
        const char* reasonHolds;
    };
    // One byte every 20 ms is about 40 bytes in the 800 ms allowed, so only the time limit can end
    // it, and a limit restarted by each byte never would. 32 KiB every millisecond reaches the
    // size cap long before that.
    for (const Case& c : {Case{"dribbled", 20, 1, "時間内"}, Case{"flooded", 1, 32 * 1024, "長すぎ"}}) {
        SCOPED_TRACE(c.what);
        OnThread hostile([&]() -> QObject* {
            auto* server = new QLocalServer;
            // Clears a socket file left at this path, which would make listen() fail.
            QLocalServer::removeServer(QString::fromStdString(path));
            server->listen(QString::fromStdString(path));
            QObject::connect(server, &QLocalServer::newConnection, server, [server, c] {
                QLocalSocket* s = server->nextPendingConnection();
                // A child of the socket, so the writing stops when the connection is deleted. The
                // pieces hold no line end, so the answer is never complete.
                auto* t = new QTimer(s);
                QObject::connect(t, &QTimer::timeout, s, [s, c] { s->write(QByteArray(c.pieceBytes, '{')); });
                t->start(c.everyMs);
            });
            return server;
        });
        QElapsedTimer t;
        t.start();
        simlink::Simulator s;
        const std::string reason = simlink::askInfo(path, s, 800);
        // The 800 ms limit plus 700 ms of slack for a slow machine.
        EXPECT_LT(t.elapsed(), 1500) << reason;
        EXPECT_NE(reason.find(c.reasonHolds), std::string::npos) << reason;
    }
}

TEST_F(SimulatorLinkTest, TryItWritesTheRouteIntoTheChosenSimulatorAndStartsWhereTheCellIsSeen) {
    editor::Opened o = editor::openFareFile(testsupport::sourceDir() + "/samples/routes/12.hy3");
    ASSERT_TRUE(o.ok());
    o.route.stops[0].Reading = "ちゅうおうえきまえ";  // typed: no announcement gives it
    startServer();
    const std::string other = runtime + "/other";
    fs::create_directory(other);
    startServer({}, 0, other);
    std::vector<simlink::Simulator> found = simlink::findSimulators();
    ASSERT_EQ(found.size(), 2u);
    // Chosen by folder, not by position. It refers into `found`, which must stay unchanged while
    // it is used.
    const simlink::Simulator& target = found[0].folders.fare == other + "/" ? found[0] : found[1];

    EXPECT_NE(editor::tryOnSimulator(o.route, "12", target, {23, 23}), "") << "the last stop cannot be the start";
    EXPECT_FALSE(fs::exists(other + "/12.hy3"));
    std::vector<std::string> written;
    // No broadcast file is there yet, so nothing has to be asked and the callback may be empty.
    ASSERT_EQ(editor::tryOnSimulator(o.route, "12", target, {5, 9}, {}, &written), "");
    EXPECT_EQ(readFile(other + "/12.hy3"), readFile(testsupport::sourceDir() + "/samples/routes/12.hy3"));
    EXPECT_FALSE(fs::exists(fare + "/12.hy3")) << "the other simulator's folder is left alone";
    EXPECT_EQ(readFile(broadcast + "/12tp.csv"), readFile(testsupport::sourceDir() + "/samples/routes/12tp.csv"));
    EXPECT_EQ(written, (std::vector<std::string>{other + "/12.hy3", broadcast + "/12tp.csv", other + "/12yomi.csv"}))
        << "the readings go beside the fare file";
    EXPECT_EQ(resetsSoFar(), std::vector<std::string>{"12@5>9"});

    // A cell of the board is seen from its ticket's section on, at its stop.
    const struct {
        // `row` counts from 0 while TryStart counts stops from 1: row 8 is stop 9. Of the 23 stops
        // the last cannot be a section, so row 22 starts at section 22 and is stepped to 23.
        int row, cell;
        editor::TryStart start;
    } starts[] = {
        {8, 3, {3, 9}},      // stop 9, ticket 3: reset at 3, stepped to 9
        {8, 0, {9, 9}},      // the stop alone
        {8, 30, {9, 9}},     // a cell not on the board
        {2, 7, {3, 3}},      // a ticket not issued yet: seen at the stop itself
        {22, 22, {22, 23}},  // the last stop: reached by stepping
        {22, 23, {22, 23}}, {0, 1, {1, 1}},
    };
    for (const auto& c : starts) {
        SCOPED_TRACE(std::to_string(c.row) + "/" + std::to_string(c.cell));
        const editor::TryStart t = editor::tryStartFor(o.route, c.row, c.cell);
        EXPECT_EQ(t.section, c.start.section);
        EXPECT_EQ(t.row, c.start.row);
    }
}

TEST_F(SimulatorLinkTest, TryItRefusedBeforeWritingLeavesTheSimulatorAlone) {
    editor::Opened o = editor::openFareFile(testsupport::sourceDir() + "/samples/routes/12.hy3");
    ASSERT_TRUE(o.ok());
    startServer();
    const simlink::Simulator s = only();
    testsupport::writeFile(fare + "/12.hy3", "old fares");
    testsupport::writeFile(broadcast + "/12tp.csv", "old,1,1\r\n");
    std::string asked;
    std::vector<std::string> wrote;
    // Declining is not an error: the result is empty as after a success, and only the empty
    // `wrote` tells the caller that nothing was done.
    EXPECT_EQ(editor::tryOnSimulator(
                  o.route, "12", s, {5, 5},
                  [&](const std::string& p) {
                      asked = p;
                      return false;
                  },
                  &wrote),
              "");
    EXPECT_EQ(asked, broadcast + "/12tp.csv");
    EXPECT_TRUE(wrote.empty());
    EXPECT_EQ(readFile(fare + "/12.hy3"), "old fares");
    EXPECT_EQ(readFile(broadcast + "/12tp.csv"), "old,1,1\r\n");

    ASSERT_EQ(editor::tryOnSimulator(
                  o.route, "12", s, {5, 5}, [](const std::string&) { return true; }, &wrote),
              "");
    EXPECT_EQ(readFile(broadcast + "/12tp.csv"), readFile(testsupport::sourceDir() + "/samples/routes/12tp.csv"));
    // A single entry also shows that the declined try sent no reset.
    EXPECT_EQ(resetsSoFar(), std::vector<std::string>{"12@5>5"}) << "reset only after the files are written";

    // Without announcements and without a broadcast file there, none is made.
    editor::Route silent = o.route;
    silent.announcements.clear();
    ASSERT_EQ(editor::tryOnSimulator(silent, "7", s, {1, 1}, {}, &wrote), "");
    EXPECT_TRUE(fs::exists(fare + "/7.hy3"));
    EXPECT_FALSE(fs::exists(broadcast + "/7tp.csv"));
}

}  // namespace
