#include "web/PassengerServer.h"

#include <QAbstractHttpServer>
#include <QElapsedTimer>
#include <QFile>
#include <QHostInfo>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QNetworkInterface>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrlQuery>
#include <QWebSocket>

#include <algorithm>
#include <memory>

// The page's files are compiled into this static library: its resources are
// registered by hand before the first use.
static void initPageResources() { Q_INIT_RESOURCE(web); }

namespace web {
namespace {

using Status = QHttpServerResponder::StatusCode;

QByteArray resource(const QString& name) {
    QFile f(":/passenger/" + name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The font is read once, the first time a page asks for it.
const QByteArray& fontBytes() {
    static const QByteArray bytes = [] {
        QFile f(QString::fromUtf8(kFontFile));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    return bytes;
}

// The host part of a Host header ("[::1]:8080" -> "::1") and its port (-1: none).
std::pair<QString, int> splitHost(const QByteArray& header) {
    QString h = QString::fromLatin1(header).trimmed().toLower();
    int port = -1;
    if (h.startsWith('[')) {
        const int close = h.indexOf(']');
        if (close < 0) return {QString(), -2};
        const QString rest = h.mid(close + 1);
        if (rest.startsWith(':')) {
            bool ok = false;
            port = rest.mid(1).toInt(&ok);
            if (!ok) return {QString(), -2};
        } else if (!rest.isEmpty()) {
            return {QString(), -2};
        }
        return {h.mid(1, close - 1), port};
    }
    const int colon = h.lastIndexOf(':');
    if (colon >= 0) {
        bool ok = false;
        port = h.mid(colon + 1).toInt(&ok);
        if (!ok) return {QString(), -2};
        h = h.left(colon);
    }
    if (h.endsWith('.')) h.chop(1);
    return {h, port};
}

bool tokenMatches(const QUrlQuery& query, const QString& token) {
    if (token.isEmpty()) return true;
    const QByteArray given = query.queryItemValue("token").toUtf8(), wanted = token.toUtf8();
    // Compared in full whatever the first difference, so that timing tells nothing.
    if (given.size() != wanted.size()) return false;
    unsigned char diff = 0;
    for (qsizetype i = 0; i < given.size(); ++i) diff |= static_cast<unsigned char>(given[i] ^ wanted[i]);
    return diff == 0;
}

// One answer: the body with its headers, or for a HEAD request the same
// headers and length without the body (a body there would be read as the
// start of the next answer on the connection).
void answer(QHttpServerResponder& r, bool head, Status status, const QByteArray& body,
            QHttpServerResponder::HeaderList headers) {
    if (!head) {
        r.write(body, headers, status);
        return;
    }
    r.writeStatusLine(status);
    r.writeHeaders(headers);
    r.writeHeader("Content-Length", QByteArray::number(body.size()));
    r.writeBody(QByteArray());
}

// A refusal says why in a line of plain text, for whoever opened the
// address by hand; nothing of the request is echoed.
void refuse(QHttpServerResponder& r, bool head, Status status) {
    const char* text = nullptr;
    switch (status) {
    case Status::Forbidden:
        text =
            "このアドレスでは旅客案内を表示できません。トークンが違うか、作り直されました。"
            "集中操作盤の「アドレスと設定...」に出ているアドレスを開いてください。\n"
            "This address is not valid (wrong or renewed token): open the address the simulator shows.\n";
        break;
    case Status::MisdirectedRequest:
        text =
            "このアドレスはこのコンピューターを指していません。\n"
            "This address does not name the computer that runs the simulator.\n";
        break;
    case Status::NotFound: text = "ありません。\nNot found.\n"; break;
    default: break;
    }
    if (!text) {
        r.write(status);
        return;
    }
    answer(r, head, status, QByteArray(text),
           {{"Content-Type", "text/plain; charset=utf-8"}, {"X-Content-Type-Options", "nosniff"}});
}

qint64 monotonicMs() {
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock.elapsed();
}

}  // namespace

// The mark of a connection that became a page's update stream: it is no
// longer an HTTP connection with deadlines.
constexpr const char* kStreamProperty = "zuvUpdateStream";

// Takes connections while fewer than the limit are open; any more are
// closed, and so is one not answered in time or idle too long after its
// answers.
class PassengerServer::Listener : public QTcpServer {
public:
    Listener(int limit, int firstAnswerMs, int idleMs)
        : limit_(limit), firstAnswerMs_(firstAnswerMs), idleMs_(idleMs) {}

protected:
    void incomingConnection(qintptr handle) override {
        auto* socket = new QTcpSocket(this);
        if (!socket->setSocketDescriptor(handle)) {
            delete socket;
            return;
        }
        if (open_ >= limit_) {
            socket->abort();
            socket->deleteLater();
            return;
        }
        ++open_;
        // The place is given back when the socket goes, through a child of
        // it: the socket's own signals are disconnected when a page's
        // update stream takes it over.
        auto* place = new QObject(socket);
        connect(place, &QObject::destroyed, this, [this] { --open_; });
        // One deadline at a time: the answer's, from the opening or from the
        // first bytes of the next request, then the idle time's from the
        // last bytes of an answer. Whichever runs out closes the connection.
        auto* deadline = new QTimer(socket);
        deadline->setSingleShot(true);
        connect(deadline, &QTimer::timeout, socket, [socket] {
            if (!socket->property(kStreamProperty).toBool()) socket->abort();
        });
        deadline->start(firstAnswerMs_);
        // Bytes received since the last answer: a request larger than any
        // page sends ends its connection. Connected before the server
        // reads, so it sees every byte first.
        auto pending = std::make_shared<qint64>(0);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, pending, deadline] {
            if (*pending == 0) deadline->start(firstAnswerMs_);
            *pending += socket->bytesAvailable();
            if (*pending > kMaxRequestBytes) socket->abort();
        });
        connect(socket, &QTcpSocket::bytesWritten, this, [this, pending, deadline] {
            *pending = 0;
            deadline->start(idleMs_);
        });
        addPendingConnection(socket);
    }

private:
    int limit_;
    int firstAnswerMs_;
    int idleMs_;
    int open_ = 0;
};

class PassengerServer::Http : public QAbstractHttpServer {
public:
    explicit Http(PassengerServer& owner) : owner_(owner) {}

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override {
        const ServerConfig& c = owner_.config_;
        const QString path = request.url().path();
        const bool head = request.method() == QHttpServerRequest::Method::Head;
        Status refusal = Status::Ok;
        if (!hostAllowed(request.value("Host"), c, owner_.port()))
            refusal = Status::MisdirectedRequest;
        else if (request.url().toEncoded().size() > kMaxUrlLength)
            refusal = Status::UriTooLong;
        else if (!request.body().isEmpty())
            refusal = Status::PayloadTooLarge;
        else if (!tokenMatches(request.query(), c.token))
            refusal = Status::Forbidden;
        else if (request.method() != QHttpServerRequest::Method::Get &&
                 request.method() != QHttpServerRequest::Method::Head)
            refusal = Status::MethodNotAllowed;
        else if (path == "/live" && request.value("Upgrade").compare("websocket", Qt::CaseInsensitive) == 0) {
            // The update stream: the WebSocket server takes the connection over.
            socket->setProperty(kStreamProperty, true);
            return true;
        }
        QHttpServerResponder r = makeResponder(request, socket);
        if (refusal != Status::Ok) {
            refuse(r, head, refusal);
            return true;
        }
        const QByteArray token = QUrl::toPercentEncoding(c.token);
        auto page = [&](const QByteArray& body, const QByteArray& type) {
            answer(r, head, Status::Ok, body,
                   {{"Content-Type", type},
                    {"Cache-Control", "no-cache"},
                    {"X-Content-Type-Options", "nosniff"},
                    {"Referrer-Policy", "no-referrer"}});
        };
        if (path == "/" || path == "/index.html") {
            QByteArray html = resource("index.html");
            html.replace("@TOKEN@", token);
            page(html, "text/html; charset=utf-8");
        } else if (path == "/style.css") {
            page(resource("style.css"), "text/css; charset=utf-8");
        } else if (path == "/app.js") {
            page(resource("app.js"), "text/javascript; charset=utf-8");
        } else if (path == "/ipag.ttf" && !fontBytes().isEmpty()) {
            answer(r, head, Status::Ok, fontBytes(),
                   {{"Content-Type", "font/ttf"}, {"Cache-Control", "max-age=86400"}});
        } else {
            refuse(r, head, Status::NotFound);
        }
        return true;
    }
    void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override {
        QHttpServerResponder r = makeResponder(request, socket);
        refuse(r, request.method() == QHttpServerRequest::Method::Head, Status::NotFound);
    }

private:
    PassengerServer& owner_;
};

PassengerServer::PassengerServer(QObject* parent) : QObject(parent) {
    initPageResources();
    beat_ = new QTimer(this);
    connect(beat_, &QTimer::timeout, this, &PassengerServer::beat);
}

PassengerServer::~PassengerServer() { stop(); }

bool PassengerServer::start(const ServerConfig& config, QString* error) {
    stop();
    config_ = config;
    http_ = std::make_unique<Http>(*this);
    listener_ =
        new Listener(std::max(1, config.maxConnections), std::max(1, config.firstAnswerMs), std::max(1, config.idleMs));
    if (!listener_->listen(config.address, config.port)) {
        if (error) *error = listener_->errorString();
        delete listener_;
        listener_ = nullptr;
        http_.reset();
        return false;
    }
    http_->bind(listener_);
    connect(http_.get(), &QAbstractHttpServer::newWebSocketConnection, this, &PassengerServer::acceptSockets);
    beat_->start(std::max(10, config.heartbeatMs));
    return true;
}

void PassengerServer::stop() {
    beat_->stop();
    const bool had = !pages_.empty();
    for (Page& p : pages_) {
        p.socket->disconnect(this);
        p.socket->abort();
    }
    pages_.clear();
    listener_ = nullptr;
    http_.reset();
    if (had) emit pageCountChanged(0);
}

bool PassengerServer::listening() const { return listener_ && listener_->isListening(); }

quint16 PassengerServer::port() const { return listening() ? listener_->serverPort() : 0; }

int PassengerServer::pageCount() const { return static_cast<int>(pages_.size()); }

void PassengerServer::acceptSockets() {
    while (http_ && http_->hasPendingWebSocketConnections()) {
        std::unique_ptr<QWebSocket> s = http_->nextPendingWebSocketConnection();
        if (!s) continue;
        // The upgrade passes the same checks as every other request, and
        // comes from a page of this server.
        const QNetworkRequest& req = s->request();
        if (!hostAllowed(req.rawHeader("Host"), config_, port()) ||
            !tokenMatches(QUrlQuery(req.url()), config_.token) || req.url().path() != "/live" ||
            !originAllowed(req.rawHeader("Origin"), config_, port())) {
            s->close(QWebSocketProtocol::CloseCodePolicyViolated);
            s.release()->deleteLater();
            continue;
        }
        QWebSocket* raw = s.get();
        // Pages only listen; anything they send is dropped, and a large
        // frame ends the connection.
        raw->setMaxAllowedIncomingFrameSize(4096);
        raw->setMaxAllowedIncomingMessageSize(4096);
        connect(raw, &QWebSocket::disconnected, this, [this, raw] {
            auto it =
                std::find_if(pages_.begin(), pages_.end(), [raw](const Page& p) { return p.socket.get() == raw; });
            if (it == pages_.end()) return;
            it->socket.release()->deleteLater();
            pages_.erase(it);
            emit pageCountChanged(pageCount());
        });
        connect(raw, &QWebSocket::pong, this, [this, raw] {
            for (Page& p : pages_)
                if (p.socket.get() == raw) p.heardAt = monotonicMs();
        });
        pages_.push_back({std::move(s), monotonicMs()});
        send(raw);
        emit pageCountChanged(pageCount());
    }
}

void PassengerServer::send(QWebSocket* socket) {
    if (!last_.isEmpty()) socket->sendTextMessage(QString::fromUtf8(last_));
}

void PassengerServer::publish(const BoardView& view) {
    QByteArray json = toJson(view);
    if (json == last_) return;
    last_ = std::move(json);
    const QString text = QString::fromUtf8(last_);
    for (Page& p : pages_) p.socket->sendTextMessage(text);
}

void PassengerServer::beat() {
    // Closed after the loop: a closed page leaves pages_ at once.
    std::vector<QWebSocket*> gone;
    const qint64 now = monotonicMs();
    const QString alive = QString("{\"beat\":%1}").arg(config_.heartbeatMs);
    for (Page& p : pages_) {
        if (now - p.heardAt > config_.pageTimeoutMs || p.socket->bytesToWrite() > config_.maxPageBacklog) {
            gone.push_back(p.socket.get());
            continue;
        }
        p.socket->sendTextMessage(alive);
        p.socket->ping();
    }
    for (QWebSocket* s : gone) s->abort();
}

QString PassengerServer::newToken() {
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(words), sizeof words)
                                   .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

bool PassengerServer::originAllowed(const QByteArray& origin, const ServerConfig& config, quint16 port) {
    if (origin.isEmpty()) return true;
    const QUrl url(QString::fromLatin1(origin));
    if (!url.isValid() || (url.scheme() != "http" && url.scheme() != "https") || url.host().isEmpty()) return false;
    QByteArray host = url.host(QUrl::FullyEncoded).toLatin1();
    if (host.contains(':')) host = "[" + host + "]";
    // The page's own port: as written, or the scheme's when none is.
    const int p = url.port(url.scheme() == "https" ? 443 : 80);
    return hostAllowed(host + ":" + QByteArray::number(p), config, port);
}

bool PassengerServer::hostAllowed(const QByteArray& header, const ServerConfig& config, quint16 port) {
    const auto [host, hostPort] = splitHost(header);
    if (host.isEmpty() || hostPort == -2) return false;
    if (hostPort != -1 && hostPort != port) return false;
    if (host == "localhost") return true;
    QHostAddress address;
    const bool isAddress = address.setAddress(host);
    if (isAddress && address.isLoopback()) return true;
    if (config.extraHosts.contains(host, Qt::CaseInsensitive)) return true;
    // Beyond the loopback: the machine's own names and addresses.
    if (config.address.isLoopback()) return false;
    if (isAddress) {
        const auto own = QNetworkInterface::allAddresses();
        return std::any_of(own.begin(), own.end(), [&](const QHostAddress& a) { return a.isEqual(address); });
    }
    const QString name = QHostInfo::localHostName().toLower();
    return !name.isEmpty() &&
           (host == name || host == name + ".local" ||
            (!QHostInfo::localDomainName().isEmpty() && host == name + "." + QHostInfo::localDomainName().toLower()));
}

}  // namespace web
