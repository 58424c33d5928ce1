// The passenger page's board against the real display: after resets, steps,
// 深夜料金, information numbers and 表示消去, the page holds the texts the
// fare cells light and the stop the strip shows, and tickets beyond the 24
// cells follow the same rules. Its choices go to Zuv4.conf.
#include "app/ui/PassengerDisplay.h"
#include "app/ui/Simulator.h"
#include "settings/ExtraKeys.h"
#include "tests/app/logic/ConsoleDoubles.h"
#include "tests/support/Seams.h"
#include "tests/support/TestSupport.h"

#include <QContextMenuEvent>
#include <QDialog>
#include <QEventLoop>
#include <QLabel>
#include <QMenu>
#include <QNetworkInterface>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>

using consoletest::fareFileBytes;
using consoletest::Stop;

namespace {

constexpr int kTickets = 30;

// Stop k: ticket k; ticket j < k pays 10 * (k - j) + j.
std::vector<Stop> longRoute() {
    std::vector<Stop> stops;
    for (int k = 1; k <= kTickets; ++k) {
        Stop s{"停留所" + std::to_string(k), static_cast<std::int16_t>(k), {}};
        for (int j = 1; j < k; ++j) s.cells[j] = static_cast<std::int16_t>(10 * (k - j) + j);
        stops.push_back(s);
    }
    return stops;
}

// The status of one GET of `target` sent to `address`, with that Host
// header; 0 when nothing came back within five seconds. The server answers
// on this thread: events run while it waits.
int statusOf(const QHostAddress& address, quint16 port, const QByteArray& target, const QByteArray& host) {
    QTcpSocket s;
    QByteArray answer;
    QEventLoop loop;
    QObject::connect(&s, &QTcpSocket::connected, &loop, [&] {
        s.write("GET " + target + " HTTP/1.1\r\nHost: " + host + "\r\nConnection: close\r\n\r\n");
    });
    QObject::connect(&s, &QTcpSocket::readyRead, &loop, [&] {
        answer += s.readAll();
        if (answer.contains("\r\n")) loop.quit();
    });
    QObject::connect(&s, &QTcpSocket::disconnected, &loop, &QEventLoop::quit);
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    s.connectToHost(address, port);
    loop.exec();
    return answer.startsWith("HTTP/1.1 ") ? answer.mid(9, 3).toInt() : 0;
}

class PassengerDisplayTest : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::writeFile(dir + "/30.hy3", fareFileBytes(longRoute()));
        sim = std::make_unique<app::Simulator>();
        sim->start();
        sim->options().setText2(0, dir);
        sim->options().setText2(1, dir);
    }
    void TearDown() override {
        sim.reset();
        std::filesystem::remove_all(dir);
    }
    app::FrmCtl& c() { return sim->console(); }
    void click(QAbstractButton* b) { QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(12, 10)); }
    void reset(const std::string& section, const std::string& route = "30") {
        click(c().CommandButton1(10));
        for (char ch : route) click(c().CommandButton1(ch - '0'));
        click(c().CommandButton1(11));
        for (char ch : section) click(c().CommandButton1(ch - '0'));
        click(c().Command1(1));
    }
    void step(int n) {
        for (int i = 0; i < n; ++i) click(c().Command2(1));
    }
    // The page's fare texts by ticket, 1-based.
    std::vector<std::string> fares() {
        std::vector<std::string> out(1);
        for (const web::BoardFare& f : sim->passenger().view().fares) out.push_back(f.text);
        return out;
    }

    std::string dir = testsupport::makeTempDir();
    testsupport::MessageRecorder messages;
    std::unique_ptr<app::Simulator> sim;
};

TEST_F(PassengerDisplayTest, TheBoardsFaresAndStopReachThePageAsLit) {
    sim->options().setCombo6(1);  // 「次は」 in front of the name
    reset("1");
    web::BoardView v = sim->passenger().view();
    EXPECT_TRUE(v.routeSet);
    EXPECT_EQ(v.stopName, "停留所1");
    EXPECT_FALSE(v.tsugiwa);  // the first stop comes without 「次は」
    EXPECT_EQ(v.route, "30");
    EXPECT_EQ(v.headsign, "停留所30");
    ASSERT_EQ(v.fares.size(), static_cast<size_t>(kTickets));

    step(2);  // stop 3: tickets 1 and 2 pay
    v = sim->passenger().view();
    EXPECT_EQ(v.stopName, "停留所3");
    EXPECT_TRUE(v.tsugiwa);
    EXPECT_EQ(v.nextStops, (std::vector<std::string>{"停留所4", "停留所5", "停留所6"}));
    auto f = fares();
    EXPECT_EQ(f[1], "21");
    EXPECT_EQ(f[2], "12");
    EXPECT_EQ(f[3], "");  // the board lights nothing for 0
    EXPECT_EQ(f[30], "");

    // Late at night, at the last stop: the 24 cells and the six beyond them doubled.
    c().Check2()->setChecked(true);
    step(kTickets - 3);
    f = fares();
    EXPECT_EQ(sim->passenger().view().stopName, "停留所30");
    EXPECT_TRUE(sim->passenger().view().nextStops.empty());
    for (int t = 1; t < kTickets; ++t) EXPECT_EQ(f[t], std::to_string(2 * (10 * (30 - t) + t))) << t;
    EXPECT_EQ(f[30], "");
}

TEST_F(PassengerDisplayTest, InformationNumbersAStartSectionAndTheClearedDisplayAsOnTheBoard) {
    // The route number over cell 5, as the board shows it.
    sim->options().setCheck3(2, 1);
    sim->options().setCombo4(2, 4);
    reset("1");
    step(9);  // stop 10
    auto f = fares();
    EXPECT_EQ(f[5], "30");
    EXPECT_EQ(f[4], std::to_string(10 * 6 + 4));

    // From section 3 on, cells 1 and 2 keep what they showed (the lamp
    // test's end: 0, unlit); tickets beyond 24 follow the same rule.
    sim->options().setCheck3(2, 0);
    reset("3");
    step(27);  // stop 30
    f = fares();
    EXPECT_EQ(f[1], "");
    EXPECT_EQ(f[2], "");
    EXPECT_EQ(f[3], std::to_string(10 * 27 + 3));
    EXPECT_EQ(f[29], std::to_string(10 + 29));

    // 表示消去: nothing at all, then the stop again.
    click(c().Check1());
    web::BoardView v = sim->passenger().view();
    EXPECT_TRUE(v.cleared);
    EXPECT_EQ(v.stopName, "");
    EXPECT_TRUE(v.nextStops.empty());
    for (const web::BoardFare& fare : v.fares) EXPECT_EQ(fare.text, "") << fare.ticket;
    EXPECT_EQ(v.route, "");
    EXPECT_EQ(v.headsign, "");
    click(c().Check1());
    EXPECT_EQ(sim->passenger().view().route, "30");
    EXPECT_EQ(sim->passenger().view().stopName, "停留所30");
    EXPECT_EQ(fares()[29], std::to_string(10 + 29));
}

// The board's cells light three digits; the page shows every fare whole,
// on the cells' tickets and beyond them, late at night too.
TEST_F(PassengerDisplayTest, FaresOfAThousandYenAndMoreAreShownWhole) {
    std::vector<Stop> stops{{"始発", 1, {}}, {"終点", 30, {{1, 1040}, {2, 980}, {24, 12070}, {29, 10005}}}};
    testsupport::writeFile(dir + "/31.hy3", fareFileBytes(stops));
    reset("1", "31");
    step(1);
    EXPECT_EQ(sim->display().Degit(1)->Value(), fare::DegitValue(1040LL));  // the cell lights 040
    auto f = fares();
    ASSERT_EQ(f.size(), 31u);
    EXPECT_EQ(f[1], "1040");
    EXPECT_EQ(f[2], "980");
    EXPECT_EQ(f[24], "12070");
    EXPECT_EQ(f[29], "10005");
    c().Check2()->setChecked(true);
    click(c().Command2(0));
    step(1);
    f = fares();
    EXPECT_EQ(f[1], "2080");
    EXPECT_EQ(f[24], "24140");
    EXPECT_EQ(f[29], "20010");
}

// The three seconds of the lamp test at a リセット: the page names the
// route being set and shows no fare (the cells light 888) nor the stops
// ahead, then the start stop's board.
TEST_F(PassengerDisplayTest, DuringTheLampTestThePageShowsTheRouteBeingSetWithoutFares) {
    reset("1");
    step(5);
    web::BoardView during;
    {
        testsupport::ScopedSleep sleep([&](int) { during = sim->passenger().view(); });
        reset("1");
    }
    EXPECT_EQ(during.stopName, "系統設定");
    EXPECT_EQ(during.route, "30");
    EXPECT_TRUE(during.nextStops.empty());
    ASSERT_EQ(during.fares.size(), static_cast<size_t>(kTickets));
    for (const web::BoardFare& f : during.fares) EXPECT_EQ(f.text, "") << f.ticket;
    const web::BoardView after = sim->passenger().view();
    EXPECT_EQ(after.stopName, "停留所1");
    EXPECT_EQ(after.nextStops.size(), 3u);
    step(2);
    EXPECT_EQ(fares()[1], "21");
}

TEST_F(PassengerDisplayTest, ItsChoicesAreKeptInTheExtraSettingsFile) {
    namespace k = settings::keys;
    app::PassengerDisplay& p = sim->passenger();
    settings::ExtraSettings extra;
    EXPECT_FALSE(extra.get(k::kPassengerEnabled));  // off unless chosen
    extra.set(k::kPassengerLan, true);
    extra.set(k::kPassengerPort, 40123);
    extra.set(k::kPassengerToken, "kept-token");
    p.applySettings(extra);
    EXPECT_FALSE(p.server().listening());
    EXPECT_TRUE(p.lan());
    EXPECT_EQ(p.port(), 40123);
    EXPECT_EQ(p.token(), "kept-token");

    p.renewToken();
    EXPECT_NE(p.token(), "kept-token");
    EXPECT_GE(p.token().size(), 22);
    settings::ExtraSettings stored;
    p.storeSettings(stored);
    EXPECT_EQ(stored.get(k::kPassengerToken), p.token().toStdString());
    EXPECT_TRUE(stored.get(k::kPassengerLan));
    EXPECT_EQ(stored.get(k::kPassengerPort), 40123);
    EXPECT_FALSE(stored.get(k::kPassengerEnabled));
}

TEST_F(PassengerDisplayTest, OnTheLoopbackTheAddressHasNoTokenAndTheConsoleMenuOffersThePage) {
    app::PassengerDisplay& p = sim->passenger();
    EXPECT_TRUE(p.localAddress().isEmpty());
    p.setPort(0);
    ASSERT_TRUE(p.setEnabled(true));
    EXPECT_EQ(p.localAddress(), QString("http://127.0.0.1:%1/").arg(p.server().port()));
    EXPECT_EQ(p.networkAddress(), p.localAddress());
    EXPECT_FALSE(app::qrCodeImage(p.localAddress()).isNull());

    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), c().mapToGlobal(QPoint(5, 5)));
    QCoreApplication::sendEvent(&c(), &event);
    QMenu* menu = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* m = qobject_cast<QMenu*>(w); m && m->isVisible()) menu = m;
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_EQ(menu->actions()[0]->text(), QString::fromUtf8(app::PassengerDisplay::kMenuEntry));
    QStringList entries;
    for (QAction* a : menu->actions()[0]->menu()->actions()) entries << a->text();
    EXPECT_EQ(entries, (QStringList{QString::fromUtf8("表示する"), QString::fromUtf8("ブラウザで開く"),
                                    QString::fromUtf8("アドレスと設定...")}));
    EXPECT_TRUE(menu->actions()[0]->menu()->actions()[0]->isChecked());
    menu->close();

    // The dialog gives no QR code of a loopback address (a phone would open
    // itself) but says how other devices get one.
    bool qrShown = true;
    QString hint;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        qrShown = dialog->findChild<QLabel*>("qr")->isVisibleTo(dialog);
        auto* h = dialog->findChild<QLabel*>("hint");
        if (h && h->isVisibleTo(dialog)) hint = h->text();
        dialog->reject();
    });
    p.showDialog(&c());
    EXPECT_FALSE(qrShown);
    EXPECT_TRUE(hint.contains(QString::fromUtf8("ローカルネットワーク"))) << hint.toStdString();
}

// On the local network: listening on every address, reached over the
// loopback and over the machine's other address, the token and the Host
// rule kept on both; the dialog's QR code reads back as the address it shows.
TEST_F(PassengerDisplayTest, OnTheLocalNetworkEveryAddressNeedsTheTokenAndTheQrCodeReadsAsTheAddress) {
    app::PassengerDisplay& p = sim->passenger();
    p.setPort(0);
    p.setLan(true);
    ASSERT_TRUE(p.setEnabled(true));
    const quint16 port = p.server().port();
    EXPECT_EQ(p.server().config().address, QHostAddress(QHostAddress::Any));
    const QByteArray token = "/?token=" + QUrl::toPercentEncoding(p.token());
    QList<QHostAddress> addresses{QHostAddress(QHostAddress::LocalHost)};
    for (const QHostAddress& a : QNetworkInterface::allAddresses())
        if (!a.isLoopback() && a.protocol() == QAbstractSocket::IPv4Protocol) {
            addresses << a;
            break;
        }
    if (addresses.size() == 1) std::cout << "[ NOTE ] no address but the loopback: tried over 127.0.0.1 alone\n";
    for (const QHostAddress& a : addresses) {
        const QByteArray host = a.toString().toLatin1() + ":" + QByteArray::number(port);
        SCOPED_TRACE(host.toStdString());
        EXPECT_EQ(statusOf(a, port, "/", host), 403);
        EXPECT_EQ(statusOf(a, port, "/?token=wrong", host), 403);
        EXPECT_EQ(statusOf(a, port, token, host), 200);
        EXPECT_EQ(statusOf(a, port, "/app.js" + token.mid(1), host), 200);
        EXPECT_EQ(statusOf(a, port, token, "localhost:" + QByteArray::number(port)), 200);
        EXPECT_EQ(statusOf(a, port, token, "evil.example:" + QByteArray::number(port)), 421);
        EXPECT_EQ(statusOf(a, port, token, a.toString().toLatin1() + ":1"), 421);
    }
    if (addresses.size() > 1) {
        EXPECT_TRUE(p.networkAddress().startsWith("http://" + addresses[1].toString() + ":"));
    }

    // The dialog as a user opens it: what the QR code holds is the address shown.
    QString shown;
    QImage code;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        shown = dialog->findChild<QLabel*>("address")->text();
        code = dialog->findChild<QLabel*>("qr")->pixmap().toImage();
        dialog->reject();
    });
    p.showDialog(&c());
    EXPECT_EQ(shown, p.networkAddress());
    EXPECT_TRUE(shown.contains(p.token()));
    ASSERT_FALSE(code.isNull());
    const QString zbarimg = QStandardPaths::findExecutable("zbarimg");
    if (zbarimg.isEmpty()) GTEST_SKIP() << "zbarimg (Debian's zbar-tools, which setup.sh installs) is missing";
    const QString png = QString::fromStdString(dir) + "/qr.png";
    ASSERT_TRUE(code.save(png));
    QProcess zbar;
    zbar.start(zbarimg, {"--raw", "-q", png});
    ASSERT_TRUE(zbar.waitForFinished(10000));
    EXPECT_EQ(zbar.exitCode(), 0) << zbar.readAllStandardError().toStdString();
    EXPECT_EQ(QString::fromUtf8(zbar.readAllStandardOutput()).trimmed(), shown);
}

}  // namespace
