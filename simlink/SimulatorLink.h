#pragma once
// The local link between the route editor and the running simulators, for
// "try it": the editor asks a simulator for its fare and broadcast folders
// and the route it shows, writes the route there and asks for a reset to
// that route at a stop.
//
// Every simulator listens on a local socket of its own, "editor-link-PID-N",
// in a folder of this user only ($XDG_RUNTIME_DIR/zuv4, else
// /tmp/zuv4-UID, made with mode 0700 and refused when another user owns
// it or others may enter it); the sockets are made for the owner alone.
// Nothing listens on the network.
//
// Each request is one line of JSON, answered by one line of JSON, in the
// order the requests came (several may come in one write):
//   {"op":"info"}  -> {"ok":true,"fare":DIR,"broadcast":DIR,"route":"12",
//                      "row":5,"pid":1234,"display":":0"}
//   {"op":"reset","route":"12","section":5,"row":9} -> {"ok":true}
// "row" of a reset is optional: the stop to step forward to after the
// reset (at least the section). A failure answers
// {"ok":false,"error":TEXT}, with "busy":true when another reset is still
// being done or a dialog is open.
#include <QObject>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QLocalServer;
class QLocalSocket;

namespace simlink {

// The folder of the sockets, made when needed; empty with `error` set when
// it cannot be made or is not safe.
std::string socketFolder(std::string& error);

struct Folders {
    std::string fare, broadcast;  // absolute, each ending in "/"
};

// What a simulator tells about itself.
struct Simulator {
    std::string socket;  // where it answers
    Folders folders;
    std::string route;  // the route on the board; empty before any
    int row = 0;        // the stop on the board, 1-based; 0 before any
    long long pid = 0;
    std::string display;  // the desktop it shows on (X or Wayland display)
};

// The limits of the link. Every request of the editor ends within its
// time limit, however the other end behaves, and reads no answer longer
// than kMaxLineBytes.
inline constexpr int kMaxLineBytes = 64 * 1024;

// The editor's side. Each call connects, asks and waits at most
// `timeoutMs` in all for the answer; "" when done, else the reason.
std::string askInfo(const std::string& socket, Simulator& info, int timeoutMs = 3000);
std::string askReset(const std::string& socket, const std::string& route, int section, int row = 0,
                     int timeoutMs = 3000);
// Every simulator of this user that answers, in the order of their
// processes; sockets left behind by simulators that ended are removed.
std::vector<Simulator> findSimulators(int timeoutMs = 1000);

// The simulator's side: answers requests with the handlers, on the thread
// the server lives on. The reset handler is called after the answer has
// gone, so that a reset that takes its time does not hold the editor; one
// reset is done at a time, and a reset asked for meanwhile is answered busy.
class Server : public QObject {
public:
    struct Handlers {
        std::function<Folders()> folders;
        // The route on the board and its row (1-based), or "" and 0.
        std::function<std::pair<std::string, int>()> shown;
        std::function<void(const std::string& route, int section, int row)> reset;
        // Why a reset cannot be done now (a dialog is open), or "".
        std::function<std::string()> busy;
    };
    struct Limits {
        int maxConnections = 8;  // more at once are closed at once
        int idleMs = 10000;      // a connection without a whole request for this long is closed
    };
    explicit Server(Handlers handlers, QObject* parent = nullptr);
    Server(Handlers handlers, Limits limits, QObject* parent = nullptr);
    ~Server() override;
    // Starts listening on this process's socket; false with `error` when
    // the folder is not safe or the socket cannot be made.
    bool listen(std::string& error);
    bool isListening() const;
    // The socket's path once listening.
    std::string path() const { return path_; }
    int connections() const { return connections_; }

private:
    void accept();
    void read(QLocalSocket* socket);
    QByteArray answer(const QByteArray& request);
    Handlers handlers_;
    Limits limits_;
    QLocalServer* server_ = nullptr;
    std::string path_;
    int connections_ = 0;
    bool resetting_ = false;
};

}  // namespace simlink
