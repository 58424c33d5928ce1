#include "simlink/SimulatorLink.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace simlink {

namespace {

constexpr int kMaxRequestBytes = 64 * 1024;

// A folder of ours that nobody else may enter.
bool safeFolder(const std::string& dir, std::string& error) {
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
        error = dir + ": " + std::strerror(errno);
        return false;
    }
    struct stat st {};
    if (::lstat(dir.c_str(), &st) != 0) {
        error = dir + ": " + std::strerror(errno);
        return false;
    }
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid() || (st.st_mode & 077) != 0) {
        error = dir + ": not a folder of this user alone";
        return false;
    }
    return true;
}

QByteArray line(const QJsonObject& o) { return QJsonDocument(o).toJson(QJsonDocument::Compact) + '\n'; }

// Sends one request and reads its one-line answer.
std::string request(const QJsonObject& req, QJsonObject& reply, int timeoutMs) {
    std::string error;
    std::string path = socketPath(error);
    if (path.empty()) return error;
    QLocalSocket socket;
    socket.connectToServer(QString::fromStdString(path));
    if (!socket.waitForConnected(timeoutMs)) return "シミュレーターが起動していません（" + socket.errorString().toStdString() + "）";
    socket.write(line(req));
    if (!socket.waitForBytesWritten(timeoutMs)) return "シミュレーターに送れませんでした";
    QByteArray got;
    while (!got.contains('\n')) {
        if (!socket.waitForReadyRead(timeoutMs)) return "シミュレーターが応答しません";
        got += socket.readAll();
    }
    QJsonParseError pe{};
    QJsonDocument doc = QJsonDocument::fromJson(got.left(got.indexOf('\n')), &pe);
    if (pe.error != QJsonParseError::NoError || !doc.isObject()) return "シミュレーターの応答が読めません";
    reply = doc.object();
    if (!reply.value("ok").toBool()) return reply.value("error").toString().toStdString();
    return "";
}

}  // namespace

std::string socketPath(std::string& error) {
    std::string dir;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime == '/') dir = std::string(runtime) + "/zuv4";
    else dir = "/tmp/zuv4-" + std::to_string(::getuid());
    if (!safeFolder(dir, error)) return "";
    return dir + "/editor-link";
}

std::string askFolders(Folders& folders, int timeoutMs) {
    QJsonObject reply;
    std::string error = request({{"op", "folders"}}, reply, timeoutMs);
    if (!error.empty()) return error;
    folders.fare = reply.value("fare").toString().toStdString();
    folders.broadcast = reply.value("broadcast").toString().toStdString();
    if (folders.fare.empty() || folders.broadcast.empty()) return "シミュレーターのフォルダーがわかりません";
    return "";
}

std::string askReset(const std::string& route, int section, int timeoutMs) {
    QJsonObject reply;
    return request({{"op", "reset"}, {"route", QString::fromStdString(route)}, {"section", section}}, reply, timeoutMs);
}

Server::Server(Handlers handlers, QObject* parent) : QObject(parent), handlers_(std::move(handlers)) {}

Server::~Server() = default;

bool Server::isListening() const { return server_ && server_->isListening(); }

bool Server::listen(std::string& error) {
    std::string path = socketPath(error);
    if (path.empty()) return false;
    const QString name = QString::fromStdString(path);
    {
        QLocalSocket probe;
        probe.connectToServer(name);
        if (probe.waitForConnected(200)) {
            error = "another simulator answers at " + path;
            return false;
        }
    }
    QLocalServer::removeServer(name);  // left behind by a simulator that ended without closing it
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(name)) {
        error = server_->errorString().toStdString();
        return false;
    }
    connect(server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* s = server_->nextPendingConnection()) {
            connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
            connect(s, &QLocalSocket::readyRead, this, [this, s] { answer(s); });
        }
    });
    return true;
}

void Server::answer(QLocalSocket* socket) {
    // A request may come in pieces; what has come so far is kept with the socket.
    QByteArray buffer = socket->property("zuv4.buffer").toByteArray() + socket->readAll();
    if (buffer.size() > kMaxRequestBytes) {
        socket->abort();
        return;
    }
    const int end = buffer.indexOf('\n');
    socket->setProperty("zuv4.buffer", end < 0 ? buffer : buffer.mid(end + 1));
    if (end < 0) return;
    const QByteArray requestLine = buffer.left(end);
    QJsonObject req = QJsonDocument::fromJson(requestLine).object();
    const QString op = req.value("op").toString();
    QJsonObject reply{{"ok", true}};
    if (op == "folders" && handlers_.folders) {
        Folders f = handlers_.folders();
        reply.insert("fare", QString::fromStdString(f.fare));
        reply.insert("broadcast", QString::fromStdString(f.broadcast));
    } else if (op == "reset" && handlers_.reset) {
        const std::string route = req.value("route").toString().toStdString();
        const int section = req.value("section").toInt(-1);
        bool digits = !route.empty() && route.size() <= 5 &&
                      route.find_first_not_of("0123456789") == std::string::npos;
        const std::string busy = handlers_.busy ? handlers_.busy() : std::string();
        if (!digits || section < 1 || section > 300) {
            reply = {{"ok", false}, {"error", "系統は5桁まで、区間は1～300です"}};
        } else if (!busy.empty()) {
            reply = {{"ok", false}, {"error", QString::fromStdString(busy)}};
        } else {
            QTimer::singleShot(0, this, [this, route, section] { handlers_.reset(route, section); });
        }
    } else {
        reply = {{"ok", false}, {"error", "unknown request"}};
    }
    socket->write(line(reply));
    socket->flush();
}

}  // namespace simlink
