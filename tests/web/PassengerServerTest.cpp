// The passenger display's server on a loopback port of its own: what it
// serves, what it refuses, and the board it pushes to open pages.
#include "web/PassengerServer.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QHostInfo>
#include <QNetworkAccessManager>
#include <QNetworkInterface>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTimer>
#include <QWebSocket>

#include <gtest/gtest.h>

namespace {

// `status` stays 0 when no HTTP answer came, because a reply without a status attribute converts
// to 0. A request that runs into the time limit therefore fails the comparison with an expected
// code.
struct Reply {
    int status = 0;
    QByteArray body;
};

// GoogleTest builds a new fixture for each test, so no test sees another's pages, board or token.
// Server and clients are created on the one test thread, and the sockets here move forward only
// while a helper runs an event loop.
class PassengerServerTest : public ::testing::Test {
protected:
    // Starts with a token or, by default, without one. A failed ASSERT here leaves only this
    // helper, not the test that called it. Tests that need other limits fill in their own
    // ServerConfig and call server.start themselves.
    void start(QString token = {}) {
        web::ServerConfig c;
        c.token = std::move(token);
        c.heartbeatMs = 60000;  // no sign of life among the messages counted
        QString error;
        ASSERT_TRUE(server.start(c, &error)) << error.toStdString();
        ASSERT_NE(server.port(), 0);
    }
    // The port is known only after the start, so this has to be called after it.
    QString base() const { return QString("http://127.0.0.1:%1").arg(server.port()); }

    // One request, at most five seconds; the Host header as given.
    Reply get(const QString& target, const QByteArray& host = {}, const QByteArray& verb = "GET",
              const QByteArray& body = {}) {
        QNetworkRequest req(QUrl(base() + target));
        if (!host.isEmpty()) req.setRawHeader("Host", host);
        QNetworkReply* r = nam.sendCustomRequest(req, verb, body);
        QEventLoop loop;
        QObject::connect(r, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        // The loop is the timer's context object, so a timer still pending when the loop goes out
        // of scope fires into nothing.
        QTimer::singleShot(5000, &loop, &QEventLoop::quit);
        loop.exec();
        Reply out{r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), r->readAll()};
        // The reply may still have events queued, so it is deleted from a later event loop and not
        // here.
        r->deleteLater();
        return out;
    }

    // Runs events until `done` or five seconds.
    template <class F>
    bool waitFor(F done) {
        // Asks `done` every 5 ms from inside the loop, so client and server events are handled
        // between two looks. `done` is called many times, also once before the loop and once after
        // it. A predicate that collects bytes must therefore append, as `got += s.readAll()` does.
        QEventLoop loop;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (done()) loop.quit();
        });
        poll.start(5);
        QTimer::singleShot(5000, &loop, &QEventLoop::quit);
        if (!done()) loop.exec();
        // Asked once more after the loop, so a condition that came true right at the deadline
        // still counts.
        return done();
    }

    // Runs events for that long.
    static void pause(int ms) {
        QEventLoop loop;
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec();
    }

    web::PassengerServer server;
    // Declared after the server and so destroyed before it: the client side goes first.
    QNetworkAccessManager nam;
};

TEST_F(PassengerServerTest, ServesThePageItsAssetsAndTheFontAndNothingElse) {
    start();
    const Reply page = get("/");
    EXPECT_EQ(page.status, 200);
    EXPECT_TRUE(page.body.contains("id=\"stop\"")) << page.body.left(200).toStdString();
    // The placeholder for the token has to be replaced even when the server runs without one.
    EXPECT_FALSE(page.body.contains("@TOKEN@"));
    EXPECT_TRUE(get("/style.css").body.contains("#stop"));
    EXPECT_TRUE(get("/app.js").body.contains("WebSocket"));
    const Reply font = get("/ipag.ttf");
    EXPECT_EQ(font.status, 200);
    EXPECT_GT(font.body.size(), 1000000);
    // Paths that go up by dots, plain and percent-encoded, resource-like paths, and an absolute
    // path ending in the font's own file name. The font is served under its short name alone.
    for (const char* target : {"/etc/passwd", "/../../etc/passwd", "/%2e%2e/%2e%2e/etc/passwd", "/page/index.html",
                               "/:/passenger/app.js", "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf"}) {
        const Reply r = get(target);
        EXPECT_EQ(r.status, 404) << target;
        // Looks at the body as well, since a 404 that still carried the contents of a file would
        // pass the status check.
        EXPECT_FALSE(r.body.contains("root:")) << target;
    }
    // Three refusals with three codes: a request with a body is 413, a verb that is not served is
    // 405, and a target of over 3000 characters is 414.
    EXPECT_EQ(get("/", {}, "POST", "x").status, 413);
    EXPECT_EQ(get("/", {}, "DELETE").status, 405);
    EXPECT_EQ(get("/?" + QString(3000, 'a')).status, 414);
}

TEST_F(PassengerServerTest, RefusesHostsThatAreNotThisMachine) {
    start();
    const QByteArray port = QByteArray::number(server.port());
    const struct {
        QByteArray host;
        int status;
    } cases[] = {
        {"127.0.0.1:" + port, 200}, {"localhost:" + port, 200},      {"localhost", 200},
        {"[::1]:" + port, 200},     {"evil.example", 421},           {"evil.example:" + port, 421},
        {"localhost:1", 421},       {"localhost.evil.example", 421}, {"127.0.0.1.nip.io:" + port, 421},
    };
    for (const auto& c : cases) EXPECT_EQ(get("/", c.host).status, c.status) << c.host.toStdString();
}

TEST(PassengerServerHosts, OnTheLocalNetworkTheMachinesOwnNamesAndAddressesAreTaken) {
    // hostAllowed is static and takes the configuration and port as arguments, so the rule is
    // tested for a network address without opening a port to the network.
    web::ServerConfig lan;
    lan.address = QHostAddress::Any;
    const quint16 port = 8704;
    const QByteArray name = QHostInfo::localHostName().toLower().toLatin1();
    QByteArray own;
    // Keeps the last IPv4 address found that is not loopback. On a machine without a network `own`
    // stays empty, and the checks that need it are skipped.
    for (const QHostAddress& a : QNetworkInterface::allAddresses())
        if (!a.isLoopback() && a.protocol() == QAbstractSocket::IPv4Protocol) own = a.toString().toLatin1();
    // `lan` and `loopbackOnly` are the verdicts expected under the two configurations. The
    // machine's name passes on the network, also with `.local` and a closing dot, yet is refused
    // when the server listens on loopback. An empty host, or a port alone, is refused by both.
    const struct {
        QByteArray host;
        bool lan, loopbackOnly;
    } cases[] = {
        {"127.0.0.1:8704", true, true},
        {name + ":8704", true, false},
        {name + ".local", true, false},
        {name + ".local.:8704", true, false},
        {"evil.example:8704", false, false},
        {name + ":9999", false, false},
        {"10.255.255.254:8704", false, false},
        {"", false, false},
        {":8704", false, false},
    };
    // Left at its defaults, which stand for a server reachable from this machine only.
    web::ServerConfig loopback;
    for (const auto& c : cases) {
        EXPECT_EQ(web::PassengerServer::hostAllowed(c.host, lan, port), c.lan) << c.host.toStdString();
        EXPECT_EQ(web::PassengerServer::hostAllowed(c.host, loopback, port), c.loopbackOnly) << c.host.toStdString();
    }
    if (!own.isEmpty()) {
        EXPECT_TRUE(web::PassengerServer::hostAllowed(own + ":8704", lan, port)) << own.toStdString();
        EXPECT_FALSE(web::PassengerServer::hostAllowed(own + ":8704", loopback, port));
    }
}

TEST_F(PassengerServerTest, AnOversizedRequestIsNotAnswered) {
    start();
    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, server.port());
    ASSERT_TRUE(s.waitForConnected(2000));
    // One header of 200000 bytes, far more than a browser sends for this page. The request is
    // otherwise complete and well formed, so its size is the only reason to refuse it.
    s.write("GET / HTTP/1.1\r\nHost: localhost\r\nX-Padding: " + QByteArray(200000, 'a') + "\r\n\r\n");
    QByteArray got;
    EXPECT_TRUE(waitFor([&] {
        // Bytes are taken before the state is looked at, so an answer sent just before the closing
        // is collected too.
        got += s.readAll();
        return s.state() == QAbstractSocket::UnconnectedState;
    }));
    EXPECT_FALSE(got.contains("200 OK")) << got.left(80).toStdString();
}

TEST_F(PassengerServerTest, WithATokenEveryRequestWithoutItIsForbidden) {
    start("s3cret-Token_1");
    // One value is the token short of its last character and another has a character too many, so
    // neither a prefix nor an extension may pass. `/nothing` gives 403 and not 404: without the
    // token the server does not tell which paths exist.
    for (const char* target : {"/", "/style.css", "/app.js", "/ipag.ttf", "/nothing", "/?token=wrong",
                               "/?token=s3cret-Token_", "/?token=s3cret-Token_12", "/?token="})
        EXPECT_EQ(get(target).status, 403) << target;
    // Whoever opens an old address is told why, in words.
    EXPECT_TRUE(get("/?token=wrong").body.contains("token")) << get("/?token=wrong").body.toStdString();
    const Reply page = get("/?token=s3cret-Token_1");
    EXPECT_EQ(page.status, 200);
    // The page asks for its assets and updates with the token.
    EXPECT_TRUE(page.body.contains("style.css?token=s3cret-Token_1"));
    EXPECT_EQ(get("/app.js?token=s3cret-Token_1").status, 200);
    // A foreign host is refused even with the token.
    EXPECT_EQ(get("/?token=s3cret-Token_1", "evil.example").status, 421);
}

TEST_F(PassengerServerTest, PushesTheBoardToEveryOpenPageOnceItChanges) {
    start("t0k");
    web::BoardView v;
    v.routeSet = true;
    v.stopName = "本町一丁目";
    // The second fare is blank, a zone without a price on the board.
    v.fares = {{1, "210"}, {2, ""}};
    server.publish(v);

    QWebSocket early, late, noToken;
    QStringList earlyGot, lateGot;
    QObject::connect(&early, &QWebSocket::textMessageReceived, [&](const QString& m) { earlyGot << m; });
    QObject::connect(&late, &QWebSocket::textMessageReceived, [&](const QString& m) { lateGot << m; });
    early.open(QUrl(QString("ws://127.0.0.1:%1/live?token=t0k").arg(server.port())));
    noToken.open(QUrl(QString("ws://127.0.0.1:%1/live?token=bad").arg(server.port())));
    // The board was published before the page opened, so this first message is the current board
    // sent on connecting, not a change.
    ASSERT_TRUE(waitFor([&] { return earlyGot.size() == 1; }));
    EXPECT_TRUE(earlyGot[0].contains(QString::fromUtf8("本町一丁目")));
    EXPECT_TRUE(earlyGot[0].contains("[1,\"210\"]")) << earlyGot[0].toStdString();
    EXPECT_TRUE(waitFor([&] { return noToken.state() == QAbstractSocket::UnconnectedState; }));
    // Only `early` counts; the page refused for its token takes no place among the pages.
    EXPECT_EQ(server.pageCount(), 1);

    // The same board again sends nothing; a changed one reaches every page.
    server.publish(v);
    // Changed here but not published yet, so `late` is first sent the old board. Its second
    // message is then the change.
    v.stopRequested = true;
    late.open(QUrl(QString("ws://127.0.0.1:%1/live?token=t0k").arg(server.port())));
    ASSERT_TRUE(waitFor([&] { return lateGot.size() == 1; }));
    server.publish(v);
    // Each page has one message from opening and one from the change. Had the repeated publish
    // sent something, `early` would have held two before the change, and its second would lack the
    // lit lamp checked below.
    ASSERT_TRUE(waitFor([&] { return earlyGot.size() == 2 && lateGot.size() == 2; }));
    EXPECT_TRUE(earlyGot[1].contains("\"lamp\":true"));
    EXPECT_EQ(earlyGot[1], lateGot[1]);
    EXPECT_EQ(server.pageCount(), 2);
    late.close();
    EXPECT_TRUE(waitFor([&] { return server.pageCount() == 1; }));
}

TEST_F(PassengerServerTest, ClosesConnectionsBeyondTheLimit) {
    web::ServerConfig c;
    c.maxConnections = 2;
    ASSERT_TRUE(server.start(c));
    QTcpSocket a, b, extra;
    // waitForConnected succeeds even for the third socket, because the system completes a
    // connection before the server takes it. The refusal shows only as a closing once events run.
    // Connecting in turn makes `extra` the one over the limit of 2.
    for (QTcpSocket* s : {&a, &b, &extra}) {
        s->connectToHost(QHostAddress::LocalHost, server.port());
        ASSERT_TRUE(s->waitForConnected(2000));
    }
    EXPECT_TRUE(waitFor([&] { return extra.state() == QAbstractSocket::UnconnectedState; }));
    EXPECT_EQ(a.state(), QAbstractSocket::ConnectedState);
    // Once one goes, a new one is taken and kept.
    a.abort();
    QTcpSocket fresh;
    // The server may not have noticed yet that `a` is gone and may close the new connection as
    // well, so each poll connects again if the socket has been dropped.
    ASSERT_TRUE(waitFor([&] {
        if (fresh.state() == QAbstractSocket::UnconnectedState)
            fresh.connectToHost(QHostAddress::LocalHost, server.port());
        fresh.write("GET / HTTP/1.1\r\nHost: localhost\r\n\r\n");
        return fresh.bytesAvailable() > 0;
    }));
    EXPECT_TRUE(fresh.readAll().startsWith("HTTP/1.1 200"));
}

TEST_F(PassengerServerTest, AConnectionThatNeverFinishesItsRequestIsClosedInTime) {
    web::ServerConfig c;
    c.maxConnections = 1;
    // With a single place, the silent client keeps everyone else out until this limit closes it.
    c.firstAnswerMs = 300;
    ASSERT_TRUE(server.start(c));
    QTcpSocket silent;
    silent.connectToHost(QHostAddress::LocalHost, server.port());
    ASSERT_TRUE(silent.waitForConnected(2000));
    // The headers never reach their blank line, so the server cannot answer and the 300 ms run
    // out.
    silent.write("GET / HTTP/1.1\r\nHost: local");  // and no more
    EXPECT_TRUE(waitFor([&] { return silent.state() == QAbstractSocket::UnconnectedState; }));
    // Its place is free again; an answered connection stays open.
    QTcpSocket page;
    ASSERT_TRUE(waitFor([&] {
        if (page.state() == QAbstractSocket::UnconnectedState)
            page.connectToHost(QHostAddress::LocalHost, server.port());
        page.write("GET / HTTP/1.1\r\nHost: localhost\r\n\r\n");
        return page.bytesAvailable() > 0;
    }));
    // Longer than the 300 ms allowed for a first answer, so a connection that survives it is no
    // longer held to that limit.
    pause(500);
    EXPECT_EQ(page.state(), QAbstractSocket::ConnectedState);
}

// Keep-alive: an answered connection that asks nothing more gives its place
// back after the idle time; one that goes on asking, and a page's update
// stream, stay.
TEST_F(PassengerServerTest, AnIdleKeptAliveConnectionIsClosedButNotAPagesUpdates) {
    web::ServerConfig c;
    // The page and the kept connection fill both places, so a third client gets in only when one
    // of them has gone.
    c.maxConnections = 2;
    c.firstAnswerMs = 300;
    c.idleMs = 300;
    c.heartbeatMs = 60000;
    ASSERT_TRUE(server.start(c));
    QWebSocket page;
    QStringList got;
    QObject::connect(&page, &QWebSocket::textMessageReceived, [&](const QString& m) { got << m; });
    page.open(QUrl(QString("ws://127.0.0.1:%1/live").arg(server.port())));
    ASSERT_TRUE(waitFor([&] { return server.pageCount() == 1; }));

    QTcpSocket kept;
    kept.connectToHost(QHostAddress::LocalHost, server.port());
    ASSERT_TRUE(kept.waitForConnected(2000));
    // Sends one keep-alive request and reads until the style sheet's text has come. Checking how
    // the answer starts also shows that nothing was left over from the answer before it.
    auto ask = [&](QTcpSocket& s) {
        s.write("GET /style.css HTTP/1.1\r\nHost: localhost\r\nConnection: keep-alive\r\n\r\n");
        QByteArray answer;
        const bool answered = waitFor([&] {
            answer += s.readAll();
            return answer.contains("#stop");
        });
        return answered && answer.startsWith("HTTP/1.1 200");
    };
    QElapsedTimer asking;
    asking.start();
    // A pause of 150 ms is half the idle limit of 300 ms. The connection lasts 900 ms only if each
    // request starts the idle time anew.
    while (asking.elapsed() < 900) {  // three idle times, asking every 150 ms
        ASSERT_TRUE(ask(kept));
        pause(150);
    }
    EXPECT_EQ(kept.state(), QAbstractSocket::ConnectedState);
    EXPECT_TRUE(waitFor([&] { return kept.state() == QAbstractSocket::UnconnectedState; }));

    // Its place is free again; the page, idle as long, still gets the board.
    QTcpSocket fresh;
    fresh.connectToHost(QHostAddress::LocalHost, server.port());
    ASSERT_TRUE(fresh.waitForConnected(2000));
    // Connecting alone proves nothing, as the system accepts before the server does; an answer
    // shows that the place was really free.
    EXPECT_TRUE(ask(fresh));
    EXPECT_EQ(page.state(), QAbstractSocket::ConnectedState);
    web::BoardView v;
    v.stopName = "本町";
    server.publish(v);
    EXPECT_TRUE(waitFor([&] { return got.size() == 1; }));
    EXPECT_EQ(server.pageCount(), 1);
}

TEST_F(PassengerServerTest, APortInUseIsReportedAndNewTokensDiffer) {
    start();
    web::PassengerServer second;
    web::ServerConfig c;
    // The first server already listens on this port, so the second start has to fail and say why.
    c.port = server.port();
    QString error;
    EXPECT_FALSE(second.start(c, &error));
    EXPECT_FALSE(error.isEmpty());
    const QString t1 = web::PassengerServer::newToken(), t2 = web::PassengerServer::newToken();
    EXPECT_NE(t1, t2);
    EXPECT_GE(t1.size(), 22);
    // Percent-encoding leaves the token unchanged, so it can be put into an address after `token=`
    // as it is.
    EXPECT_EQ(QUrl::toPercentEncoding(t1), t1.toLatin1());
}

}  // namespace

TEST_F(PassengerServerTest, PagesThatCloseGiveTheirPlacesBack) {
    web::ServerConfig c;
    c.maxConnections = 3;
    ASSERT_TRUE(server.start(c));
    // Eight pages in turn against a limit of three: if closing gave no place back, the fourth
    // round could not open.
    for (int i = 0; i < 8; ++i) {
        QWebSocket page;
        page.open(QUrl(QString("ws://127.0.0.1:%1/live").arg(server.port())));
        ASSERT_TRUE(waitFor([&] { return server.pageCount() == 1; })) << i;
        page.close();
        // Waits until the server itself has seen the closing; otherwise the next round could count
        // the old page as the new one.
        ASSERT_TRUE(waitFor([&] { return server.pageCount() == 0; })) << i;
    }
    EXPECT_EQ(get("/").status, 200);
}

// A page hears from the server while the board stays as it is; a page
// that answers no ping (a device gone from the network, its connection
// left half open) is closed and its place comes back.
TEST_F(PassengerServerTest, PagesGetASignOfLifeAndASilentPageIsClosed) {
    web::ServerConfig c;
    c.heartbeatMs = 100;
    // Five heartbeats long, so one late answer does not cost a page its connection.
    c.pageTimeoutMs = 500;
    c.maxConnections = 2;
    ASSERT_TRUE(server.start(c));
    web::BoardView v;
    v.stopName = "本町";
    server.publish(v);

    QWebSocket page;
    QStringList got;
    QObject::connect(&page, &QWebSocket::textMessageReceived, [&](const QString& m) { got << m; });
    page.open(QUrl(QString("ws://127.0.0.1:%1/live").arg(server.port())));

    // A client that opens an update stream and then reads and answers nothing.
    QTcpSocket silent;
    silent.connectToHost(QHostAddress::LocalHost, server.port());
    ASSERT_TRUE(silent.waitForConnected(2000));
    // QWebSocket answers pings by itself and so cannot play a silent page. A plain socket sends
    // the upgrade request by hand and then never writes again.
    silent.write(
        "GET /live HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
        "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n");
    // The silent client is counted as a page like the other, so what closes it later is its
    // silence and not a failed handshake.
    ASSERT_TRUE(waitFor([&] { return server.pageCount() == 2; }));

    ASSERT_TRUE(waitFor([&] { return got.size() >= 4; }));
    EXPECT_TRUE(got[0].contains(QString::fromUtf8("本町")));
    // After the board come only signs of life, each naming the interval from the configuration,
    // here 100 ms.
    for (int i = 1; i < 4; ++i) EXPECT_EQ(got[i], "{\"beat\":100}") << i;

    EXPECT_TRUE(waitFor([&] { return silent.state() == QAbstractSocket::UnconnectedState; }));
    EXPECT_EQ(server.pageCount(), 1);
    EXPECT_EQ(page.state(), QAbstractSocket::ConnectedState);
    // Its place is free again.
    QWebSocket another;
    another.open(QUrl(QString("ws://127.0.0.1:%1/live").arg(server.port())));
    // With two places in all, a second page can be counted only if the silent one's place came
    // back.
    EXPECT_TRUE(waitFor([&] { return server.pageCount() == 2; }));
}

// A page of another site in the same browser may not read the board.
TEST_F(PassengerServerTest, AnUpdateStreamFromAnotherSitesPageIsRefused) {
    start();
    const QString port = QString::number(server.port());
    const struct {
        QByteArray origin;
        bool taken;
    } cases[] = {
        {"", true},
        {"http://127.0.0.1:" + port.toLatin1(), true},
        {"http://localhost:" + port.toLatin1(), true},
        {"http://evil.example", false},
        {"http://evil.example:" + port.toLatin1(), false},
        {"http://127.0.0.1:1", false},
        {"null", false},
        {"file://", false},
    };
    for (const auto& c : cases) {
        QNetworkRequest req(QUrl("ws://127.0.0.1:" + port + "/live"));
        if (!c.origin.isEmpty()) req.setRawHeader("Origin", c.origin);
        QWebSocket page;
        // Set by the signal, because a socket's state is also unconnected before it has opened and
        // would not show that a refusal took place.
        bool closed = false;
        QObject::connect(&page, &QWebSocket::disconnected, [&] { closed = true; });
        page.open(req);
        if (c.taken) {
            EXPECT_TRUE(waitFor([&] { return server.pageCount() == 1; })) << c.origin.toStdString();
        } else {
            EXPECT_TRUE(waitFor([&] { return closed; })) << c.origin.toStdString();
            EXPECT_EQ(server.pageCount(), 0) << c.origin.toStdString();
        }
        page.abort();
        // The next case counts pages from zero, so the server must have let this one go first.
        ASSERT_TRUE(waitFor([&] { return server.pageCount() == 0; }));
    }
}

// A HEAD answer has the headers alone: a body after them would be read as
// the start of the next answer on the same connection.
TEST_F(PassengerServerTest, AHeadRequestIsAnsweredWithoutABody) {
    start();
    for (const char* target : {"/", "/nothing"}) {
        QTcpSocket s;
        s.connectToHost(QHostAddress::LocalHost, server.port());
        ASSERT_TRUE(s.waitForConnected(2000));
        // Both requests go out in one write. A body wrongly sent after the HEAD answer would then
        // stand between its headers and the second status line.
        s.write(QByteArray("HEAD ") + target + " HTTP/1.1\r\nHost: localhost\r\n\r\n" +
                "GET /style.css HTTP/1.1\r\nHost: localhost\r\n\r\n");
        QByteArray got;
        ASSERT_TRUE(waitFor([&] {
            got += s.readAll();
            return got.contains("#stop");
        })) << target;
        const qsizetype end = got.indexOf("\r\n\r\n");
        ASSERT_GT(end, 0);
        // `target` is a plain pointer, and comparing it with a literal would compare addresses;
        // the string_view compares the text.
        EXPECT_TRUE(got.startsWith(std::string_view(target) == "/" ? "HTTP/1.1 200" : "HTTP/1.1 404")) << target;
        EXPECT_TRUE(got.left(end).contains("Content-Length: ")) << target;
        // Four bytes past the start of the blank line, the first answer is over and the second
        // must begin at once.
        EXPECT_TRUE(got.mid(end + 4).startsWith("HTTP/1.1 200 OK"))
            << target << ": " << got.mid(end + 4, 40).toStdString();
    }
}
