// Composing the fare board for one stop: fares, late-night doubling,
// information numbers, the ticket preview and the stop name.
#include "tests/app/logic/ConsoleDoubles.h"

using namespace consoletest;

namespace {

class DispData : public ConsoleFixture {
protected:
    // Log entries that wrote a value into fare cell i.
    Log writesTo(int i) const { return entries("Degit(" + std::to_string(i) + ")="); }
};

}  // namespace

TEST_F(DispData, FaresStartAtTheStartSection) {
    writeRoute("1", route(8));
    resetKeypad("1", "5");
    for (int i = 1; i <= 4; ++i) {
        EXPECT_EQ(cell(i), "0") << i;            // the reset's 0
        EXPECT_EQ(writesTo(i).size(), 1u) << i;  // and nothing after it
    }
    for (int i = 5; i <= 24; ++i) EXPECT_EQ(cell(i), std::to_string(500 + i)) << i;

    cells[2]->shown = "earlier";
    log.clear();
    logic->StepData(1);
    EXPECT_EQ(cell(2), "earlier");
    EXPECT_EQ(cell(5), "605");
    EXPECT_EQ(entries("Degit(").size(), 20u);

    // Above 24 no fare cell changes; information numbers and the name still show.
    writeRoute("2", route(40));
    options.setCheck3(0, 1);
    resetKeypad("2", "30");
    log.clear();
    logic->StepData(1);
    EXPECT_EQ(entries("Degit("), (Log{"Degit(1)=31"}));
    EXPECT_EQ(chimei.text, "停留所31");
}

TEST_F(DispData, LateNightDoublesAllButMinusOne) {
    auto stops = route(2);
    stops[0].cells[1] = 230;
    stops[0].cells[2] = -1;
    stops[0].cells[3] = 0;
    stops[0].cells[4] = 16383;
    writeRoute("1", stops);
    view.lateNight = true;
    resetKeypad("1", "");
    EXPECT_EQ(cell(1), "460");
    EXPECT_EQ(cell(2), "-1");
    EXPECT_EQ(cell(3), "0");
    EXPECT_EQ(cell(4), "32766");
    EXPECT_EQ(cell(24), "248");
    view.lateNight = false;
    logic->StepData(1);
    logic->StepData(0);
    EXPECT_EQ(cell(1), "230");
}

TEST_F(DispData, InformationNumbersOverTheFaresInTheirOrder) {
    auto stops = route(3);
    for (int k = 0; k < 3; ++k) {
        stops[static_cast<std::size_t>(k)].ticket = static_cast<std::int16_t>(11 + k);
        stops[static_cast<std::size_t>(k)].cells[30] = static_cast<std::int16_t>(-5 - k);
    }
    writeRoute("12", stops);

    // Stop order and ticket number in the same cell: the ticket number wins.
    options.setCheck3(0, 1);
    options.setCombo4(0, 23);
    options.setCheck3(1, 1);
    options.setCombo4(1, 23);
    // Route number as entered, and data column 30 into cell 3.
    options.setCheck3(2, 1);
    options.setCombo4(2, 0);
    options.setCheck3(3, 1);
    options.setCombo4(3, 2);
    options.setCombo4(4, 29);
    resetKeypad("00012", "");
    EXPECT_EQ(cell(24), "11");
    EXPECT_EQ(cell(1), "\"00012\"");
    EXPECT_EQ(cell(3), "-5");
    EXPECT_EQ(cell(2), "102");
    EXPECT_EQ(entries("Degit(24)="), (Log{"Degit(24)=0", "Degit(24)=124", "Degit(24)=1", "Degit(24)=11"}));

    // Counting from 0, alone in its cell; the route in the column's cell loses.
    options.setCheck3(1, 0);
    options.setCheck3(4, 1);
    options.setCombo4(2, 2);
    logic->StepData(1);
    logic->StepData(0);
    EXPECT_EQ(cell(24), "0");
    EXPECT_EQ(cell(3), "-5");

    // A combo without a selection names the hidden cell 0.
    options.setCheck3(1, 1);
    options.setCombo4(1, -1);
    logic->StepData(1);
    EXPECT_EQ(cell(0), "12");
    EXPECT_EQ(cell(24), "1");
}

TEST_F(DispData, FirstStopWithoutTsugiwa) {
    writeRoute("1", route(3));
    options.setCombo6(2);
    resetKeypad("1", "");
    log.clear();
    logic->StepData(1);
    EXPECT_EQ(entries("TsugiwaMode").back(), "TsugiwaMode=2");
    EXPECT_EQ(entries("SetChimei"), (Log{"SetChimei(停留所2)@2"}));

    log.clear();
    logic->StepData(0);
    EXPECT_EQ(Log(log.end() - 3, log.end()), (Log{"TsugiwaMode=0", "SetChimei(停留所1)@0", "TsugiwaMode=2"}));
    EXPECT_EQ(state().SavedTsugiwaMode, 2);

    // Without a selection in Combo6 the mode is -1.
    options.setCombo6(-1);
    logic->StepData(1);
    EXPECT_EQ(entries("SetChimei").back(), "SetChimei(停留所2)@-1");
}

TEST_F(DispData, PreviewOffOnlyClears) {
    writeRoute("1", route(2));
    resetKeypad("1", "");
    EXPECT_EQ(entries("Cls").size(), 1u);
    EXPECT_TRUE(entries("Draw").empty());
    EXPECT_TRUE(entries("Refresh").empty());
    EXPECT_TRUE(draws.empty());
}

TEST_F(DispData, PreviewDrawsWithTheStopsArguments) {
    auto stops = route(3);
    stops[1].ticket = 7;
    writeRoute("12", stops);
    options.setChkUseSeiriPrev(1);
    options.setTxtSeiriPlgDir("/plugins/plain.4SP");
    options.setLabel10("2010/03/04");
    preview.company = 2;
    resetKeypad("00012", "");
    now = {2009, 2, 3, 7, 8, 9};

    struct Case {
        int dateOption;
        std::string date;
    };
    const Case cases[] = {{0, "02-03-2009"}, {1, "01-24-2009"}, {2, "2010/03/04"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dateOption);
        options.setOption4(c.dateOption, true);
        draws.clear();
        log.clear();
        logic->StepData(1);
        ASSERT_EQ(draws.size(), 1u);
        const DrawCall& d = draws[0];
        EXPECT_EQ(d.path, "/plugins/plain.4SP");
        EXPECT_EQ(d.hdc, 77u);
        EXPECT_EQ(d.stopName, "停留所2");
        EXPECT_EQ(d.date, c.date);
        EXPECT_EQ(d.time, "07:08:09");
        EXPECT_EQ(d.route, 12);
        EXPECT_EQ(d.ticket, 7);
        EXPECT_EQ(d.row, 2);
        EXPECT_EQ(d.company, 2);
        // Cleared, drawn, refreshed, then the name after the board repainted.
        Log order;
        for (const auto& e : log)
            if (e == "Cls" || e == "Draw" || e == "Refresh" || e == "processPaints" || e.rfind("SetChimei", 0) == 0)
                order.push_back(e);
        EXPECT_EQ(order, (Log{"Cls", "Draw", "Refresh", "processPaints", "SetChimei(停留所2)@-1"}));
        logic->StepData(0);
    }

    // An empty route passes 0; no company selected passes -1.
    writeRoute("0", route(2));
    preview.company = -1;
    draws.clear();
    resetKeypad("", "");
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].route, 0);
    EXPECT_EQ(draws[0].company, -1);
    EXPECT_EQ(draws[0].row, 1);
}

TEST_F(DispData, ANameWhoseHalfWidthCharactersWouldCutAFullWidthOneIsShownInFullWidth) {
    struct Case {
        const char* name;
        const char* shown;
    };
    const Case cases[] = {
        {"NHK前", "ＮＨＫ前"},            // K and 前 would share a cell
        {"中央 郵便局", "中央　郵便局"},  // the blank too
        {"ｾﾝﾀ前", "センタ前"},            // half-width kana as well
        {"本町3丁目", "本町３丁目"},
        // Pairs of half-width characters, or one at the end, cut nothing.
        {"ｾﾝﾀｰ前", "ｾﾝﾀｰ前"},
        {"JR岐阜駅", "JR岐阜駅"},
        {"駅前[2番のりば]", "駅前[2番のりば]"},
        {"停留所5", "停留所5"},
    };
    std::vector<Stop> stops;
    for (const Case& c : cases) stops.push_back({c.name, 1, {}});
    writeRoute("1", stops);
    resetKeypad("1", "");
    for (std::size_t k = 0; k < std::size(cases); ++k) {
        EXPECT_EQ(chimei.text, cases[k].shown) << cases[k].name;
        EXPECT_EQ(logic->CurrentStopName(), cases[k].name);  // the table keeps the name as written
        logic->StepData(1);
    }
}

TEST_F(DispData, PlugInCannotChangeTheStopName) {
    writeRoute("1", route(2));
    options.setChkUseSeiriPrev(1);
    plugInRewritesName = true;
    resetKeypad("1", "");
    EXPECT_EQ(chimei.text, "停留所1");
    EXPECT_EQ(logic->table().row(1).StopName, "停留所1");
    EXPECT_EQ(logic->CurrentStopName(), "停留所1");
}

TEST_F(DispData, StepHandledWhileComposingKeepsNameAndBoardTogether) {
    writeRoute("1", route(4));
    resetKeypad("1", "");
    // A second step (a timer's) runs while the first step's board repaints.
    onPaints = [this] { logic->StepData(1); };
    log.clear();
    logic->StepData(1);
    EXPECT_EQ(state().CurrentIndex, 2);
    EXPECT_EQ(cell(1), "301");
    EXPECT_EQ(entries("SetChimei"), (Log{"SetChimei(停留所3)@-1"}));
    EXPECT_EQ(chimei.text, "停留所3");
}

TEST_F(DispData, ClearPressedWhileComposingStaysClear) {
    writeRoute("1", route(4));
    resetKeypad("1", "");
    onPaints = [this] { logic->ClearDisplay(true); };
    logic->StepData(1);
    EXPECT_EQ(chimei.text, "");
    EXPECT_EQ(cell(5), "blank");
}
