// The options model: values after start-up, list items, refused values,
// option groups, the controls that follow others and change notification.
#include "settings/Options.h"

#include "platform/Clock.h"
#include "platform/Errors.h"

#include "tests/support/TestSupport.h"
#include "tests/support/Seams.h"
#include <gtest/gtest.h>

#include <set>

using settings::OptionControl;
using settings::OptionKey;
using settings::Options;

using testsupport::errorOf;

namespace {}  // namespace

TEST(OptionsInitial, ValuesAfterStartUpWithoutSettingsFile) {
    // The clock must be fixed before the Options object is made, since Label10 takes the day's
    // date at construction.
    testsupport::ScopedClock clock({2009, 1, 5, 10, 20, 30});
    Options o;
    for (int i = 0; i < 2; ++i) EXPECT_EQ(o.Text2(i), "");
    EXPECT_EQ(o.Check1(), 1);
    EXPECT_EQ(o.Command5(0), 0x008000);
    EXPECT_EQ(o.Command5(1), 0x00C000);
    EXPECT_EQ(o.Command5(2), 0x00C000);
    EXPECT_EQ(o.Combo2(), 0);
    EXPECT_EQ(o.Check2(), 0);
    // Option3 has four pairs of buttons: 0 and 1, 7 and 6, 3 and 2, 4 and 5. The first of each
    // pair starts on, so in two of them it is the higher index.
    for (int i : {0, 7, 3, 4}) EXPECT_TRUE(o.Option3(i)) << i;
    for (int i : {1, 6, 2, 5}) EXPECT_FALSE(o.Option3(i)) << i;
    EXPECT_EQ(o.Command8(0), 8421504);
    EXPECT_EQ(o.Command8(1), 9868950);
    EXPECT_EQ(o.Command8(2), 7525112);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(o.Check3(i), 0) << i;
        EXPECT_EQ(o.Combo4(i), 0) << i;
    }
    EXPECT_EQ(o.Command9(0), 8421504);
    EXPECT_EQ(o.Command9(1), 0x00FFFF);
    EXPECT_EQ(o.Command9(2), 0x00FFFF);
    // -1 means that no item is chosen, unlike Combo2 and Combo4, which start on their first item,
    // 0.
    EXPECT_EQ(o.Combo3(), -1);
    EXPECT_EQ(o.Combo5(), -1);
    EXPECT_EQ(o.Combo6(), -1);
    EXPECT_EQ(o.Check4(), 0);
    EXPECT_EQ(o.Check5(), 0);
    // There is no txtSelectSound(2); asking for it is an error, which is why loops over this
    // control list their indexes.
    for (int i : {0, 1, 3, 4, 5, 6, 7, 8, 9, 10}) EXPECT_EQ(o.txtSelectSound(i), "") << i;
    // Option6 starts with its second button on, while the groups of Option2, Option4 and Option7
    // start with their first.
    EXPECT_TRUE(o.Option6(1));
    EXPECT_FALSE(o.Option6(0));
    EXPECT_TRUE(o.Option2(0));
    EXPECT_TRUE(o.Option2(2));
    EXPECT_TRUE(o.Option7(0));
    EXPECT_EQ(o.Combo1(), 0);
    EXPECT_EQ(o.chkUseSeiriPrev(), 0);
    EXPECT_EQ(o.txtSeiriPlgDir(), "");
    EXPECT_TRUE(o.Option4(0));
    EXPECT_FALSE(o.Option4(1));
    EXPECT_FALSE(o.Option4(2));
    EXPECT_EQ(o.Label10(), "2009/01/05");
}

TEST(OptionsInitial, EveryOptionListedOnceInFileOrder) {
    const auto& all = settings::allOptions();
    ASSERT_EQ(all.size(), 65u);
    std::set<std::string> names;
    std::size_t elements = 0;
    // Counts the elements that exist by walking the control enumeration up to Label10, so a
    // control added after Label10 would be missed here. elementCount gives the index range and
    // optionExists leaves out its gaps.
    for (int c = 0; c <= static_cast<int>(OptionControl::Label10); ++c) {
        auto control = static_cast<OptionControl>(c);
        for (int i = 0; i < settings::elementCount(control); ++i)
            elements += settings::optionExists({control, i}) ? 1 : 0;
    }
    for (const auto& k : all) {
        EXPECT_TRUE(settings::optionExists(k)) << settings::optionName(k);
        names.insert(settings::optionName(k));
    }
    // The set folds repeated names into one, so the sizes match only if the list reaches each
    // existing element.
    EXPECT_EQ(names.size(), elements);
    // File order is not index order. The two Text2, Check1, three Command5, Combo2, Check2,
    // Option3(0) and Option3(1) take places 0 to 9, and then Option3(7) comes before Option3(6).
    EXPECT_EQ(settings::optionName(all[10]), "Option3(7)");
    EXPECT_EQ(settings::optionName(all.back()), "Label10");
}

TEST(OptionsInitial, PanelDefaultsRestoreLabelOptions) {
    Options o;
    o.setCheck1(0);
    o.setCommand5(1, 0x123456);
    // Puts back the panel's label options without a new object; both values changed above must
    // return to those of a fresh start.
    o.setPanelDefaultOptions();
    EXPECT_EQ(o.Check1(), 1);
    EXPECT_EQ(o.Command5(1), 0x00C000);
}

TEST(OptionsItems, ListsHoldTheirItems) {
    Options o;
    const auto& c2 = o.items({OptionControl::Combo2});
    ASSERT_EQ(c2.size(), 12u);
    EXPECT_EQ(c2[0], "1,2,3... 24 （既定の表示）");
    EXPECT_EQ(c2[1], "0,1,2... 23");
    EXPECT_EQ(c2[2], "「なし」、1,2... 23");
    EXPECT_EQ(c2[9], "「券無し」、2,3... 24");
    EXPECT_EQ(c2[11], "(無地)、2,3... 24");

    // Combo4 has two kinds of list. Elements 0 to 3 offer the 24 cells, element 4 offers 150 data
    // columns, as Combo1 does. Item i reads i + 1, so index 9 shows "10".
    for (int i = 0; i < 4; ++i) {
        const auto& cells = o.items({OptionControl::Combo4, i});
        ASSERT_EQ(cells.size(), 24u);
        EXPECT_EQ(cells.front(), "1");
        EXPECT_EQ(cells.back(), "24");
    }
    for (OptionKey k : {OptionKey{OptionControl::Combo4, 4}, OptionKey{OptionControl::Combo1}}) {
        const auto& cols = o.items(k);
        ASSERT_EQ(cols.size(), 150u);
        EXPECT_EQ(cols[9], "10");
        EXPECT_EQ(cols.back(), "150");
    }
    EXPECT_EQ(o.items({OptionControl::Combo3}),
              (std::vector<std::string>{"ゴシック体", "明朝体", "漢字はゴシック、それ以外は明朝",
                                        "漢字は明朝、それ以外はゴシック", "英数字はゴシック、それ以外は明朝"}));
    EXPECT_EQ(o.items({OptionControl::Combo6}),
              (std::vector<std::string>{"「次は」表示なし", "「次は」を表示（「は」が小さい）",
                                        "「次は」を表示（同じ大きさ）"}));
    EXPECT_EQ(o.items({OptionControl::Combo5}), (std::vector<std::string>{"すべてゴシック体", "「は」だけ明朝体",
                                                                          "すべて明朝体", "「は」だけゴシック体"}));
    // A control without a list gives an empty one rather than an error.
    EXPECT_TRUE(o.items({OptionControl::Check1}).empty());
}

TEST(OptionsValues, IndexRangeAndRefusedValuesKeepTheOldValue) {
    struct Case {
        OptionKey key;
        // The highest index accepted, one less than the number of items: 11 for the 12 items of
        // Combo2, 149 for the 150 columns.
        int last;
    };
    const Case cases[] = {
        {{OptionControl::Combo2}, 11},     {{OptionControl::Combo4, 0}, 23}, {{OptionControl::Combo4, 3}, 23},
        {{OptionControl::Combo4, 4}, 149}, {{OptionControl::Combo3}, 4},     {{OptionControl::Combo6}, 2},
        {{OptionControl::Combo5}, 3},      {{OptionControl::Combo1}, 149},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(settings::optionName(c.key));
        Options o;
        o.setValue(c.key, c.last);
        EXPECT_EQ(o.value(c.key), c.last);
        // -1 is allowed and clears the choice; the first value refused on the low side is -2.
        o.setValue(c.key, -1);
        EXPECT_EQ(o.value(c.key), -1);
        // Sets a valid index that differs from both refused ones, so the last check can tell that
        // neither attempt changed it.
        o.setValue(c.key, 1);
        EXPECT_EQ(errorOf([&] { o.setValue(c.key, c.last + 1); }), 380);
        EXPECT_EQ(errorOf([&] { o.setValue(c.key, -2); }), 380);
        EXPECT_EQ(o.value(c.key), 1);
    }

    Options o;
    // Check boxes take 0 or 1; a 2 is refused with the same error as an index out of range.
    EXPECT_EQ(errorOf([&] { o.setCheck3(2, 2); }), 380);
    EXPECT_EQ(o.Check3(2), 0);
    // An element that does not exist gives 9, for reading as well as writing. That covers indexes
    // past the end and the gap at 2.
    EXPECT_EQ(errorOf([&] { o.setText2(2, "x"); }), 9);
    EXPECT_EQ(errorOf([&] { o.txtSelectSound(11); }), 9);
    EXPECT_EQ(errorOf([&] { o.setTxtSelectSound(2, "x"); }), 9);
    // 13 is the error for the wrong kind of access: a text option read as a number, or a list
    // option given a text.
    EXPECT_EQ(errorOf([&] { o.value({OptionControl::Label10}); }), 13);
    EXPECT_EQ(errorOf([&] { o.setText({OptionControl::Combo1}, "1"); }), 13);
    o.setCommand9(1, 0x00123456);
    EXPECT_EQ(o.Command9(1), 0x00123456);
}

TEST(OptionsGroups, ExactlyOneButtonOnInEachGroup) {
    Options o;
    // Each group of Option3 is independent of the others.
    o.setOption3(6, true);
    EXPECT_TRUE(o.Option3(6));
    EXPECT_FALSE(o.Option3(7));
    EXPECT_TRUE(o.Option3(0));
    EXPECT_TRUE(o.Option3(3));
    // Turning the chosen button off directly keeps it on.
    o.setOption3(6, false);
    EXPECT_TRUE(o.Option3(6));
    // Read as a number, a button that is on gives -1 and one that is off gives 0, the form in
    // which the settings file stores them.
    EXPECT_EQ(o.value({OptionControl::Option3, 6}), -1);
    EXPECT_EQ(o.value({OptionControl::Option3, 7}), 0);

    // Option4 is one group of three, so choosing one button has to turn off whichever of the other
    // two was on.
    o.setOption4(2, true);
    EXPECT_FALSE(o.Option4(0));
    EXPECT_FALSE(o.Option4(1));
    EXPECT_TRUE(o.Option4(2));

    // Option2 holds two groups: the step sound and the pre-broadcast sound.
    o.setOption2(3, true);
    EXPECT_TRUE(o.Option2(0));
    EXPECT_TRUE(o.Option2(3));
    EXPECT_FALSE(o.Option2(2));

    // Buttons set one by one as the settings file stores them, in file order.
    Options p;
    // The file may name the button that is off first. Writing 0 to it changes nothing, and the -1
    // that follows decides the group.
    for (auto [i, v] : {std::pair{0, 0}, {1, -1}}) p.setValue({OptionControl::Option6, i}, v);
    EXPECT_TRUE(p.Option6(1));
    // The other way round, the -1 on button 0 already turns button 1 off, so the 0 written to
    // button 1 afterwards must not disturb the choice.
    for (auto [i, v] : {std::pair{0, -1}, {1, 0}}) p.setValue({OptionControl::Option6, i}, v);
    EXPECT_TRUE(p.Option6(0));
    EXPECT_FALSE(p.Option6(1));
}

TEST(OptionsRules, DependentControlsFollowProgrammaticChanges) {
    Options o;
    EXPECT_TRUE(o.frame3Enabled());
    o.setCheck1(0);
    EXPECT_FALSE(o.frame3Enabled());

    for (int i = 0; i < 5; ++i) EXPECT_FALSE(o.combo4Enabled(i));
    EXPECT_FALSE(o.check3_4Enabled());
    // Check3(0) enables two things, its own cell list and Check3(4). The other cell lists stay
    // off.
    o.setCheck3(0, 1);
    EXPECT_TRUE(o.combo4Enabled(0));
    EXPECT_TRUE(o.check3_4Enabled());
    EXPECT_FALSE(o.combo4Enabled(1));
    // Check3(3) enables its cell list and also Combo4(4), the data column. Combo4(4) therefore
    // follows Check3(3) and not Check3(4), although the indexes suggest otherwise.
    o.setCheck3(3, 1);
    EXPECT_TRUE(o.combo4Enabled(3));
    EXPECT_TRUE(o.combo4Enabled(4));
    EXPECT_FALSE(o.combo4Enabled(2));
    // Check3(4) only follows; its own value stays when Check3(0) goes off.
    o.setCheck3(4, 1);
    o.setCheck3(0, 0);
    EXPECT_FALSE(o.check3_4Enabled());
    EXPECT_EQ(o.Check3(4), 1);
    // Check3(4) itself enables nothing.
    EXPECT_FALSE(o.combo4Enabled(0));

    EXPECT_FALSE(o.frame10And7Visible());
    o.setChkUseSeiriPrev(1);
    EXPECT_TRUE(o.frame10And7Visible());

    EXPECT_FALSE(o.frame6Visible());
    o.setOption3(1, true);
    EXPECT_TRUE(o.frame6Visible());
    // Frame 6 is hidden by choosing the other button of the pair, as Option3(1) cannot be turned
    // off directly.
    o.setOption3(0, true);
    EXPECT_FALSE(o.frame6Visible());
}

TEST(OptionsNotify, ReportsEachRealChange) {
    Options o;
    std::vector<std::string> seen;
    // Notes each change as name=value, with the length in place of the value for text options,
    // since value() fails on those.
    auto id = o.addListener([&](const OptionKey& k) {
        // The model is already in its new state when a listener runs.
        seen.push_back(settings::optionName(k) + "=" +
                       std::to_string(settings::kindOf(k.control) == settings::OptionKind::Text
                                          ? static_cast<int>(o.text(k).size())
                                          : o.value(k)));
    });
    o.setCheck3(1, 1);
    o.setCheck3(1, 1);      // unchanged: nothing reported
    o.setOption4(1, true);  // off-button first, then the new one
    o.setOption4(1, true);
    o.setText2(0, "abc");
    o.setCombo6(2);
    try {
        // Index 3 is one past the last item of Combo6. The refused value throws, and no listener
        // may hear of it.
        o.setCombo6(3);
    } catch (const platform::RuntimeError&) {}
    // Nine calls give five entries. The repeated calls and the refused one add nothing, and the
    // change of Option4 shows up as two: 0 for the button that goes off, then -1 for the new one.
    EXPECT_EQ(seen,
              (std::vector<std::string>{"Check3(1)=1", "Option4(0)=0", "Option4(1)=-1", "Text2(0)=3", "Combo6=2"}));

    // A listener may remove itself while it runs; others still hear the change.
    int second = 0;
    Options::ListenerId self = 0;
    // self is captured by reference because the id is known only after addListener returns. The
    // listener first runs at the change below, when self already holds it.
    self = o.addListener([&](const OptionKey&) { o.removeListener(self); });
    o.addListener([&](const OptionKey&) { ++second; });
    // Without the first listener, the two changes of Check5 add nothing to seen, which still has
    // five entries at the end.
    o.removeListener(id);
    o.setCheck5(1);
    o.setCheck5(0);
    // The counting listener was added after the one that removes itself. It must be called for the
    // first change, during which the list shrinks, and again for the second.
    EXPECT_EQ(second, 2);
    EXPECT_EQ(seen.size(), 5u);
}

// The names the logic reads by stand for the right controls: each option is
// set through its control name and read back through its meaning.
TEST(OptionsMeaning, ReadableNamesReadTheirControls) {
    Options o;
    o.setText2(0, "fares");
    o.setText2(1, "broadcasts");
    EXPECT_EQ(o.fareFolder(), "fares");
    EXPECT_EQ(o.broadcastFolder(), "broadcasts");

    // Each control gets its own base and each element its own offset, so a name that reads the
    // wrong control or index returns a different number.
    for (int i = 0; i < 3; ++i) {
        o.setCommand8(i, 0x10 + i);
        o.setCommand9(i, 0x20 + i);
        o.setCommand5(i, 0x30 + i);
    }
    EXPECT_EQ((std::vector<int>{o.digitBackColour(), o.digitUnlitColour(), o.digitLitColour()}),
              (std::vector<int>{0x10, 0x11, 0x12}));
    EXPECT_EQ((std::vector<int>{o.stopNameBackColour(), o.stopNameTextColour(), o.tsugiwaColour()}),
              (std::vector<int>{0x20, 0x21, 0x22}));
    EXPECT_EQ(o.ticketLabelColour(2), 0x32);

    // The user's picture of each state is chosen by its own group: OFF
    // Option3(6), ON1 Option3(2), ON2 Option3(5).
    o.setOption3(1, true);
    o.setOption3(6, true);
    // Button 3 is the other half of the pair that holds button 2, so ON1 keeps the built-in
    // picture and the middle answer below is false.
    o.setOption3(3, true);
    o.setOption3(5, true);
    EXPECT_TRUE(o.panelPerState());
    EXPECT_EQ((std::vector<bool>{o.userPanelChosen(0), o.userPanelChosen(1), o.userPanelChosen(2)}),
              (std::vector<bool>{true, false, true}));

    for (int i : {0, 1, 3, 4, 5, 6, 7, 8, 9, 10}) o.setTxtSelectSound(i, "s" + std::to_string(i));
    EXPECT_EQ(o.routeSettingSound(), "s0");
    EXPECT_EQ(o.resetSound(), "s1");
    EXPECT_EQ(o.preBroadcastSound(), "s3");
    // The flag sounds follow directly on the sound they belong to: flag n is txtSelectSound(3 + n)
    // before the broadcast and txtSelectSound(7 + n) for a step, so flag 3 gives 6 and 10.
    EXPECT_EQ(o.preBroadcastFlagSound(1), "s4");
    EXPECT_EQ(o.preBroadcastFlagSound(3), "s6");
    EXPECT_EQ(o.stepSound(), "s7");
    EXPECT_EQ(o.stepFlagSound(1), "s8");
    EXPECT_EQ(o.stepFlagSound(3), "s10");

    // Check3(2) shows the info number of state 2, while Check3(4) only makes the numbers count
    // from zero.
    o.setCheck3(2, 1);
    o.setCheck3(4, 1);
    o.setCombo4(2, 7);
    o.setCombo4(4, 99);
    EXPECT_EQ((std::vector<bool>{o.infoNumberShown(0), o.infoNumberShown(2), o.infoNumberCountsFromZero()}),
              (std::vector<bool>{false, true, true}));
    // The index is returned, not the number shown in the list: 7 stands for the item "8".
    EXPECT_EQ(o.infoNumberCell(2), 7);
    EXPECT_EQ(o.infoDataColumn(), 99);

    o.setOption4(2, true);
    o.setLabel10("2030/04/01");
    // The three ways to date a ticket are one group, so choosing the fixed date makes the other
    // two answers false.
    EXPECT_TRUE(o.ticketDateFixed());
    EXPECT_FALSE(o.ticketDateFromSystem() || o.ticketDateKept());
    EXPECT_EQ(o.fixedTicketDate(), "2030/04/01");
}
