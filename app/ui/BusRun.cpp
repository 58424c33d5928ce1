#include "app/ui/BusRun.h"

#include "app/ui/Form1.h"
#include "app/ui/FrmCtl.h"
#include "app/ui/PassengerDisplay.h"
#include "app/ui/Help.h"
#include "app/ui/RouteListDialog.h"
#include "app/ui/Simulator.h"
#include "app/ui/StopLamp.h"
#include "app/ui/WindowPlacement.h"
#include "media/SndAPI.h"
#include "platform/JapaneseReading.h"
#include "platform/Romaji.h"
#include "platform/MessageBox.h"
#include "platform/ui/DialogPlacement.h"
#include "settings/ExtraKeys.h"
#include "settings/SettingsFile.h"
#include "gtfs/TripTimes.h"

#include <QAction>
#include <QActionGroup>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QShortcut>

#include <filesystem>

namespace app {

namespace {
QString u(const char* s) { return QString::fromUtf8(s); }

constexpr const char* kStopSpoken = "次、止まります。";
}  // namespace

// The console as the timed run sees it: its own buttons, pressed as the
// operator would press them.
class BusRun::Port : public TimedRunPort {
public:
    explicit Port(BusRun& b) : b_(b) {}
    int currentRow() const override { return b_.currentRow(); }
    int rowCount() const override { return b_.sim_.logic().state().RecordCount; }
    bool canStep() const override { return b_.sim_.logic().canStep(); }
    bool hasNextAnnouncement() const override {
        FrmCtl& c = b_.sim_.console();
        const media::mdlY_Tape& t = b_.sim_.tape();
        return t.SpeechAvailable() && c.grpY_Tape()->isEnabled() && c.cmdTapeNext()->isEnabled() &&
               t.GetCurrentEntry() < t.GetEntryCount();
    }
    void tapeNext() override { b_.sim_.console().cmdTapeNext()->click(); }
    void stepForward() override { b_.sim_.console().Command2(1)->click(); }
    void runningChanged(bool running) override {
        b_.sim_.console().cmdRun()->setChecked(running);
        if (running)
            b_.tick_.start();
        else
            b_.tick_.stop();
        b_.refresh();
    }
    int tapePosition() const override { return b_.sim_.tape().GetCurrentEntry(); }
    int announcementCount() const override { return b_.sim_.tape().GetEntryCount(); }
    bool announcementLinked(int entry) const override { return b_.sim_.tape().GetLinkFlag(entry) == 1; }
    int announcementMs(int entry) const override {
        const media::mdlY_Tape& t = b_.sim_.tape();
        const std::string english = b_.sim_.englishEnabled() ? t.GetEnglishText(entry) : std::string();
        return spokenMsEstimate(t.GetText(entry), english, settings::voiceSettings(b_.sim_.extraSettings()).rate);
    }
    void setTapePosition(int entry) override { b_.sim_.tape().SetCurrentEntry(entry); }
    bool speaking() const override { return b_.sim_.tape().Speaking(); }
    // The options and a cell's settings disable the console while they are
    // open; its buttons do nothing then.
    bool held() const override { return !b_.sim_.console().isEnabled(); }

private:
    BusRun& b_;
};

class BusRun::Timer : public RunTimer {
public:
    Timer() {
        clock_.start();
        timer_.setSingleShot(true);
        timer_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer_, &QTimer::timeout, [this] { fire(); });
    }
    void after(int ms, std::function<void()> f) override {
        pending_ = std::move(f);
        timer_.start(ms);
        if (started) started();
    }
    std::function<void()> started;  // the countdown shown from its start
    void cancel() override {
        timer_.stop();
        pending_ = nullptr;
    }
    int remainingMs() const override { return timer_.isActive() ? timer_.remainingTime() : -1; }
    long long nowMs() const override { return clock_.elapsed(); }

private:
    void fire() {
        auto f = std::move(pending_);
        pending_ = nullptr;
        if (f) f();
    }
    QTimer timer_;
    QElapsedTimer clock_;
    std::function<void()> pending_;
};

BusRun::BusRun(Simulator& sim) : sim_(sim) {
    port_ = std::make_unique<Port>(*this);
    timer_ = std::make_unique<Timer>();
    timer_->started = [this] { refresh(); };
    run_ = std::make_unique<TimedRun>(*port_, *timer_);
    zoom_ = std::make_unique<DisplayZoom>(&sim_.display());
    zoom_->setCloseHandler([this] { sim_.QueryUnload(); });
    wire();
    wireKeys();
    refresh();
}

BusRun::~BusRun() = default;

int BusRun::currentRow() const {
    const ConsoleState& s = sim_.logic().state();
    // Until the first reset that succeeded, no route is on the board.
    if (s.RecordCount <= 0 || !sim_.logic().routeSet()) return 0;
    return s.CurrentIndex + 1;
}

void BusRun::wire() {
    FrmCtl& c = sim_.console();
    connect(c.cmdRouteList(), &QPushButton::clicked, this, [this] { chooseRoute(); });
    connect(c.cmdRun(), &QPushButton::clicked, this, [this, &c] {
        run_->toggle();
        c.cmdRun()->setChecked(run_->running());
    });
    connect(c.cmdStopRequest(), &QPushButton::clicked, this, [this] { requestStop(); });
    connect(c.cmdStopRequest(), &QWidget::customContextMenuRequested, this, [this, &c](const QPoint& at) {
        QMenu menu(&c);
        QAction* pick = menu.addAction(u("降車チャイムを選ぶ..."));
        QAction* standard = menu.addAction(u("降車チャイムを標準に戻す"));
        QAction* speak = menu.addAction(u("「次、止まります。」と放送する"));
        speak->setCheckable(true);
        speak->setChecked(speakStop_);
        QAction* chosen = menu.exec(c.cmdStopRequest()->mapToGlobal(at));
        if (chosen == speak) speakStop_ = speak->isChecked();
        if (chosen == standard) stopSound_.clear();
        if (chosen == pick) {
            const QString file =
                QFileDialog::getOpenFileName(&c, u("降車チャイム"), QString::fromStdString(stopRequestSound()),
                                             u("サウンド (*.wav *.mp3 *.mid);;すべてのファイル (*)"));
            if (file.isEmpty()) return;
            if (file.contains('"')) {
                // The sound commands quote the file name; a quote cannot pass.
                platform::showMessage("ファイル名に \" (二重引用符) を含むサウンドは鳴らせません。",
                                      platform::MsgButtons::Ok, platform::MsgIcon::Exclamation);
                return;
            }
            stopSound_ = file.toStdString();
        }
    });
    c.cmdStopRequest()->setContextMenuPolicy(Qt::CustomContextMenu);

    // The console's own handlers ran first; the run pauses on the
    // operator's steps, resets and 表示消去, but not on its own.
    auto manual = [this] {
        run_->manualAction();
        refresh();
    };
    for (int i = 0; i < 2; ++i) {
        connect(c.Command2(i), &QPushButton::clicked, this, [this] {
            run_->manualStep();
            refresh();
        });
    }
    // Every reset, from a reset key, the route list or the route editor:
    // the lamp goes out and the run stops as it starts; a new route brings
    // its own timetable and a run that starts afresh.
    sim_.logic().setResetObserver([this](ConsoleLogic::ResetPhase phase) {
        if (phase == ConsoleLogic::ResetPhase::Starting) {
            run_->manualAction();
            stopRequest_.clear();
        } else if (phase == ConsoleLogic::ResetPhase::Loaded) {
            run_->routeSet();
            loadTrip();
        }
        refresh();
    });
    tick_.setInterval(250);
    connect(&tick_, &QTimer::timeout, this, [this] { refresh(); });
    connect(c.Check1(), &QPushButton::clicked, this, manual);
    connect(c.cmdTapeNext(), &QPushButton::clicked, this, manual);
    connect(c.cmdTapeBack(), &QPushButton::clicked, this, manual);
    for (int k = 0; k < 12; ++k) connect(c.CommandButton1(k), &QPushButton::clicked, this, [this] { refresh(); });

    connect(c.cboRunSpeed(), &QComboBox::currentIndexChanged, this, [this, &c](int) {
        RunTiming t = run_->timing();
        t.speed = c.cboRunSpeed()->currentData().toInt();
        run_->setTiming(std::move(t));
    });
    connect(c.cboRunInterval(), &QComboBox::currentIndexChanged, this, [this, &c](int) {
        RunTiming t = run_->timing();
        t.intervalSeconds = c.cboRunInterval()->currentData().toInt();
        run_->setTiming(std::move(t));
    });

    // The display's size from its own menu, on the unit and on the magnified window.
    for (QWidget* w : {static_cast<QWidget*>(&sim_.display()), static_cast<QWidget*>(zoom_.get())}) {
        w->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(w, &QWidget::customContextMenuRequested, this,
                [this, w](const QPoint& at) { showDisplayMenu(w->mapToGlobal(at)); });
    }
}

void BusRun::wireKeys() {
    FrmCtl& c = sim_.console();
    // Each key says what it does for the list of keys (ヘルプ).
    auto key = [this, &c](const QKeySequence& seq, const QString& what, std::function<void()> action) {
        auto* s = new QShortcut(seq, &c);
        s->setContext(Qt::ApplicationShortcut);
        s->setWhatsThis(what);
        connect(s, &QShortcut::activated, this, std::move(action));
    };
    auto press = [](QPushButton* b) {
        return [b] {
            if (b->isEnabled()) b->click();
        };
    };
    key(QKeySequence(Qt::Key_F2), u("系統の一覧"), press(c.cmdRouteList()));
    key(QKeySequence(Qt::Key_F5), u("運行の開始・一時停止"), press(c.cmdRun()));
    key(QKeySequence(Qt::Key_Space), u("降車ボタン"), press(c.cmdStopRequest()));
    for (int n = 1; n <= DisplayZoom::kMaxScale; ++n)
        key(QKeySequence(Qt::CTRL | (Qt::Key_0 + n)), u("表示器を %1 倍に").arg(n), [this, n] { setDisplayScale(n); });
    key(QKeySequence(Qt::Key_F11), u("表示器の全画面"), [this] { toggleFullScreen(); });
    c.cmdRouteList()->setToolTip(c.cmdRouteList()->toolTip() + u("  キー: F2"));
    c.cmdRun()->setToolTip(c.cmdRun()->toolTip() + u("  キー: F5"));
    c.cmdStopRequest()->setToolTip(u("降車ボタン（右クリックでチャイムの選択）  キー: Space"));
}

void BusRun::refresh() {
    FrmCtl& c = sim_.console();
    const int row = currentRow();
    stopRequest_.boardShows(row);
    const bool cleared = sim_.logic().displayCleared();
    // A cleared display shows nothing, the lamp neither; the request stays.
    sim_.display().stopLamp()->setLit(stopRequest_.lit() && !cleared);
    // At the terminal there is nowhere left to run to.
    c.cmdRun()->setEnabled(run_->running() || (port_->canStep() && row < sim_.logic().state().RecordCount));
    c.cmdRun()->setChecked(run_->running());
    c.cmdStopRequest()->setEnabled(row > 0 && !cleared);
    c.cmdRouteList()->setEnabled(!cleared);
    c.cboRunInterval()->setEnabled(!run_->timing().trip);
    // Long stop names are shortened, each to its share of the line, so that
    // the state at its end stays in sight; the tooltip has the whole line.
    QLabel* line = c.lblPosition();
    const QFontMetrics metrics(line->font());
    auto width = [&metrics](const std::string& text) {
        return metrics.horizontalAdvance(QString::fromStdString(text));
    };
    const std::string full = positionText();
    std::string shown = full;
    if (width(full) > line->width()) {
        const auto none = [](const std::string&) { return std::string(); };
        bool withNext = row < sim_.logic().state().RecordCount;
        int room = std::max(0, line->width() - width(positionText(none))) / (withNext ? 2 : 1);
        // Two names cut to a character or two say nothing (a timed run's
        // state takes much of the line): the next stop gives way, and the
        // stop the bus is at keeps the room.
        if (withNext && room < metrics.horizontalAdvance(QStringLiteral("停留所前…"))) {
            withNext = false;
            room = std::max(0, line->width() - width(positionText(none, false)));
        }
        shown = positionText(
            [&](const std::string& name) {
                return metrics.elidedText(QString::fromStdString(name), Qt::ElideRight, room).toStdString();
            },
            withNext);
    }
    line->setText(QString::fromStdString(shown));
    // The whole line, and the stops after the next one.
    std::string tip = shown == full ? std::string() : full;
    const ConsoleState& s = sim_.logic().state();
    std::string later;
    for (int r = row + 2; row > 0 && r <= std::min<int>(row + 3, s.RecordCount); ++r)
        later += (later.empty() ? "" : " ▸ ") + sim_.logic().table().row(static_cast<std::int16_t>(r)).StopName;
    if (!later.empty()) tip += (tip.empty() ? "" : "\n") + std::string("その先: ") + later;
    line->setToolTip(QString::fromStdString(tip));
}

std::string BusRun::runStateText() const {
    switch (run_->state()) {
    case TimedRun::State::Stopped: return {};
    case TimedRun::State::Paused: return "［一時停止］";
    case TimedRun::State::Ended: return "［終点］";
    case TimedRun::State::Running: break;
    }
    std::string text = "［運行中";
    const int ms = run_->msToNextAction();
    if (ms >= 0) text += " あと" + std::to_string((ms + 999) / 1000) + "秒";
    const long long at = run_->nextTimetableTime();
    if (at >= 0) text += " " + gtfs::formatTripTime(at);
    return text + "］";
}

std::string BusRun::positionText(const std::function<std::string(const std::string&)>& name, bool withNext) const {
    const int row = currentRow();
    if (row == 0) return {};
    const ConsoleState& s = sim_.logic().state();
    const auto& table = sim_.logic().table();
    auto shown = [&name](const std::string& stop) { return name ? name(stop) : stop; };
    std::string text = "系統" + s.RouteNumber + "  " + std::to_string(row) + " / " + std::to_string(s.RecordCount) +
                       "  " + shown(table.row(row).StopName);
    if (row >= s.RecordCount)
        text += "（終点）";
    else if (withNext)
        text += " ▸ " + shown(table.row(row + 1).StopName);
    if (sim_.logic().displayCleared()) text += "  表示消去中";
    if (const std::string state = runStateText(); !state.empty()) text += "  " + state;
    return text;
}

void BusRun::loadTrip() {
    // The interval and speed stay; the trip is read again.
    RunTiming t;
    t.intervalSeconds = run_->timing().intervalSeconds;
    t.speed = run_->timing().speed;
    if (currentRow() > 0) {
        const std::string path =
            dataFolder(sim_.options().Text2(0)) + gtfs::tripTimesFileName(sim_.logic().state().RouteFileName);
        gtfs::TripTimesResult times = gtfs::readTripTimesFile(path);
        // A damaged timetable runs on the fixed interval; the console says so
        // in the interval's tooltip rather than stopping the operator.
        if (times.ok() && !times.times.stops.empty()) t.trip.emplace(std::move(times.times));
        sim_.console().cboRunInterval()->setToolTip(
            times.ok() ? (t.trip ? u("時刻表 ") + QString::fromStdString(path) + u(" の時刻で運行します")
                                 : u("停留所ごとの間隔（時刻表のない系統）"))
                       : u("時刻表を読めません: ") + QString::fromStdString(times.error));
    }
    run_->setTiming(std::move(t));
}

bool BusRun::chooseRoute() {
    const std::string folder = dataFolder(sim_.options().Text2(0));
    RouteListDialog dialog(index_.get(folder, listReading()), &sim_.console());
    platform::ui::placeOver(dialog, sim_.console());
    if (dialog.exec() != QDialog::Accepted) return false;
    const auto chosen = dialog.selectedRoute();
    if (!chosen) return false;
    fillRoute(*chosen);
    // 選んでリセット: the reset of the entry frame in front, as its key.
    FrmCtl& c = sim_.console();
    if (dialog.resetChosen()) c.Command1(c.HiddenEntryFrame() == 0 ? 1 : 0)->click();
    return true;
}

ReadingOf BusRun::listReading() {
    return [this](std::string_view name) -> std::string {
        if (!readerTried_) {
            readerTried_ = true;
            reader_ = platform::reading::JapaneseReader::open();
        }
        // Kana, romaji and the English name alike find a stop ("minato"
        // finds 港町).
        return reader_ ? reader_->pronunciation(name) + "\n" + platform::romaji::stopName(name, *reader_)
                       : std::string();
    };
}

void BusRun::fillRoute(const std::string& number) {
    FrmCtl& c = sim_.console();
    if (c.HiddenEntryFrame() == 0) {
        // The keypad is in front.
        c.Label2(0)->setText(QString::fromStdString(number));
        c.Label2(2)->setText("1");
        return;
    }
    const std::string digits = std::string(5 - std::min<size_t>(5, number.size()), '0') + number;
    for (int i = 0; i < 5; ++i) c.List2(i)->showDigit(digits[static_cast<size_t>(i)] - '0');
    for (int i = 0; i < 3; ++i) c.List3(i)->showDigit(i == 2 ? 1 : 0);
}

std::string BusRun::stopRequestSound() const {
    if (!stopSound_.empty()) return stopSound_;
    // The sample chime of an installed program, or of the source tree the
    // program was built in.
    namespace fs = std::filesystem;
    const std::string routes = settings::installedSamplesFolder();
    if (!routes.empty()) return (fs::path(routes).parent_path() / "sounds" / "stop-request.wav").string();
#ifdef ZUV_SOURCE_SAMPLES
    return std::string(ZUV_SOURCE_SAMPLES) + "/sounds/stop-request.wav";
#else
    return {};
#endif
}

void BusRun::requestStop() {
    if (stopRequest_.press(currentRow())) {
        media::mdlSndAPI::PlaySoundFile(stopRequestSound(), "S4", 0, 0);
        if (speakStop_) sim_.tape().SpeakText(kStopSpoken);
    }
    refresh();
}

void BusRun::setDisplayScale(int scale) {
    // A size larger than the display's screen gives way to the largest that fits.
    scale_ = std::clamp(scale, 1, zoom_->largestScale());
    fullScreen_ = false;
    zoom_->setView(scale_, false);
}

void BusRun::toggleFullScreen() {
    fullScreen_ = !fullScreen_;
    QScreen* on = nullptr;
    for (QScreen* s : QGuiApplication::screens())
        if (s->name() == fullScreenOn_) on = s;
    zoom_->setView(scale_, fullScreen_, on);
}

void BusRun::setFullScreenScreen(const QString& screenName) {
    fullScreenOn_ = screenName;
    if (fullScreen_) {
        fullScreen_ = false;
        toggleFullScreen();
    }
}

void BusRun::showDisplayMenu(const QPoint& globalPos) {
    // A pop-up without an event loop of its own: nothing waits for it, and a
    // press anywhere else closes it.
    auto* menuPtr = new QMenu(&sim_.display());
    menuPtr->setAttribute(Qt::WA_DeleteOnClose);
    QMenu& menu = *menuPtr;
    auto* sizes = new QActionGroup(&menu);
    const int fits = zoom_->largestScale();
    for (int n = 1; n <= DisplayZoom::kMaxScale; ++n) {
        // A size that does not fit the screen is offered greyed, saying why;
        // its key picks the largest that fits.
        const QString note = n > fits ? u("（画面に入りません）") : QString();
        QAction* a = menu.addAction(QString::number(n) + u("倍") + note + "\tCtrl+" + QString::number(n));
        a->setCheckable(true);
        a->setChecked(!fullScreen_ && scale_ == n);
        a->setEnabled(n <= fits);
        sizes->addAction(a);
        connect(a, &QAction::triggered, this, [this, n] { setDisplayScale(n); });
    }
    menu.addSeparator();
    QAction* full = menu.addAction(u("全画面") + "\tF11");
    full->setCheckable(true);
    full->setChecked(fullScreen_);
    connect(full, &QAction::triggered, this, [this] { toggleFullScreen(); });
    const auto screens = QGuiApplication::screens();
    if (screens.size() > 1) {
        QMenu* where = menu.addMenu(u("全画面にする画面"));
        for (QScreen* s : screens) {
            QAction* a =
                where->addAction(s->name() + QString("  %1x%2").arg(s->size().width()).arg(s->size().height()));
            a->setCheckable(true);
            a->setChecked(s->name() == fullScreenOn_ || (fullScreenOn_.isEmpty() && s == sim_.display().screen()));
            connect(a, &QAction::triggered, this, [this, name = s->name()] { setFullScreenScreen(name); });
        }
    }
    menu.addSeparator();
    QAction* english = menu.addAction(u(kEnglishEntry));
    english->setCheckable(true);
    english->setChecked(sim_.englishEnabled());
    // Showing the stop again lets events run, which may delete this menu:
    // that happens once the menu's own handler has returned.
    connect(english, &QAction::triggered, this,
            [this](bool on) { QTimer::singleShot(0, this, [this, on] { sim_.setEnglishEnabled(on); }); });
    addPassengerMenu(menu, sim_.passenger());
    menu.addSeparator();
    addHelpMenu(menu, sim_);
    menu.popup(globalPos);
}

void BusRun::applySettings(const settings::ExtraSettings& extra) {
    namespace k = settings::keys;
    FrmCtl& c = sim_.console();
    auto select = [](QComboBox* box, int value) {
        int best = 0;
        for (int i = 0; i < box->count(); ++i)
            if (std::abs(box->itemData(i).toInt() - value) < std::abs(box->itemData(best).toInt() - value)) best = i;
        box->setCurrentIndex(best);
    };
    // The route list's index of the fare folder, ready before it is asked for.
    index_.build(dataFolder(sim_.options().Text2(0)), listReading());
    select(c.cboRunSpeed(), static_cast<int>(extra.get(k::kRunSpeed)));
    select(c.cboRunInterval(), static_cast<int>(extra.get(k::kRunInterval)));
    stopSound_ = extra.get(k::kStopRequestSound);
    speakStop_ = extra.get(k::kStopRequestSpeak);
    fullScreenOn_ = QString::fromStdString(extra.get(k::kDisplayScreen));
    scale_ = static_cast<int>(extra.get(k::kDisplayScale));
    fullScreen_ = false;
    // The magnified window's place, also when it was left in full screen:
    // leaving full screen brings it back there (one saved off every screen,
    // a monitor since removed, comes back onto the nearest).
    const int x = static_cast<int>(extra.get(k::kDisplayZoomX)), y = static_cast<int>(extra.get(k::kDisplayZoomY));
    if (x >= 0 && y >= 0) zoom_->setNormalCorner(QPoint(x, y));
    if (extra.get(k::kDisplayFullScreen)) {
        toggleFullScreen();
    } else if (scale_ > 1) {
        setDisplayScale(scale_);
    }
    refresh();
}

void BusRun::storeSettings(settings::ExtraSettings& extra) const {
    namespace k = settings::keys;
    FrmCtl& c = sim_.console();
    extra.set(k::kRunSpeed, c.cboRunSpeed()->currentData().toInt());
    extra.set(k::kRunInterval, c.cboRunInterval()->currentData().toInt());
    extra.set(k::kStopRequestSound, stopSound_);
    extra.set(k::kStopRequestSpeak, speakStop_);
    extra.set(k::kDisplayScale, scale_);
    extra.set(k::kDisplayFullScreen, fullScreen_);
    extra.set(k::kDisplayScreen, fullScreenOn_.toStdString());
    if (const auto corner = zoom_->normalCorner()) {
        extra.set(k::kDisplayZoomX, corner->x());
        extra.set(k::kDisplayZoomY, corner->y());
    }
}

}  // namespace app
