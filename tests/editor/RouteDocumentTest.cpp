// Editing a route: every edit undone and redone, refused edits that change
// nothing, the checks of suspicious fares, the fill helpers, the
// announcement generator and tab-separated paste.
#include "editor/model/RouteDocument.h"

#include <gtest/gtest.h>

#include <functional>

using editor::CellIssue;
using editor::Route;
using editor::RouteDocument;

namespace {

// Four stops issuing tickets 1..4, fares 200 + 10 per zone, sound column 30.
Route smallRoute() {
    Route r;
    const char* names[] = {"中央駅前", "本町", "市役所前", "北部営業所"};
    for (int i = 0; i < 4; ++i) {
        editor::Stop s;
        s.StopName = names[i];
        s.TicketNumber = static_cast<std::int16_t>(i + 1);
        // Only tickets issued at earlier stops get a fare, so the first stop has none. The last
        // stop, i = 3, gets 230, 220 and 210 for tickets 1 to 3, and later tests rely on these
        // numbers.
        for (int j = 1; j <= i; ++j)
            s.Cells[static_cast<size_t>(j)] = static_cast<std::int16_t>(200 + 10 * (i + 1 - j));
        // The last stop alone has sound 3, so a test can tell which neighbour a new stop took its
        // sound from.
        s.Cells[30] = i == 3 ? 3 : 1;
        r.stops.push_back(s);
    }
    // One stop has a reading and the others have none, which lets the announcement test cover both
    // forms of generated text.
    r.stops[2].Reading = "しやくしょまえ";
    return r;
}

// Both indexes count from zero and neither is checked, so the caller must keep row below the
// number of stops. Column c is the ticket number itself: cell(d, 3, 1) is the fare of ticket 1 at
// the fourth stop.
std::int16_t cell(const RouteDocument& d, int row, int c) {
    return d.route().stops[static_cast<size_t>(row)].Cells[static_cast<size_t>(c)];
}

// Runs each kind of edit on a fresh document and takes it through one undo and one redo. An edit
// returns an empty string when it is accepted and a reason when it is refused.
TEST(RouteDocumentTest, EveryEditIsUndoneAndRedone) {
    using Edit = std::function<std::string(RouteDocument&)>;
    // Each entry must really alter the start route, or the comparison with the state after the
    // edit fails. Rows count from zero, and inserting at 4, the number of stops, appends. The last
    // argument of the two move calls is an offset, not a target row.
    const std::vector<std::pair<const char*, Edit>> edits = {
        {"name", [](RouteDocument& d) { return d.setStopName(1, "本町一丁目"); }},
        {"reading", [](RouteDocument& d) { return d.setReading(1, "ほんちょう"); }},
        {"ticket", [](RouteDocument& d) { return d.setTicketNumber(1, "7"); }},
        {"cell", [](RouteDocument& d) { return d.setCell(3, 1, "990"); }},
        {"insert", [](RouteDocument& d) { return d.insertStop(2); }},
        {"append", [](RouteDocument& d) { return d.insertStop(4); }},
        {"delete", [](RouteDocument& d) { return d.deleteStops(1, 2); }},
        {"move", [](RouteDocument& d) { return d.moveStop(0, 1); }},
        {"sound column", [](RouteDocument& d) { return d.setSoundColumn(0); }},
        {"info columns", [](RouteDocument& d) { return d.setInfoColumns({29}); }},
        {"paste", [](RouteDocument& d) { return d.pasteFares(1, 1, "1\t2\n3\t4\n"); }},
        {"zones",
         [](RouteDocument& d) {
             return d.fillByZones({100, 150}, 0, 3);
         }},
        {"base", [](RouteDocument& d) { return d.fillBasePlusPerZone(180, 20, 0, 0, 3); }},
        {"copy down", [](RouteDocument& d) { return d.copyRowDown(1, 3, 1, 2); }},
        {"announcement",
         [](RouteDocument& d) {
             return d.setAnnouncement(0, {"発車します。", 0, 2});
         }},
        {"insert announcement",
         [](RouteDocument& d) {
             return d.insertAnnouncement(1, {"お待たせしました。", 0, 0});
         }},
        {"delete announcement", [](RouteDocument& d) { return d.deleteAnnouncements(0, 0); }},
        {"move announcement", [](RouteDocument& d) { return d.moveAnnouncement(1, -1); }},
        {"generate", [](RouteDocument& d) { return d.generateAnnouncements(); }},
    };
    for (const auto& [what, edit] : edits) {
        SCOPED_TRACE(what);
        RouteDocument d;
        Route start = smallRoute();
        // Two entries with different texts are needed: swapping equal ones would leave the route
        // unchanged, and deleting or moving needs something to work on.
        start.announcements = {{"a", 1, 1}, {"b", 1, 1}};
        d.reset(start);
        int changes = 0;
        // Set after the reset, so that only the edit, the undo and the redo are counted below.
        d.setChangedHandler([&] { ++changes; });
        ASSERT_EQ(edit(d), "");
        // A copy, because the document's own route changes again with the undo that follows.
        const Route after = d.route();
        EXPECT_NE(after, start);
        EXPECT_TRUE(d.modified());
        EXPECT_FALSE(d.undoText().empty());
        d.undo();
        EXPECT_EQ(d.route(), start);
        EXPECT_FALSE(d.modified()) << "undone back to what was saved";
        EXPECT_TRUE(d.canRedo());
        d.redo();
        EXPECT_EQ(d.route(), after);
        // One notification each for the edit, the undo and the redo. A handler called twice for
        // one step would show up here.
        EXPECT_EQ(changes, 3);
    }
}

// Follows the saved mark through undo and a new branch. Being modified means differing from the
// saved step, so undoing past the save makes the document modified again.
TEST(RouteDocumentTest, HistoryBranchesAndKnowsTheSavedState) {
    RouteDocument d;
    d.reset(smallRoute());
    ASSERT_EQ(d.setCell(3, 1, "1"), "");
    d.markSaved();
    ASSERT_EQ(d.setCell(3, 1, "2"), "");
    EXPECT_TRUE(d.modified());
    d.undo();
    EXPECT_FALSE(d.modified());
    d.undo();
    EXPECT_TRUE(d.modified()) << "before the save";
    ASSERT_EQ(d.setCell(3, 2, "5"), "");  // a new branch drops the redo steps
    EXPECT_FALSE(d.canRedo());
    EXPECT_TRUE(d.modified()) << "the saved state can no longer be reached";
    // The same value once more is accepted with an empty reason but recorded as no step. The
    // single undo below therefore takes back the first entry of 5 and reaches the original 220 =
    // 200 + 10 * 2.
    EXPECT_EQ(d.setCell(3, 2, "5"), "");
    EXPECT_EQ(d.undoText(), "値の入力");
    d.undo();
    EXPECT_EQ(cell(d, 3, 2), 220) << "an edit that changes nothing is no step";
}

// Each refusal must give a reason that helps the user find the cause, and must leave both the
// route and the undo history as they were.
TEST(RouteDocumentTest, RefusedEditsNameTheReasonAndChangeNothing) {
    struct Case {
        const char* what;
        std::function<std::string(RouteDocument&)> edit;
        // A part of the message that must appear, not the whole text, so the wording around it may
        // change.
        const char* reasonHolds;
    };
    // Messages count stops from one while the calls count from zero, so row 4 is reported as 5.
    // The bad paste starts at row 1 and fails on its second line, hence 3行目; its second field
    // falls on ticket 2. The base of 30000 is refused although the longest ride here, three zones,
    // would cost only 30200: the limit is not judged by this route's rides alone.
    const std::vector<Case> cases = {
        {"emoji in a name", [](RouteDocument& d) { return d.setStopName(0, "駅\xF0\x9F\x9A\x8C前"); },
         "\xF0\x9F\x9A\x8C"},
        {"a rare kanji", [](RouteDocument& d) { return d.setStopName(0, "\xF0\xA0\xAE\xB7野"); }, "\xF0\xA0\xAE\xB7"},
        {"beyond 16 bits", [](RouteDocument& d) { return d.setCell(1, 1, "40000"); }, "16ビット"},
        {"not a number", [](RouteDocument& d) { return d.setCell(1, 1, "12a"); }, "12a"},
        {"ticket beyond 16 bits", [](RouteDocument& d) { return d.setTicketNumber(0, "-40000"); }, "16ビット"},
        {"no such stop", [](RouteDocument& d) { return d.setCell(4, 1, "1"); }, "5"},
        {"no such cell", [](RouteDocument& d) { return d.setCell(0, 151, "1"); }, "151"},
        {"paste past the last stop", [](RouteDocument& d) { return d.pasteFares(3, 1, "1\n2\n"); }, "最後の停留所"},
        {"paste with a bad field", [](RouteDocument& d) { return d.pasteFares(1, 1, "1\t2\n3\tx\n"); },
         "3行目・整理券2"},
        {"paste past cell 150", [](RouteDocument& d) { return d.pasteFares(0, 150, "1\t2"); }, "150"},
        {"line break in an announcement",
         [](RouteDocument& d) {
             return d.insertAnnouncement(0, {"a\nb", 0, 0});
         },
         "改行"},
        {"move past the end", [](RouteDocument& d) { return d.moveStop(3, 1); }, "5"},
        {"fares leaving 16 bits", [](RouteDocument& d) { return d.fillBasePlusPerZone(30000, 100, 0, 0, 3); },
         "16ビット"},
        {"a cap below the base fare", [](RouteDocument& d) { return d.fillBasePlusPerZone(200, 10, 150, 0, 3); },
         "上限"},
        {"a sound column among the fares", [](RouteDocument& d) { return d.setSoundColumn(4); }, "整理券 4 番"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RouteDocument d;
        d.reset(smallRoute());
        std::string reason = c.edit(d);
        EXPECT_NE(reason.find(c.reasonHolds), std::string::npos) << reason;
        // The paste with a bad field has a good line before it, so this also shows that nothing is
        // written before the whole text has been checked.
        EXPECT_EQ(d.route(), smallRoute());
        EXPECT_FALSE(d.canUndo());
    }
}

TEST(RouteDocumentTest, AtMost301Stops) {
    RouteDocument d;
    Route r;
    // One below the limit, so the first insertion succeeds and the next one fails. The paste at
    // row 301 would need a 302nd stop and is refused as well.
    r.stops.resize(300);
    d.reset(r);
    EXPECT_EQ(d.insertStop(300), "");
    EXPECT_NE(d.insertStop(0).find("301"), std::string::npos);
    EXPECT_NE(d.pasteStops(301, 0, {{editor::StopField::Name}}, "x\n").find("301"), std::string::npos);
    EXPECT_EQ(d.route().stops.size(), 301u);
}

// A stop inserted or pasted steps with the sound of the stop before it, not
// with sound 0; a ticket reaching the sound column makes it a fare column.
TEST(RouteDocumentTest, NewStopsTakeTheStepSoundOfTheStopBefore) {
    RouteDocument d;
    d.reset(smallRoute());
    ASSERT_EQ(d.insertStop(4), "");
    EXPECT_EQ(cell(d, 4, 30), 3);
    ASSERT_EQ(d.insertStop(0), "");
    EXPECT_EQ(cell(d, 0, 30), 1) << "at the top: the sound of the stop after";
    // There are six stops by now, so row 6 is a new one. It follows the stop appended above, which
    // had itself taken over sound 3.
    ASSERT_EQ(d.pasteStops(6, 0, {{editor::StopField::Name}}, "新町\n"), "");
    EXPECT_EQ(cell(d, 6, 30), 3);

    // Column 30 cannot hold both sounds and the fares of ticket 30. The fares win: the sound
    // column reads as 0, and choosing 30 again is refused.
    ASSERT_EQ(d.setTicketNumber(6, "30"), "");
    EXPECT_EQ(d.route().stepSoundColumn(), 0);
    EXPECT_TRUE(d.route().isFareColumn(30));
    EXPECT_NE(d.setSoundColumn(30).find("整理券 30 番"), std::string::npos);
}

// Plants one fault of each kind in a route that is otherwise in order, then checks single cells
// with cellIssue and the whole route with validate.
TEST(RouteDocumentTest, SuspiciousFaresAreFound) {
    Route r = smallRoute();
    r.stops[1].Cells[2] = 200;  // ticket 2 is issued here, not before
    r.stops[3].Cells[1] = 215;  // below the 220 of the stop before
    r.stops[2].Cells[2] = -5;
    r.stops[3].Cells[3] = -1;     // -1 is an ordinary value
    r.stops[3].Cells[2] = 20000;  // doubled at night: 40000
    r.stops[0].Cells[40] = 1;     // a fare for a ticket nobody holds
    EXPECT_EQ(editor::cellIssue(r, 1, 2), CellIssue::NotIssued);
    EXPECT_EQ(editor::cellIssue(r, 3, 1), CellIssue::Falls);
    EXPECT_EQ(editor::cellIssue(r, 2, 2), CellIssue::Negative);
    EXPECT_EQ(editor::cellIssue(r, 3, 3), CellIssue::None);
    // 20000 also has more than three digits, but the overflow is what gets reported: doubled it is
    // 40000, above the 32767 a cell can hold.
    EXPECT_EQ(editor::cellIssue(r, 3, 2), CellIssue::LateNightOverflow);
    EXPECT_EQ(editor::cellIssue(r, 0, 40), CellIssue::NotIssued);
    EXPECT_EQ(editor::cellIssue(r, 3, 30), CellIssue::None) << "the sound column holds no fares";
    EXPECT_EQ(editor::cellIssue(smallRoute(), 3, 1), CellIssue::None);
    // An info column holds no fares, so the value in column 40 stops being an issue. That leaves
    // four problems for validate: cells 2 and 1 of rows 1 and 3, and cell 2 of rows 2 and 3.
    r.infoColumns = {40};
    EXPECT_EQ(editor::cellIssue(r, 0, 40), CellIssue::None);

    EXPECT_TRUE(editor::validate(smallRoute()).empty());
    EXPECT_EQ(editor::validate(r).size(), 4u);

    // The board's cells have three digits: what they would light instead is
    // named, and each such fare counts as a problem.
    Route wide = smallRoute();
    wide.stops[3].Cells[1] = 1200;
    // 999 is the largest fare that fits three digits, and -1 passes as an ordinary value, so 1200
    // is the only problem in this route.
    wide.stops[3].Cells[2] = 999;
    wide.stops[3].Cells[3] = -1;
    EXPECT_EQ(editor::cellIssue(wide, 3, 1), CellIssue::BeyondBoard);
    EXPECT_EQ(editor::cellIssue(wide, 3, 2), CellIssue::None);
    EXPECT_NE(editor::describeCell(wide, 3, 1).find("「200」"), std::string::npos) << editor::describeCell(wide, 3, 1);
    ASSERT_EQ(editor::validate(wide).size(), 1u);
    EXPECT_EQ(editor::validate(wide)[0].cell, 1);
    // Thirty stops with tickets 1 to 30 make column 25 a real fare column at the last stop.
    // Otherwise the cell could be passed over for another reason than its place on the board.
    Route stored = Route{};
    stored.stops.resize(30);
    for (int i = 0; i < 30; ++i) stored.stops[static_cast<size_t>(i)].TicketNumber = static_cast<std::int16_t>(i + 1);
    stored.stops[29].Cells[25] = 1200;
    EXPECT_EQ(editor::cellIssue(stored, 29, 25), CellIssue::None) << "cells from 25 on are not on the board";
    // One stop over the limit of 301. Problems number stops from one and use row 0 for the route
    // as a whole, so the name at index 301 is reported as row 302.
    r.stops.resize(302);
    r.stops[301].StopName = "\xE2\x99\xA8\xEF\xB8\x8F";  // ♨️ with a variation selector
    auto problems = editor::validate(r);
    EXPECT_EQ(problems.front().row, 0);
    EXPECT_NE(problems.front().text.find("302"), std::string::npos);
    EXPECT_EQ(problems.back().row, 302);
    EXPECT_TRUE(editor::validate(Route{}).size() == 1);

    // An announcement read from a UTF-8 broadcast file: named by its entry.
    Route spoken = smallRoute();
    spoken.announcements = {{"次は、本町です。", 1, 1}, {"次は、ð ®·野家前です。", 1, 1}};  // 𠮷
    problems = editor::validate(spoken);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].cell, 0) << "it keeps the route from being saved";
    EXPECT_NE(problems[0].text.find("放送 2 番目"), std::string::npos) << problems[0].text;
}

TEST(RouteDocumentTest, FillHelpers) {
    RouteDocument d;
    d.reset(smallRoute());
    // The list is indexed by zones travelled, starting with zero zones, and its last value holds
    // for longer rides. With one ticket number per stop no ride covers zero zones, so 170 appears
    // nowhere.
    ASSERT_EQ(d.fillByZones({170, 190}, 0, 3), "");
    // At stop 4 (ticket 4): ticket 3 has travelled one zone, 1 and 2 more.
    EXPECT_EQ(cell(d, 3, 3), 190);
    EXPECT_EQ(cell(d, 3, 1), 190);
    EXPECT_EQ(cell(d, 1, 1), 190);
    EXPECT_EQ(cell(d, 1, 2), 0) << "ticket 2 is issued at stop 2";
    EXPECT_EQ(cell(d, 3, 30), 3) << "the sound column is no fare";

    // 初乗り is the shortest ride's fare: one zone pays the base, each zone
    // more one step more. Two stops in one zone: the ride between them (0
    // zones) pays the base too.
    Route sameZone = smallRoute();
    // The tickets are now 1, 2, 2, 3. Ticket 2 is held on arriving at the third stop although that
    // stop issues 2 again, which gives a ride of zero zones.
    sameZone.stops[2].TicketNumber = 2;
    sameZone.stops[3].TicketNumber = 3;
    d.reset(sameZone);
    ASSERT_EQ(d.fillBasePlusPerZone(160, 30, 0, 0, 3), "");
    EXPECT_EQ(cell(d, 1, 1), 160) << "one stop on";
    EXPECT_EQ(cell(d, 2, 2), 160);
    EXPECT_EQ(cell(d, 2, 1), 160);
    EXPECT_EQ(cell(d, 3, 1), 190);
    // Ticket 3 is first issued at this stop. The fill clears the 210 that smallRoute had put there
    // instead of leaving it.
    EXPECT_EQ(cell(d, 3, 3), 0);

    d.reset(smallRoute());
    ASSERT_EQ(d.fillBasePlusPerZone(100, 10, 0, 2, 2), "");
    // Two zones from ticket 1 to ticket 3: 100 for the first and 10 for the second.
    EXPECT_EQ(cell(d, 2, 1), 110);
    EXPECT_EQ(cell(d, 3, 1), 230) << "rows outside the range keep their fares";

    // The cap (上限): no ride pays more, however far.
    std::vector<int> capped;
    // The result is indexed by zones, with zero and one both paying the base. Two zones cost 190,
    // three 210, and four would cost 230 but stop at the cap.
    ASSERT_EQ(editor::basePlusPerZone(170, 20, 210, capped), "");
    EXPECT_EQ(std::vector<int>(capped.begin(), capped.begin() + 6), (std::vector<int>{170, 170, 190, 210, 210, 210}));
    EXPECT_EQ(capped.back(), 210);

    // A series continued down from its first two rows, column by column.
    Route ten;
    ten.stops.resize(6);
    ten.stops[0].Cells[40] = 100;
    ten.stops[1].Cells[40] = 120;
    ten.stops[0].Cells[41] = 5;
    ten.stops[1].Cells[41] = 4;
    d.reset(ten);
    // The step is the difference of the first two rows: 100, 120 goes on as 140, 160, 180, and 5,
    // 4 falls to 1 at row 4.
    ASSERT_EQ(d.fillSeries(0, 4, 40, 41), "");
    EXPECT_EQ(cell(d, 4, 40), 180);
    EXPECT_EQ(cell(d, 4, 41), 1);
    EXPECT_EQ(cell(d, 5, 40), 0) << "below the range";
    EXPECT_NE(d.fillSeries(0, 1, 40, 40), "") << "two rows give no room to fill";
    // The step becomes 29900, so the third row would need 59900. The whole fill is refused and
    // leaves no undo step.
    ten.stops[1].Cells[40] = 30000;
    d.reset(ten);
    EXPECT_NE(d.fillSeries(0, 4, 40, 40).find("16ビット"), std::string::npos);
    EXPECT_FALSE(d.canUndo());

    d.reset(smallRoute());
    // Row 1 is the source and rows 2 to 3 the targets, for column 1 only. With the same first and
    // last row there is no target, which is refused below.
    ASSERT_EQ(d.copyRowDown(1, 3, 1, 1), "");
    EXPECT_EQ(cell(d, 2, 1), 210);
    EXPECT_EQ(cell(d, 3, 1), 210);
    EXPECT_EQ(cell(d, 3, 2), 220);
    EXPECT_NE(d.copyRowDown(3, 3, 1, 1), "");
}

TEST(RouteDocumentTest, AnnouncementsFromTheStops) {
    RouteDocument d;
    d.reset(smallRoute());
    // The first stop gets no announcement, so four stops give three. A stop with a reading is
    // written as ｜name《reading》, and the last one is called 終点 and ends in 2 instead of 1.
    ASSERT_EQ(d.generateAnnouncements(), "");
    const std::vector<media::AnnouncementEntry> expected = {
        {"次は、本町です。", 1, 1},
        {"次は、｜市役所前《しやくしょまえ》です。", 1, 1},
        {"次は、終点、北部営業所です。", 1, 2},
    };
    EXPECT_EQ(d.route().announcements, expected);

    Route r = smallRoute();
    // Covers both ways of marking a reading: without ｜ it belongs to the kanji directly before 《,
    // here including 々, and with ｜ to everything from that mark on.
    r.announcements = {{"次は、百々橋《どどばし》です。", 1, 1}, {"次は、｜本町《ほんまち》です。", 1, 1}};
    r.stops[0].StopName = "百々橋";
    editor::readingsFromAnnouncements(r);
    EXPECT_EQ(r.stops[0].Reading, "どどばし");
    EXPECT_EQ(r.stops[1].Reading, "ほんまち");
    EXPECT_EQ(r.stops[2].Reading, "しやくしょまえ") << "a reading of its own is kept";
}

TEST(RouteDocumentTest, TabSeparatedText) {
    const editor::TextGrid grid = {{"170", "180"}, {"a\tb", "say \"hi\""}, {"", "2"}};
    const std::string text = editor::formatTsv(grid);
    // Fields holding a tab or a quote are put in quotes, with inner quotes doubled. Every row ends
    // in a line break, and reading the text back must not turn the last one into an extra row.
    EXPECT_EQ(text, "170\t180\n\"a\tb\"\t\"say \"\"hi\"\"\"\n\t2\n");
    EXPECT_EQ(editor::parseTsv(text), grid);
    EXPECT_EQ(editor::parseTsv("1\t2\r\n3\t4\r\n"), (editor::TextGrid{{"1", "2"}, {"3", "4"}}));
    EXPECT_EQ(editor::parseTsv("\"two\nlines\"\t5"), (editor::TextGrid{{"two\nlines", "5"}}));
    EXPECT_TRUE(editor::parseTsv("").empty());

    RouteDocument d;
    d.reset(smallRoute());
    // As spreadsheets copy amounts: with separators and a yen sign; an empty field is 0.
    ASSERT_EQ(d.pasteFares(2, 1,
                           "1,200\t\xC2\xA5"
                           "250\r\n\t-1\r\n"),
              "");
    EXPECT_EQ(cell(d, 2, 1), 1200);
    // The yen sign is dropped. In the pasted literal it stands apart from 250 because a hex escape
    // would otherwise take in the digits after it.
    EXPECT_EQ(cell(d, 2, 2), 250);
    EXPECT_EQ(cell(d, 3, 1), 0);
    EXPECT_EQ(cell(d, 3, 2), -1);
    d.undo();
    EXPECT_EQ(d.route(), smallRoute()) << "one paste is one step";

    using C = RouteDocument::StopColumn;
    // Says which stop field each pasted field goes to, in order. The second argument of pasteStops
    // is the position in this list where the first field lands.
    const std::vector<C> columns = {{editor::StopField::Name},
                                    {editor::StopField::Reading},
                                    {editor::StopField::Ticket},
                                    {editor::StopField::Cell, 30}};
    ASSERT_EQ(d.pasteStops(3, 0, columns, "終点\tしゅうてん\t9\t3\n延長\t\t10\t2\n"), "");
    EXPECT_EQ(d.route().stops.size(), 5u) << "a row beyond the last stop becomes a new stop";
    EXPECT_EQ(d.route().stops[3].StopName, "終点");
    EXPECT_EQ(d.route().stops[3].TicketNumber, 9);
    EXPECT_EQ(d.route().stops[4].Cells[30], 2);
    // Starting at the last of the four columns leaves room for one field, so the second runs past
    // the right edge.
    EXPECT_NE(d.pasteStops(0, 3, columns, "1\t2\n").find("右端"), std::string::npos);
}

// Finding goes through the stops' names and readings, then the
// announcements, and on from the start after the last.
TEST(RouteDocumentTest, FindingGoesOnFromTheLastPlaceFoundAndAround) {
    Route r = smallRoute();
    r.announcements = {{"次は、本町です。", 1, 1}, {"次は、市役所前です。", 1, 1}};
    using editor::Found;
    using editor::FoundIn;
    // The search begins behind the place given as after and wraps round, ending with that place
    // itself. That is why 北部 is found again where it was, while empty or absent text gives no
    // result.
    const struct {
        const char* text;
        Found after;
        std::optional<Found> found;
    } cases[] = {
        {"本町", {}, Found{FoundIn::StopName, 1}},
        {"本町", {FoundIn::StopName, 1}, Found{FoundIn::Announcement, 0}},
        {"本町", {FoundIn::Announcement, 0}, Found{FoundIn::StopName, 1}},  // around
        {"しやく", {}, Found{FoundIn::Reading, 2}},
        {"市役所", {FoundIn::StopName, 2}, Found{FoundIn::Announcement, 1}},
        {"前", {FoundIn::Reading, 3}, Found{FoundIn::Announcement, 1}},
        {"北部", {FoundIn::StopName, 3}, Found{FoundIn::StopName, 3}},  // the only place
        {"南", {}, std::nullopt},
        {"", {}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " after row " + std::to_string(c.after.row));
        EXPECT_EQ(editor::findText(r, c.text, c.after), c.found);
    }
    // With nothing to go through, the wrapping search must still come to an end.
    EXPECT_EQ(editor::findText(Route{}, "本町", {}), std::nullopt);
}

}  // namespace
