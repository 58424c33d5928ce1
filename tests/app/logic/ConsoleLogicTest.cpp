// The console's operating logic: entry texts, keypad, the reset sequence and
// its failures, stepping with its sounds, and clearing the display.
#include "tests/support/TestSupport.h"
#include "tests/app/logic/ConsoleDoubles.h"
#include "tests/fare/FareFileBytes.h"

#include "companion/Companion.h"

using namespace consoletest;

using testsupport::errorOf;

using farebytes::kBeyond;
using farebytes::kNoFile;
using farebytes::kZero;

// Runs the console logic against doubles that write the calls they receive to one shared log, so a
// test can check the order of effects as well as the resulting state. The text conversions are
// called directly with tables of input and result. The fixture tests write a route file, load it
// with a reset and then step, reset again or clear the display. A reset fills the log itself, so
// tests empty it just before the action they measure. Failures are checked by the message shown
// and by what must stay as it was.
TEST(ConsoleEntryText, SectionRouteAndFolderTexts) {
    // An empty or zero entry counts as section 1 and larger numbers are held at 300, so "007"
    // gives 7 while "301" gives 300.
    const std::pair<const char*, int> sections[] = {{"", 1},    {"0", 1},     {"000", 1},   {"1", 1},
                                                    {"007", 7}, {"300", 300}, {"301", 300}, {"999", 300}};
    for (auto [text, section] : sections) EXPECT_EQ(app::startSectionOf(text), section) << text;

    // Leading zeros go, but one digit has to remain to name a file: "00012" becomes "12" and
    // "00000" becomes "0".
    const std::pair<const char*, const char*> routes[] = {
        {"00012", "12"}, {"", "0"}, {"0", "0"}, {"00000", "0"}, {"99999", "99999"}};
    for (auto [text, name] : routes) EXPECT_EQ(app::routeFileNameOf(text), name) << text;

    // Backslashes turn into slashes and exactly one slash ends the folder. An empty text stays
    // empty, since a slash alone would name the root.
    const std::pair<const char*, const char*> folders[] = {{"", ""},
                                                           {"/data/fare", "/data/fare/"},
                                                           {"/data/fare/", "/data/fare/"},
                                                           {"D:\\fare\\", "D:/fare/"},
                                                           {"D:\\fare", "D:/fare/"}};
    for (auto [text, folder] : folders) EXPECT_EQ(app::dataFolder(text), folder) << text;
}

TEST(ConsoleEntryText, LateNightDoublingStaysWithin16Bits) {
    // -1 is passed through instead of becoming -2. The last two pairs are the largest magnitudes
    // that still fit: 16383 gives 32766 and -16384 gives -32768.
    const std::pair<int, int> fares[] = {{230, 460}, {-1, -1}, {0, 0}, {16383, 32766}, {-16384, -32768}};
    for (auto [fare, shown] : fares) EXPECT_EQ(app::lateNightFare(static_cast<std::int16_t>(fare)), shown);
    // 16384 would double to 32768 and -16385 to -32770, each just outside the 16-bit range. -2
    // must raise nothing, as only -1 is exempt from doubling and -4 fits.
    for (int fare : {16384, 32767, -16385, -2})
        EXPECT_EQ(errorOf([&] { app::lateNightFare(static_cast<std::int16_t>(fare)); }),
                  fare == -2 ? 0 : platform::err::kOverflow)
            << fare;
}

using ConsoleKeypad = ConsoleFixture;

TEST_F(ConsoleKeypad, DigitsFillTheTargetFieldUpToItsLength) {
    options.setTxtSelectSound(1, "/snd/key.wav");
    // Before 系統 is pressed the digits go to the section field.
    for (int k : {1, 2, 3, 4}) logic->CommandButton1Click(k);
    // The section field holds three digits, so the 4 is dropped rather than pushing out the 1.
    EXPECT_EQ(view.label2[2], "123");
    EXPECT_EQ(view.label2[0], "");

    view.label2[0] = "old";
    logic->CommandButton1Click(10);  // 系統 empties the route field
    EXPECT_EQ(view.label2[0], "");
    EXPECT_EQ(view.label2[2], "123");
    // Five digits fill the route field: 0, 0, 0, 1, 2 are kept with their leading zeros and the 9
    // is ignored.
    for (int k : {0, 0, 0, 1, 2, 9}) logic->CommandButton1Click(k);
    EXPECT_EQ(view.label2[0], "00012");

    logic->CommandButton1Click(11);  // 区間 empties the section field
    EXPECT_EQ(view.label2[2], "");
    EXPECT_EQ(view.label2[0], "00012");
    logic->CommandButton1Click(7);
    EXPECT_EQ(view.label2[2], "7");
    EXPECT_EQ(state().KeypadTarget, app::KeypadField::Section);

    // Every key sounds, the ignored ones too.
    EXPECT_EQ(entries("Play").size(), 13u);
    // The 13 sounds are four digits, 系統, six digits, 区間 and the final 7; the 4 and the 9 sounded
    // without changing a field.
    EXPECT_EQ(entries("Play").front(), "Play(/snd/key.wav,S1,0,0)");
}

TEST_F(ConsoleKeypad, ListClicksPlayTheirSounds) {
    options.setTxtSelectSound(0, "/snd/set.wav");
    options.setTxtSelectSound(1, "/snd/key.wav");
    logic->List2Click(3);
    logic->List3Click(0);
    // The two slots hold different paths, so the log shows that List2 plays slot 1 and List3 slot
    // 0.
    EXPECT_EQ(log, (Log{"Play(/snd/key.wav,S1,0,0)", "Play(/snd/set.wav,S1,0,0)"}));
}

using ConsoleReset = ConsoleFixture;

TEST_F(ConsoleReset, RunsTheWholeSequenceInOrder) {
    writeRoute("12", route(3));
    options.setTxtSelectSound(0, "/snd/set.wav");
    options.setCombo6(1);
    // Differs from the 1 chosen in Combo6, so the log tells the restored mode (2) from the one set
    // after the first stop's name (1).
    chimei.mode = 2;

    resetKeypad("00012", "");

    Log expected = {"Play(/snd/set.wav,S1,0,0)", "LoadBroadcastData(" + folder + "/tp/,12)", "TsugiwaMode=0",
                    "SetChimei(系統設定)@0", "TsugiwaMode=2"};
    for (int i = 1; i <= 24; ++i) expected.push_back("Degit(" + std::to_string(i) + ").lamp");
    expected.push_back("processPaints");  // the lit lamps are painted before the wait
    expected.push_back("sleep(3000)");
    // Every cell is set to 0 after the lamp test and before the fares, so cells that get no fare
    // show 0 instead of a leftover.
    for (int i = 1; i <= 24; ++i) expected.push_back("Degit(" + std::to_string(i) + ")=0");
    for (const char* e : {"Command2(0).on", "Command2(1).on", "Check1.on", "TsugiwaMode=2"}) expected.push_back(e);
    // route() fills cell i of stop k with 100k + i, which makes the first stop read 101 to 124.
    // Later checks identify a stop by these numbers.
    for (int i = 1; i <= 24; ++i) expected.push_back("Degit(" + std::to_string(i) + ")=" + std::to_string(100 + i));
    // The board is repainted before the name appears. The first stop's name is set in mode 0, and
    // only then does the mode from Combo6 take effect.
    for (const char* e : {"Cls", "processPaints", "TsugiwaMode=0", "SetChimei(停留所1)@0", "TsugiwaMode=1"})
        expected.push_back(e);
    EXPECT_EQ(log, expected);

    EXPECT_TRUE(messages.messages().empty());
    EXPECT_EQ(state().RouteNumber, "00012");
    EXPECT_EQ(state().RouteFileName, "12");
    EXPECT_EQ(state().StartSection, 1);
    EXPECT_EQ(state().RecordCount, 3);
    EXPECT_EQ(state().CurrentIndex, 0);
    EXPECT_EQ(state().TicketDate, "01-24-2009");
    EXPECT_EQ(state().SavedTsugiwaMode, 1);
}

TEST_F(ConsoleReset, StartSectionAgainstTheRecordCount) {
    struct Case {
        int records;
        const char* section;
        std::string message;  // empty: loads
        int currentIndex;
    };
    // The start section must be below the record count: with 10 records, 9 loads at index 8 and 10
    // is refused. A single record therefore never loads, because the lowest section is 1. "999" is
    // held at 300, which 301 records just allow, giving index 299.
    const Case cases[] = {
        {1, "", kBeyond, 0},    {1, "1", kBeyond, 0},  {10, "9", "", 8},
        {10, "10", kBeyond, 0}, {301, "300", "", 299}, {301, "999", "", 299},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.records) + " records, section " + c.section);
        // Each case gets its own file name, so a reset cannot pick up the records of an earlier
        // case.
        std::string name = std::to_string(++n);
        writeRoute(name, route(c.records));
        messages.clear();
        resetKeypad(name, c.section);
        if (!c.message.empty()) {
            EXPECT_EQ(messages.texts(), (std::vector<std::string>{c.message}));
            continue;
        }
        EXPECT_TRUE(messages.messages().empty());
        EXPECT_EQ(state().RecordCount, c.records);
        EXPECT_EQ(state().CurrentIndex, c.currentIndex);
        // Forward reaches the last record and stops there.
        while (state().CurrentIndex < c.records - 1) logic->StepData(1);
        EXPECT_EQ(chimei.text, "停留所" + std::to_string(c.records));
        log.clear();
        logic->StepData(1);
        // At the last record a further step returns without any sound or repaint, not merely
        // without moving.
        EXPECT_TRUE(log.empty());
        EXPECT_EQ(state().CurrentIndex, c.records - 1);
    }
}

TEST_F(ConsoleReset, DigitListsWithoutSelectionContributeNothing) {
    writeRoute("12", route(5));
    // An entry with no digits at all looks for file "0", so that route must exist for the second
    // half. Its 2 records, against 5 in route 12, show which file was loaded.
    writeRoute("0", route(2));
    view.list2 = {"", "", "", "1", "2"};
    // The chosen digits are joined in list order, skipping the blank: "0" and "3" make "03",
    // section 3.
    view.list3 = {"", "0", "3"};
    logic->ResetRoute(0);
    EXPECT_EQ(state().RouteNumber, "12");
    EXPECT_EQ(state().StartSection, 3);
    EXPECT_EQ(chimei.text, "停留所3");

    view.list2 = {};
    view.list3 = {};
    logic->ResetRoute(0);
    EXPECT_EQ(state().RouteNumber, "");
    EXPECT_EQ(state().RouteFileName, "0");
    EXPECT_EQ(state().StartSection, 1);
    EXPECT_EQ(state().RecordCount, 2);
    EXPECT_TRUE(messages.messages().empty());
}

TEST_F(ConsoleReset, FailureKeepsEverythingOfTheRouteOnTheBoard) {
    writeRoute("1", route(6));
    writeRoute("50", {}, 0);
    resetKeypad("1", "1");
    logic->StepData(1);
    logic->StepData(1);
    // The route is moved off its start so that a failed reset that rewound the index to 0 would be
    // noticed.
    ASSERT_EQ(state().CurrentIndex, 2);

    struct Case {
        const char* route;
        const char* section;
        std::string message;
    };
    // A missing file also names the route and the file looked for.
    const Case failures[] = {{"99", "1", kNoFile + "\r\n  系統 99： " + folder + "/99.hy3 を探しました."},
                             {"50", "1", kZero},
                             {"1", "6", kBeyond}};
    for (const auto& c : failures) {
        SCOPED_TRACE(c.route);
        log.clear();
        messages.clear();
        resetKeypad(c.route, c.section);
        EXPECT_EQ(messages.texts(), (std::vector<std::string>{c.message}));
        // Only the sound ran: no announcements, cell, enable or name changed.
        EXPECT_EQ(log, (Log{"Play(,S1,0,0)"}));
        EXPECT_EQ(state().RouteNumber, "1");
        EXPECT_EQ(state().RouteFileName, "1");
        EXPECT_EQ(state().StartSection, 1);
        EXPECT_EQ(state().RecordCount, 6);
        EXPECT_EQ(state().CurrentIndex, 2);
        EXPECT_EQ(cell(1), "301");
        EXPECT_EQ(chimei.text, "停留所3");
    }
    // Stepping still moves within the previous route.
    logic->StepData(1);
    EXPECT_EQ(chimei.text, "停留所4");
    EXPECT_EQ(cell(24), "424");
    // Two steps are left from index 3 to the last index, 5. The other three do nothing, so the
    // record count of the old route still sets the limit.
    for (int i = 0; i < 5; ++i) logic->StepData(1);
    EXPECT_EQ(state().CurrentIndex, 5);
}

TEST_F(ConsoleReset, TicketDateFollowsTheDateOption) {
    writeRoute("1", route(2));
    // Set from the start to show that the label is ignored until option 2 is chosen; it is then
    // taken as written, without reformatting.
    options.setLabel10("2010/03/04");
    resetKeypad("1", "");
    EXPECT_EQ(state().TicketDate, "01-24-2009");
    options.setOption4(1, true);
    // With option 1 a reset reads the clock again, so the moved day must show up in the stored
    // date.
    now.day = 25;
    resetKeypad("1", "");
    EXPECT_EQ(state().TicketDate, "01-25-2009");
    options.setOption4(2, true);
    resetKeypad("1", "");
    EXPECT_EQ(state().TicketDate, "2010/03/04");
}

TEST_F(ConsoleReset, StartRowThatCannotBeShownFailsTheReset) {
    writeRoute("1", route(3));
    auto stops = route(2);
    stops[0].cells[7] = 20000;  // does not double within 16 bits
    writeRoute("2", stops);
    resetKeypad("1", "");
    logic->StepData(1);
    // Switched on only after route 1 was loaded and stepped, so its cells still hold undoubled
    // fares. That makes 207 below proof that the failed reset did not repaint.
    view.lateNight = true;
    log.clear();
    resetKeypad("2", "");
    EXPECT_EQ(messages.texts(), (std::vector<std::string>{platform::errorDescription(platform::err::kOverflow)}));
    EXPECT_EQ(messages.messages()[0].title, platform::kAppTitle);
    EXPECT_EQ(messages.messages()[0].icon, platform::MsgIcon::None);
    // Nothing of route 2 was taken over: no lamp test, no announcements.
    EXPECT_EQ(log, (Log{"Play(,S1,0,0)"}));
    EXPECT_EQ(state().RouteNumber, "1");
    EXPECT_EQ(state().CurrentIndex, 1);
    EXPECT_EQ(cell(7), "207");
    logic->StepData(1);
    EXPECT_EQ(cell(7), "614");  // route 1's third stop, doubled
}

using ConsoleStep = ConsoleFixture;

TEST_F(ConsoleStep, EndsAndNothingLoadedDoNothing) {
    options.setTxtSelectSound(7, "/snd/step.wav");
    logic->StepData(1);
    logic->StepData(0);
    EXPECT_TRUE(log.empty());

    writeRoute("1", route(3));
    resetKeypad("1", "");
    log.clear();
    logic->StepData(0);
    EXPECT_TRUE(log.empty());
    logic->StepData(1);
    logic->StepData(1);
    log.clear();
    logic->StepData(1);
    EXPECT_TRUE(log.empty());
    logic->StepData(0);
    EXPECT_EQ(entries("Play"), (Log{"Play(/snd/step.wav,S2,0,0)"}));
    EXPECT_EQ(chimei.text, "停留所2");
}

TEST_F(ConsoleStep, SoundChosenByColumnOrAlways) {
    auto stops = route(7);
    // One selector per row: 1, 2 and 3 pick sound slots 8, 9 and 10, while 0 and values outside
    // that range are silent.
    const std::int16_t selectors[] = {0, 1, 2, 3, 0, 4, -1};
    for (int k = 0; k < 7; ++k) stops[static_cast<std::size_t>(k)].cells[30] = selectors[k];
    writeRoute("1", stops);
    for (int i = 7; i <= 10; ++i) options.setTxtSelectSound(i, "/snd/" + std::to_string(i) + ".wav");
    options.setOption2(1, true);
    // The combo index counts from 0 and the columns from 1, hence 29 for column 30.
    options.setCombo1(29);  // column 30
    resetKeypad("1", "");

    struct Case {
        int index;           // StepData's Index
        std::string played;  // empty: silent
    };
    // Six steps forward go from row 1 to row 7 and three back end on row 4. The row arrived at
    // decides the sound, not the row left.
    const Case steps[] = {
        {1, "Play(/snd/8.wav,S2,0,0)"},   // row 2 holds 1
        {1, "Play(/snd/9.wav,S2,0,0)"},   // row 3 holds 2
        {1, "Play(/snd/10.wav,S2,0,0)"},  // row 4 holds 3
        {1, ""},
        {1, ""},
        {1, ""},                          // 0, 4, -1
        {0, ""},                          // back to row 6 (4)
        {0, ""},                          // row 5 (0)
        {0, "Play(/snd/10.wav,S2,0,0)"},  // back to row 4: same sounds both ways
    };
    for (const auto& s : steps) {
        log.clear();
        logic->StepData(s.index);
        EXPECT_EQ(entries("Play"), s.played.empty() ? Log{} : Log{s.played});
        EXPECT_FALSE(entries("SetChimei").empty());  // the board changes either way
    }

    // Synchronous playback waits; "always" ignores the column.
    options.setOption6(0, true);
    log.clear();
    logic->StepData(0);  // row 3 holds 2
    EXPECT_EQ(entries("Play"), (Log{"Play(/snd/9.wav,S2,-1,0)"}));
    // The step lands on row 4, whose 3 would pick slot 10; hearing slot 7 shows that the column
    // was not consulted.
    options.setOption2(0, true);
    log.clear();
    logic->StepData(1);
    EXPECT_EQ(entries("Play"), (Log{"Play(/snd/7.wav,S2,-1,0)"}));
    // The sound comes before the new fares.
    EXPECT_EQ(log.front(), "Play(/snd/7.wav,S2,-1,0)");

    // No deciding column chosen: silent.
    options.setOption2(1, true);
    // Row 3 holds 2 and would sound if column 30 were still chosen. A missing selection must give
    // silence and no error message.
    options.setCombo1(-1);
    log.clear();
    logic->StepData(0);
    EXPECT_TRUE(entries("Play").empty());
    EXPECT_TRUE(messages.messages().empty());
}

TEST_F(ConsoleStep, ErrorsAreShownAndTheRowThatCannotBeShownIsNotSteppedOnto) {
    auto stops = route(3);
    // Doubled this is -40000, below the 16-bit range. It loads and shows normally as long as late
    // night is off.
    stops[1].cells[2] = -20000;
    writeRoute("1", stops);
    resetKeypad("1", "");
    view.lateNight = true;
    options.setOption2(0, true);
    options.setTxtSelectSound(7, "/snd/step.wav");
    log.clear();
    logic->StepData(1);
    EXPECT_EQ(messages.texts(), (std::vector<std::string>{platform::errorDescription(platform::err::kOverflow)}));
    // Neither the position nor the board moved, and no step sound played.
    EXPECT_EQ(state().CurrentIndex, 0);
    EXPECT_TRUE(entries("Play").empty());
    EXPECT_EQ(cell(2), "102");
    view.lateNight = false;
    logic->StepData(1);
    EXPECT_EQ(state().CurrentIndex, 1);
    EXPECT_EQ(cell(2), "-20000");  // the next stop, not the one after it

    // The ticket preview without the companion library.
    messages.clear();
    view.lateNight = false;
    options.setChkUseSeiriPrev(1);
    logic->setSeirikenDrawer(companion::Kv4_DrawSeiriken);
    companion::setLibraryPathForTesting(folder + "/none/libZeR4Iri.so");
    // The expected text comes from making the same failing call directly, so the test does not
    // depend on its wording. The later ASSERT catches the case where nothing was thrown.
    std::string expected;
    try {
        std::string name;
        companion::Kv4_DrawSeiriken("", 0, name, "", "", 0, 0, 0, 0);
    } catch (const platform::RuntimeError& e) {
        expected = e.description();
    }
    logic->StepData(0);
    companion::setLibraryPathForTesting("");
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(messages.texts(), (std::vector<std::string>{expected}));
    // The fares of the new stop are shown before the preview fails.
    EXPECT_EQ(state().CurrentIndex, 0);
    EXPECT_EQ(cell(2), "102");
}

using ConsoleClear = ConsoleFixture;

TEST_F(ConsoleClear, PressBlanksAndLocksReleaseRestores) {
    writeRoute("1", route(3));
    resetKeypad("1", "");
    logic->StepData(1);
    log.clear();

    logic->ClearDisplay(true);
    Log expected = {"SetChimei()@" + std::to_string(chimei.mode)};
    for (int i = 1; i <= 24; ++i) expected.push_back("Degit(" + std::to_string(i) + ").blank");
    for (const char* e : {"Timer1.off", "TimeDegit(0)=\"\"", "TimeDegit(1)=\"\"", "Frame1(0).off", "Frame1(1).off",
                          "Command2(0).off", "Command2(1).off", "grpY_Tape.off", "Frame6.off"})
        expected.push_back(e);
    EXPECT_EQ(log, expected);
    EXPECT_EQ(view.enabled["Check1"], true);  // 表示消去 itself stays usable

    struct Case {
        bool speech;
        bool clockVisible;
    };
    // The two conditions get opposite values in each case, so speech alone must decide grpY_Tape
    // and the clock's visibility alone must decide Timer1.
    for (const Case c : {Case{true, false}, Case{false, true}}) {
        broadcast.speech = c.speech;
        view.timeVisible[0] = c.clockVisible;
        logic->ClearDisplay(true);
        log.clear();
        logic->ClearDisplay(false);
        for (const char* name : {"Frame1(0)", "Frame1(1)", "Command2(0)", "Command2(1)", "Frame6"})
            EXPECT_TRUE(view.enabled[name]) << name;
        EXPECT_EQ(view.enabled["grpY_Tape"], c.speech);
        EXPECT_EQ(entries("Timer1"), c.clockVisible ? Log{"Timer1.on"} : Log{});
        // Release composes the current stop again, here stop 2 with 224 in cell 24, rather than
        // going back to the start of the route.
        EXPECT_EQ(chimei.text, "停留所2");
        EXPECT_EQ(cell(24), "224");
    }

    // An error while the board is composed again is shown, not fatal.
    auto stops = route(3);
    // 30000 doubles to 60000 and overflows. The reset below runs with late night off, so the row
    // loads and only the release has to double it.
    stops[1].cells[24] = 30000;
    writeRoute("1", stops);
    resetKeypad("1", "2");
    view.lateNight = true;
    logic->ClearDisplay(true);
    logic->ClearDisplay(false);
    EXPECT_EQ(messages.texts(), (std::vector<std::string>{platform::errorDescription(platform::err::kOverflow)}));
    // The controls must be enabled again even though composing failed, or the operator would be
    // left with a locked console.
    EXPECT_TRUE(view.enabled["Command2(1)"]);
}
