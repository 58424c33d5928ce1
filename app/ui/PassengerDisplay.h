#pragma once
// The passenger display for browsers (旅客案内表示): the board as the
// console's logic writes it, mirrored into a web::BoardView and served by a
// web::PassengerServer to every browser that opens its address.
//
// The mirror sits between the logic and the display's controls: the fare
// cells and the stop-name strip get what the logic sends as before, and the
// page gets the same, lit as the cells light it. What the board cannot
// show (tickets beyond 24, the stops after the next, the lamp, the
// headsign) comes from the logic and the run.
#include "app/logic/ConsolePorts.h"
#include "settings/ExtraSettings.h"
#include "web/BoardView.h"
#include "web/PassengerServer.h"

#include <QImage>
#include <QObject>
#include <QTimer>

#include <array>
#include <memory>
#include <string>

namespace controls {
class Y_Degit;
class ChimeiCtl_C2;
}  // namespace controls

class QMenu;
class QWidget;

namespace app {

class Simulator;

class PassengerDisplay : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kMenuEntry = "旅客案内表示（ブラウザ）";

    explicit PassengerDisplay(Simulator& sim);
    ~PassengerDisplay() override;

    // The ports the logic drives: each passes everything to its control and
    // notes what the board now shows.
    std::unique_ptr<DegitPort> mirror(int cell, controls::Y_Degit& control);
    std::unique_ptr<ChimeiPort> mirror(controls::ChimeiCtl_C2& control);

    // The console's right-click menu: the 旅客案内表示（ブラウザ） submenu.
    void wireConsole(QWidget& console);

    // The choices of Zuv4.conf; applying them starts the server when it was on.
    void applySettings(const settings::ExtraSettings& extra);
    void storeSettings(settings::ExtraSettings& extra) const;

    bool enabled() const { return enabled_; }
    // Starts or stops the server; a port that cannot be had is shown and
    // leaves the display off (false).
    bool setEnabled(bool on);
    bool lan() const { return lan_; }
    void setLan(bool on);
    int port() const { return port_; }
    void setPort(int port);
    const QString& token() const { return token_; }
    void renewToken();

    // The address to open on this machine, and the one for other devices
    // (the local network's when lan is on); empty while off.
    QString localAddress() const;
    QString networkAddress() const;
    void openInBrowser();
    // The options of the display, its address and QR code.
    void showDialog(QWidget* parent);

    // What the page shows now.
    web::BoardView view() const;
    web::PassengerServer& server() { return server_; }

signals:
    void stateChanged();

private:
    class DegitMirror;
    class ChimeiMirror;
    void changed();
    void publish();
    bool restart();

    Simulator& sim_;
    web::PassengerServer server_;
    QTimer soon_;                          // publishes once the current event is done
    QTimer watch_;                         // and regularly, for what changes without a port (the lamp)
    std::array<std::string, 25> cells_{};  // lit text of Degit(1..24)
    std::array<bool, 25> lampTest_{};      // lit in full for the lamp test
    std::array<const controls::Y_Degit*, 25> controls_{};
    std::string stripText_, stripEnglish_;
    bool tsugiwa_ = false;
    bool enabled_ = false;
    bool lan_ = false;
    int port_ = 8704;
    QString token_;
};

// The display menu's 旅客案内表示（ブラウザ） submenu: on and off, the page in
// the browser, the address and options.
void addPassengerMenu(QMenu& menu, PassengerDisplay& display);

// The QR code of a text, one pixel a module with a four-module margin;
// null when it cannot be encoded.
QImage qrCodeImage(const QString& text);

}  // namespace app
