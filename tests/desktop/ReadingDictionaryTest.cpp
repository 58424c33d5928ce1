// The user's reading dictionary through the real windows: an entry added
// from the console's position line is used at once by the announcements,
// the strip's English name and the route list's search.
#include "app/ui/RouteListDialog.h"
#include "app/ui/Simulator.h"
#include "platform/Cp932.h"
#include "platform/JapaneseReading.h"
#include "tests/app/logic/ConsoleDoubles.h"
#include "tests/editor/XInput.h"
#include "tests/support/ModalDialogs.h"
#include "tests/support/ProgramHome.h"
#include "tests/support/Reader.h"
#include "tests/support/TestSupport.h"

#include <QLineEdit>
#include <QMenu>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace {

class ReadingDictionaryX : public ::testing::Test {
protected:
    void SetUp() override {
        if (!testsupport::programReader()) GTEST_SKIP() << "no MeCab dictionary";
        // 錦町 is read ニシキマチ by the dictionary; the town says にしきちょう.
        testsupport::writeFile(
            dir + "/12.hy3", consoletest::fareFileBytes({{"錦町", 1, {}}, {"市民プール前", 2, {}}, {"大手町", 3, {}}}));
        testsupport::writeFile(dir + "/12tp.csv",
                               platform::cp932::encode("次は、錦町です。,0,0\r\n次は、市民プール前です。,0,0\r\n"));
        sim = std::make_unique<app::Simulator>([this]() -> std::unique_ptr<media::SpeechPort> {
            return std::make_unique<consoletest::RecordingVoice>(&said);
        });
        sim->start();
        sim->options().setText2(0, dir);
        sim->options().setText2(1, dir);
        sim->setEnglishEnabled(true);
        for (QWidget* w : {static_cast<QWidget*>(&sim->display()), static_cast<QWidget*>(&sim->console())})
            ASSERT_TRUE(xinput::waitFor([w] { return w->windowHandle() && w->windowHandle()->isExposed(); }));
        app::FrmCtl& c = sim->console();
        c.Label2(0)->setText("12");
        c.Label2(2)->setText("1");
        xinput::click(c.Command1(1));
        ASSERT_TRUE(xinput::waitFor([&] { return !c.lblPosition()->text().isEmpty(); }, 8000));
    }
    void TearDown() override { sim.reset(); }

    // The first announcement, spoken by 送り (the list loaded afresh), and
    // what was said.
    std::string announce() {
        sim->tape().LoadBroadcastData(dir + "/", "12");
        said.clear();
        xinput::xdo({"mousemove", "0", "0"});
        xinput::click(sim->console().cmdTapeNext());
        xinput::waitFor([&] { return !said.empty(); });
        return said.empty() ? std::string() : said.back();
    }
    // Routes the route list shows for a filter typed into it.
    int routesFound(const QString& typed) {
        int shown = -1;
        testsupport::WhenModalShows type([&](QDialog* dialog) {
            auto* list = qobject_cast<app::RouteListDialog*>(dialog);
            if (!list) return;
            list->filterBox()->clear();
            testsupport::typeIn(list->filterBox(), typed);
            xinput::waitFor([&] { return list->filterBox()->text() == typed; });
            shown = list->shownCount();
            dialog->reject();
        });
        xinput::xdo({"mousemove", "0", "0"});  // a synced move to where the pointer is never ends
        xinput::click(sim->console().cmdRouteList());
        xinput::waitFor([&] { return type.ran(); });
        return shown;
    }

    testsupport::ProgramHome home;
    std::string dir = testsupport::makeTempDir();
    std::vector<std::string> said;
    std::unique_ptr<app::Simulator> sim;
};

TEST_F(ReadingDictionaryX, AnEntryAddedFromTheConsoleIsUsedEverywhere) {
    app::ConsoleLogic& logic = sim->logic();
    EXPECT_EQ(logic.EnglishStopName(1), "Nishikimachi");
    EXPECT_EQ(logic.EnglishStopName(2), "Shimin Pool-mae");
    EXPECT_EQ(announce(), "次は、錦町です。 / The next stop is Nishikimachi.");
    EXPECT_EQ(routesFound("nishikicho"), 0);

    // The position line's menu, its first entry (the stop on the board),
    // the reading typed over the one shown.
    QString shownReading;
    QTimer menuTimer;
    menuTimer.setInterval(20);
    QObject::connect(&menuTimer, &QTimer::timeout, [&] {
        if (!qobject_cast<QMenu*>(QApplication::activePopupWidget())) return;
        menuTimer.stop();
        xinput::key("Down");
        xinput::key("Return");
    });
    testsupport::WhenModalShows entry([&](QDialog* dialog) {
        auto* reading = dialog->findChild<QLineEdit*>("reading");
        ASSERT_TRUE(reading);
        shownReading = reading->text();
        testsupport::typeIn(reading, "にしきちょう");
        if (!xinput::waitFor([&] { return reading->text() == "にしきちょう"; }, 3000))
            ADD_FAILURE() << "typed: " << reading->text().toStdString();
        xinput::key("Return");
    });
    menuTimer.start();
    xinput::click(sim->console().lblPosition(), QPoint(20, 8), 3);
    ASSERT_TRUE(xinput::waitFor([&] { return entry.ran(); }));
    EXPECT_EQ(shownReading, "ニシキマチ");
    EXPECT_NE(testsupport::readFile(home.dir + "/Zuv4.yomi.csv").find("錦町,にしきちょう"), std::string::npos);

    EXPECT_EQ(logic.EnglishStopName(1), "Nishikicho");
    EXPECT_EQ(announce(), "次は、錦町です。 / The next stop is Nishikicho.");
    EXPECT_EQ(testsupport::programReader()->pronunciation("次は、錦町です。"), "ツギワ、ニシキチョウデス。");
    EXPECT_EQ(routesFound("nishikicho"), 1);
    EXPECT_EQ(routesFound("にしきちょう"), 1);
    EXPECT_EQ(routesFound("otemachi"), 1);
    EXPECT_EQ(routesFound("pool"), 1);
}

}  // namespace
