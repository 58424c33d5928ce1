// Applying the options to the display (SetProp) and the options dialog as
// the console opens it: modal, both windows disabled, OK applying what was
// changed and the stop name shown again.
#include "app/ui/Simulator.h"
#include "controls/ChimeiSurface.h"
#include "tests/support/ModalDialogs.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QColorDialog>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

using app::Simulator;
using settings::OptionKind;
using testsupport::MessageRecorder;

namespace {

// Colours are stored as 0x00BBGGRR, with red in the lowest byte. 0x00FF0000 therefore gives
// QColor(0, 0, 255), which is blue.
QColor rgb(std::int32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

using testsupport::WhenModalShows;

// Everything SetProp shapes on the display.
struct DisplayState {
    // One entry per ticket label, in the order 1 to 24, so captions[0] belongs to lblSeiriNum(1).
    std::vector<std::string> captions, faces;
    std::vector<bool> visible;
    std::vector<QColor> colours;
    std::vector<std::int32_t> cells;
    std::vector<std::int32_t> stopName;
    // The pixmap's cache key, which tells whether the same pixmap is held without comparing
    // pixels.
    qint64 picture = 0;
    bool operator==(const DisplayState&) const = default;
};

class SetPropTest : public ::testing::Test {
protected:
    void SetUp() override {
        sim = std::make_unique<Simulator>();
        sim->start();
    }

    app::Form1& d() { return sim->display(); }
    app::FrmCtl& c() { return sim->console(); }
    settings::Options& o() { return sim->options(); }
    settings::FrmOption& dlg() { return sim->optionsDialog(); }
    QColor labelColour(int i) { return d().lblSeiriNum(i)->palette().color(QPalette::WindowText); }
    // Presses near the left edge at half height, which hits the indicator of a radio button or
    // check box as well as a push button. A press further right could miss a radio button with a
    // short text.
    void click(QAbstractButton* b) { QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, b->height() / 2)); }

    DisplayState state() {
        DisplayState s;
        for (int i = 1; i <= 24; ++i) {
            QLabel* l = d().lblSeiriNum(i);
            s.captions.push_back(l->text().toStdString());
            s.faces.push_back(l->font().family().toStdString());
            // Asks whether the label would show if the display were shown, so the answer does not
            // depend on the window being on screen.
            s.visible.push_back(l->isVisibleTo(&d()));
            s.colours.push_back(labelColour(i));
        }
        // Appends three colours per cell. With 24 fare cells and 2 clock cells the vector ends
        // with 78 values, and its order is the same on every call, so two states can be compared
        // directly.
        auto cell = [&s](const controls::Y_Degit* g) {
            s.cells.insert(s.cells.end(), {g->BackColor(), g->BaseForeColor(), g->DegitForeColor()});
        };
        for (int i = 1; i <= 24; ++i) cell(d().Degit(i));
        for (int i = 0; i < 2; ++i) cell(d().TimeDegit(i));
        controls::ChimeiCtl_C2* ch = d().ChimeiCtl();
        s.stopName = {ch->BackColor(),   ch->ForeColor(),    ch->FontMode(),        ch->FontBold(),
                      ch->TsugiwaMode(), ch->TsugiwaColor(), ch->TsugiwaFontMode(), ch->TsugiwaBold()};
        s.picture = d().picture().cacheKey();
        return s;
    }

    // Every option's value, for the proof that applying changes none.
    std::vector<std::string> optionValues() {
        std::vector<std::string> v;
        for (const settings::OptionKey& k : settings::allOptions()) {
            // Text and date options are read as strings and the other kinds as numbers turned into
            // strings, so one list can hold them all.
            OptionKind kind = settings::kindOf(k.control);
            v.push_back(kind == OptionKind::Text || kind == OptionKind::DateText ? o().text(k)
                                                                                 : std::to_string(o().value(k)));
        }
        return v;
    }

    MessageRecorder messages;
    std::unique_ptr<Simulator> sim;
};

TEST_F(SetPropTest, FirstStartGivesTheStopNameControlNoFontOrPrefixChoice) {
    // Combo3, Combo5 and Combo6 have no selection without a settings file.
    EXPECT_EQ(d().ChimeiCtl()->FontMode(), -1);
    // -1 is the value of a combo box without a selection, and both font modes take it over as it
    // is.
    EXPECT_EQ(d().ChimeiCtl()->TsugiwaFontMode(), -1);
    // A value other than 0 is set first. Otherwise the 0 expected below could be one that SetProp
    // had left alone.
    d().ChimeiCtl()->setTsugiwaMode(2);
    sim->SetProp();
    EXPECT_EQ(d().ChimeiCtl()->TsugiwaMode(), 0);  // -1 is stored as 0 by the control

    o().setCombo3(4);
    o().setCombo5(3);
    o().setCombo6(2);
    // Bold for the stop name and bold for the prefix are separate choices: this one must reach
    // FontBold and leave TsugiwaBold false.
    o().setCheck4(1);
    sim->SetProp();
    EXPECT_EQ(d().ChimeiCtl()->FontMode(), 4);
    EXPECT_EQ(d().ChimeiCtl()->TsugiwaFontMode(), 3);
    EXPECT_EQ(d().ChimeiCtl()->TsugiwaMode(), 2);
    EXPECT_TRUE(d().ChimeiCtl()->FontBold());
    EXPECT_FALSE(d().ChimeiCtl()->TsugiwaBold());
}

TEST_F(SetPropTest, ApplyingTwiceLeavesTheDisplayAsAfterOnceAndChangesNoOption) {
    o().setCombo2(7);
    o().setCheck2(1);
    o().setCommand8(2, 0x000000FF);
    o().setCommand9(0, 0x00112233);
    // Chooses backlight state 2, so the labels take their colour from Command5(2), as the last
    // line of the test expects.
    c().Option4(2)->click();
    const std::vector<std::string> before = optionValues();
    sim->SetProp();
    const DisplayState once = state();
    sim->SetProp();
    // A second run must add nothing: any value that SetProp built on the display's current state
    // instead of the options would differ here.
    EXPECT_EQ(state(), once);
    EXPECT_EQ(optionValues(), before);
    // Label style 7 words the first label differently from the numbered ones and writes 2 as two
    // full-width digits.
    EXPECT_EQ(once.captions[0], "券なし");
    EXPECT_EQ(once.captions[1], "０２");
    // One digit colour serves the fare cells and the clock cells; the last of each group is
    // checked.
    EXPECT_EQ(d().Degit(24)->DegitForeColor(), 0x000000FF);
    EXPECT_EQ(d().TimeDegit(1)->DegitForeColor(), 0x000000FF);
    EXPECT_EQ(d().ChimeiCtl()->BackColor(), 0x00112233);
    EXPECT_EQ(labelColour(5), rgb(o().Command5(2)));
}

TEST_F(SetPropTest, HiddenLabelsStillTakeTheirCaptionsAndColour) {
    o().setCheck1(0);
    o().setCombo2(3);
    o().setCommand5(0, 0x00FF0000);
    sim->SetProp();
    for (int i = 1; i <= 24; ++i) EXPECT_FALSE(d().lblSeiriNum(i)->isVisibleTo(&d())) << i;
    // The caption is set although the labels are hidden, so a label that is shown later cannot
    // appear with the text of an older style.
    EXPECT_EQ(d().lblSeiriNum(1)->text(), "な し");
    EXPECT_EQ(labelColour(1), QColor(0, 0, 255));

    o().setCheck1(1);
    sim->SetProp();
    for (int i = 1; i <= 24; ++i) EXPECT_TRUE(d().lblSeiriNum(i)->isVisibleTo(&d())) << i;
    EXPECT_EQ(d().lblSeiriNum(24)->text(), "２４");
    EXPECT_EQ(labelColour(24), QColor(0, 0, 255));
}

TEST_F(SetPropTest, SettingsButtonShowsTheDialogModallyAndOkAppliesTheBacklightState) {
    const std::string dir = testsupport::makeTempDir();
    const std::string panel = dir + "/on1.bmp";
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(QColor(10, 200, 10));
    ASSERT_TRUE(picture.save(QString::fromStdString(panel), "BMP"));
    // The state is chosen before the dialog opens, so OK has to apply the entries with index 1:
    // the label colour and the panel picture set below.
    click(c().Option4(1));  // ON1

    // Set inside the handler and asserted after the click. Without it the test could pass with
    // none of the checks in the handler having run.
    bool ran = false;
    WhenModalShows options([&](QDialog* shown) {
        ran = true;
        EXPECT_EQ(shown, &dlg());
        EXPECT_FALSE(d().isEnabled());
        EXPECT_FALSE(c().isEnabled());
        // In 0x00804020 the low byte 0x20 is red, 0x40 green and 0x80 blue, which gives the
        // QColor(0x20, 0x40, 0x80) expected before and after OK.
        o().setCommand5(1, 0x00804020);
        o().setOption3(1, true);
        o().setOption3(2, true);
        o().setTxtSelectPanel(1, panel);
        // Nothing reaches the display before OK.
        EXPECT_NE(labelColour(3), QColor(0x20, 0x40, 0x80));
        click(dlg().Command4());
    });
    // This click returns once the dialog is closed, so the handler above has run by the next line.
    click(c().Command4());
    ASSERT_TRUE(ran);
    EXPECT_FALSE(dlg().isVisible());
    EXPECT_TRUE(d().isEnabled());
    EXPECT_TRUE(c().isEnabled());
    EXPECT_EQ(labelColour(3), QColor(0x20, 0x40, 0x80));
    // The panel file was filled with one colour, so a single pixel inside its 40 by 30 area shows
    // that this picture was loaded.
    EXPECT_EQ(d().picture().toImage().pixelColor(5, 5), QColor(10, 200, 10));
    EXPECT_TRUE(messages.messages().empty());
    std::filesystem::remove_all(dir);
}

TEST_F(SetPropTest, PreviewDigitFollowsTheColourAtOnceWhileTheFareCellsWaitForOk) {
    const std::int32_t before = d().Degit(1)->DegitForeColor();
    WhenModalShows options([&](QDialog*) {
        click(dlg().Option1(2));
        // The colour picker opens from within the options dialog, so its handler is set up while
        // the outer one is still running and before the button that opens the picker is clicked.
        WhenModalShows colour([&](QDialog* picker) {
            qobject_cast<QColorDialog*>(picker)->setCurrentColor(QColor(1, 2, 3));
            picker->accept();
        });
        click(dlg().Command8(2));
        EXPECT_TRUE(colour.ran());
        // QColor(1, 2, 3) is stored with red lowest, as 0x00030201. The dialog's own preview digit
        // has it at once, while the fare cell keeps the old colour until OK.
        EXPECT_EQ(dlg().Y_Degit1()->DegitForeColor(), 0x00030201);
        EXPECT_EQ(d().Degit(1)->DegitForeColor(), before);
        click(dlg().Command4());
    });
    click(c().Command4());
    ASSERT_TRUE(options.ran());
    for (int i = 1; i <= 24; ++i) EXPECT_EQ(d().Degit(i)->DegitForeColor(), 0x00030201) << i;
}

TEST_F(SetPropTest, AfterOkTheDisplayShowsWhatDispDataShowsForTheCurrentRow) {
    const std::string routes = testsupport::sourceDir() + "/samples/routes";
    o().setText2(0, routes);
    o().setText2(1, routes);
    // What the strip shows for a text in the options chosen below.
    auto strip = [this](const std::string& text, std::int16_t tsugiwa) {
        // A separate control draws the expected image. The red text colour is written out instead
        // of read from the display, so a display that missed the new colour gives a different
        // picture.
        controls::ChimeiCtl_C2 ref;
        const controls::ChimeiCtl_C2& shown = *d().ChimeiCtl();
        ref.setBackColor(shown.BackColor());
        ref.setForeColor(0x000000FF);
        ref.setFontMode(shown.FontMode());
        ref.setTsugiwaColor(shown.TsugiwaColor());
        ref.setTsugiwaFontMode(shown.TsugiwaFontMode());
        ref.setTsugiwaMode(tsugiwa);
        // With an empty text no name is set at all, so the result is a strip that has not been
        // given a name.
        if (!text.empty()) ref.SetChimei(text);
        return ref.Picture1()->image();
    };
    auto faces = [this] {
        std::vector<QImage> f;
        for (int i = 1; i <= 24; ++i) f.push_back(d().Degit(i)->face());
        return f;
    };
    // Changes the name colour and the prefix through the dialog and closes it with OK. A failed
    // assertion in here leaves just this lambda, and the test goes on.
    auto okWithRedNamesAndPrefix = [this] {
        WhenModalShows options([&](QDialog*) {
            o().setCommand9(1, 0x000000FF);  // red text
            o().setCombo6(2);
            click(dlg().Command4());
        });
        click(c().Command4());
        ASSERT_TRUE(options.ran());
    };
    // Zero mode 1 lights an empty cell as "0" whenever it is redrawn.
    for (int i = 1; i <= 24; ++i) d().Degit(i)->setZeroMode(1);

    // Nothing loaded: the strip and the cells stay blank.
    std::vector<QImage> blank = faces();
    // If OK redrew the empty cells, zero mode 1 would light zeros and the faces would differ from
    // those taken before.
    okWithRedNamesAndPrefix();
    EXPECT_EQ(d().ChimeiCtl()->Picture1()->image(), strip("", 0));
    EXPECT_EQ(faces(), blank);

    // Row 2: the name with the prefix chosen.
    for (int k : {10, 1, 2, 11, 2}) click(c().CommandButton1(k));  // route 12, section 2
    click(c().Command1(1));
    ASSERT_TRUE(messages.messages().empty());
    okWithRedNamesAndPrefix();
    // The prefix mode is 2 here, the value chosen in Combo6, because the current row is not the
    // first.
    EXPECT_EQ(d().ChimeiCtl()->Picture1()->image(), strip(sim->logic().CurrentStopName(), 2));

    // Row 1: never 「次は」.
    click(c().Command2(0));
    // CurrentIndex counts from 0, so 0 is row 1. Combo6 stays at 2, yet the strip is expected with
    // mode 0.
    ASSERT_EQ(sim->logic().state().CurrentIndex, 0);
    okWithRedNamesAndPrefix();
    EXPECT_EQ(d().ChimeiCtl()->Picture1()->image(), strip(sim->logic().CurrentStopName(), 0));

    // 表示消去 held: the display stays blank, strip and cells.
    click(c().Check1());
    // Taken again after the clearing, because the cells held fares in between and these are the
    // faces OK must leave alone.
    blank = faces();
    okWithRedNamesAndPrefix();
    EXPECT_EQ(d().ChimeiCtl()->Picture1()->image(), strip("", 0));
    EXPECT_EQ(faces(), blank);
    EXPECT_TRUE(messages.messages().empty());
}

}  // namespace
