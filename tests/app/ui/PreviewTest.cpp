// The numbered-ticket preview through the real windows: a plug-in chosen in
// the options dialog (設定... → "..." → the file picker), its property list,
// comment, preview size and company list; the ticket drawn at every stop with
// the stop's arguments; the copy menu; and the plug-in restored at start-up.
#include "app/ui/IniIoEx.h"
#include "app/ui/Simulator.h"
#include "app/ui/Twips.h"
#include "companion/Companion.h"
#include "platform/AppPaths.h"
#include "platform/Clock.h"
#include "platform/Handles.h"
#include "tests/support/ProgramHome.h"
#include "tests/support/Seams.h"
#include "tests/support/ModalDialogs.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <optional>

#include <filesystem>
#include <functional>

using app::Simulator;
using platform::clock::DateTime;
using testsupport::MessageRecorder;
namespace fs = std::filesystem;

namespace {

const std::string kTilde = "\xEF\xBD\x9E";  // U+FF5E

using testsupport::WhenModalShows;

std::string samplePlugin(const std::string& name) { return testsupport::sourceDir() + "/samples/plugins/" + name; }

// One call of the drawing, as the plug-in receives it.
struct Drawn {
    std::string path, stop, date, time;
    std::int32_t route = 0;
    std::int16_t ticket = 0, row = 0, company = 0;
    bool operator==(const Drawn&) const = default;
};

void PrintTo(const Drawn& d, std::ostream* os) {
    *os << "{" << d.path << ", " << d.stop << ", " << d.date << ", " << d.time << ", " << d.route << ", " << d.ticket
        << ", " << d.row << ", " << d.company << "}";
}

// The ticket the companion library draws for these arguments on a white
// picture of the given size.
QImage ticketFor(const Drawn& d, QSize size) {
    QImage img(size, QImage::Format_RGB32);
    img.fill(Qt::white);
    const platform::handles::Handle hdc = platform::handles::forDevice(&img);
    std::string stop = d.stop;
    companion::Kv4_DrawSeiriken(d.path, hdc, stop, d.date, d.time, d.route, d.ticket, d.row, d.company);
    platform::handles::releaseDevice(hdc);
    return img;
}

bool allWhite(const QImage& img) {
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixel(x, y) != qRgb(255, 255, 255)) return false;
    return true;
}

QStringList itemsOf(const QComboBox* c) {
    QStringList l;
    for (int i = 0; i < c->count(); ++i) l << c->itemText(i);
    return l;
}

QStringList linesOf(const QListWidget* list) {
    QStringList l;
    for (int i = 0; i < list->count(); ++i) l << list->item(i)->text();
    return l;
}

QStringList qlist(std::initializer_list<std::string> lines) {
    QStringList l;
    for (const std::string& s : lines) l << QString::fromStdString(s);
    return l;
}

class PreviewTest : public ::testing::Test {
protected:
    void SetUp() override {
        home.emplace();
        dir = home->dir;
        start();
    }
    void TearDown() override {
        sim.reset();
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    // A start of the program; `beforeStart` runs on the windows before the
    // start-up sequence.
    void start(const std::function<void(Simulator&)>& beforeStart = {}) {
        sim = std::make_unique<Simulator>();
        if (beforeStart) beforeStart(*sim);
        sim->start();
        const std::string routes = testsupport::sourceDir() + "/samples/routes";
        sim->options().setText2(0, routes);
        sim->options().setText2(1, routes);
    }
    // The settings file as the confirmed exit writes it, and the program
    // gone. (The exit itself would also end the application's event loop,
    // which tests do not run, and with it every later modal dialog.)
    void saveAndEnd() {
        app::mdlIniIoEx::SaveSettings(*sim);
        ASSERT_TRUE(messages.messages().empty());
        sim.reset();
    }

    app::FrmCtl& c() { return sim->console(); }
    settings::FrmOption& dlg() { return sim->optionsDialog(); }
    void click(QAbstractButton* b) { QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, b->height() / 2)); }

    // 設定..., the plug-in page with the preview turned on, "..." and the
    // file picked in the picker, then OK.
    void choosePlugin(const std::string& path) {
        bool picked = false;
        WhenModalShows options([&](QDialog*) {
            click(dlg().Option1(5));
            if (!dlg().chkUseSeiriPrev()->isChecked()) click(dlg().chkUseSeiriPrev());
            WhenModalShows picker([&](QDialog* d) {
                auto* fd = qobject_cast<QFileDialog*>(d);
                ASSERT_NE(fd, nullptr);
                testsupport::typeFileName(fd, QString::fromStdString(path));
                d->accept();
            });
            click(dlg().Command1());
            picked = picker.ran();
            click(dlg().Command4());  // OK
        });
        click(c().Command4());
        ASSERT_TRUE(options.ran());
        ASSERT_TRUE(picked);
    }

    void key(int k) { click(c().CommandButton1(k)); }
    // Route and section on the keypad, then リセット.
    void reset(const std::string& route, const std::string& section) {
        key(10);
        for (char ch : route) key(ch - '0');
        key(11);
        for (char ch : section) key(ch - '0');
        click(c().Command1(1));
        ASSERT_EQ(sim->logic().state().RecordCount, 23) << "route " << route;
    }
    void forward() { click(c().Command2(1)); }
    void back() { click(c().Command2(0)); }

    // Records every drawing and lets the companion library draw it.
    void recordDrawings() {
        sim->logic().setSeirikenDrawer([this](const std::string& path, platform::handles::Handle hdc, std::string& stop,
                                              const std::string& date, const std::string& time, std::int32_t route,
                                              std::int16_t ticket, std::int16_t row, std::int16_t company) {
            drawn.push_back({path, stop, date, time, route, ticket, row, company});
            companion::Kv4_DrawSeiriken(path, hdc, stop, date, time, route, ticket, row, company);
        });
    }
    // What the drawing of row n of route 12 should have received.
    Drawn expectedAt(std::int16_t n, const std::string& path, const std::string& date, std::int16_t company) {
        const fare::StopRow& r = sim->logic().table().row(n);
        return {path, r.StopName, date, platform::clock::timeHhMmSs(now), 12, r.TicketNumber, n, company};
    }
    QImage shown() { return c().picSeirikenPrev()->image(); }

    std::string dir;
    DateTime now{2024, 5, 6, 8, 15, 42};
    std::optional<testsupport::ProgramHome> home;
    testsupport::ScopedClock clock{[this] { return now; }};
    MessageRecorder messages;
    std::unique_ptr<Simulator> sim;
    std::vector<Drawn> drawn;
};

}  // namespace

TEST_F(PreviewTest, ChoosingEachSamplePluginFillsThePageTheBoxAndTheCompanyList) {
    struct Case {
        const char* file;
        QSize size;
        QStringList lines;
        QString comment;
        QStringList companies;
    } cases[] = {
        // Chosen one after the other: each choice replaces what the last left.
        {"multi-company.4SP",
         {140, 230},
         qlist({"日付の印字 ---> 可能", "時刻の印字 ---> 不可", "系統番号の印字 ---> 可能", "停名の印字 ---> 可能",
                "バーコード印字 ---> 可能", "バーコード本数 ---> 2", "バーコード系統方式 ---> 系統番号＋往復フラグ",
                "設定可能な系統範囲 ---> 1 " + kTilde + " 999", "停留所認識範囲 ---> 1 " + kTilde + " 99",
                "社名切り替え:---> 可能"}),
         "複数の事業者が共同で運行する路線向けの整理券です。\n"
         "操作盤の社名一覧で選んだ事業者名を印字します（未選択のときは社名なし）。\n"
         "バーコードは ITF の 2 本で、上が系統番号＋往復フラグ、下が停留所番号です。",
         {"北辰バス", "港南交通", "市営バス", "青葉観光バス"}},
        {"standard.4SP",
         {120, 220},
         qlist({"日付の印字 ---> 可能", "時刻の印字 ---> 可能", "系統番号の印字 ---> 可能", "停名の印字 ---> 可能",
                "バーコード印字 ---> 可能", "バーコード本数 ---> 1", "バーコード系統方式 ---> 連番式",
                "設定可能な系統範囲 ---> 1 " + kTilde + " 999", "停留所認識範囲 ---> 1 " + kTilde + " 99",
                "社名切り替え:---> 可能"}),
         "発券機で印字する標準的な整理券です。\n"
         "整理券番号・乗車日・時刻・系統番号・乗車停留所名・社名を印字し、\n"
         "下端に NW-7 のバーコード（系統 3 桁＋停留所 2 桁、モジュラス16）を付けます。\n"
         "系統 1～999、停留所 1～99 の範囲外ではバーコードを印字しません。",
         {"東西交通"}},
        {"plain.4SP",
         {120, 200},
         qlist({"日付の印字 ---> 不可", "時刻の印字 ---> 不可", "系統番号の印字 ---> 不可", "停名の印字 ---> 不可",
                "バーコード印字 ---> 不可", "社名切り替え:---> 不可"}),
         "整理券番号だけを大きく印字する、いちばん簡単な整理券です。\n"
         "日付・時刻・系統・停留所名・社名・バーコードは印字しません。",
         {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.file);
        const std::string path = samplePlugin(k.file);
        choosePlugin(path);
        EXPECT_TRUE(messages.messages().empty());
        EXPECT_EQ(dlg().txtSeiriPlgDir()->text().toStdString(), path);
        EXPECT_EQ(sim->options().txtSeiriPlgDir(), path);
        EXPECT_EQ(linesOf(dlg().List1()), k.lines);
        EXPECT_EQ(dlg().txtPlginComment()->toPlainText(), k.comment);
        EXPECT_EQ(c().picSeirikenPrev()->size(), k.size);
        EXPECT_EQ(shown().size(), k.size);
        EXPECT_EQ(itemsOf(c().Combo1()), k.companies);
        // The list offers the names; none is chosen until the operator chooses.
        EXPECT_EQ(c().Combo1()->currentIndex(), -1);
    }
}

TEST_F(PreviewTest, EveryStopShownDrawsItsTicket) {
    const std::string path = samplePlugin("multi-company.4SP");
    choosePlugin(path);
    recordDrawings();
    const QSize size(140, 230);

    reset("12", "1");
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].stop, "中央駅前");
    EXPECT_EQ(drawn[0], expectedAt(1, path, "05-06-2024", -1));
    const QImage first = shown();
    EXPECT_EQ(first, ticketFor(drawn[0], size));
    EXPECT_FALSE(allWhite(first));

    // The operator picks a company; 送り, 送り, 戻し each draw their stop.
    c().Combo1()->setCurrentIndex(2);
    now.second = 50;
    forward();
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[1].stop, "本町一丁目");
    EXPECT_EQ(drawn[1], expectedAt(2, path, "05-06-2024", 2));
    EXPECT_EQ(shown(), ticketFor(drawn[1], size));
    EXPECT_NE(shown(), first);
    forward();
    back();
    ASSERT_EQ(drawn.size(), 4u);
    EXPECT_EQ(drawn[2], expectedAt(3, path, "05-06-2024", 2));
    EXPECT_EQ(drawn[3], expectedAt(2, path, "05-06-2024", 2));
    EXPECT_EQ(shown(), ticketFor(drawn[3], size));
    // The fare table keeps its names whatever the plug-in got.
    EXPECT_EQ(sim->logic().table().row(2).StopName, "本町一丁目");

    // With the preview turned off the next stop leaves the box blank.
    sim->options().setChkUseSeiriPrev(0);
    forward();
    EXPECT_EQ(drawn.size(), 4u);
    EXPECT_TRUE(allWhite(shown()));
    EXPECT_EQ(shown().size(), size);
}

TEST_F(PreviewTest, TicketDateFollowsTheDateChoice) {
    const std::string path = samplePlugin("standard.4SP");
    choosePlugin(path);
    recordDrawings();
    sim->options().setLabel10("2023/12/01");
    struct Case {
        int choice;
        const char* atReset;
        const char* afterMidnight;
    } cases[] = {
        {0, "05-06-2024", "05-07-2024"},  // the date of each drawing
        {1, "05-06-2024", "05-06-2024"},  // the date of the reset, kept
        {2, "2023/12/01", "2023/12/01"},  // the fixed date
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.choice);
        sim->options().setOption4(k.choice, true);
        now = {2024, 5, 6, 23, 59, 58};
        drawn.clear();
        reset("12", "1");
        now = {2024, 5, 7, 0, 0, 3};
        forward();
        ASSERT_EQ(drawn.size(), 2u);
        EXPECT_EQ(drawn[0].date, k.atReset);
        EXPECT_EQ(drawn[0].time, "23:59:58");
        EXPECT_EQ(drawn[1], expectedAt(2, path, k.afterMidnight, -1));
        EXPECT_EQ(drawn[1].time, "00:00:03");
        EXPECT_EQ(shown(), ticketFor(drawn[1], {120, 220}));
    }
}

TEST_F(PreviewTest, ARefusedFileLeavesTheCompanyListEmptyAndLaterTicketsWithoutCompany) {
    const std::string path = samplePlugin("multi-company.4SP");
    choosePlugin(path);
    c().Combo1()->setCurrentIndex(1);
    const QStringList lines = linesOf(dlg().List1());
    const QString comment = dlg().txtPlginComment()->toPlainText();
    const std::string other = dir + "/other.4SP";
    testsupport::writeFile(other, "整理券ではありません\n");

    choosePlugin(other);
    ASSERT_EQ(messages.messages().size(), 1u);
    EXPECT_EQ(messages.messages()[0].text, "指定したファイルはプラグインでないか、内容が不正です");
    EXPECT_EQ(messages.messages()[0].title, "プラグインロードエラー");
    EXPECT_EQ(messages.messages()[0].icon, platform::MsgIcon::Critical);
    EXPECT_EQ(dlg().txtSeiriPlgDir()->text().toStdString(), path);
    EXPECT_EQ(linesOf(dlg().List1()), lines);
    EXPECT_EQ(dlg().txtPlginComment()->toPlainText(), comment);
    EXPECT_EQ(c().Combo1()->count(), 0);

    // The earlier plug-in still draws, for no company.
    recordDrawings();
    reset("12", "1");
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0], expectedAt(1, path, "05-06-2024", -1));
    EXPECT_EQ(shown(), ticketFor(drawn[0], {140, 230}));
}

TEST_F(PreviewTest, RightButtonMenuCopiesTheTicket) {
    const std::string path = samplePlugin("standard.4SP");
    choosePlugin(path);
    reset("12", "1");
    // Drawn by the program's own call of the companion library.
    const QImage ticket = shown();
    ASSERT_EQ(ticket, ticketFor(expectedAt(1, path, "05-06-2024", -1), {120, 220}));
    ASSERT_FALSE(allWhite(ticket));
    QApplication::clipboard()->clear();
    click(c().Check4());  // the panel must be open to be clicked

    app::PreviewBox* box = c().picSeirikenPrev();
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_FALSE(c().MnuHide()->isVisible());  // the left button opens nothing
    QTest::mouseClick(box, Qt::RightButton, {}, QPoint(20, 20));
    QMenu* menu = c().MnuHide();
    ASSERT_TRUE(menu->isVisible());
    EXPECT_EQ(menu->actions(), QList<QAction*>{c().MnuHideCopy()});
    EXPECT_EQ(c().MnuHideCopy()->text(), "コピー(&C)");
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(c().MnuHideCopy()).center());
    EXPECT_FALSE(menu->isVisible());

    const QImage copied = QApplication::clipboard()->image();
    ASSERT_EQ(copied.size(), QSize(120, 220));
    EXPECT_EQ(copied.convertToFormat(QImage::Format_RGB32), ticket);
}

TEST_F(PreviewTest, SavedPluginIsRestoredAtStartUpWithoutEmptyingTheCompanyList) {
    const std::string path = dir + "/ticket.4SP";
    testsupport::writeFile(path, testsupport::readFile(samplePlugin("multi-company.4SP")));
    choosePlugin(path);
    const QStringList lines = linesOf(dlg().List1());
    const QString comment = dlg().txtPlginComment()->toPlainText();
    saveAndEnd();

    // A name already in the list stays: the restored names are added to it.
    start([](Simulator& s) { s.console().Combo1()->addItem("既存"); });
    EXPECT_TRUE(messages.messages().empty());
    EXPECT_EQ(dlg().txtSeiriPlgDir()->text().toStdString(), path);
    EXPECT_EQ(linesOf(dlg().List1()), lines);
    EXPECT_EQ(dlg().txtPlginComment()->toPlainText(), comment);
    EXPECT_EQ(c().picSeirikenPrev()->size(), QSize(140, 230));
    EXPECT_EQ(itemsOf(c().Combo1()), (QStringList{"既存", "北辰バス", "港南交通", "市営バス", "青葉観光バス"}));
}

TEST_F(PreviewTest, SavedPathThatIsNoLongerAPluginIsDroppedSilentlyAtStartUp) {
    const std::string path = dir + "/ticket.4SP";
    testsupport::writeFile(path, testsupport::readFile(samplePlugin("multi-company.4SP")));
    choosePlugin(path);
    saveAndEnd();
    testsupport::writeFile(path, "ZUV4-TICKET-PLUGIN 1\n[info]\nPrevWidth = 0\n");

    start();
    EXPECT_TRUE(messages.messages().empty());
    EXPECT_EQ(dlg().txtSeiriPlgDir()->text().toStdString(), path);  // the saved text itself
    EXPECT_EQ(dlg().List1()->count(), 0);
    EXPECT_TRUE(dlg().txtPlginComment()->toPlainText().isEmpty());
    EXPECT_EQ(c().Combo1()->count(), 0);
    // The preview stays on, and the refused file draws nothing.
    ASSERT_EQ(sim->options().chkUseSeiriPrev(), 1);
    reset("12", "1");
    EXPECT_TRUE(messages.messages().empty());
    EXPECT_TRUE(allWhite(shown()));
}

TEST_F(PreviewTest, OpenPanelShowsTheWholeTicketAndTheCompanyListOnScreen) {
    // The console's own controls and the strip of the bus run below them.
    const QSize folded(app::px(5295), app::px(2595) + app::FrmCtl::runStripHeight());
    for (const char* file : {"plain.4SP", "standard.4SP", "multi-company.4SP"}) {
        SCOPED_TRACE(file);
        choosePlugin(samplePlugin(file));
        // Opened where the program puts the console: the bottom-right corner.
        ASSERT_FALSE(c().Check4()->isChecked());
        ASSERT_EQ(c().size(), folded);
        const QRect screen = c().screen()->availableGeometry();
        c().move(screen.right() + 1 - c().frameGeometry().width(), screen.bottom() + 1 - c().frameGeometry().height());
        click(c().Check4());
        const QRect inside = c().rect();
        const QRect box = c().picSeirikenPrev()->geometry();
        const QRect list = c().Combo1()->geometry();
        EXPECT_GE(c().width(), app::px(9000 - 90));
        EXPECT_TRUE(inside.contains(box)) << box.bottom() << " " << inside.bottom();
        EXPECT_TRUE(inside.contains(list)) << list.bottom() << " " << inside.bottom();
        EXPECT_GT(list.top(), box.bottom());
        for (QWidget* w : c().findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (w->isWindow() || w == c().picSeirikenPrev() || w == c().Combo1() || !w->isVisibleTo(&c())) continue;
            EXPECT_FALSE(w->geometry().intersects(box)) << w->metaObject()->className();
            EXPECT_FALSE(w->geometry().intersects(list)) << w->metaObject()->className();
        }
        EXPECT_TRUE(screen.contains(c().frameGeometry()));
        // Folding brings back the console's own size; the ticket stays.
        click(c().Check4());
        EXPECT_EQ(c().size(), folded);
        EXPECT_EQ(c().picSeirikenPrev()->geometry(), box);
    }
}

TEST_F(PreviewTest, ATicketLargerThanTheScreenIsShownScaledDownInside) {
    click(c().Check4());
    const QRect screen = c().screen()->availableGeometry();
    app::PreviewBox* box = c().picSeirikenPrev();
    // The largest ticket a plug-in may ask for, 2000 x 2000, and a wide one.
    for (const QSize ticket : {QSize(2000, 2000), QSize(2000, 300), QSize(150, 2000)}) {
        SCOPED_TRACE(ticket.width());
        box->setPictureSize(ticket.width(), ticket.height());
        EXPECT_TRUE(screen.contains(c().frameGeometry()));
        EXPECT_EQ(box->image().size(), ticket);  // the plug-in draws at full size
        EXPECT_TRUE(c().rect().contains(box->geometry()));
        EXPECT_TRUE(c().rect().contains(c().Combo1()->geometry()));
        EXPECT_GT(c().Combo1()->geometry().top(), box->geometry().bottom());
        // Scaled as a whole: the proportions stay.
        EXPECT_NEAR(double(box->width()) * ticket.height() / (double(box->height()) * ticket.width()), 1.0, 0.02);
        // What is drawn shows scaled: a black ticket shows black.
        box->image().fill(Qt::black);
        const QImage shown = box->grab().toImage();
        EXPECT_EQ(shown.pixelColor(shown.width() / 2, shown.height() / 2), QColor(Qt::black));
    }
    // A ticket that fits is shown as it is.
    box->setPictureSize(120, 200);
    EXPECT_EQ(box->size(), QSize(120, 200));
}
