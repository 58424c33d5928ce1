// The options dialog driven as a user drives it: page buttons, check boxes
// and option buttons clicked, pickers answered, OK pressed; and the same
// dialog following changes that reach the options from elsewhere (the
// settings file sets them through the options model).
#include "controls/Y_Degit.h"
#include "settings/ui/FrmOption.h"
#include "tests/support/FakeXdgOpen.h"
#include "tests/support/ModalDialogs.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QColorDialog>
#include <QFileDialog>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

using settings::FrmOption;
using settings::OptionControl;
using testsupport::MessageRecorder;
namespace fs = std::filesystem;

namespace {

using testsupport::typeIn;
using testsupport::WhenModalShows;

// Picks `path` in a file or folder picker and accepts it.
std::function<void(QDialog*)> pick(const QString& path) {
    // The path is captured by value because the returned function runs later, when the picker
    // shows. A failed ASSERT_NE returns from this lambda only, so the picker is then neither
    // accepted nor rejected by it.
    return [path](QDialog* shown) {
        auto* d = qobject_cast<QFileDialog*>(shown);
        ASSERT_NE(d, nullptr);
        testsupport::typeFileName(d, path);
        shown->accept();
    };
}

std::string samplePlugin(const std::string& name) { return testsupport::sourceDir() + "/samples/plugins/" + name; }

// Each test gets a fresh dialog bound to its own options, so a test can change a value on one side
// and read it on the other. Tests that need files share one temporary folder per test, made on the
// first tempFile call.
class FrmOptionTest : public ::testing::Test {
protected:
    // An empty dir means that the test made no files. The fixture's members, the dialog among
    // them, still exist while the folder is being removed.
    void TearDown() override {
        if (!dir.empty()) fs::remove_all(dir);
    }
    // The first call makes the folder and later calls reuse it. The name may hold a subfolder, as
    // in "sub/chime.wav", as long as the test has created that subfolder first.
    QString tempFile(const std::string& name, const std::string& bytes) {
        if (dir.empty()) dir = testsupport::makeTempDir();
        testsupport::writeFile(dir + "/" + name, bytes);
        return QString::fromStdString(dir + "/" + name);
    }
    // The dialog is shown before the page button is pressed, so the mouse clicks that follow land
    // on visible widgets. Calling it again with another number just changes the page.
    void showPage(int page) {
        dialog.show();
        dialog.Option1(page)->click();
    }
    // Check boxes and option buttons react only over their indicator and caption, so the centre of
    // a wide one with a short caption could miss. Six pixels from the left edge, at half height,
    // hits the indicator.
    void click(QAbstractButton* b) { QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, b->height() / 2)); }

    // The order of the members matters: the dialog is built from a reference to options, so
    // options must be declared before it. Destruction runs backwards, so the dialog goes first,
    // while options and the recorder still exist.
    MessageRecorder messages;
    settings::Options options;
    FrmOption dialog{options};
    std::string dir;
};

TEST_F(FrmOptionTest, WindowAndPageCaptionsAreTheProgramsOwn) {
    EXPECT_EQ(dialog.windowTitle(), "オプション");
    // Its close is OK; without the hint some window managers refuse both
    // the title bar's close and Alt+F4.
    EXPECT_TRUE(dialog.windowFlags() & Qt::WindowCloseButtonHint);
    // The mask covers both the minimise and the maximise hint, and the result is false only when
    // neither is set.
    EXPECT_FALSE(dialog.windowFlags() & Qt::WindowMinMaxButtonsHint);
    // Buttons 0 and 5 break their captions with full-width blanks.
    const char* buttons[6] = {"運賃データと\u3000放送用データ",
                              "パネルと整理券番号表示",
                              "デジタル部品と情報用数字",
                              "停名の設定",
                              "サウンド",
                              "\u3000\u3000整理券\u3000\u3000\u3000プレビュー"};
    const char* frames[6] = {"運賃データと放送用データ",
                             "パネルと整理券番号表示",
                             "デジタル部品と情報用数字",
                             "停名の設定",
                             "サウンド（鳴らさなくてもいい項目にはファイル名を入れないで下さい）",
                             "整理券プレビュー"};
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(dialog.Option1(i)->text(), QString::fromUtf8(buttons[i]));
        EXPECT_EQ(dialog.Frame1(i)->title(), QString::fromUtf8(frames[i]));
    }
    EXPECT_EQ(dialog.Option5(1)->text(), "送り・戻し時のサウンド...");
    EXPECT_EQ(dialog.Frame2(0)->title(),
              "放送前のサウンド：※音声合成放送機能が有効でない場合は以下の設定は意味を持ちません。");
    EXPECT_EQ(dialog.Combo2()->count(), 12);
    EXPECT_EQ(dialog.Combo2()->itemText(0), "1,2,3... 24 （既定の表示）");
    // Only the first label differs from the default list here: the 1 is left blank. Index 11 is
    // the last of the 12 entries.
    EXPECT_EQ(dialog.Combo2()->itemText(11), "(無地)、2,3... 24");
    EXPECT_EQ(dialog.Combo4(3)->count(), 24);
    EXPECT_EQ(dialog.Combo4(4)->count(), 150);
    // The entries count from one while the index counts from zero, so index 149 reads "150".
    EXPECT_EQ(dialog.Combo1()->itemText(149), "150");
    // Without a settings file the three font and 「次は」 lists have no selection.
    EXPECT_EQ(dialog.Combo3()->currentIndex(), -1);
    EXPECT_EQ(dialog.Combo5()->currentIndex(), -1);
    EXPECT_EQ(dialog.Combo6()->currentIndex(), -1);
}

// The vector holds the one button expected to be on in each group. After a click, the entry of the
// affected group is replaced and the whole vector is checked again, which shows both the new
// choice and the untouched groups.
TEST_F(FrmOptionTest, EveryOptionGroupKeepsItsOwnChoice) {
    // Option buttons sit in nested frames; each group must hold its own
    // button, and a click in one group leaves the others alone.
    std::vector<QAbstractButton*> on = {dialog.Option1(0), dialog.Option5(1), dialog.Option3(0), dialog.Option3(7),
                                        dialog.Option3(3), dialog.Option3(4), dialog.Option6(1), dialog.Option2(0),
                                        dialog.Option2(2), dialog.Option7(0), dialog.Option4(0)};
    // The vector is captured by reference, so entries replaced later in the test are what the next
    // call checks.
    auto allOn = [&](const char* when) {
        for (std::size_t k = 0; k < on.size(); ++k)
            EXPECT_TRUE(on[k]->isChecked()) << when << ": " << on[k]->text().toStdString();
    };
    allOn("at start");

    showPage(1);
    click(dialog.Option3(1));  // 個別に設定する
    click(dialog.Option3(2));  // ON1: user panel
    EXPECT_TRUE(options.Option3(1));
    EXPECT_TRUE(options.Option3(2));
    // Option3 numbers run across several groups: 0 and 1 exclude each other, and so do 2 and 3.
    // The two clicks above must therefore have switched off 0 and 3, and nothing else.
    EXPECT_FALSE(dialog.Option3(0)->isChecked());
    EXPECT_FALSE(dialog.Option3(3)->isChecked());
    on[2] = dialog.Option3(1);
    on[4] = dialog.Option3(2);
    // showPage(1) pressed a page button, so the page group has moved on too.
    on[0] = dialog.Option1(1);
    allOn("after the clicks");

    showPage(4);
    click(dialog.Option6(0));
    EXPECT_TRUE(options.Option6(0));
    // allOn cannot be used again as it stands: on[0] is still page button 1 and on[6] is still
    // Option6(1), and the last two clicks have switched both off. Two neighbouring groups are
    // checked directly instead.
    EXPECT_TRUE(dialog.Option5(1)->isChecked());
    EXPECT_TRUE(dialog.Option2(0)->isChecked());
}

TEST_F(FrmOptionTest, InformationListsFollowTheirCheckBoxes) {
    showPage(2);
    struct Row {
        int check;
        std::vector<int> lists;
    };
    // Each row pairs a check box with the lists it enables. Box 3 is the odd one, as it governs
    // lists 3 and 4 together.
    const Row rows[] = {{0, {0}}, {1, {1}}, {2, {2}}, {3, {3, 4}}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.check);
        for (int k : r.lists) EXPECT_FALSE(dialog.Combo4(k)->isEnabled());
        click(dialog.Check3(r.check));
        EXPECT_EQ(options.Check3(r.check), 1);
        // Each pass starts and ends with its box cleared, so at this point only the row's own
        // lists may be enabled. For row 3, k = 3 and k = 4 expect true and k = 0 to 2 expect
        // false.
        for (int k = 0; k < 5; ++k) {
            bool own = std::find(r.lists.begin(), r.lists.end(), k) != r.lists.end();
            EXPECT_EQ(dialog.Combo4(k)->isEnabled(), own) << k;
        }
        // Check box 4 depends on box 0 and has no list of its own, so it is enabled in the first
        // pass only.
        EXPECT_EQ(dialog.Check3(4)->isEnabled(), r.check == 0);
        // The second click clears the box again, which the next row relies on.
        click(dialog.Check3(r.check));
        for (int k : r.lists) EXPECT_FALSE(dialog.Combo4(k)->isEnabled());
    }

    // 0から数える keeps its value while it is disabled.
    click(dialog.Check3(0));
    click(dialog.Check3(4));
    // Box 0 goes on, box 4 is ticked while it can be, and then box 0 goes off. Box 4 must end up
    // disabled yet still ticked, in the dialog and in the options alike.
    click(dialog.Check3(0));
    EXPECT_FALSE(dialog.Combo4(0)->isEnabled());
    EXPECT_FALSE(dialog.Check3(4)->isEnabled());
    EXPECT_TRUE(dialog.Check3(4)->isChecked());
    EXPECT_EQ(options.Check3(4), 1);

    // A value set through the options (as the settings file sets it) shows
    // with its dependent controls.
    options.setCheck3(3, 1);
    options.setCombo4(4, 149);
    EXPECT_TRUE(dialog.Check3(3)->isChecked());
    EXPECT_TRUE(dialog.Combo4(3)->isEnabled());
    EXPECT_TRUE(dialog.Combo4(4)->isEnabled());
    EXPECT_EQ(dialog.Combo4(4)->currentText(), "150");
    options.setCheck3(0, 1);
    EXPECT_TRUE(dialog.Check3(4)->isEnabled());
    options.setCheck3(0, 0);
    EXPECT_FALSE(dialog.Check3(4)->isEnabled());
    EXPECT_EQ(options.Check3(4), 1);
}

TEST_F(FrmOptionTest, FramesFollowTheirSwitchesFromClicksAndFromTheOptions) {
    // Frame3 with Check1.
    showPage(1);
    // Check1 starts ticked, so this click clears it and the stored value becomes 0.
    click(dialog.Check1());
    EXPECT_EQ(options.Check1(), 0);
    EXPECT_FALSE(dialog.Frame3()->isEnabled());
    EXPECT_FALSE(dialog.Combo2()->isEnabled());
    EXPECT_FALSE(dialog.Command5(1)->isEnabled());
    options.setCheck1(1);
    EXPECT_TRUE(dialog.Check1()->isChecked());
    EXPECT_TRUE(dialog.Check2()->isEnabled());

    // Frame6(0..2) while 個別に設定する is chosen.
    auto panelFrames = [&](bool shown) {
        // isVisibleTo asks whether the frame is shown within the dialog, so it also depends on the
        // page that holds it. That is why page 1 is opened before the first check.
        for (int s = 0; s < 3; ++s) {
            EXPECT_EQ(dialog.Frame6(s)->isVisibleTo(&dialog), shown) << s;
            EXPECT_EQ(dialog.Frame6(s)->isEnabled(), shown) << s;
        }
    };
    panelFrames(false);
    click(dialog.Option3(1));
    panelFrames(true);
    // This is the reverse direction: no button is clicked, yet the button, the frames' visibility
    // and their enabled state must all follow the option.
    options.setOption3(0, true);
    EXPECT_TRUE(dialog.Option3(0)->isChecked());
    panelFrames(false);

    // Frame10 and Frame7 while the ticket preview is in use.
    showPage(5);
    auto previewFrames = [&](bool shown) {
        for (QGroupBox* f : {dialog.Frame10(), dialog.Frame7()}) {
            // isVisible is true only when the dialog and the page around the frame are shown as
            // well, so page 5 has to be open before this runs with true.
            EXPECT_EQ(f->isVisible(), shown) << f->title().toStdString();
            EXPECT_EQ(f->isEnabled(), shown) << f->title().toStdString();
        }
    };
    previewFrames(false);
    click(dialog.chkUseSeiriPrev());
    previewFrames(true);
    options.setChkUseSeiriPrev(0);
    EXPECT_FALSE(dialog.chkUseSeiriPrev()->isChecked());
    previewFrames(false);
}

TEST_F(FrmOptionTest, EditsReachTheOptionsAndOptionsReachTheControls) {
    showPage(0);
    dialog.Text2(0)->setFocus();
    // The keys go in one by one as real input, so the box sees edits by the user and not a setText
    // from code.
    QTest::keyClicks(dialog.Text2(0), "fare/data");
    EXPECT_EQ(options.Text2(0), "fare/data");
    dialog.Combo3()->setCurrentIndex(2);
    EXPECT_EQ(options.Combo3(), 2);

    options.setTxtSelectSound(9, "/snd/二.wav");
    options.setCommand9(2, 0x00102030);
    options.setCombo6(1);
    options.setOption2(3, true);
    options.setLabel10("2010/12/31");
    EXPECT_EQ(dialog.txtSelectSound(9)->text(), "/snd/二.wav");
    EXPECT_EQ(dialog.Command9(2)->colour(), 0x00102030);
    EXPECT_EQ(dialog.Combo6()->currentIndex(), 1);
    EXPECT_TRUE(dialog.Option2(3)->isChecked());
    // Option2(2) is on in a new dialog. Setting number 3 through the options must switch it off,
    // as a click would.
    EXPECT_FALSE(dialog.Option2(2)->isChecked());
    EXPECT_EQ(dialog.Label10()->text(), "2010/12/31");
    // An index of -1 means no selection, and it must pass through to the list after a real entry
    // was chosen.
    options.setCombo6(-1);
    EXPECT_EQ(dialog.Combo6()->currentIndex(), -1);
}

TEST_F(FrmOptionTest, OkOrACloseRequestIsTheWayOutAndThePagesStayAsLeft) {
    int applied = 0;
    dialog.setApplyHandler([&] { ++applied; });
    // The dialog is a member of the fixture, so closing must only hide it. The pointer turns null
    // if the dialog is ever destroyed, and the ASSERT_TRUE(alive) checks stop the test before it
    // touches a dead object.
    QPointer<FrmOption> alive(&dialog);

    dialog.show();
    click(dialog.Option1(4));
    click(dialog.Option5(0));
    // A plain QDialog rejects itself on Escape. Here the key must leave the dialog open and must
    // not apply anything.
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(applied, 0);

    QTest::mouseClick(dialog.Command4(), Qt::LeftButton);
    EXPECT_EQ(applied, 1);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    ASSERT_TRUE(alive);

    // A close request from the window system is OK.
    dialog.show();
    EXPECT_TRUE(dialog.close());
    // The count rises by exactly one for each way out, so a close request that also ran the OK
    // path a second time would show up as 3.
    EXPECT_EQ(applied, 2);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    ASSERT_TRUE(alive);

    // So is Alt+F4 that reaches the dialog, not the window manager.
    dialog.show();
    dialog.activateWindow();
    // The window must be active before the key is sent, so the test waits for it and stops here if
    // that does not happen.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    // The key is sent to a child button, so it reaches the dialog only by being passed up from a
    // widget that does not use it.
    QTest::keyClick(dialog.Command4(), Qt::Key_F4, Qt::AltModifier);
    EXPECT_EQ(applied, 3);
    EXPECT_FALSE(dialog.isVisible());
    ASSERT_TRUE(alive);

    dialog.show();
    // Page 4 and its sub-page Frame2(0) were chosen before the first OK. Three closings later, the
    // reopened dialog must still show both.
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(dialog.Option1(i)->isChecked(), i == 4) << i;
        EXPECT_EQ(dialog.Frame1(i)->isVisible(), i == 4) << i;
    }
    EXPECT_TRUE(dialog.Option5(0)->isChecked());
    EXPECT_TRUE(dialog.Frame2(0)->isVisible());
    EXPECT_FALSE(dialog.Frame2(1)->isVisible());
}

TEST_F(FrmOptionTest, ColourPickerShowsOnThePreviewDigitAtOnceAndKeepsTheCustomColours) {
    showPage(2);
    dialog.CustomColours()[2] = 0x00030201;
    // Qt's colour dialog has 16 custom colours, numbers 0 to 15. Entry 16 lies beyond them, so it
    // must come through the picker unchanged.
    dialog.CustomColours()[16] = 0x00ABCDEF;
    // The answer is prepared before the click, because the picker is modal and the click returns
    // only once it has been closed. The ran() check afterwards proves that the picker really
    // appeared.
    WhenModalShows accept([&](QDialog* shown) {
        auto* d = qobject_cast<QColorDialog*>(shown);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->currentColor(), QColor(150, 150, 150));  // the unlit segments' colour
        // Colours are stored with red in the lowest byte, so 0x00030201 is red 1, green 2, blue 3.
        EXPECT_EQ(QColorDialog::customColor(2), QColor(1, 2, 3));
        QColorDialog::setCustomColor(5, QColor(9, 8, 7));
        d->setCurrentColor(QColor(10, 20, 30));
        shown->accept();
    });
    click(dialog.Command8(1));
    ASSERT_TRUE(accept.ran());
    // Red 10 is 0x0A, green 20 is 0x14 and blue 30 is 0x1E. With red lowest, this gives
    // 0x001E140A.
    EXPECT_EQ(options.Command8(1), 0x001E140A);
    EXPECT_EQ(dialog.Command8(1)->colour(), 0x001E140A);
    EXPECT_EQ(dialog.Y_Degit1()->BaseForeColor(), 0x001E140A);
    // A custom colour set inside the picker is copied back: QColor(9, 8, 7) becomes 0x00070809.
    EXPECT_EQ(dialog.CustomColours()[5], 0x00070809);
    EXPECT_EQ(dialog.CustomColours()[2], 0x00030201);
    EXPECT_EQ(dialog.CustomColours()[16], 0x00ABCDEF);

    WhenModalShows cancel([&](QDialog* shown) {
        // A different colour is selected before the picker is rejected, so the test fails if a
        // mere selection were written without being accepted.
        qobject_cast<QColorDialog*>(shown)->setCurrentColor(Qt::red);
        shown->reject();
    });
    showPage(1);
    click(dialog.Command5(2));
    ASSERT_TRUE(cancel.ran());
    EXPECT_EQ(options.Command5(2), 0x0000C000);
    EXPECT_EQ(dialog.Command5(2)->colour(), 0x0000C000);
}

TEST_F(FrmOptionTest, DatePickerWritesTheFixedDateAndCancelKeepsIt) {
    showPage(5);
    // The preview is off at the start, and its frames stay hidden and disabled until this is set,
    // so it comes before the click on the date button.
    options.setChkUseSeiriPrev(1);
    WhenModalShows accept([&](QDialog* d) {
        auto* calendar = d->findChild<QCalendarWidget*>();
        ASSERT_NE(calendar, nullptr);
        calendar->setSelectedDate(QDate(2009, 1, 5));
        d->accept();
    });
    click(dialog.Command7());
    ASSERT_TRUE(accept.ran());
    // Month and day are padded to two digits: 5 January 2009 becomes 2009/01/05.
    EXPECT_EQ(options.Label10(), "2009/01/05");
    EXPECT_EQ(dialog.Label10()->text(), "2009/01/05");

    WhenModalShows cancel([&](QDialog* d) {
        d->findChild<QCalendarWidget*>()->setSelectedDate(QDate(2011, 3, 11));
        d->reject();
    });
    click(dialog.Command7());
    ASSERT_TRUE(cancel.ran());
    EXPECT_EQ(options.Label10(), "2009/01/05");
}

TEST_F(FrmOptionTest, FolderPickerFillsTheFolderAndCancelKeepsWhatWasThere) {
    showPage(0);
    // Both starting texts matter: cancelling must neither fill an empty box nor clear one that
    // names a folder.
    for (std::string before : {"", "/old/folder"}) {
        SCOPED_TRACE(before);
        options.setText2(0, before);
        WhenModalShows cancel([](QDialog* d) { d->reject(); });
        click(dialog.Command3(0));
        ASSERT_TRUE(cancel.ran());
        EXPECT_EQ(options.Text2(0), before);
        EXPECT_EQ(dialog.Text2(0)->text().toStdString(), before);
    }
    // The file itself is not used. Writing it makes the temporary folder, whose path is then read
    // back from it.
    const QString folder = QFileInfo(tempFile("x", "")).absolutePath() + "/放送";
    fs::create_directory(folder.toStdString());
    WhenModalShows accept([&](QDialog* d) {
        EXPECT_EQ(d->windowTitle(), "フォルダーを選択してください");
        EXPECT_EQ(d->parentWidget(), &dialog);
        // pick only builds the answering function, so it is called at once here, after the title
        // and parent have been checked.
        pick(folder)(d);
    });
    click(dialog.Command3(1));
    ASSERT_TRUE(accept.ran());
    EXPECT_EQ(options.Text2(1), folder.toStdString());
    EXPECT_EQ(dialog.Text2(1)->text(), folder);
}

TEST_F(FrmOptionTest, FilePickersOfferTheirFiltersAndFillTheirTextBoxes) {
    // The panel frames are disabled unless 個別に設定する is chosen, and QAbstractButton::click() does
    // nothing on a disabled button.
    options.setOption3(1, true);
    struct Case {
        QAbstractButton* button;
        QLineEdit* target;
        const char* title;
        QStringList filters;
        std::string file;
    };
    const Case cases[] = {
        {dialog.cmdSelectSound(8),
         dialog.txtSelectSound(8),
         "サウンドの選択",
         {"Waveサウンド(*.wav) (*.wav)", "MP3サウンド(*.mp3) (*.mp3)", "MIDIシーケンス(*.mid) (*.mid)"},
         "一.mid"},
        {dialog.cmdSelectSound(3), dialog.txtSelectSound(3), "サウンドの選択", {}, "chime.wav"},
        {dialog.Command6(1),
         dialog.txtSelectPanel(1),
         "パネル画像の選択",
         {"ビットマップ(*.bmp) (*.bmp)", "GIF画像(*.gif) (*.gif)", "JPEG画像(*.jpg) (*.jpg)"},
         "panel.gif"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        const QString file = tempFile(c.file, "x");
        WhenModalShows cancel([](QDialog* d) { d->reject(); });
        // The dialog is never shown in this test, so the buttons are pressed through click() and
        // not with the mouse.
        c.button->click();
        ASSERT_TRUE(cancel.ran());
        EXPECT_EQ(c.target->text(), "");

        WhenModalShows accept([&](QDialog* d) {
            EXPECT_EQ(d->windowTitle(), QString::fromUtf8(c.title));
            // An empty list in a row means that its filters are not compared, as for the second
            // sound button.
            if (!c.filters.isEmpty()) {
                EXPECT_EQ(qobject_cast<QFileDialog*>(d)->nameFilters(), c.filters);
            }
            auto* fd = qobject_cast<QFileDialog*>(d);
            // The picker is set to the filter that names the file's own type: for 一.mid the suffix
            // "mid" selects the MIDI entry. If nothing matches, value(0) gives an empty string
            // instead of reading past the end of the list.
            fd->selectNameFilter(fd->nameFilters().filter(QFileInfo(file).suffix()).value(0));
            pick(file)(d);
        });
        c.button->click();
        ASSERT_TRUE(accept.ran());
        EXPECT_EQ(c.target->text(), file);
    }
    EXPECT_EQ(options.txtSelectSound(8), cases[0].target->text().toStdString());
    EXPECT_EQ(options.txtSelectPanel(1), cases[2].target->text().toStdString());
}

TEST_F(FrmOptionTest, PluginPageReadsThePluginAndRefusesOtherFiles) {
    QSize preview;
    QComboBox companies;
    // The dialog reports the preview size through the callback and fills a combo box that belongs
    // to the caller, so the test can watch both as plain local variables.
    dialog.setPreviewTargets([&](int w, int h) { preview = QSize(w, h); }, &companies);
    showPage(5);
    options.setChkUseSeiriPrev(1);

    const QString plugin = QString::fromStdString(samplePlugin("multi-company.4SP"));
    WhenModalShows choose([&](QDialog* d) {
        EXPECT_EQ(d->windowTitle(), "プラグインの選択");
        EXPECT_EQ(qobject_cast<QFileDialog*>(d)->nameFilters(), QStringList{"整理券プラグイン(*.4SP) (*.4SP)"});
        pick(plugin)(d);
    });
    click(dialog.Command1());
    ASSERT_TRUE(choose.ran());
    ASSERT_TRUE(messages.messages().empty());
    EXPECT_EQ(options.txtSeiriPlgDir(), plugin.toStdString());
    EXPECT_EQ(dialog.txtSeiriPlgDir()->text(), plugin);
    ASSERT_GE(dialog.List1()->count(), 6);
    // The five characters of the caption and the blank after it make six. The rest of the row
    // depends on the plug-in and is left unchecked.
    EXPECT_EQ(dialog.List1()->item(0)->text().left(6), "日付の印字 ");
    EXPECT_EQ(dialog.List1()->item(dialog.List1()->count() - 1)->text(), "社名切り替え:---> 可能");
    EXPECT_FALSE(dialog.txtPlginComment()->toPlainText().isEmpty());
    EXPECT_GT(preview.width(), 0);
    EXPECT_GT(companies.count(), 0);

    // A file that is no plug-in: the message, and the earlier plug-in stays,
    // but the company list is left empty.
    const QString other = tempFile("other.4SP", "not a plug-in\n");
    // The rows are collected before the refused file is picked, so that the list can be compared
    // with its earlier state afterwards.
    const QStringList lines = [&] {
        QStringList l;
        for (int i = 0; i < dialog.List1()->count(); ++i) l << dialog.List1()->item(i)->text();
        return l;
    }();
    WhenModalShows refuse(pick(other));
    click(dialog.Command1());
    ASSERT_TRUE(refuse.ran());
    // The recorder was empty after the successful load, so one entry means that the refusal was
    // reported exactly once.
    ASSERT_EQ(messages.messages().size(), 1u);
    EXPECT_EQ(messages.messages()[0].text, "指定したファイルはプラグインでないか、内容が不正です");
    EXPECT_EQ(messages.messages()[0].title, "プラグインロードエラー");
    EXPECT_EQ(messages.messages()[0].icon, platform::MsgIcon::Critical);
    EXPECT_EQ(options.txtSeiriPlgDir(), plugin.toStdString());
    EXPECT_EQ(dialog.List1()->count(), lines.size());
    EXPECT_EQ(companies.count(), 0);

    // A cancelled picker changes nothing.
    WhenModalShows cancel([](QDialog* d) { d->reject(); });
    click(dialog.Command1());
    ASSERT_TRUE(cancel.ran());
    EXPECT_EQ(options.txtSeiriPlgDir(), plugin.toStdString());

    // Clearing the plug-in must empty the path on both sides, the feature list and the comment
    // together.
    click(dialog.Command11());
    EXPECT_EQ(options.txtSeiriPlgDir(), "");
    EXPECT_EQ(dialog.txtSeiriPlgDir()->text(), "");
    EXPECT_EQ(dialog.List1()->count(), 0);
    EXPECT_TRUE(dialog.txtPlginComment()->toPlainText().isEmpty());
    EXPECT_EQ(dialog.SetPlgin(""), 0);
}

TEST_F(FrmOptionTest, ExplorerButtonHandsTheFolderToTheDesktopAndSaysWhenItCannot) {
    const QString folder = QFileInfo(tempFile("x", "")).absolutePath();
    {
        testsupport::FakeXdgOpen desktop(0);
        showPage(0);
        click(dialog.Command10(0));  // an empty folder text opens nothing
        options.setText2(1, folder.toStdString());
        click(dialog.Command10(1));
        ASSERT_TRUE(desktop.waitUntilRun());
        // One line is recorded for the two clicks, which also proves that the first, with its
        // empty text, started nothing.
        EXPECT_EQ(desktop.opened(), folder.toStdString() + "\n");
        EXPECT_TRUE(messages.messages().empty());
    }
    // A folder that is not there, and a desktop without a file manager
    // (xdg-open ends with 3), are said, naming the folder.
    testsupport::FakeXdgOpen noFileManager(3);
    options.setText2(1, folder.toStdString() + "/gone");
    click(dialog.Command10(1));
    ASSERT_EQ(messages.texts().size(), 1u);
    EXPECT_NE(messages.texts()[0].find("が見つかりません"), std::string::npos) << messages.texts()[0];
    EXPECT_NE(messages.texts()[0].find(folder.toStdString() + "/gone"), std::string::npos);
    EXPECT_EQ(noFileManager.opened(), "");

    // Cleared so that the count below covers only the failure of xdg-open.
    messages.clear();
    options.setText2(1, folder.toStdString());
    click(dialog.Command10(1));
    ASSERT_TRUE(noFileManager.waitUntilRun());
    ASSERT_EQ(messages.texts().size(), 1u);
    EXPECT_NE(messages.texts()[0].find("を開けませんでした"), std::string::npos) << messages.texts()[0];
    EXPECT_NE(messages.texts()[0].find(folder.toStdString()), std::string::npos);
}

}  // namespace

// The unnamed namespace is already closed here, but its names stay usable to the end of the source
// file, so the fixture is still found.
TEST_F(FrmOptionTest, PathBoxesRefuseWhatTheSettingsFileCannotHoldAndNameTheCharacter) {
    showPage(0);
    QTest::keyClicks(dialog.Text2(0), "/home/me/");
    struct Case {
        QLineEdit* box;
        const char* typed;
        const char* named;
    } cases[] = {
        {dialog.Text2(0), "café", "「é」(U+00E9)"},
        {dialog.Text2(0), "森鷗外", "「鷗」(U+9DD7)"},
        {dialog.txtSelectSound(1), "a\"b.wav", "二重引用符"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // The first two rows type into the same box, so the second starts from whatever the first
        // left there. The text is therefore read afresh for each row.
        const QString before = c.box->text();
        messages.clear();
        typeIn(c.box, QString::fromUtf8(c.typed));
        ASSERT_FALSE(messages.texts().empty());
        EXPECT_NE(messages.texts().front().find(c.named), std::string::npos) << messages.texts().front();
        // Nothing of the refused character went in, nor into the options.
        EXPECT_FALSE(c.box->text().contains(QString::fromUtf8(c.named).mid(1, 1)));
        EXPECT_TRUE(c.box->text().startsWith(before));
    }
    EXPECT_EQ(options.Text2(0).find("é"), std::string::npos);
    EXPECT_EQ(options.txtSelectSound(1).find('"'), std::string::npos);

    // What code page 932 holds goes in as typed, 〜 and − included.
    messages.clear();
    dialog.Text2(1)->clear();
    typeIn(dialog.Text2(1), QString::fromUtf8("/srv/波〜線−データ"));
    EXPECT_TRUE(messages.texts().empty());
    EXPECT_EQ(options.Text2(1), "/srv/波〜線−データ");

    // A leading ~ is the home folder once the box is left.
    const char* home = std::getenv("HOME");
    // With HOME unset, the pointer would be null and the std::string built from it below would be
    // invalid, so the test stops here.
    ASSERT_TRUE(home && *home);
    dialog.Text2(1)->clear();
    QTest::keyClicks(dialog.Text2(1), "~/zuv4-routes");
    // While the user is still typing, the ~ is kept as it is. It is replaced only when editing
    // ends.
    EXPECT_EQ(options.Text2(1), "~/zuv4-routes");
    emit dialog.Text2(1)->editingFinished();
    EXPECT_EQ(options.Text2(1), std::string(home) + "/zuv4-routes");
    EXPECT_EQ(dialog.Text2(1)->text().toStdString(), std::string(home) + "/zuv4-routes");
    dialog.Text2(1)->setText("~other/x");
    // setText does not emit textEdited, which Qt reserves for input by the user, so the signal is
    // sent by hand to act as typing.
    emit dialog.Text2(1)->textEdited("~other/x");
    emit dialog.Text2(1)->editingFinished();
    EXPECT_EQ(options.Text2(1), "~other/x") << "another user's ~ is not ours to guess";
}

TEST_F(FrmOptionTest, PickedFoldersAndSoundsAreTheFilesOnDisk) {
    // Called only so that dir is set. The next line builds the folder's path from it.
    tempFile("x", "");
    const std::string folder = dir + "/波〜線−‖データ";
    fs::create_directory(folder);
    // The file lies inside the folder made just above, so the sound's path has the same special
    // characters in its directory part.
    const QString sound = tempFile("波〜線−‖データ/chime.wav", "RIFF");

    showPage(0);
    WhenModalShows pickFolder(pick(QString::fromStdString(folder)));
    click(dialog.Command3(0));
    EXPECT_TRUE(pickFolder.ran());
    // The stored path must equal the name on disk exactly, since a look-alike character would name
    // a different folder.
    EXPECT_EQ(options.Text2(0), folder) << "the file system's own characters, not ～ and －";

    showPage(4);
    WhenModalShows pickSound(pick(sound));
    click(dialog.cmdSelectSound(0));
    EXPECT_TRUE(pickSound.ran());
    EXPECT_EQ(options.txtSelectSound(0), sound.toStdString());
}
