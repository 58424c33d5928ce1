// The companion library's pickers, driven as a user would: the test waits
// for the modal dialog, checks what it shows, picks a value and accepts or
// cancels it, then checks what the program's wrapper returns.
#include "companion/Companion.h"
#include "tests/support/ModalDialogs.h"
#include "tests/support/Seams.h"
#include "platform/Clock.h"
#include "platform/Handles.h"
#include "tests/support/TestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCalendarWidget>
#include <QColorDialog>
#include <QDialog>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

using namespace std::string_literals;
namespace fs = std::filesystem;

namespace {

using testsupport::WhenModalShows;

// Descriptions and patterns alternate, each ended by a NUL, and one more NUL closes the list. The
// s suffix keeps the whole length; a plain C string would end at the first NUL.
const std::string kSoundFilter =
    "Waveサウンド(*.wav)\0*.wav\0MP3サウンド(*.mp3)\0*.mp3\0MIDIシーケンス(*.mid)\0*.mid\0\0"s;

// Gives each test a fresh temporary folder and a visible owner window whose handle is passed to
// the pickers. The owner is a QWidget, so a QApplication must exist before the fixture is
// constructed.
class PickersTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = QString::fromStdString(testsupport::makeTempDir());
        owner_.resize(300, 200);
        owner_.show();
        hwnd_ = platform::handles::forObject(&owner_);
    }
    void TearDown() override { fs::remove_all(dir_.toStdString()); }

    QString dir_;
    QWidget owner_;
    // Stays 0, a handle that names no window, until SetUp has registered the owner.
    platform::handles::Handle hwnd_ = 0;
};

}  // namespace

TEST_F(PickersTest, FilePickerShowsTheFiltersAndTitleAndReturnsThePickedPath) {
    const QString picked = dir_ + "/チャイム.wav";
    testsupport::writeFile(picked.toStdString(), "RIFF");
    testsupport::writeFile((dir_ + "/other.mp3").toStdString(), "ID3");

    // The watcher has to be in place before the picker is called, because that call blocks until
    // the dialog closes. The checks inside run only if a dialog appears, which is why ran() is
    // tested afterwards.
    WhenModalShows driver([&](QDialog* shown) {
        auto* d = qobject_cast<QFileDialog*>(shown);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->windowTitle(), "サウンドの選択");
        EXPECT_EQ(d->parentWidget(), &owner_);
        EXPECT_TRUE(d->isModal());
        EXPECT_TRUE(d->testOption(QFileDialog::DontUseNativeDialog));
        EXPECT_EQ(d->fileMode(), QFileDialog::ExistingFile);
        // Each filter is shown as its description followed by the patterns in brackets, so a
        // description that already names its pattern shows it twice.
        EXPECT_EQ(d->nameFilters(), (QStringList{"Waveサウンド(*.wav) (*.wav)", "MP3サウンド(*.mp3) (*.mp3)",
                                                 "MIDIシーケンス(*.mid) (*.mid)"}));
        testsupport::typeFileName(d, picked);
        // QFileDialog makes accept() protected, so it is called through the base class; being
        // virtual, it still runs the file dialog's own checks.
        static_cast<QDialog*>(d)->accept();
    });
    std::string path = companion::Kv3FileDlg(hwnd_, 0, kSoundFilter, "", "サウンドの選択");
    EXPECT_TRUE(driver.ran());
    EXPECT_EQ(path, picked.toStdString());
}

TEST_F(PickersTest, FilePickerTakesSeveralPatternsAndReturnsNothingOnCancel) {
    WhenModalShows driver([&](QDialog* shown) {
        auto* d = qobject_cast<QFileDialog*>(shown);
        ASSERT_NE(d, nullptr);
        // Patterns joined by a semicolon are split for Qt, which separates them with spaces:
        // "*.bmp;*.gif" becomes "(*.bmp *.gif)".
        EXPECT_EQ(d->nameFilters(), (QStringList{"画像 (*.bmp *.gif)", "JPEG画像(*.jpg) (*.jpg)"}));
        d->reject();
    });
    std::string filter = "画像\0*.bmp;*.gif\0JPEG画像(*.jpg)\0*.jpg\0\0"s;
    EXPECT_EQ(companion::Kv3FileDlg(hwnd_, 0, filter, "", "パネル画像の選択"), "");
    EXPECT_TRUE(driver.ran());
}

TEST_F(PickersTest, PickedNamesAreRefusedWhenCodePage932LacksACharacterAndComeBackAsTheyAreOnDisk) {
    // 〜 and − are what Linux input methods type; code page 932 reads its
    // codes for them back as ～ and －, which would name other files.
    const QString folder = dir_ + "/波〜線−データ";
    // The accepted file lies under this folder, so the path returned at the end shows that both
    // characters are let through and come back unchanged.
    fs::create_directory(folder.toStdString());
    const QString good = folder + "/chime.wav";
    testsupport::writeFile(good.toStdString(), "RIFF");
    const std::string filter = "Waveサウンド(*.wav)\0*.wav\0\0"s;
    // Each name is paired with the text the message must contain, the character and its code
    // point. The last one lies above U+FFFF and takes two UTF-16 units in a QString, yet must be
    // named as one character.
    const std::pair<const char*, const char*> refused[] = {
        {"café.wav", "「é」(U+00E9)"}, {"鷗.wav", "「鷗」(U+9DD7)"}, {"panel😀.wav", "「😀」(U+1F600)"}};
    for (const auto& [name, named] : refused) {
        SCOPED_TRACE(name);
        const QString bad = dir_ + "/" + QString::fromUtf8(name);
        // The file really exists, so the refusal can only come from its name and not from the
        // picker's check for existing files.
        testsupport::writeFile(bad.toStdString(), "RIFF");
        // A new recorder for each name keeps the count of one message separate from the earlier
        // rounds.
        testsupport::MessageRecorder messages;
        bool stayedOpen = false;
        WhenModalShows pick([&](QDialog* shown) {
            auto* d = qobject_cast<QFileDialog*>(shown);
            ASSERT_NE(d, nullptr);
            testsupport::typeFileName(d, bad);
            shown->accept();
            // Refused: the picker is still open for another choice.
            stayedOpen = shown->isVisible();
            testsupport::typeFileName(d, good);
            shown->accept();
        });
        EXPECT_EQ(companion::Kv3FileDlg(hwnd_, 0, filter, "", "サウンドの選択"), good.toStdString());
        EXPECT_TRUE(pick.ran());
        EXPECT_TRUE(stayedOpen);
        ASSERT_EQ(messages.texts().size(), 1u);
        EXPECT_NE(messages.texts()[0].find(named), std::string::npos) << messages.texts()[0];
    }
}

TEST_F(PickersTest, AWarningOpenedInsideThePickerFailsTheTestInsteadOfHangingIt) {
    // A name that is not there: the picker's own "file not found" opens
    // inside it, and the watcher closes it and names it.
    const auto pickMissing = [&] {
        WhenModalShows pick([&](QDialog* shown) {
            testsupport::typeFileName(qobject_cast<QFileDialog*>(shown), dir_ + "/missing.wav");
            shown->accept();
            // The failed accept leaves the picker open, so it is cancelled here; otherwise the
            // blocking call would not return.
            shown->reject();
        });
        EXPECT_EQ(companion::Kv3FileDlg(hwnd_, 0, kSoundFilter, "", "サウンドの選択"), "");
    };
    // This passes only when exactly one non-fatal failure is raised and its text contains the file
    // name. The check for an empty path inside pickMissing must therefore hold, or there would be
    // a second failure.
    EXPECT_NONFATAL_FAILURE(pickMissing(), "missing.wav");
}

TEST_F(PickersTest, FolderPickerReturnsThePickedFolderOrNothing) {
    const QString folder = dir_ + "/運賃データ";
    fs::create_directory(folder.toStdString());

    WhenModalShows pick([&](QDialog* shown) {
        auto* d = qobject_cast<QFileDialog*>(shown);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->windowTitle(), "フォルダーを選択してください");
        EXPECT_EQ(d->parentWidget(), &owner_);
        EXPECT_EQ(d->fileMode(), QFileDialog::Directory);
        testsupport::typeFileName(d, folder);
        static_cast<QDialog*>(d)->accept();
    });
    EXPECT_EQ(companion::Kv3FolderDlg(hwnd_, "フォルダーを選択してください"), folder.toStdString());
    EXPECT_TRUE(pick.ran());

    // A handle that names no window gives a dialog of its own.
    WhenModalShows cancel([&](QDialog* d) {
        EXPECT_EQ(d->parentWidget(), nullptr);
        d->reject();
    });
    EXPECT_EQ(companion::Kv3FolderDlg(0, "フォルダーを選択してください"), "");
    EXPECT_TRUE(cancel.ran());
}

TEST_F(PickersTest, ColourPickerShowsAndUpdatesTheCustomColours) {
    std::array<std::int32_t, 17> custom{};
    // Entry i holds i + 1 in all three colour bytes, from 0x00010101 to 0x00111111, so an entry
    // that is lost or moved shows up in the comparisons below.
    for (int i = 0; i < 17; ++i) custom[i] = 0x00010101 * (i + 1);
    std::int32_t colour = 0x00123456;  // 0x00BBGGRR

    WhenModalShows driver([&](QDialog* shown) {
        auto* d = qobject_cast<QColorDialog*>(shown);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->parentWidget(), &owner_);
        EXPECT_TRUE(d->testOption(QColorDialog::DontUseNativeDialog));
        // The lowest byte is red: 0x00123456 gives red 0x56, green 0x34 and blue 0x12.
        EXPECT_EQ(d->currentColor(), QColor(0x56, 0x34, 0x12));
        EXPECT_EQ(QColorDialog::customColor(0), QColor(1, 1, 1));
        EXPECT_EQ(QColorDialog::customColor(15), QColor(16, 16, 16));
        // The user stores a custom colour and picks another colour.
        QColorDialog::setCustomColor(3, QColor(0xA0, 0xB0, 0xC0));
        d->setCurrentColor(QColor(10, 20, 30));
        static_cast<QDialog*>(d)->accept();
    });
    EXPECT_NE(companion::Kv3ChooseColor(hwnd_, colour, custom), 0);
    EXPECT_TRUE(driver.ran());
    // Red 10, green 20 and blue 30 are 0x0A, 0x14 and 0x1E, packed with blue highest.
    EXPECT_EQ(colour, 0x001E140A);
    for (int i = 0; i < 16; ++i) {
        SCOPED_TRACE(i);
        // Only the entry stored in the dialog differs: red A0, green B0 and blue C0 come back in
        // reversed order as 0x00C0B0A0.
        EXPECT_EQ(custom[i], i == 3 ? 0x00C0B0A0 : 0x00010101 * (i + 1));
    }
    EXPECT_EQ(custom[16], 0x00111111);  // the entry Qt has no place for
}

TEST_F(PickersTest, CancelledColourPickerChangesNothing) {
    std::array<std::int32_t, 17> custom{};
    custom[16] = 0x00FFFFFF;
    std::int32_t colour = 0x00808080;
    WhenModalShows driver([&](QDialog* d) {
        // setCustomColor is static and changes Qt's shared table at once, even if the dialog is
        // cancelled. The caller's array must still keep its old values.
        QColorDialog::setCustomColor(0, QColor(1, 2, 3));
        qobject_cast<QColorDialog*>(d)->setCurrentColor(Qt::red);
        d->reject();
    });
    EXPECT_EQ(companion::Kv3ChooseColor(hwnd_, colour, custom), 0);
    EXPECT_TRUE(driver.ran());
    EXPECT_EQ(colour, 0x00808080);
    std::array<std::int32_t, 17> unchanged{};
    unchanged[16] = 0x00FFFFFF;
    EXPECT_EQ(custom, unchanged);
}

TEST_F(PickersTest, DatePickerStartsAtTodayAndFillsTheDateRecord) {
    // A fixed clock makes the starting date the same on whatever day the test runs.
    testsupport::ScopedClock today(platform::clock::DateTime{2020, 6, 15, 9, 0, 0});
    WhenModalShows pick([&](QDialog* d) {
        EXPECT_EQ(d->parentWidget(), &owner_);
        auto* calendar = d->findChild<QCalendarWidget*>();
        ASSERT_NE(calendar, nullptr);
        EXPECT_EQ(calendar->selectedDate(), QDate(2020, 6, 15));
        calendar->setSelectedDate(QDate(2009, 1, 5));
        static_cast<QDialog*>(d)->accept();
    });
    SystemTime date{};
    EXPECT_NE(companion::Call_dlg111(hwnd_, date), 0);
    EXPECT_TRUE(pick.ran());
    EXPECT_EQ(date.wYear, 2009);
    EXPECT_EQ(date.wMonth, 1);
    EXPECT_EQ(date.wDay, 5);
    EXPECT_EQ(date.wDayOfWeek, 1);  // a Monday
    // The picker chooses a day only, so the time fields stay at zero.
    EXPECT_EQ(date.wHour + date.wMinute + date.wSecond + date.wMilliseconds, 0);

    WhenModalShows cancel([&](QDialog* d) {
        // Another day is selected before cancelling, so the zeros checked below show that the
        // selection is not written to the record.
        d->findChild<QCalendarWidget*>()->setSelectedDate(QDate(2011, 3, 11));
        d->reject();
    });
    SystemTime untouched{};
    EXPECT_EQ(companion::Call_dlg111(hwnd_, untouched), 0);
    EXPECT_TRUE(cancel.ran());
    EXPECT_EQ(untouched.wYear + untouched.wMonth + untouched.wDay + untouched.wDayOfWeek, 0);
}

TEST_F(PickersTest, VersionDialogShowsTheTextLineByLineUntilOk) {
    const std::string text =
        "機種：Zuv4\r\nバージョン：4.0.0  ServiceRelease 1\r\n\r\n配布：ある会社\r\n開発：2008-2024\r\n";
    WhenModalShows driver([&](QDialog* d) {
        EXPECT_EQ(d->windowTitle(), "バージョン情報");
        EXPECT_EQ(d->parentWidget(), &owner_);
        auto* label = d->findChild<QLabel*>("versionText");
        ASSERT_NE(label, nullptr);
        // Line ends become single newlines, the blank line in the middle is kept and the break at
        // the very end is dropped.
        EXPECT_EQ(label->text(), "機種：Zuv4\nバージョン：4.0.0  ServiceRelease 1\n\n配布：ある会社\n開発：2008-2024");
        QPushButton* ok = nullptr;
        // The button is found by its text; if none matches, ok stays null and the assertion leaves
        // the lambda before the click.
        for (auto* b : d->findChildren<QPushButton*>())
            if (b->text() == "OK") ok = b;
        ASSERT_NE(ok, nullptr);
        // Clicking OK closes the dialog, which lets the blocking call below return.
        ok->click();
    });
    companion::Call_dlg110(hwnd_, 1, text);
    EXPECT_TRUE(driver.ran());
}
