#pragma once
// A voice whose settings live in a store of the test's own, as the program
// keeps them in its settings file.
#include "platform/Speech.h"
#include "tests/support/Seams.h"

#include <gtest/gtest.h>

#include <memory>

class SpeechVoice : public ::testing::Test {
protected:
    void SetUp() override {
        speech_ = platform::Speech::create();
        ASSERT_TRUE(speech_) << "espeak-ng with its Japanese voice and MeCab";
    }
    platform::speech::VoiceSettings stored_;
    testsupport::ScopedVoiceSettingsStore store_{
        {[this] { return stored_; }, [this](const platform::speech::VoiceSettings& v) { stored_ = v; }}};
    std::unique_ptr<platform::Speech> speech_;
};
