#pragma once
// The passenger display's server: the page, its style, script and font, and
// a WebSocket that pushes the board to every open page. Read-only: nothing
// else is served, least of all files.
//
// Every request is checked before it is answered: its Host header must name
// this machine (a page of another site that a DNS name points here gets
// 421), and when a token is required its `token` query item must match
// (403 otherwise). Requests are small GETs (a longer URL or a body is
// refused), and connections beyond maxConnections are closed at once; a
// connection not answered in time, or left idle after its answers, is
// closed too. An update stream must come from a page of this server (its
// Origin, when sent, names this machine).
//
// Every open page gets a sign of life every heartbeatMs, so that it can
// tell a quiet board from a server it no longer hears; a page that has not
// answered the server's pings for pageTimeoutMs (a device that left the
// network) or does not take what it is sent is closed.
#include "web/BoardView.h"

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class QTimer;
class QWebSocket;

namespace web {

struct ServerConfig {
    QHostAddress address = QHostAddress::LocalHost;  // Any: the local network too
    quint16 port = 0;                                // 0: any free port
    QString token;                                   // required when not empty
    int maxConnections = 200;
    // A connection that has not been answered this long after it opened
    // (a client that never finishes its request) is closed, so that silent
    // clients cannot hold every place.
    int firstAnswerMs = 10000;
    // A connection kept open after its answer (HTTP keep-alive) with no
    // further request is closed after this long, so that its place comes
    // back; the update stream of a page stays open.
    int idleMs = 15000;
    int heartbeatMs = 2000;
    int pageTimeoutMs = 10000;
    // What may wait unsent for one page before it is closed.
    qint64 maxPageBacklog = 1024 * 1024;
    // Host names taken besides localhost and the machine's own names and
    // addresses.
    QStringList extraHosts;
};

// The fixed place of the IPA Gothic font file the page uses.
inline constexpr const char* kFontFile = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf";
// Longest request target accepted, and the most a connection may send
// before it is answered.
inline constexpr int kMaxUrlLength = 2048;
inline constexpr qint64 kMaxRequestBytes = 32 * 1024;

class PassengerServer : public QObject {
    Q_OBJECT
public:
    explicit PassengerServer(QObject* parent = nullptr);
    ~PassengerServer() override;

    // Listens; false with the reason when the port cannot be had.
    bool start(const ServerConfig& config, QString* error = nullptr);
    void stop();
    bool listening() const;
    quint16 port() const;
    const ServerConfig& config() const { return config_; }

    // Sends the view to every open page when it differs from the last one;
    // a page that connects later gets the last one at once.
    void publish(const BoardView& view);
    int pageCount() const;

    // A fresh random token (URL-safe, 128 bits).
    static QString newToken();
    // Whether a Host header value names this server for `config`: localhost,
    // a loopback address, and on the local network the machine's names and
    // addresses, each with this port or none.
    static bool hostAllowed(const QByteArray& host, const ServerConfig& config, quint16 port);
    // Whether an Origin header value is a page of this server: none at all
    // (not a browser), or http(s) with a host that hostAllowed takes.
    static bool originAllowed(const QByteArray& origin, const ServerConfig& config, quint16 port);

signals:
    void pageCountChanged(int count);

private:
    class Http;
    class Listener;
    struct Page {
        std::unique_ptr<QWebSocket> socket;
        qint64 heardAt = 0;  // ms of the monotonic clock: the opening or the last pong
    };
    void acceptSockets();
    void send(QWebSocket* socket);
    void beat();

    ServerConfig config_;
    std::unique_ptr<Http> http_;
    Listener* listener_ = nullptr;  // owned by http_
    std::vector<Page> pages_;
    QTimer* beat_ = nullptr;
    QByteArray last_;
};

}  // namespace web
