#pragma once
// Driving the route like on a real bus, on top of the console: choosing a
// route by name (F2), where the bus is, the timed run 運行 (F5), the
// passengers' stop request 降車 (Space) and the display for a room
// (Ctrl+1..4, F11). It listens to the console's buttons after the console's
// own handlers, so everything of the console works as before.
#include "app/ui/DisplayZoom.h"
#include "app/logic/RouteIndex.h"
#include "app/logic/StopRequest.h"
#include "app/logic/TimedRun.h"
#include "settings/ExtraSettings.h"

#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>

namespace platform::reading {
class JapaneseReader;
}

namespace app {

class Simulator;

class BusRun : public QObject {
    Q_OBJECT
public:
    // The display menu's entry that switches English on and off.
    static constexpr const char* kEnglishEntry = "英語表示・放送";

    explicit BusRun(Simulator& sim);
    ~BusRun() override;

    // The choices of Zuv4.conf, after the settings load and before the save.
    void applySettings(const settings::ExtraSettings& extra);
    void storeSettings(settings::ExtraSettings& extra) const;

    // 路線一覧: the route list, modal; the chosen route goes into the entry
    // frame in front, and with 選んでリセット (Enter) the console resets to
    // it. False when nothing was chosen.
    bool chooseRoute();
    // Fills the entry frame in front with a route and section 1.
    void fillRoute(const std::string& number);

    // The stop button: chime (and the spoken request) once per stop.
    void requestStop();

    // The display's size: 1..4 times, or full screen on the chosen screen.
    void setDisplayScale(int scale);
    void toggleFullScreen();
    void setFullScreenScreen(const QString& screenName);
    DisplayZoom& zoom() { return *zoom_; }

    TimedRun& run() { return *run_; }
    const StopRequest& stopRequest() const { return stopRequest_; }
    // The text of the position line ("12  5 / 23  本町一丁目 ▸ 本町三丁目"),
    // with each stop name passed through `name` when one is given; without
    // the next stop when `withNext` is false.
    std::string positionText(const std::function<std::string(const std::string&)>& name = {},
                             bool withNext = true) const;
    // The run's state for the position line: ［運行中 あと12秒 08:03:20］
    // (the time as the timetable has it), ［一時停止］, ［終点］; empty
    // before the run was started.
    std::string runStateText() const;
    // The stop-request chime in use.
    std::string stopRequestSound() const;

private:
    class Port;
    class Timer;
    void wire();
    void wireKeys();
    // After any console action: the position line, the lamp, what may be pressed.
    void refresh();
    void loadTrip();
    void showDisplayMenu(const QPoint& globalPos);
    int currentRow() const;

    Simulator& sim_;
    std::unique_ptr<Port> port_;
    std::unique_ptr<Timer> timer_;
    std::unique_ptr<TimedRun> run_;
    std::unique_ptr<DisplayZoom> zoom_;
    // The route list's index, built in the background; the reader is opened
    // and used on the index's building thread only.
    ReadingOf listReading();
    std::unique_ptr<platform::reading::JapaneseReader> reader_;
    bool readerTried_ = false;
    RouteIndex index_;
    StopRequest stopRequest_;
    std::string stopSound_;
    bool speakStop_ = false;
    QString fullScreenOn_;  // screen name; empty: the display's screen
    int scale_ = 1;
    bool fullScreen_ = false;
    QTimer tick_;  // the countdown on the position line while the run runs
};

}  // namespace app
