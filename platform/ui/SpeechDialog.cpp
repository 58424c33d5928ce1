/*
 * Builds a modal dialog that edits the rate, pitch, volume and voice of a Speech object, which
 * must outlive it. The settings enter the controls through setValues and are read back through
 * values, and both clamp them. The test button passes the current values to speakWith, while only
 * OK hands them to setSettings and saves them. installSpeechAdjustDialog registers the handler
 * that opens the dialog, so it has to run before the dialog is asked for.
 */
#include "platform/ui/SpeechDialog.h"

#include "platform/Handles.h"
#include "platform/Speech.h"
#include "platform/ui/DialogPlacement.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

namespace platform {

SpeechAdjustDialog::SpeechAdjustDialog(Speech& speech, QWidget* owner, const QString& title)
    : QDialog(owner), speech_(speech) {
    setWindowTitle(title);
    setModal(true);

    auto* form = new QFormLayout;
    QLabel* rateValue = nullptr;
    QLabel* pitchValue = nullptr;
    QLabel* volumeValue = nullptr;
    // addSlider creates the label too and returns it through its last argument, so these calls
    // come before the rows are laid out.
    rate_ = addSlider("rateSlider", speech::kRateMin, speech::kRateMax, rateValue);
    pitch_ = addSlider("pitchSlider", speech::kPitchMin, speech::kPitchMax, pitchValue);
    volume_ = addSlider("volumeSlider", speech::kVolumeMin, speech::kVolumeMax, volumeValue);
    auto row = [](QSlider* s, QLabel* v) {
        auto* h = new QHBoxLayout;
        h->addWidget(s, 1);
        h->addWidget(v);
        return h;
    };
    form->addRow("話す速さ", row(rate_, rateValue));
    form->addRow("声の高さ", row(pitch_, pitchValue));
    form->addRow("音量", row(volume_, volumeValue));

    voice_ = new QComboBox;
    voice_->setObjectName("voiceCombo");
    // The label is what the list shows; the name travels as item data, which values() reads and
    // setValues() searches.
    for (const auto& v : speech_.voices())
        voice_->addItem(QString::fromStdString(v.label), QString::fromStdString(v.name));
    form->addRow("声の種類", voice_);

    auto* test = new QPushButton("テスト");
    test->setObjectName("testButton");
    // Buttons in a QDialog are auto-default, so without this Enter could start a test instead of
    // pressing OK.
    test->setAutoDefault(false);
    connect(test, &QPushButton::clicked, this, [this] {
        tested_ = true;
        speech_.speakWith(kSampleText, values());
    });
    auto* defaults = new QPushButton("標準に戻す");
    defaults->setObjectName("defaultsButton");
    defaults->setAutoDefault(false);
    // Changes the controls only; the stored settings stay as they were until OK.
    connect(defaults, &QPushButton::clicked, this, [this] { setValues(speech::VoiceSettings{}); });
    auto* tools = new QHBoxLayout;
    tools->addWidget(test);
    tools->addWidget(defaults);
    tools->addStretch(1);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Ok)->setText("OK");
    buttons->button(QDialogButtonBox::Cancel)->setText("キャンセル");
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(tools);
    layout->addWidget(buttons);
    setMinimumWidth(380);

    // Comes last, because it needs the three sliders and the filled voice list.
    setValues(speech_.settings());
}

QSlider* SpeechAdjustDialog::addSlider(const char* name, int min, int max, QLabel*& valueLabel) {
    auto* s = new QSlider(Qt::Horizontal);
    s->setObjectName(name);
    s->setRange(min, max);
    valueLabel = new QLabel;
    // Keeps the slider beside it from changing length as the number gains or loses digits.
    valueLabel->setMinimumWidth(32);
    valueLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QLabel* label = valueLabel;
    // The label is captured through a local pointer, as the reference parameter is gone by the
    // time the signal comes.
    connect(s, &QSlider::valueChanged, label, [label](int v) { label->setNum(v); });
    return s;
}

speech::VoiceSettings SpeechAdjustDialog::values() const {
    speech::VoiceSettings s;
    s.rate = rate_->value();
    s.pitch = pitch_->value();
    s.volume = volume_->value();
    // With no voice in the list the item data is invalid, which gives an empty name.
    s.voice = voice_->currentData().toString().toStdString();
    return speech::clamped(s);
}

void SpeechAdjustDialog::setValues(const speech::VoiceSettings& settings) {
    speech::VoiceSettings s = speech::clamped(settings);
    // The labels follow the sliders only on a change; set them once here too.
    for (auto [slider, v] : {std::pair{rate_, s.rate}, std::pair{pitch_, s.pitch}, std::pair{volume_, s.volume}}) {
        slider->setValue(v);
        emit slider->valueChanged(slider->value());
    }
    // A voice that is not in the list selects the first entry, and OK would then store that one.
    int i = voice_->findData(QString::fromStdString(s.voice));
    voice_->setCurrentIndex(i >= 0 ? i : 0);
}

// The settings are stored before the base call, which runs done() and with it the stop of a test.
void SpeechAdjustDialog::accept() {
    speech_.setSettings(values());
    speech_.saveSettings();
    QDialog::accept();
}

// OK, cancel and closing the window all end here, so one check covers them. Without a test nothing
// is stopped, and speech begun elsewhere goes on.
void SpeechAdjustDialog::done(int result) {
    if (tested_) speech_.Stop();
    QDialog::done(result);
}

void installSpeechAdjustDialog() {
    speech::setAdjustDialogHandler([](Speech& speech, handles::Handle owner, const std::string& title) {
        // Widgets need a QApplication; in a program without one the request returns with no
        // dialog.
        if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
        QWidget* window = handles::as<QWidget>(owner);
        // The dialog lives on the stack and exec() blocks until it closes, so the Speech reference
        // is used only during this call. Without an owner window it has no parent and is not
        // placed.
        SpeechAdjustDialog dialog(speech, window, QString::fromStdString(title));
        if (window) ui::placeOver(dialog, *window);
        dialog.exec();
    });
}

}  // namespace platform
