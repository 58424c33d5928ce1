#pragma once
// The running simulator: the display window, the console, the options
// dialog and the logic behind them, wired together, with the start-up and
// shut-down sequences.
#include "app/ui/Form1.h"
#include "app/ui/FrmCtl.h"
#include "app/logic/ConsoleLogic.h"
#include "media/Tape.h"
#include "platform/SpeechSettings.h"
#include "settings/ExtraSettings.h"
#include "settings/ui/FrmOption.h"
#include "settings/Options.h"

#include <QObject>

#include <memory>

namespace platform::reading {
struct NameReadings;
}

namespace app {

class BusRun;
class PassengerDisplay;

class Simulator : public QObject {
    Q_OBJECT
public:
    // createSpeech makes the tape's speech voice; empty: the system's voice.
    explicit Simulator(media::CreateSpeechPort createSpeech = {});
    ~Simulator() override;

    // Loads the display window: the start-up sequence, ending with the
    // settings file; then shows both windows.
    void start();

    Form1& display() { return *form1_; }
    FrmCtl& console() { return *frmCtl_; }
    settings::FrmOption& optionsDialog() { return *frmOption_; }
    settings::Options& options() { return options_; }
    ConsoleLogic& logic() { return *logic_; }
    media::mdlY_Tape& tape() { return *tape_; }
    // Route list, timed run, stop request and the display's size.
    BusRun& busRun() { return *busRun_; }
    // The passenger display for browsers.
    PassengerDisplay& passenger() { return *passenger_; }
    // Zuv4.conf, the settings beyond Zuv4.in4: read first thing in start(),
    // written with Zuv4.in4 at the confirmed exit. The speech voice keeps its
    // settings here while the simulator lives.
    settings::ExtraSettings& extraSettings() { return extra_; }

    // The display's start-up defaults.
    void ClearFareCells();
    void SetPanelDefaults();
    // Pushes the options that shape the display onto it.
    void SetProp();
    // The backlight switch: panel picture and label colour of a state.
    void Option4_Click(int Index);
    // 設定...: the options dialog, modal.
    void Command4_Click();
    // ﾊﾞｰｼﾞｮﾝ: the version dialog.
    void Command8_Click();
    std::string versionText() const;

    // The confirmed close of the console; true when the program ends.
    bool QueryUnload();

    // The next stop in English as well, on the strip and in the
    // announcements ([english] of Zuv4.conf). Switching it shows the
    // current stop again.
    bool englishEnabled() const;
    void setEnglishEnabled(bool on);
    // Pushes the [english] settings onto the stop-name strip.
    void applyEnglish();

    // The backlight state that is on (0 OFF, 1 ON1, 2 ON2).
    int backlightIndex() const;

private:
    class Ports;
    void wireConsole();
    void wireShortcuts();
    void placeWindows();
    void setLabelColour(std::int32_t colour);
    void clearStopName();

    settings::Options options_;
    std::unique_ptr<Form1> form1_;
    std::unique_ptr<FrmCtl> frmCtl_;
    std::unique_ptr<settings::FrmOption> frmOption_;
    std::unique_ptr<PassengerDisplay> passenger_;  // before the ports that mirror into it
    std::unique_ptr<Ports> ports_;
    std::unique_ptr<media::mdlY_Tape> tape_;
    std::unique_ptr<ConsoleLogic> logic_;
    std::unique_ptr<BusRun> busRun_;
    settings::ExtraSettings extra_;
    platform::speech::VoiceSettingsStore previousVoiceStore_;
    std::shared_ptr<const platform::reading::NameReadings> previousNameReadings_;
    bool ending_ = false;
};

}  // namespace app
