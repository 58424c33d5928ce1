// Stop names read one way in the running program: the user's reading
// dictionary read at start-up (and refused whole when damaged), a name read
// the same alone and in its announcement, and English announcements made
// from the romanised names of a route that has none.
#include "tests/app/ui/RunningSimulator.h"
#include "tests/app/logic/ConsoleDoubles.h"

#include "app/ui/ReadingEntryDialog.h"
#include "platform/Cp932.h"
#include "platform/NameReadings.h"
#include "settings/ReadingDictionary.h"
#include "tests/support/ProgramHome.h"
#include "tests/support/Reader.h"

#include <QLineEdit>

namespace {

class StopReading : public apptest::RunningSimulator {
protected:
    void SetUp() override {
        if (!testsupport::programReader()) GTEST_SKIP() << "no MeCab dictionary";
    }
    void writeRoute(const std::vector<std::string>& names, const std::string& announcements) {
        std::vector<consoletest::Stop> stops;
        for (const auto& n : names) stops.push_back({n, static_cast<std::int16_t>(stops.size() + 1), {}});
        testsupport::writeFile(dir + "/12.hy3", consoletest::fareFileBytes(stops));
        testsupport::writeFile(dir + "/12tp.csv", platform::cp932::encode(announcements));
    }
    void start() {
        startSimulator([this]() -> std::unique_ptr<media::SpeechPort> {
            return std::make_unique<consoletest::RecordingVoice>(&said);
        });
        sim->setEnglishEnabled(true);
        sim->console().Label2(0)->setText("12");
        sim->console().Label2(2)->setText("1");
        click(sim->console().Command1(1));
    }
    std::vector<std::string> announceAll() {
        said.clear();
        for (int k = 0; k < sim->tape().GetEntryCount(); ++k) click(sim->console().cmdTapeNext());
        return said;
    }
    std::string say(const std::string& text) { return testsupport::programReader()->pronunciation(text); }

    testsupport::ProgramHome home;
    testsupport::MessageRecorder messages;
    std::vector<std::string> said;
};

TEST_F(StopReading, ADamagedDictionaryIsRefusedNamingItsLineAndChangesNothing) {
    const std::string path = home.dir + "/Zuv4.yomi.csv";
    const std::string damaged = "錦町,にしきちょう\n大門,daimon\n";
    testsupport::writeFile(path, damaged);
    writeRoute({"錦町", "大門"}, "次は、大門です。,0,0\r\n");
    start();
    EXPECT_EQ(messages.texts(), std::vector<std::string>{
                                    "読み辞書を読めません（使っていません）: Zuv4.yomi.csv, line 2: not kana: daimon"});
    EXPECT_EQ(sim->logic().EnglishStopName(1), "Nishikimachi");  // line 1 is not used either

    // Adding to it is refused too, and the file stays as it was.
    messages.clear();
    EXPECT_FALSE(settings::addToReadingDictionary("大門", {"だいもん", ""}));
    EXPECT_EQ(messages.texts().size(), 1u);
    EXPECT_NE(messages.texts()[0].find("line 2"), std::string::npos);
    EXPECT_EQ(testsupport::readFile(path), damaged);

    // Mended, it is used from the next start on.
    testsupport::writeFile(path, "錦町,にしきちょう\n");
    sim.reset();
    messages.clear();
    start();
    EXPECT_TRUE(messages.texts().empty());
    EXPECT_EQ(sim->logic().EnglishStopName(1), "Nishikicho");
}

TEST_F(StopReading, ANameIsReadTheSameAloneAndInItsAnnouncement) {
    // Alone the dictionary reads 本町 ホンマチ, in 「次は、本町です。」 ホンチョウ.
    ASSERT_EQ(say("次は、本町です。"), "ツギワ、ホンチョーデス。");
    // A reading the announcements write for a name is the name's on the strip too.
    writeRoute({"本町", "錦町"}, "次は、本町です。,1,0\r\n次は、錦町《にしきちょう》です。,0,0\r\n");
    start();
    EXPECT_EQ(say("次は、本町です。"), "ツギワ、ホンマチデス。");
    EXPECT_EQ(sim->logic().EnglishStopName(1), "Honmachi");
    EXPECT_EQ(sim->logic().EnglishStopName(2), "Nishikicho");
    EXPECT_EQ(say("錦町"), "ニシキチョウ");
    // The user's dictionary is above the route's readings.
    ASSERT_TRUE(settings::addToReadingDictionary("錦町", {"にしきまち", ""}));
    EXPECT_EQ(say("次は、錦町です。"), "ツギワ、ニシキマチデス。");
    EXPECT_EQ(sim->logic().EnglishStopName(2), "Nishikimachi");
}

TEST_F(StopReading, ARouteWithoutEnglishAnnouncementsSpeaksThemFromTheRomanisedNames) {
    writeRoute({"市民プール前", "ニュータウン中央", "バスターミナル"},
               "次は、ニュータウン中央です。,0,0\r\n"
               "お降りの方はお知らせください。,0,0\r\n"
               "ご乗車ありがとうございました。終点、バスターミナルです。,0,0\r\n");
    start();
    EXPECT_EQ(announceAll(), (std::vector<std::string>{
                                 "次は、ニュータウン中央です。 / The next stop is New Town Chuo.",
                                 "お降りの方はお知らせください。",
                                 "ご乗車ありがとうございました。終点、バスターミナルです。 / Bus "
                                 "Terminal is the last stop.",
                             }));
    // A route with English texts of its own keeps them, an empty line too.
    testsupport::writeFile(dir + "/12tpen.txt", "Next, New Town.\n\n\n");
    click(sim->console().Command1(1));
    EXPECT_EQ(announceAll(), (std::vector<std::string>{
                                 "次は、ニュータウン中央です。 / Next, New Town.",
                                 "お降りの方はお知らせください。",
                                 "ご乗車ありがとうございました。終点、バスターミナルです。",
                             }));
}

TEST(ReadingEntry, TheEnglishNameIsStoredOnlyWhenChangedAndAKeptOneStays) {
    app::ReadingEntryDialog dialog("錦町", "ニシキマチ", "Nishikimachi");
    dialog.readingEdit()->setText(" にしきちょう ");
    EXPECT_EQ(dialog.entry().reading, "にしきちょう");
    EXPECT_EQ(dialog.entry().english, "");  // made from the reading
    dialog.keepEnglish("Nishiki Town");
    EXPECT_EQ(dialog.entry().english, "Nishiki Town");
    dialog.englishEdit()->setText("Nishikicho");
    EXPECT_EQ(dialog.entry().english, "Nishikicho");
}

}  // namespace
