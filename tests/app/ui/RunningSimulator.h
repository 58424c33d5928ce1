#pragma once
// The whole simulator started, with its fare and broadcast folders at a
// fresh folder of the test's own, driven by clicks as a user drives it.
#include "app/ui/Simulator.h"
#include "tests/support/TestSupport.h"

#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace apptest {

class RunningSimulator : public ::testing::Test {
protected:
    // Starts the program (with `speech` as its voice, when given) and points
    // both data folders at `dir`.
    void startSimulator(media::CreateSpeechPort speech = {}) {
        sim = std::make_unique<app::Simulator>(std::move(speech));
        sim->start();
        sim->options().setText2(0, dir);
        sim->options().setText2(1, dir);
    }
    // The windows go before anything the test holds (its message recorder).
    void TearDown() override { sim.reset(); }

    void click(QPushButton* b) { QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(12, 10)); }
    void key(int k) { click(sim->console().CommandButton1(k)); }

    std::string dir = testsupport::makeTempDir();
    std::unique_ptr<app::Simulator> sim;
};

}  // namespace apptest
