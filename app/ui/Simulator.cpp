/*
 * Builds the program's windows and logic, joins them, and runs their start and end. Ports is the
 * bridge: the console logic and the announcement tape call its interfaces, which act on the
 * console and the display, with the fare cells and stop-name strip routed through the passenger
 * display's mirror. User actions go the other way, from button signals to the logic, the tape or
 * the handlers here. The constructor creates and wires the parts, start() loads settings and shows
 * the windows, and QueryUnload() saves and leaves. Options reach the display through SetProp, the
 * settings in extra_ through the parts that use them.
 */
#include "app/ui/Simulator.h"

#include "app/ui/BusRun.h"
#include "app/ui/DisplayZoom.h"
#include "app/ui/Help.h"
#include "app/ui/IniIoEx.h"
#include "app/ui/PassengerDisplay.h"
#include "app/ui/ReadingEntryDialog.h"
#include "app/ui/Twips.h"
#include "app/ui/WindowPlacement.h"
#include "app/ui/WindowPlatform.h"
#include "companion/Companion.h"
#include "media/ui/PanelPictures.h"
#include "media/SndAPI.h"
#include "media/ui/TicketLabels.h"
#include "platform/AppPaths.h"
#include "platform/Clock.h"
#include "platform/Errors.h"
#include "platform/MessageBox.h"
#include "platform/NameReadings.h"
#include "platform/ProjectInfo.h"
#include "platform/ui/DialogPlacement.h"
#include "settings/ExtraKeys.h"
#include "settings/ReadingDictionary.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMenu>
#include <QScreen>
#include <QShortcut>

namespace app {
namespace {

// The colour number holds red in its lowest byte, then green, then blue: 0xFF8000 gives red 0,
// green 128, blue 255. Bits above the third byte are ignored.
QColor rgbOf(std::int32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

}  // namespace

// The ports through which the console logic and the tape drive the windows.
class Simulator::Ports : public ConsoleViewPort,
                         public SoundPort,
                         public BroadcastPort,
                         public SeirikenPreviewPort,
                         public media::TapeView {
public:
    // Needs the display and the passenger display to exist already, since the mirrors are made
    // here around the real controls.
    explicit Ports(Simulator& s) : s_(s) {
        // The fare cells and the strip through the passenger display's
        // mirror, so that the page shows what the board shows.
        for (int i = 0; i <= 24; ++i) degit[static_cast<size_t>(i)] = s.passenger().mirror(i, *s.display().Degit(i));
        chimei = s.passenger().mirror(*s.display().ChimeiCtl());
    }

    // Hands out plain pointers into this object, which keeps ownership of the mirrors. They are
    // good only as long as it lives, so the logic must not use them after it is gone.
    ConsolePorts consolePorts() {
        ConsolePorts p;
        for (int i = 0; i <= 24; ++i) p.Degit[static_cast<size_t>(i)] = degit[static_cast<size_t>(i)].get();
        p.ChimeiCtl = chimei.get();
        p.Sound = this;
        p.Broadcast = this;
        p.SeirikenPrev = this;
        p.View = this;
        return p;
    }

    // ConsoleViewPort
    std::string keypadField(int Index) const override { return s_.console().Label2(Index)->text().toStdString(); }
    void setKeypadField(int Index, const std::string& New_Caption) override {
        s_.console().Label2(Index)->setText(QString::fromStdString(New_Caption));
    }
    std::string routeDigit(int Index) const override { return s_.console().List2(Index)->selectedText(); }
    std::string sectionDigit(int Index) const override { return s_.console().List3(Index)->selectedText(); }
    void setStepKeyEnabled(int Index, bool on) override { s_.console().Command2(Index)->setEnabled(on); }
    void setClearDisplayEnabled(bool on) override { s_.console().Check1()->setEnabled(on); }
    void setRouteEntryEnabled(int Index, bool on) override { s_.console().Frame1(Index)->setEnabled(on); }
    // The same group that setTapeEnabled switches for the tape; whichever of the two was called
    // last decides.
    void setAnnouncementKeysEnabled(bool on) override { s_.console().grpY_Tape()->setEnabled(on); }
    void setDisplayControlsEnabled(bool on) override { s_.console().Frame6()->setEnabled(on); }
    bool lateNightFares() const override { return s_.console().Check2()->isChecked(); }
    void setClockRunning(bool on) override {
        if (on)
            s_.display().Timer1()->start();
        else
            s_.display().Timer1()->stop();
    }
    // Shown on the unit, whether or not the unit itself is on screen (it is
    // hidden while the magnified display stands in for it).
    bool clockCellVisible(int Index) const override {
        return s_.display().TimeDegit(Index)->isVisibleTo(&s_.display());
    }
    void setClockCell(int Index, const fare::DegitValue& v) override { s_.display().TimeDegit(Index)->setValue(v); }

    // SoundPort
    void PlaySoundFile(const std::string& fileName, const std::string& channel, std::int16_t wait,
                       std::int16_t pauseMs) override {
        media::mdlSndAPI::PlaySoundFile(fileName, channel, wait, pauseMs);
    }

    // BroadcastPort
    void LoadBroadcastData(const std::string& folder, const std::string& route) override {
        s_.tape().LoadBroadcastData(folder, route);
    }
    bool SpeechAvailable() const override { return s_.tape().SpeechAvailable(); }
    std::vector<std::string> Texts() const override {
        std::vector<std::string> texts;
        // Tape entries count from 1, the returned list from 0: entry 1 becomes texts[0].
        for (std::int32_t k = 1; k <= s_.tape().GetEntryCount(); ++k) texts.push_back(s_.tape().GetText(k));
        return texts;
    }

    // SeirikenPreviewPort
    void Cls() override { s_.console().picSeirikenPrev()->Cls(); }
    platform::handles::Handle hDC() override { return s_.console().picSeirikenPrev()->hdc(); }
    void Refresh() override { s_.console().picSeirikenPrev()->update(); }
    std::int16_t selectedCompany() const override {
        return static_cast<std::int16_t>(s_.console().Combo1()->currentIndex());
    }

    // TapeView
    void setTapeCaption(const std::string& caption) override {
        s_.console().grpY_TapeCaption()->setText(QString::fromStdString(caption));
    }
    void setTapeEnabled(bool on) override { s_.console().grpY_Tape()->setEnabled(on); }
    void setTapeButtonsEnabled(bool on) override {
        for (QPushButton* b : {s_.console().cmdTapeBack(), s_.console().cmdTapeNext(), s_.console().cmdTapeStop(),
                               s_.console().cmdTapeSet()})
            b->setEnabled(on);
    }
    platform::handles::Handle consoleHandle() const override { return platform::handles::forObject(&s_.console()); }

    std::array<std::unique_ptr<DegitPort>, 25> degit;
    std::unique_ptr<ChimeiPort> chimei;

private:
    Simulator& s_;
};

// The order matters. The console is made on the display, Ports asks the passenger display for its
// mirrors, and the tape and the logic take the ports. The tape comes before the logic, yet its
// callbacks use logic_; they look it up when called, so none may run before the logic is created.
Simulator::Simulator(media::CreateSpeechPort createSpeech) {
    // The name readings and the voice store are program-wide, so what was set before is kept for
    // the destructor to put back.
    previousNameReadings_ = platform::reading::nameReadings();
    previousVoiceStore_ = platform::speech::setVoiceSettingsStore(
        {[this] { return settings::voiceSettings(extra_); },
         [this](const platform::speech::VoiceSettings& v) { settings::setVoiceSettings(extra_, v); }});
    form1_ = std::make_unique<Form1>();
    frmCtl_ = std::make_unique<FrmCtl>(form1_.get());
    form1_->setConsole(frmCtl_.get());
    passenger_ = std::make_unique<PassengerDisplay>(*this);
    ports_ = std::make_unique<Ports>(*this);

    media::TapePorts tp;
    tp.playSound = [](const std::string& f, const std::string& ch, std::int16_t w, std::int16_t p) {
        media::mdlSndAPI::PlaySoundFile(f, ch, w, p);
    };
    // Asked for as a function, so the tape gets the options as they stand at that moment and needs
    // no notice when they change.
    tp.options = [this] {
        media::TapeOptions o;
        o.alwaysSound = options_.preBroadcastSoundAlways();
        o.alwaysSoundFile = options_.preBroadcastSound();
        // The flag sounds are numbered from 1 in the options and from 0 in the array, so flag 1
        // goes to place 0.
        for (int i = 0; i < 3; ++i) o.flagSoundFiles[static_cast<size_t>(i)] = options_.preBroadcastFlagSound(1 + i);
        o.waitForSound = options_.preBroadcastSoundWaits();
        return o;
    };
    tp.view = ports_.get();
    tp.stepData = [this](std::int16_t index) { logic_->StepData(index); };
    tp.createSpeech = std::move(createSpeech);
    tp.english = [this] { return englishEnabled(); };
    tp.englishRefused = [](const std::string& message) { platform::showMessage(message); };
    tp.englishOf = [this](const std::string& japanese) { return logic_->EnglishAnnouncement(japanese); };
    tape_ = std::make_unique<media::mdlY_Tape>(std::move(tp));
    logic_ = std::make_unique<ConsoleLogic>(options_, ports_->consolePorts());
    logic_->setEnglishEnabled([this] { return englishEnabled(); });
    wireConsole();
    wireShortcuts();
    // After the console's own handlers, so that it sees what they did.
    busRun_ = std::make_unique<BusRun>(*this);
    passenger_->wireConsole(*frmCtl_);
}

// The voice store installed by the constructor captures this object and reads extra_, so it has to
// be replaced before they go. The readings of the route are cleared, not restored.
Simulator::~Simulator() {
    platform::speech::setVoiceSettingsStore(std::move(previousVoiceStore_));
    platform::reading::setNameReadings(std::move(previousNameReadings_));
    platform::reading::setRouteReadings(nullptr);
}

void Simulator::wireConsole() {
    FrmCtl& c = *frmCtl_;
    // The position line's menu offers the stops it names for the reading
    // dictionary.
    c.lblPosition()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(c.lblPosition(), &QWidget::customContextMenuRequested, this, [this, &c](const QPoint& at) {
        // The table's rows count from 1, so row is the one for CurrentIndex and row + 1 the one
        // after it. With 10 records and CurrentIndex 9, row 10 is offered and row 11 is skipped
        // below.
        const int row = logic_->state().CurrentIndex + 1;
        // No menu while no route is loaded or the line is blank, as there is no stop to name.
        if (logic_->state().RecordCount == 0 || c.lblPosition()->text().isEmpty()) return;
        QMenu menu(&c);
        for (int k : {row, row + 1}) {
            if (k > logic_->state().RecordCount) continue;
            // A copy, also captured by value below, so the action keeps its name whatever happens
            // to the table while the menu is open.
            const std::string name = logic_->table().row(k).StopName;
            menu.addAction(QString::fromStdString("読み辞書に登録: " + name), this, [this, name, &c] {
                // A new reading affects what is derived from the name, so the logic takes the same
                // path as after the options dialog. A cancelled dialog leaves everything as it is.
                if (offerReadingEntry(name, &c)) logic_->OptionsClosed();
            });
        }
        menu.exec(c.lblPosition()->mapToGlobal(at));
    });
    for (int i = 0; i < 5; ++i)
        connect(c.List2(i), &DigitList::clickedItem, this, [this, i] { logic_->List2Click(i); });
    for (int i = 0; i < 3; ++i)
        connect(c.List3(i), &DigitList::clickedItem, this, [this, i] { logic_->List3Click(i); });
    for (int k = 0; k < 12; ++k)
        connect(c.CommandButton1(k), &QPushButton::clicked, this, [this, k] { logic_->CommandButton1Click(k); });
    // For Command1 the index is the entry frame whose route is set; for Command2 it is the
    // direction, 0 back and 1 forward.
    for (int i = 0; i < 2; ++i) {
        connect(c.Command1(i), &QPushButton::clicked, this, [this, i] { logic_->ResetRoute(i); });
        connect(c.Command2(i), &QPushButton::clicked, this, [this, i] { logic_->StepData(i); });
    }
    // Check1 stays down when pressed, and the signal's argument tells which way it went.
    connect(c.Check1(), &QPushButton::clicked, this, [this](bool pressed) { logic_->ClearDisplay(pressed); });
    connect(c.cmdTapeBack(), &QPushButton::clicked, this, [this] { tape_->cmdTapeBack_Click(); });
    connect(c.cmdTapeNext(), &QPushButton::clicked, this, [this] { tape_->cmdTapeNext_Click(); });
    connect(c.cmdTapeStop(), &QPushButton::clicked, this, [this] { tape_->cmdTapeStop_Click(); });
    connect(c.cmdTapeSet(), &QPushButton::clicked, this, [this] { tape_->cmdTapeSet_Click(); });
    for (int i = 0; i < 3; ++i) connect(c.Option4(i), &QPushButton::clicked, this, [this, i] { Option4_Click(i); });
    connect(c.Command4(), &QPushButton::clicked, this, [this] { Command4_Click(); });
    connect(c.Command8(), &QPushButton::clicked, this, [this] { Command8_Click(); });
    // The handler's answer tells the window whether it may close; false keeps it open when the
    // user declines.
    c.setCloseHandler([this] { return QueryUnload(); });
    // The display has no close control: a close request from the window
    // system (Alt+F4, a task bar) is the console's confirmed exit.
    form1_->setCloseHandler([this] { return QueryUnload(); });
}

// Gives the console's buttons their keys and writes those keys into the tool tips. A shortcut goes
// through the button's own click, so mouse and keyboard share one path and the enabled state holds
// for both.
void Simulator::wireShortcuts() {
    FrmCtl& c = *frmCtl_;
    // Each key does exactly what its button does, and nothing while the
    // button cannot be pressed.
    // Each key says what it does for the list of keys (ヘルプ).
    auto bind = [this, &c](const QKeySequence& key, const char* what, std::function<QPushButton*()> target) {
        auto* s = new QShortcut(key, &c);
        // Works whichever of the program's windows is active, so the keys also answer while the
        // display has the focus.
        s->setContext(Qt::ApplicationShortcut);
        s->setWhatsThis(QString::fromUtf8(what));
        // The button is looked up at the key press and not when binding, because the entry frame
        // in front can change in between.
        connect(s, &QShortcut::activated, this, [target] {
            QPushButton* b = target();
            // Asks about visibility within the button's own window: a button in a hidden frame is
            // refused, even though it is itself enabled.
            if (b && b->isEnabled() && b->isVisibleTo(b->window())) b->click();
        });
    };
    auto keypad = [&c](int k) {
        return [&c, k]() -> QPushButton* {
            // The keypad answers only while it is the entry frame in front.
            return c.HiddenEntryFrame() == 0 ? c.CommandButton1(k) : nullptr;
        };
    };
    // Qt's codes for the digit keys follow one another, so Key_0 + 7 is the key 7.
    for (int k = 0; k <= 9; ++k) {
        bind(QKeySequence(Qt::Key_0 + k), "テンキーの数字", keypad(k));
    }
    bind(QKeySequence(Qt::Key_Slash), "テンキーの「系統」", keypad(10));
    bind(QKeySequence(Qt::Key_R), "テンキーの「系統」", keypad(10));
    bind(QKeySequence(Qt::Key_Asterisk), "テンキーの「区間」", keypad(11));
    bind(QKeySequence(Qt::Key_S), "テンキーの「区間」", keypad(11));
    // The entry frame in front is the one that is not hidden: with frame 0 hidden, Enter presses
    // the reset button of frame 1, otherwise that of frame 0.
    auto reset = [&c]() -> QPushButton* { return c.Command1(c.HiddenEntryFrame() == 0 ? 1 : 0); };
    // Qt tells the main Return key from the Enter key of the number pad, so both need a binding.
    bind(QKeySequence(Qt::Key_Return), "リセット", reset);
    bind(QKeySequence(Qt::Key_Enter), "リセット", reset);
    auto forward = [&c]() -> QPushButton* { return c.Command2(1); };
    auto back = [&c]() -> QPushButton* { return c.Command2(0); };
    bind(QKeySequence(Qt::Key_Right), "データ送り", forward);
    bind(QKeySequence(Qt::Key_PageDown), "データ送り", forward);
    bind(QKeySequence(Qt::Key_Left), "データ戻し", back);
    bind(QKeySequence(Qt::Key_PageUp), "データ戻し", back);

    // Adds the keys behind a tool tip that is already there, so the button's own explanation is
    // kept. The digit buttons below have theirs replaced.
    auto tip = [](QWidget* w, const char* keys) {
        w->setToolTip(w->toolTip().isEmpty() ? QString::fromUtf8(keys) : w->toolTip() + "  " + QString::fromUtf8(keys));
    };
    for (int k = 0; k <= 9; ++k) c.CommandButton1(k)->setToolTip(QString::fromUtf8("キー: ") + QString::number(k));
    tip(c.CommandButton1(10), "キー: R または /");
    tip(c.CommandButton1(11), "キー: S または *");
    tip(c.Command1(0), "キー: Enter");
    tip(c.Command1(1), "キー: Enter");
    tip(c.Command2(1), "キー: → または PageDown");
    tip(c.Command2(0), "キー: ← または PageUp");
    wireHelpKey(*this);
}

void Simulator::ClearFareCells() {
    for (int i = 1; i <= 24; ++i) form1_->Degit(i)->ResetDegit(0);
}

// Puts picture 0 in place for the other two backlight states too, so the panel looks alike in all
// three until other pictures are set. SetProp comes last, as it reads the options just reset.
void Simulator::SetPanelDefaults() {
    options_.setPanelDefaultOptions();
    form1_->setPicture(form1_->imgRes(0));
    form1_->imgRes(1) = form1_->imgRes(0);
    form1_->imgRes(2) = form1_->imgRes(0);
    SetProp();
}

// Falls back to 2 when neither of the first two buttons is down, so the result is a valid index
// even with no button pressed.
int Simulator::backlightIndex() const {
    if (frmCtl_->Option4(0)->isChecked()) return 0;
    if (frmCtl_->Option4(1)->isChecked()) return 1;
    return 2;
}

void Simulator::setLabelColour(std::int32_t colour) {
    // The text colour goes into the palette, which the design-time style
    // sheet of the labels would override.
    const QColor c = rgbOf(colour);
    for (int i = 1; i <= 24; ++i) {
        QLabel* l = form1_->lblSeiriNum(i);
        // Cleared only where one is still set, so later colour changes do not restyle the labels
        // for nothing.
        if (!l->styleSheet().isEmpty()) l->setStyleSheet(QString());
        QPalette p = l->palette();
        p.setColor(QPalette::WindowText, c);
        l->setPalette(p);
    }
}

// Brings the whole display in line with options_. It can be called again at any time: it runs for
// the defaults at start and whenever the options dialog applies its values.
void Simulator::SetProp() {
    Form1& f = *form1_;
    for (int i = 1; i <= 24; ++i) f.lblSeiriNum(i)->setVisible(options_.ticketLabelsShown());
    std::array<QLabel*, 25> labels{};
    for (int i = 0; i <= 24; ++i) labels[static_cast<size_t>(i)] = f.lblSeiriNum(i);
    std::int16_t style = options_.ticketLabelStyle(), zero = options_.ticketLabelLeadingZero();
    media::SeirikenNumSet(labels, style, zero);

    std::int32_t colour = 0;
    if (frmCtl_->Option4(0)->isChecked()) colour = options_.ticketLabelColour(0);
    if (frmCtl_->Option4(1)->isChecked()) colour = options_.ticketLabelColour(1);
    if (frmCtl_->Option4(2)->isChecked()) colour = options_.ticketLabelColour(2);
    setLabelColour(colour);

    auto paint = [this](controls::Y_Degit* d) {
        d->setBackColor(options_.digitBackColour());
        d->setBaseForeColor(options_.digitUnlitColour());
        d->setDegitForeColor(options_.digitLitColour());
    };
    // Cell 0 is left out here, as in ClearFareCells; the two clock cells take the same colours as
    // the fare cells.
    for (int i = 1; i <= 24; ++i) paint(f.Degit(i));
    paint(f.TimeDegit(0));
    paint(f.TimeDegit(1));

    controls::ChimeiCtl_C2* ch = f.ChimeiCtl();
    ch->setBackColor(options_.stopNameBackColour());
    ch->setForeColor(options_.stopNameTextColour());
    ch->setFontMode(options_.stopNameFont());
    ch->setFontBold(options_.stopNameBold());
    ch->setTsugiwaMode(options_.tsugiwaMode());
    ch->setTsugiwaColor(options_.tsugiwaColour());
    ch->setTsugiwaFontMode(options_.tsugiwaFont());
    ch->setTsugiwaBold(options_.tsugiwaBold());

    // The panel picture depends on the options as well as on the button pressed, so the current
    // state is chosen again to load it.
    Option4_Click(backlightIndex());
}

// Shows the panel for one backlight state: the user's picture when pictures per state are on and
// one is chosen for this state, else the stored one.
void Simulator::Option4_Click(int Index) {
    std::int32_t colour = 0;
    try {
        // Read before any picture is loaded, so the labels still get this state's colour when
        // loading fails and the error is shown.
        colour = options_.ticketLabelColour(Index);
        if (options_.panelPerState() && options_.userPanelChosen(Index)) {
            const std::string& path = options_.userPanelPicture(Index);
            // When the chosen file no longer exists, the picture shown before stays and no message
            // appears.
            if (platform::paths::fileExists(path)) form1_->setPicture(media::loadPanelPicture(path));
        } else {
            form1_->setPicture(form1_->imgRes(Index));
        }
    } catch (const platform::RuntimeError& e) {
        platform::showMessage(media::backlightErrorText(e.number()), platform::MsgButtons::Ok,
                              platform::MsgIcon::Critical, "エラー");
    }
    setLabelColour(colour);
}

bool Simulator::englishEnabled() const { return extra_.get(settings::keys::kEnglishEnabled); }

void Simulator::setEnglishEnabled(bool on) {
    // An unchanged setting stops here, so the stop on the board is not put up again without need.
    if (on == englishEnabled()) return;
    extra_.set(settings::keys::kEnglishEnabled, on);
    applyEnglish();
    // The stop on the board again, as after the options dialog.
    logic_->OptionsClosed();
}

// The setting is in seconds and the strip wants whole milliseconds: 2.5 becomes 2500, and a
// fraction of a millisecond is cut off. Called at start and after each switch of the setting here.
void Simulator::applyEnglish() {
    form1_->ChimeiCtl()->setEnglishSwitchMs(
        static_cast<std::int32_t>(extra_.get(settings::keys::kEnglishSwitchSeconds) * 1000));
}

void Simulator::Command4_Click() {
    // Both windows are locked while the dialog is open, so no key or button can move the route on
    // under it. They must be enabled again before the logic refreshes the board.
    form1_->setEnabled(false);
    frmCtl_->setEnabled(false);
    // Over the console on its screen: the same outer place at every
    // opening while the console stays, whatever frame the window manager
    // draws (the dialog is placed again once mapped, when its frame is
    // known).
    platform::ui::placeOver(*frmOption_, *frmCtl_);
    frmOption_->exec();
    form1_->setEnabled(true);
    frmCtl_->setEnabled(true);
    // Called whether the dialog was confirmed or cancelled, since its apply handler may have
    // changed options before that.
    logic_->OptionsClosed();
}

// Used on the way out, where an error of the strip must not keep the program from ending, so it is
// swallowed.
void Simulator::clearStopName() {
    try {
        form1_->ChimeiCtl()->SetChimei("");
    } catch (const platform::RuntimeError&) {}
}

std::string Simulator::versionText() const {
    const std::string crlf = "\r\n";
    std::string exe = platform::paths::executableBaseName();
    int year = platform::clock::now().year;
    // The version and the licence are those that --version prints.
    using namespace platform::project;
    return "機種：" + exe + crlf + "バージョン：" + kVersion + "  ServiceRelease 1" + crlf + crlf +
           "配布：Zuv4 路線バス運賃表示器シミュレーター プロジェクト（" + kLicence + "）" + crlf +
           "開発：Zuv4 開発チーム (C) " + std::to_string(kFirstYear) + "-" + std::to_string(year) + crlf;
}

// The display is locked while the dialog is up, and the console serves as its owner. Catching the
// error here also makes sure that the display is unlocked again.
void Simulator::Command8_Click() {
    form1_->setEnabled(false);
    try {
        companion::Call_dlg110(platform::handles::forObject(frmCtl_.get()), 1, versionText());
    } catch (const platform::RuntimeError&) {
        // Without the companion library there is no version dialog.
    }
    form1_->setEnabled(true);
}

// The single way out, reached from the close requests of both windows. It returns false only when
// the user declines, and nothing has been touched by then.
bool Simulator::QueryUnload() {
    // Once the exit is confirmed, further close requests pass without a second question.
    if (ending_) return true;
    if (platform::showMessage("カルネードを終了しますか？", platform::MsgButtons::YesNo, platform::MsgIcon::Question,
                              "カルネードの終了確認") != platform::MsgResult::Yes)
        return false;
    // Set before the windows are taken down, so that a close request arriving meanwhile finds the
    // decision made.
    ending_ = true;
    clearStopName();
    media::mdlSndAPI::CloseSoundChannels();
    tape_->ReleaseSpeech();
    // The parts write their choices into extra_ first, because SaveSettings below is what stores
    // them.
    busRun_->storeSettings(extra_);
    passenger_->storeSettings(extra_);
    // Only after storeSettings: switching off clears the enabled state, and the display would
    // otherwise be remembered as off and not start next time.
    passenger_->setEnabled(false);
    mdlIniIoEx::SaveSettings(*this);
    busRun_->zoom().hide();
    form1_->hide();
    frmCtl_->hide();
    // Asks the event loop to end; the rest of this call still runs, and the window gets its
    // answer.
    QCoreApplication::exit(0);
    return true;
}

void Simulator::placeWindows() {
    // The display into the top-left corner of the work area, the console
    // into the bottom-right one, both with their frames.
    placement::moveOuterCorner(*form1_, placement::workArea(*form1_).topLeft());
    placement::moveToBottomRight(*frmCtl_);
}

// To be called once after construction. Settings come in two steps: the extra ones first, since
// applyEnglish reads them, and the rest near the end, after the defaults, so that the defaults do
// not overwrite what was loaded.
void Simulator::start() {
    mdlIniIoEx::LoadExtraSettings(*this);
    settings::loadReadingDictionary();
    applyEnglish();
    ClearFareCells();
    SetPanelDefaults();
    // Created here and not in the constructor, so Command4_Click must not run before start().
    frmOption_ = std::make_unique<settings::FrmOption>(options_);
    frmOption_->setPreviewTargets([this](int w, int h) { frmCtl_->picSeirikenPrev()->setPictureSize(w, h); },
                                  frmCtl_->Combo1());
    // Applying in the dialog repaints the display at once, while the dialog may still be open.
    frmOption_->setApplyHandler([this] { SetProp(); });
    // The console's load.
    form1_->setWindowTitle(QString::fromUtf8("カルネード - 型番:") +
                           QString::fromStdString(platform::paths::executableBaseName()));
    tape_->InitSpeech();
    // Placed before showing, so that the windows appear where they belong,
    // and again once shown (and once mapped), when the frames are known.
    placeWindows();
    // The console stays above whichever window shows the display, as an
    // operator's console would, also above a display in full screen.
    setTransientOwner(*frmCtl_, *form1_);
    frmCtl_->show();
    frmCtl_->raise();
    form1_->show();
    // Each display window takes the console as it is shown.
    followOwner(*frmCtl_, *form1_);
    followOwner(*frmCtl_, busRun_->zoom());
    // The second placement, now that the windows are shown; the first had to do without their
    // final frames.
    placeWindows();
    form1_->applyRoundedShape();
    form1_->update();
    mdlIniIoEx::LoadSettings(*this);
    // The bus run and the passenger display take their choices last, with the windows up and the
    // options loaded; this may already start the passenger server.
    busRun_->applySettings(extra_);
    passenger_->applySettings(extra_);
}

}  // namespace app
