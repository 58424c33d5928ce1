/*
 * Lets one process find the running simulators of the same user through local sockets, ask for
 * their state and send them to a route. Both sides start from socketFolder, which must give them
 * the same folder for one to find the other. On the asking side findSimulators, askInfo and
 * askReset all go through request, which blocks under a single deadline. On the answering side
 * listen opens the socket, accept takes connections, read cuts the bytes into lines and answer
 * turns a line into a reply. A reset is only queued there and runs later from the event loop,
 * while resetting_ holds off the next one.
 */
#include "simlink/SimulatorLink.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QDeadlineTimer>
#include <QDir>
#include <QTimer>

#include <algorithm>
#include <atomic>

#include <cerrno>
#include <cstdlib>
#include <csignal>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace simlink {

namespace {

// A folder of ours that nobody else may enter.
bool safeFolder(const std::string& dir, std::string& error) {
    // A folder that exists already is no error here, because the checks below decide whether it is
    // accepted.
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
        error = dir + ": フォルダーを作れません（エラー " + std::to_string(errno) + "）";
        return false;
    }
    struct stat st {};
    // lstat does not follow a symbolic link, so a link in the folder's place fails the S_ISDIR
    // test even when it points to a folder of this user.
    if (::lstat(dir.c_str(), &st) != 0) {
        error = dir + ": フォルダーを調べられません（エラー " + std::to_string(errno) + "）";
        return false;
    }
    // 077 masks the bits of group and others: mode 0700 leaves 0 and passes, 0750 leaves 050 and
    // is refused.
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid() || (st.st_mode & 077) != 0) {
        error = dir + ": このユーザーだけのフォルダーではありません";
        return false;
    }
    return true;
}

// Compact JSON has no line breaks between its parts and escapes those inside strings, so the
// newline added here can mark the end of the message.
QByteArray line(const QJsonObject& o) { return QJsonDocument(o).toJson(QJsonDocument::Compact) + '\n'; }

// Qt's waitFor functions take -1 as no time limit, so the remainder is kept at 0 or above.
int left(const QDeadlineTimer& deadline) { return static_cast<int>(std::max<qint64>(0, deadline.remainingTime())); }

// Sends one request and reads its one-line answer, all within `timeoutMs`.
std::string request(const std::string& path, const QJsonObject& req, QJsonObject& reply, int timeoutMs) {
    // One deadline covers connecting, sending and reading; each wait gets only what the earlier
    // steps left of it.
    const QDeadlineTimer deadline(timeoutMs);
    QLocalSocket socket;
    socket.connectToServer(QString::fromStdString(path));
    if (!socket.waitForConnected(left(deadline))) return "シミュレーターにつながりません";
    socket.write(line(req));
    while (socket.bytesToWrite() > 0)
        if (deadline.hasExpired() || !socket.waitForBytesWritten(left(deadline)))
            return "シミュレーターに送れませんでした";
    QByteArray got;
    while (!got.contains('\n')) {
        // The read below asks for at most one byte over the limit: with 65536 bytes held it asks
        // for 1, and if that is no newline this test ends the call. The length asked for therefore
        // stays at least 1.
        if (got.size() > kMaxLineBytes) return "シミュレーターの応答が長すぎます";
        if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(left(deadline)))
            return "シミュレーターが時間内に応答しません";
        // The wait above is skipped while bytes are at hand, so a peer that keeps sending without
        // a newline is stopped here.
        if (deadline.hasExpired()) return "シミュレーターが時間内に応答しません";
        got += socket.read(kMaxLineBytes + 1 - got.size());
    }
    QJsonParseError pe{};
    QJsonDocument doc = QJsonDocument::fromJson(got.left(got.indexOf('\n')), &pe);
    if (pe.error != QJsonParseError::NoError || !doc.isObject()) return "シミュレーターの応答が読めません";
    reply = doc.object();
    // A reply without "ok", or with a value that is not a boolean, counts as a refusal.
    if (!reply.value("ok").toBool()) {
        const std::string e = reply.value("error").toString().toStdString();
        return e.empty() ? "シミュレーターが断りました" : e;
    }
    return "";
}

// Signal 0 only tests for the process. An error other than ESRCH, such as EPERM for a process of
// another user, still means that it exists. Numbers of 0 and below are ruled out first because
// kill would address process groups with them.
bool alive(long long pid) { return pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH); }

constexpr const char* kSocketPrefix = "editor-link-";

}  // namespace

std::string socketFolder(std::string& error) {
    std::string dir;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // A relative or empty value is passed over, since the path would then depend on the working
    // directory.
    if (runtime && *runtime == '/')
        dir = std::string(runtime) + "/zuv4";
    else
        dir = "/tmp/zuv4-" + std::to_string(::getuid());
    if (!safeFolder(dir, error)) return "";
    return dir;
}

// Fills `info` before the check of the folders, so a caller must go by the returned text and not
// by whether `info` has content. Missing numbers come out as 0.
std::string askInfo(const std::string& socket, Simulator& info, int timeoutMs) {
    QJsonObject reply;
    std::string error = request(socket, {{"op", "info"}}, reply, timeoutMs);
    if (!error.empty()) return error;
    info.socket = socket;
    info.folders.fare = reply.value("fare").toString().toStdString();
    info.folders.broadcast = reply.value("broadcast").toString().toStdString();
    info.route = reply.value("route").toString().toStdString();
    info.row = reply.value("row").toInt();
    info.pid = reply.value("pid").toInteger();
    info.display = reply.value("display").toString().toStdString();
    if (info.folders.fare.empty() || info.folders.broadcast.empty()) return "シミュレーターのフォルダーがわかりません";
    return "";
}

std::string askReset(const std::string& socket, const std::string& route, int section, int row, int timeoutMs) {
    QJsonObject req{{"op", "reset"}, {"route", QString::fromStdString(route)}, {"section", section}};
    // Without "row" the server takes the section as the row, so 0 here means no further stepping.
    if (row > 0) req.insert("row", row);
    QJsonObject reply;
    return request(socket, req, reply, timeoutMs);
}

std::vector<Simulator> findSimulators(int timeoutMs) {
    std::vector<Simulator> found;
    std::string error;
    const std::string dir = socketFolder(error);
    if (dir.empty()) return found;
    const QDir folder(QString::fromStdString(dir));
    // Sockets are listed by QDir only with the System filter.
    for (const QString& name : folder.entryList({QString(kSocketPrefix) + "*"}, QDir::System | QDir::Files)) {
        // For "editor-link-1234-0" the part after the prefix is "1234-0" and its first section
        // gives 1234. A name without a number there is skipped and its file left alone.
        bool number = false;
        const long long pid =
            name.mid(static_cast<int>(std::strlen(kSocketPrefix))).section('-', 0, 0).toLongLong(&number);
        const std::string path = dir + "/" + name.toStdString();
        if (!number) continue;
        Simulator s;
        // The sockets are asked one after the other, each with the full timeout, so three silent
        // ones at 1000 ms can take 3 seconds. A socket that fails to answer is removed only when
        // its process is gone, which spares a simulator that is merely slow.
        if (askInfo(path, s, timeoutMs).empty())
            found.push_back(std::move(s));
        else if (!alive(pid))
            ::unlink(path.c_str());  // a simulator that ended without closing it
    }
    // The folder lists names as text, where 1000 comes before 999, hence the sort by number.
    // Servers of one process keep their listed order.
    std::stable_sort(found.begin(), found.end(), [](const Simulator& a, const Simulator& b) { return a.pid < b.pid; });
    return found;
}

Server::Server(Handlers handlers, QObject* parent) : Server(std::move(handlers), Limits{}, parent) {}

Server::Server(Handlers handlers, Limits limits, QObject* parent)
    : QObject(parent), handlers_(std::move(handlers)), limits_(limits) {}

Server::~Server() {
    if (server_) {
        // The name is read before close(), which clears it.
        const QString name = server_->fullServerName();
        server_->close();
        QLocalServer::removeServer(name);
    }
}

bool Server::isListening() const { return server_ && server_->isListening(); }

bool Server::listen(std::string& error) {
    const std::string dir = socketFolder(error);
    if (dir.empty()) return false;
    // Numbered within the process too, so that each server has a socket of its own.
    static std::atomic<int> servers{0};
    const std::string path = dir + "/" + kSocketPrefix + std::to_string(static_cast<long long>(::getpid())) + "-" +
                             std::to_string(servers++);
    const QString name = QString::fromStdString(path);
    QLocalServer::removeServer(name);  // left behind by an earlier process of the same number
    server_ = new QLocalServer(this);
    // The option takes effect only if set before listen().
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(name)) {
        error = path + ": " + server_->errorString().toStdString();
        return false;
    }
    connect(server_, &QLocalServer::newConnection, this, [this] { accept(); });
    // Set only on success, so path() stays empty after a failed first attempt.
    path_ = path;
    return true;
}

void Server::accept() {
    // One signal may stand for several waiting connections, so the queue is emptied. With the
    // default limit of 8, a ninth is aborted before it is counted.
    while (QLocalSocket* s = server_->nextPendingConnection()) {
        if (connections_ >= limits_.maxConnections) {
            s->abort();
            s->deleteLater();
            continue;
        }
        ++connections_;
        // The count falls when the socket object is destroyed, not at the disconnect, so it also
        // covers sockets still waiting for deletion.
        connect(s, &QObject::destroyed, this, [this] { --connections_; });
        connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
        // Closed when no whole request comes in time, however it dribbles.
        auto* idle = new QTimer(s);
        idle->setSingleShot(true);
        // read() looks the timer up by this name to restart it.
        idle->setObjectName("idle");
        connect(idle, &QTimer::timeout, s, [s] {
            s->abort();
            s->deleteLater();
        });
        idle->start(limits_.idleMs);
        connect(s, &QLocalSocket::readyRead, this, [this, s] { read(s); });
    }
}

void Server::read(QLocalSocket* socket) {
    // A request may come in pieces, or several in one: what has come so far
    // is kept with the socket, and every whole line answered in order.
    QByteArray buffer = socket->property("zuv4.buffer").toByteArray() + socket->readAll();
    QByteArray replies;
    int end = 0;
    while ((end = buffer.indexOf('\n')) >= 0) {
        // A line over the limit stays in the buffer, so the size test after the loop drops the
        // connection, together with replies gathered in this call. A line of exactly 65536 bytes
        // still passes.
        if (end > kMaxLineBytes) break;
        replies += answer(buffer.left(end));
        buffer.remove(0, end + 1);
        // Only a whole line restarts the timer. After an info request followed by the piece
        // {"op":"re the first is answered and the 9 bytes wait for the rest.
        if (auto* idle = socket->findChild<QTimer*>("idle")) idle->start(limits_.idleMs);
    }
    if (buffer.size() > kMaxLineBytes) {
        socket->abort();
        socket->deleteLater();
        return;
    }
    socket->setProperty("zuv4.buffer", buffer);
    if (!replies.isEmpty()) {
        socket->write(replies);
        // Pushes the answer out now, before control returns to the event loop where a queued reset
        // may keep the thread busy.
        socket->flush();
    }
}

QByteArray Server::answer(const QByteArray& requestLine) {
    // Text that does not parse gives an empty object, whose empty "op" ends in the unknown-request
    // branch. An operation whose handler is not set ends there too.
    QJsonObject req = QJsonDocument::fromJson(requestLine).object();
    const QString op = req.value("op").toString();
    QJsonObject reply{{"ok", true}};
    if (op == "info" && handlers_.folders) {
        Folders f = handlers_.folders();
        reply.insert("fare", QString::fromStdString(f.fare));
        reply.insert("broadcast", QString::fromStdString(f.broadcast));
        const auto [route, row] = handlers_.shown ? handlers_.shown() : std::pair<std::string, int>{};
        reply.insert("route", QString::fromStdString(route));
        reply.insert("row", row);
        reply.insert("pid", static_cast<qint64>(::getpid()));
        const char* wayland = std::getenv("WAYLAND_DISPLAY");
        const char* x = std::getenv("DISPLAY");
        // Wayland's name wins when both are set and it is not empty.
        reply.insert("display", QString::fromLocal8Bit(wayland && *wayland ? wayland : x ? x : ""));
    } else if (op == "reset" && handlers_.reset) {
        const std::string route = req.value("route").toString().toStdString();
        const int section = req.value("section").toInt(-1);
        // A missing row becomes the section, but a row that is present and not a whole number
        // becomes -1 and is refused below.
        const int row = req.contains("row") ? req.value("row").toInt(-1) : section;
        // A route sent as a JSON number reads as an empty string and fails here; "12" passes,
        // "123456" is too long.
        bool digits = !route.empty() && route.size() <= 5 && route.find_first_not_of("0123456789") == std::string::npos;
        const std::string busy = resetting_ ? std::string("シミュレーターは前のリセットの途中です")
                                 : handlers_.busy ? handlers_.busy()
                                                  : std::string();
        // Ranges are tested before busy, so a wrong request hears about its values even during a
        // reset. The row may go one past the highest section: 300 with 301 passes.
        if (!digits || section < 1 || section > 300 || row < section || row > 301) {
            reply = {{"ok", false}, {"error", "系統は5桁まで、区間は1～300、停留所は区間から301までです"}};
        } else if (!busy.empty()) {
            reply = {{"ok", false}, {"busy", true}, {"error", QString::fromStdString(busy)}};
        } else {
            // Set when the reset is queued, not when it starts, so a second reset in the same
            // write is already answered busy.
            resetting_ = true;
            // A reset may open a message box, inside which the server can
            // end (the program closing): the call does not belong to the
            // server, and touches it only while it is there.
            const QPointer<Server> self(this);
            // The handler is copied into the closure because the server, and its handlers_ with
            // it, may be gone while the reset still runs.
            QTimer::singleShot(0, [self, reset = handlers_.reset, route, section, row] {
                if (!self) return;
                reset(route, section, row);
                if (self) self->resetting_ = false;
            });
        }
    } else {
        reply = {{"ok", false}, {"error", "知らない要求です"}};
    }
    return line(reply);
}

}  // namespace simlink
