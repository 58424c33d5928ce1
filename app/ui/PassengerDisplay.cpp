/*
 * Shows on a web page what the passenger display shows. The ports handed out by mirror() pass
 * writes on to the real controls, copy the resulting text into this object and call changed(),
 * which gathers a burst of writes into one publish(). That builds a complete BoardView from the
 * copies, the console logic and the bus run, and gives it to the server. Changes to the address,
 * port or token go through restart(), and stateChanged lets an open dialog follow. The controls
 * and the simulator are only referred to, so they must outlive this object's use of them.
 */
#include "app/ui/PassengerDisplay.h"

#include "app/ui/BusRun.h"
#include "app/ui/Simulator.h"
#include "controls/ChimeiCtl_C2.h"
#include "controls/DegitText.h"
#include "controls/Y_Degit.h"
#include "platform/MessageBox.h"
#include "platform/ui/DialogPlacement.h"
#include "settings/ExtraKeys.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QNetworkInterface>
#include <QPixmap>
#include <QPushButton>
#include <QSpinBox>
#include <QUrl>
#include <QVBoxLayout>

#include <qrencode.h>

#include <algorithm>

namespace app {
namespace {

QString u(const char* s) { return QString::fromUtf8(s); }

// Strips spaces only. Text that is all spaces gives an empty string; without that test substr
// would be called with npos and throw.
std::string trimmed(const std::string& s) {
    const auto b = s.find_first_not_of(' ');
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

// The page shows a value as the cell's rules write it, but whole: a cell
// lights only its last Keta digits (a fare of 1,040 yen as 040 on three),
// and a fare shown in part would be a wrong fare.
constexpr std::int16_t kPageDigits = 8;

// The cell's own Keta counts only when it is above kPageDigits: a cell with Keta 3 is formatted
// with 8 digits, one with 10 keeps 10.
controls::degittext::Format formatOf(const controls::Y_Degit& c) {
    return {c.ZeroMode(), c.FillZero(), 0, std::max(c.Keta(), kPageDigits)};
}

std::string litTextOf(const controls::Y_Degit& c) {
    return trimmed(controls::degittext::litText(c.Value(), formatOf(c)));
}

// The address of this machine that other devices of its network reach, for
// the QR code: IPv4 of an interface that is up, not the loopback, not a
// link-local address, and not the bridge of containers or virtual machines
// when there is another.
QString lanHost() {
    // First bridge address met, used only when the whole search finds no other.
    QString fallback;
    for (const QNetworkInterface& i : QNetworkInterface::allInterfaces()) {
        const auto flags = i.flags();
        if (!flags.testFlag(QNetworkInterface::IsUp) || !flags.testFlag(QNetworkInterface::IsRunning) ||
            flags.testFlag(QNetworkInterface::IsLoopBack))
            continue;
        const QString name = i.name();
        const bool virtualBridge = i.type() == QNetworkInterface::Virtual || name.startsWith("docker") ||
                                   name.startsWith("veth") || name.startsWith("virbr") || name.startsWith("br-");
        for (const QNetworkAddressEntry& e : i.addressEntries()) {
            const QHostAddress a = e.ip();
            if (a.protocol() != QAbstractSocket::IPv4Protocol || a.isLinkLocal() || a.isLoopback()) continue;
            if (!virtualBridge) return a.toString();
            if (fallback.isEmpty()) fallback = a.toString();
        }
    }
    // With no usable interface the result is still a well-formed host, though one that reaches
    // this machine alone.
    return fallback.isEmpty() ? QString("127.0.0.1") : fallback;
}

}  // namespace

// Writes to the cell first and reads it back afterwards, so the copy for the page follows the
// value the control holds and not the argument.
class PassengerDisplay::DegitMirror final : public DegitPort {
public:
    DegitMirror(PassengerDisplay& d, int cell, controls::Y_Degit& c) : d_(d), cell_(cell), c_(c) {}
    void setValue(const controls::DegitValue& v) override {
        c_.setValue(v);
        note(false);
    }
    void ResetDegit(std::int16_t nMode) override {
        c_.ResetDegit(nMode);
        // Mode -1 marks the cell as in its lamp test; the next setValue, or a reset with another
        // mode, takes the mark away.
        note(nMode == -1);
    }

private:
    void note(bool lampTest) {
        // The cell number is the index itself, without subtracting one: view() reads slots 1 to
        // 24.
        d_.cells_[static_cast<std::size_t>(cell_)] = litTextOf(c_);
        d_.lampTest_[static_cast<std::size_t>(cell_)] = lampTest;
        d_.changed();
    }
    PassengerDisplay& d_;
    int cell_;
    controls::Y_Degit& c_;
};

// Passes the stop name on to the strip and keeps a copy for the page. The mode is copied along
// with a text and not when it is set, so set it before the text it belongs to.
class PassengerDisplay::ChimeiMirror final : public ChimeiPort {
public:
    ChimeiMirror(PassengerDisplay& d, controls::ChimeiCtl_C2& c) : d_(d), c_(c) {}
    std::int16_t TsugiwaMode() const override { return c_.TsugiwaMode(); }
    void setTsugiwaMode(std::int16_t m) override { c_.setTsugiwaMode(m); }
    void SetChimei(const std::string& text) override {
        c_.SetChimei(text);
        // The empty second argument clears the English name of the stop before, which would
        // otherwise stay beside the new one.
        note(text, {});
    }
    void SetChimeiWithEnglish(const std::string& japanese, const std::string& english) override {
        c_.SetChimeiWithEnglish(japanese, english);
        note(japanese, english);
    }

private:
    void note(const std::string& text, const std::string& english) {
        d_.stripText_ = text;
        d_.stripEnglish_ = english;
        d_.tsugiwa_ = c_.TsugiwaMode() != 0;
        d_.changed();
    }
    PassengerDisplay& d_;
    controls::ChimeiCtl_C2& c_;
};

PassengerDisplay::PassengerDisplay(Simulator& sim) : sim_(sim) {
    soon_.setSingleShot(true);
    // A zero interval fires once control is back in the event loop, so writing all 24 cells in one
    // go costs one publish.
    soon_.setInterval(0);
    connect(&soon_, &QTimer::timeout, this, &PassengerDisplay::publish);
    // The stop request lamp is read in view() but does not pass through a mirror; this poll brings
    // such changes to the page within about a quarter of a second.
    watch_.setInterval(250);
    connect(&watch_, &QTimer::timeout, this, &PassengerDisplay::publish);
}

PassengerDisplay::~PassengerDisplay() = default;

std::unique_ptr<DegitPort> PassengerDisplay::mirror(int cell, controls::Y_Degit& control) {
    // Kept for view(), which borrows the format of cell 24 for tickets that have no cell.
    controls_[static_cast<std::size_t>(cell)] = &control;
    return std::make_unique<DegitMirror>(*this, cell, control);
}

std::unique_ptr<ChimeiPort> PassengerDisplay::mirror(controls::ChimeiCtl_C2& control) {
    return std::make_unique<ChimeiMirror>(*this, control);
}

void PassengerDisplay::wireConsole(QWidget& console) {
    console.setContextMenuPolicy(Qt::CustomContextMenu);
    connect(&console, &QWidget::customContextMenuRequested, this, [this, &console](const QPoint& at) {
        // popup() returns while the menu is still open, so the menu lives on the heap and deletes
        // itself on closing.
        auto* menu = new QMenu(&console);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        addPassengerMenu(*menu, *this);
        menu->popup(console.mapToGlobal(at));
    });
}

void PassengerDisplay::changed() {
    // While the server is off nothing is queued: the mirrors have stored their text already, and
    // restart() publishes it when the server starts.
    if (server_.listening() && !soon_.isActive()) soon_.start();
}

void PassengerDisplay::publish() {
    // Asked again here because the server may have stopped between the start of the timer and its
    // firing.
    if (server_.listening()) server_.publish(view());
}

web::BoardView PassengerDisplay::view() const {
    web::BoardView v;
    const ConsoleLogic& logic = sim_.logic();
    const ConsoleState& s = logic.state();
    v.routeSet = s.RecordCount > 0;
    v.cleared = logic.displayCleared();
    v.stopName = stripText_;
    v.englishName = stripEnglish_;
    v.tsugiwa = tsugiwa_;
    v.englishSwitchMs = sim_.display().ChimeiCtl()->EnglishSwitchMs();
    v.stopRequested = sim_.busRun().stopRequest().lit();
    // Without a route the table rows must not be read; the page still gets the strip's texts and
    // the stop request.
    if (!v.routeSet) return v;
    const fare::FareTable& table = logic.table();
    // CurrentIndex counts from 0 and the table's rows from 1. With CurrentIndex 2 the current row
    // is 3 and the next stops are rows 4 to 6, or 4 and 5 on a route of five records.
    const int current = s.CurrentIndex + 1;
    // While the cells are lit for their lamp test the page shows the
    // route being set, without fares: 888 is no fare, and the tickets
    // beyond the cells would show the new route's fares beside it.
    const bool lampTest = std::any_of(lampTest_.begin() + 1, lampTest_.end(), [](bool on) { return on; });
    // 表示消去 leaves nothing on the page but the fare places, all blank.
    if (!v.cleared) {
        v.route = s.RouteNumber;
        v.headsign = table.row(s.RecordCount).StopName;
        for (int r = current + 1; !lampTest && r <= std::min<int>(s.RecordCount, current + 3); ++r)
            v.nextStops.push_back(table.row(r).StopName);
    }

    // Every ticket number of the route: the board's 24 cells as they are
    // lit, those beyond as the cells would light them.
    int tickets = 0;
    // Takes the highest ticket number rather than the number of rows, since the two can differ. A
    // route without ticket numbers gets the board's 24 places.
    for (int r = 1; r <= s.RecordCount; ++r) tickets = std::max<int>(tickets, table.row(r).TicketNumber);
    if (tickets <= 0) tickets = 24;
    tickets = std::min(tickets, fare::kCellCount);
    // Worked out only when there are tickets beyond the cells. The vector stays empty otherwise,
    // which is fine because the loop below indexes it only for t above 24. With 30 tickets, 1 to
    // 24 come from cells_ and ticket 25 from fares[24].
    const auto fares = tickets > 24 ? logic.faresFor(static_cast<std::int16_t>(current), tickets)
                                    : std::vector<std::optional<std::int16_t>>();
    for (int t = 1; t <= tickets; ++t) {
        std::string text;
        if (t <= 24) {
            text = cells_[static_cast<std::size_t>(t)];
        } else if (!v.cleared && fares[static_cast<std::size_t>(t - 1)] && controls_[24]) {
            text = trimmed(controls::degittext::litText(static_cast<long long>(*fares[static_cast<std::size_t>(t - 1)]),
                                                        formatOf(*controls_[24])));
        }
        // A ticket without a fare still gets its entry, with empty text, so the page keeps the
        // place.
        v.fares.push_back({t, lampTest ? std::string() : text});
    }
    return v;
}

void PassengerDisplay::applySettings(const settings::ExtraSettings& extra) {
    namespace k = settings::keys;
    lan_ = extra.get(k::kPassengerLan);
    port_ = static_cast<int>(extra.get(k::kPassengerPort));
    token_ = QString::fromStdString(extra.get(k::kPassengerToken));
    // Must come last: it starts the server with the three values set above.
    setEnabled(extra.get(k::kPassengerEnabled));
}

void PassengerDisplay::storeSettings(settings::ExtraSettings& extra) const {
    namespace k = settings::keys;
    extra.set(k::kPassengerEnabled, enabled_);
    extra.set(k::kPassengerLan, lan_);
    extra.set(k::kPassengerPort, port_);
    extra.set(k::kPassengerToken, token_.toStdString());
}

// Brings the server in line with the fields. It stops first in every case, so a new address, port
// or token takes effect through a fresh start. Being switched off counts as success; false means
// that the start failed.
bool PassengerDisplay::restart() {
    server_.stop();
    watch_.stop();
    if (!enabled_) return true;
    web::ServerConfig c;
    c.address = lan_ ? QHostAddress::Any : QHostAddress::LocalHost;
    c.port = static_cast<quint16>(port_);
    // A token is made on the first use on the network and then kept, so the address stays the same
    // over later restarts. On the loopback the server is given an empty one.
    if (lan_ && token_.isEmpty()) token_ = web::PassengerServer::newToken();
    c.token = lan_ ? token_ : QString();
    QString error;
    if (!server_.start(c, &error)) {
        // Cleared before the message, so that the dialog, the menu and storeSettings() see the
        // display as off.
        enabled_ = false;
        platform::showMessage(
            (u("旅客案内表示（ブラウザ）を始められません（ポート ") + QString::number(port_) + "）: " + error)
                .toStdString(),
            platform::MsgButtons::Ok, platform::MsgIcon::Exclamation);
        return false;
    }
    watch_.start();
    publish();
    return true;
}

// The signal goes out after a failure too, which is how a ticked box in the dialog is cleared
// again. Calling this with the value already set still restarts the server.
bool PassengerDisplay::setEnabled(bool on) {
    enabled_ = on;
    const bool ok = restart();
    emit stateChanged();
    return ok;
}

void PassengerDisplay::setLan(bool on) {
    if (lan_ == on) return;
    lan_ = on;
    restart();
    emit stateChanged();
}

void PassengerDisplay::setPort(int port) {
    // The spin box also reports the end of editing when it merely loses the focus; without this
    // test that would restart the server for nothing.
    if (port_ == port) return;
    port_ = port;
    restart();
    emit stateChanged();
}

void PassengerDisplay::renewToken() {
    // While the LAN option is off the running server does not use the token, so the new one is
    // just kept for later.
    token_ = web::PassengerServer::newToken();
    // Pages opened with the old token are closed with the restart.
    if (lan_) restart();
    emit stateChanged();
}

QString PassengerDisplay::localAddress() const {
    if (!server_.listening()) return {};
    const QString query = lan_ ? "?token=" + token_ : QString();
    // Uses the port the server reports, not port_, and is empty while nothing is being served.
    return QString("http://127.0.0.1:%1/%2").arg(server_.port()).arg(query);
}

QString PassengerDisplay::networkAddress() const {
    if (!server_.listening()) return {};
    if (!lan_) return localAddress();
    return QString("http://%1:%2/?token=%3").arg(lanHost()).arg(server_.port()).arg(token_);
}

void PassengerDisplay::openInBrowser() {
    // Starts the display if it is off and gives up if that fails; restart() has shown the message
    // by then.
    if (!enabled_ && !setEnabled(true)) return;
    QDesktopServices::openUrl(QUrl(localAddress()));
}

void PassengerDisplay::showDialog(QWidget* parent) {
    QDialog dialog(parent);
    dialog.setWindowTitle(u(kMenuEntry));
    auto* on = new QCheckBox(u("ブラウザに旅客案内を表示する"), &dialog);
    auto* lan = new QCheckBox(u("ローカルネットワークの機器からも見られるようにする"), &dialog);
    auto* port = new QSpinBox(&dialog);
    port->setRange(1024, 65535);
    auto* renew = new QPushButton(u("トークンを作り直す"), &dialog);
    auto* address = new QLabel(&dialog);
    address->setTextInteractionFlags(Qt::TextSelectableByMouse);
    address->setObjectName("address");
    auto* qr = new QLabel(&dialog);
    qr->setObjectName("qr");
    qr->setAlignment(Qt::AlignCenter);
    // On the loopback the address opens on this machine alone: a QR code of
    // it would send a phone to the phone itself.
    auto* hint = new QLabel(u("このアドレスは、このコンピューターのブラウザでだけ開けます。"
                              "スマートフォンやタブレット、テレビで見るには、"
                              "「ローカルネットワークの機器からも見られるようにする」をオンにしてください。"),
                            &dialog);
    hint->setObjectName("hint");
    hint->setWordWrap(true);
    auto* open = new QPushButton(u("ブラウザで開く"), &dialog);
    auto* buttons = new QDialogButtonBox(&dialog);
    buttons->addButton(u("閉じる"), QDialogButtonBox::RejectRole);

    auto* form = new QFormLayout;
    form->addRow(on);
    form->addRow(lan);
    form->addRow(u("ポート:"), port);
    form->addRow(u("アドレス:"), address);
    auto* row = new QHBoxLayout;
    row->addWidget(renew);
    row->addStretch();
    row->addWidget(open);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addLayout(form);
    layout->addWidget(qr);
    layout->addWidget(hint);
    layout->addLayout(row);
    layout->addWidget(buttons);

    // Copies the current state into the controls. If a start fails, setChecked(false) raises
    // toggled and so calls setEnabled(false) from within this function; that ends there, because
    // on the next pass the box already agrees with enabled_.
    auto fill = [&] {
        on->setChecked(enabled_);
        lan->setChecked(lan_);
        port->blockSignals(true);
        port->setValue(port_);
        port->blockSignals(false);
        renew->setEnabled(lan_);
        const QString a = networkAddress();
        address->setText(a.isEmpty() ? u("（表示していません）") : a);
        const QImage code = a.isEmpty() || !lan_ ? QImage() : qrCodeImage(a);
        // Five pixels to a module: a code 21 modules wide is 29 with its margins and 145 pixels on
        // screen. The whole factor keeps the modules equal in size.
        qr->setPixmap(code.isNull() ? QPixmap() : QPixmap::fromImage(code.scaled(code.size() * 5)));
        qr->setVisible(!code.isNull());
        hint->setVisible(!a.isEmpty() && !lan_);
        // As large as what it now shows, no emptier.
        dialog.adjustSize();
    };
    // Runs before the connections are made, so setting the boxes for the first time does not
    // restart the server.
    fill();
    // The dialog is the context object, so the connection ends with it and fill cannot run later
    // on locals that are gone.
    connect(this, &PassengerDisplay::stateChanged, &dialog, fill);
    connect(on, &QCheckBox::toggled, &dialog, [this](bool v) { setEnabled(v); });
    connect(lan, &QCheckBox::toggled, &dialog, [this](bool v) { setLan(v); });
    connect(port, &QSpinBox::editingFinished, &dialog, [this, port] { setPort(port->value()); });
    connect(renew, &QPushButton::clicked, &dialog, [this] { renewToken(); });
    connect(open, &QPushButton::clicked, &dialog, [this] { openInBrowser(); });
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    if (parent) platform::ui::placeOver(dialog, *parent);
    dialog.exec();
}

void addPassengerMenu(QMenu& menu, PassengerDisplay& display) {
    QMenu* sub = menu.addMenu(u(PassengerDisplay::kMenuEntry));
    QAction* on = sub->addAction(u("表示する"));
    on->setCheckable(true);
    // Taken once, when the menu is built. wireConsole() builds a new menu for each request, so the
    // mark is current there.
    on->setChecked(display.enabled());
    QObject::connect(on, &QAction::triggered, &display, [&display](bool v) { display.setEnabled(v); });
    QAction* open = sub->addAction(u("ブラウザで開く"));
    QObject::connect(open, &QAction::triggered, &display, [&display] { display.openInBrowser(); });
    QAction* options = sub->addAction(u("アドレスと設定..."));
    // The dialog is modal: it opens once the menu's own handler has returned.
    QObject::connect(options, &QAction::triggered, &display, [&display, parent = menu.parentWidget()] {
        // The parent was read when the menu was built, since the menu itself may be deleted before
        // the timer fires. With display as context, the call is dropped if display is gone by
        // then.
        QTimer::singleShot(0, &display, [&display, parent] { display.showDialog(parent); });
    });
}

// Gives one pixel per module, or a null image when the text cannot be encoded, for which the
// dialog hides its label.
QImage qrCodeImage(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    // Version 0 lets the library pick the smallest size that fits. The last argument keeps upper
    // and lower case apart, which a token in the address needs.
    QRcode* code = QRcode_encodeString(utf8.constData(), 0, QR_ECLEVEL_M, QR_MODE_8, 1);
    if (!code) return {};
    // The blank border, in modules, that readers need around a QR code.
    constexpr int margin = 4;
    const int n = code->width;
    QImage image(n + 2 * margin, n + 2 * margin, QImage::Format_RGB32);
    image.fill(Qt::white);
    // The modules lie row by row, one byte each, and only the lowest bit tells dark from light;
    // the other bits must be masked off.
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
            if (code->data[y * n + x] & 1) image.setPixel(x + margin, y + margin, qRgb(0, 0, 0));
    QRcode_free(code);
    return image;
}

}  // namespace app
