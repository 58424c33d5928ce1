#pragma once
// The speech voice's adjustment dialog: rate, pitch, volume and voice, a test
// button that says a sample announcement with the values shown, and a button
// back to the defaults. OK makes the values the voice's own and keeps them in
// its settings file; Cancel leaves everything as it was.
#include "platform/SpeechSettings.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QSlider;

namespace platform {

class Speech;

class SpeechAdjustDialog : public QDialog {
public:
    // The sentence the test button says.
    static constexpr const char* kSampleText = "次は、市役所前です。お降りの方は、お知らせください。";

    SpeechAdjustDialog(Speech& speech, QWidget* owner, const QString& title);

    speech::VoiceSettings values() const;
    void setValues(const speech::VoiceSettings& settings);

    void accept() override;
    void done(int result) override;

private:
    QSlider* addSlider(const char* name, int min, int max, QLabel*& valueLabel);
    Speech& speech_;
    QSlider* rate_ = nullptr;
    QSlider* pitch_ = nullptr;
    QSlider* volume_ = nullptr;
    QComboBox* voice_ = nullptr;
    bool tested_ = false;
};

// Makes Speech::ShowAdjustDialog open this dialog, modal, owned by the
// owner's window (in a program with a QApplication; elsewhere nothing opens).
void installSpeechAdjustDialog();

}  // namespace platform
