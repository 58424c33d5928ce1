#pragma once
// The local link between the route editor and a running simulator, for
// "try it": the editor asks for the simulator's fare and broadcast folders,
// writes the route there and asks for a reset to that route at a stop.
//
// The link is a local socket in a folder of this user only
// ($XDG_RUNTIME_DIR/zuv4, else /tmp/zuv4-UID, made with mode 0700 and
// refused when another user owns it or others may enter it); the socket
// itself is made for the owner alone. Nothing listens on the network.
//
// Each request is one line of JSON, answered by one line of JSON:
//   {"op":"folders"}                    -> {"ok":true,"fare":DIR,"broadcast":DIR}
//   {"op":"reset","route":"12","section":5} -> {"ok":true}
// A failure answers {"ok":false,"error":TEXT}.
#include <QObject>

#include <functional>
#include <memory>
#include <string>

class QLocalServer;
class QLocalSocket;

namespace simlink {

// The socket's path, making its folder when needed; empty with `error` set
// when the folder cannot be made or is not safe.
std::string socketPath(std::string& error);

struct Folders {
    std::string fare, broadcast;  // absolute, each ending in "/"
};

// The editor's side. Each call connects, asks and waits at most
// `timeoutMs` for the answer; "" when done, else the reason.
std::string askFolders(Folders& folders, int timeoutMs = 3000);
std::string askReset(const std::string& route, int section, int timeoutMs = 3000);

// The simulator's side: answers requests with the handlers, on the thread
// the server lives on. The reset handler is called after the answer has
// gone, so that a reset that takes its time does not hold the editor.
class Server : public QObject {
public:
    struct Handlers {
        std::function<Folders()> folders;
        std::function<void(const std::string& route, int section)> reset;
        // Why a reset cannot be done now (a dialog is open), or "".
        std::function<std::string()> busy;
    };
    explicit Server(Handlers handlers, QObject* parent = nullptr);
    ~Server() override;
    // Starts listening; false with `error` when the folder is not safe or
    // another simulator of this user already answers.
    bool listen(std::string& error);
    bool isListening() const;

private:
    void answer(QLocalSocket* socket);
    Handlers handlers_;
    QLocalServer* server_ = nullptr;
};

}  // namespace simlink
