// The link between the editor and a running simulator: the socket in a
// folder of this user alone, the requests and their answers, and try it
// writing the route into the simulator's folders.
#include "editor/model/RouteFiles.h"
#include "editor/model/TryIt.h"
#include "simlink/SimulatorLink.h"

#include "tests/support/Seams.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <mutex>
#include <optional>
#include <sys/stat.h>

namespace fs = std::filesystem;
using testsupport::readFile;

namespace {

class SimulatorLinkTest : public ::testing::Test {
protected:
    void SetUp() override {
        runtimeDir.emplace("XDG_RUNTIME_DIR", runtime);
        fs::create_directory(fare);
        fs::create_directory(broadcast);
    }
    void TearDown() override {
        stopServer();
        runtimeDir.reset();
        fs::remove_all(runtime);
    }
    // A simulator's side on a thread of its own, since the editor's side waits.
    bool startServer() {
        thread = new QThread;
        simlink::Server::Handlers h;
        h.folders = [this] { return simlink::Folders{fare + "/", broadcast + "/"}; };
        h.busy = [this] { return busy.load() ? std::string("a dialog is open") : std::string(); };
        h.reset = [this](const std::string& route, int section) {
            std::lock_guard<std::mutex> lock(mutex);
            resets.push_back(route + "@" + std::to_string(section));
        };
        server = new simlink::Server(h);
        server->moveToThread(thread);
        thread->start();
        bool ok = false;
        QMetaObject::invokeMethod(server, [&] { ok = server->listen(listenError); }, Qt::BlockingQueuedConnection);
        return ok;
    }
    void stopServer() {
        if (!thread) return;
        QMetaObject::invokeMethod(server, [this] { delete server; }, Qt::BlockingQueuedConnection);
        thread->quit();
        thread->wait();
        delete thread;
        thread = nullptr;
    }
    std::vector<std::string> resetsSoFar() {
        for (int i = 0; i < 50 && [&] { std::lock_guard<std::mutex> l(mutex); return resets.empty(); }(); ++i)
            QThread::msleep(10);
        std::lock_guard<std::mutex> lock(mutex);
        return resets;
    }

    std::string runtime = testsupport::makeTempDir();
    std::string fare = runtime + "/fare", broadcast = runtime + "/bc";
    std::string listenError;
    std::optional<testsupport::ScopedEnv> runtimeDir;
    QThread* thread = nullptr;
    simlink::Server* server = nullptr;
    std::mutex mutex;
    std::vector<std::string> resets;
    std::atomic<bool> busy{false};
};

TEST_F(SimulatorLinkTest, SocketLivesInAFolderOfThisUserAlone) {
    std::string error;
    std::string path = simlink::socketPath(error);
    EXPECT_EQ(path, runtime + "/zuv4/editor-link") << error;
    struct stat st {};
    ASSERT_EQ(::stat((runtime + "/zuv4").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    ASSERT_TRUE(startServer()) << listenError;
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    EXPECT_EQ(st.st_mode & 077, 0u) << "nobody else may connect";

    simlink::Server second({});
    EXPECT_FALSE(second.listen(error)) << "a second simulator does not take the link over";
    stopServer();

    ::chmod((runtime + "/zuv4").c_str(), 0755);
    EXPECT_EQ(simlink::socketPath(error), "");
    EXPECT_NE(error, "");
}

TEST_F(SimulatorLinkTest, RequestsAndAnswers) {
    simlink::Folders f;
    EXPECT_NE(simlink::askFolders(f, 500), "") << "no simulator running";
    ASSERT_TRUE(startServer()) << listenError;
    ASSERT_EQ(simlink::askFolders(f), "");
    EXPECT_EQ(f.fare, fare + "/");
    EXPECT_EQ(f.broadcast, broadcast + "/");
    EXPECT_EQ(simlink::askReset("00012", 3), "");
    EXPECT_NE(simlink::askReset("12", 301), "");
    EXPECT_NE(simlink::askReset("12a", 1), "");
    busy = true;
    EXPECT_EQ(simlink::askReset("12", 1), "a dialog is open");
    EXPECT_EQ(resetsSoFar(), std::vector<std::string>{"00012@3"});
}

TEST_F(SimulatorLinkTest, TryItWritesTheRouteAndResets) {
    editor::Opened o = editor::openFareFile(testsupport::sourceDir() + "/samples/routes/12.hy3");
    ASSERT_TRUE(o.ok());
    ASSERT_TRUE(startServer()) << listenError;
    EXPECT_NE(editor::tryOnSimulator(o.route, "12", 23), "") << "the last stop cannot be the start";
    EXPECT_FALSE(fs::exists(fare + "/12.hy3"));
    ASSERT_EQ(editor::tryOnSimulator(o.route, "12", 5), "");
    EXPECT_EQ(readFile(fare + "/12.hy3"), readFile(testsupport::sourceDir() + "/samples/routes/12.hy3"));
    EXPECT_EQ(readFile(broadcast + "/12tp.csv"), readFile(testsupport::sourceDir() + "/samples/routes/12tp.csv"));
    EXPECT_EQ(resetsSoFar(), std::vector<std::string>{"12@5"});
}

TEST_F(SimulatorLinkTest, TryItRefusedBeforeWritingLeavesTheSimulatorAlone) {
    editor::Opened o = editor::openFareFile(testsupport::sourceDir() + "/samples/routes/12.hy3");
    ASSERT_TRUE(o.ok());
    ASSERT_TRUE(startServer()) << listenError;
    testsupport::writeFile(fare + "/12.hy3", "old fares");
    testsupport::writeFile(broadcast + "/12tp.csv", "old,1,1\r\n");
    std::string asked, wrote;
    EXPECT_EQ(editor::tryOnSimulator(o.route, "12", 5, [&](const std::string& p) { asked = p; return false; }, &wrote), "");
    EXPECT_EQ(asked, broadcast + "/12tp.csv");
    EXPECT_EQ(wrote, "");
    EXPECT_EQ(readFile(fare + "/12.hy3"), "old fares");
    EXPECT_EQ(readFile(broadcast + "/12tp.csv"), "old,1,1\r\n");

    ASSERT_EQ(editor::tryOnSimulator(o.route, "12", 5, [](const std::string&) { return true; }, &wrote), "");
    EXPECT_EQ(wrote, broadcast + "/12tp.csv");
    EXPECT_EQ(readFile(broadcast + "/12tp.csv"), readFile(testsupport::sourceDir() + "/samples/routes/12tp.csv"));
    EXPECT_EQ(resetsSoFar(), std::vector<std::string>{"12@5"}) << "reset only after the files are written";
}

}  // namespace
