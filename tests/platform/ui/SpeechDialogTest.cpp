// The voice's adjustment dialog, opened as the console opens it.
#include "platform/ui/SpeechDialog.h"

#include "platform/Handles.h"
#include "platform/Speech.h"
#include "tests/support/Seams.h"
#include "tests/platform/SpeechVoice.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>

using platform::Speech;
using platform::speech::VoiceSettings;

namespace {

// Runs `act` on the modal dialog once it is up, then closes it with OK or
// Cancel.
void onDialog(const std::function<void(QDialog*)>& act, bool ok) {
    QTimer::singleShot(0, [=] {
        auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!d) {
            ADD_FAILURE() << "no modal dialog";
            return;
        }
        act(d);
        auto* box = d->findChild<QDialogButtonBox*>();
        box->button(ok ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel)->click();
    });
}

}  // namespace

TEST_F(SpeechVoice, AdjustmentDialogKeepsItsValuesOnOkOnly) {
    QWidget console;
    auto owner = platform::handles::forObject(&console);

    onDialog(
        [&](QDialog* d) {
            EXPECT_EQ(d->windowTitle().toStdString(), "音声の調節");
            EXPECT_EQ(d->parentWidget(), &console);
            auto* voices = d->findChild<QComboBox*>("voiceCombo");
            ASSERT_TRUE(voices);
            EXPECT_GT(voices->count(), 1) << "Japanese and its variants";
            EXPECT_EQ(voices->itemData(0).toString().toStdString(), "ja");
            d->findChild<QSlider*>("rateSlider")->setValue(260);
            d->findChild<QSlider*>("volumeSlider")->setValue(70);
            voices->setCurrentIndex(voices->findData("ja+f3"));
            // The test button speaks the sample with the values shown.
            d->findChild<QPushButton*>("testButton")->click();
            EXPECT_TRUE(speech_->isSpeaking());
            EXPECT_FALSE(speech_->lastPronunciation().empty());
        },
        true);
    speech_->ShowAdjustDialog(owner, "音声の調節");
    EXPECT_FALSE(speech_->isSpeaking()) << "closing the dialog ends the sample";
    VoiceSettings kept{260, platform::speech::kPitchDefault, 70, "ja+f3"};
    EXPECT_EQ(speech_->settings(), kept);
    EXPECT_EQ(stored_, kept);
    // A voice made later starts with the kept settings.
    auto later = Speech::create();
    ASSERT_TRUE(later);
    EXPECT_EQ(later->settings(), kept);

    onDialog([](QDialog* d) { d->findChild<QSlider*>("rateSlider")->setValue(90); }, false);
    speech_->ShowAdjustDialog(owner, "音声の調節");
    EXPECT_EQ(speech_->settings(), kept);
    EXPECT_EQ(stored_, kept);
}

TEST_F(SpeechVoice, AdjustmentDialogWithoutOwnerStillOpens) {
    bool shown = false;
    onDialog([&](QDialog* d) { shown = d->parentWidget() == nullptr; }, false);
    speech_->ShowAdjustDialog(0, "調整");
    EXPECT_TRUE(shown);
}

TEST_F(SpeechVoice, AdjustmentDialogOpensOnlyWhereItIsInstalled) {
    // A program without windows (the hy3 tool, the core's tests) has no
    // dialog: the call returns at once without a modal loop.
    {
        testsupport::Scoped<&platform::speech::setAdjustDialogHandler> none({});
        speech_->ShowAdjustDialog(0, "調整");
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
    bool shown = false;
    onDialog([&](QDialog*) { shown = true; }, false);
    speech_->ShowAdjustDialog(0, "調整");
    EXPECT_TRUE(shown);
}
