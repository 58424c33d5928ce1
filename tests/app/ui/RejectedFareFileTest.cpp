// A fare file that リセット rejects leaves everything as it was: the fare
// table, the record count and the current row, the fares on the board, the
// stop-name strip and the step buttons; the file itself and its folder stay
// untouched on disk. Stepping afterwards goes on through the route that was
// set before.
#include "app/ui/Simulator.h"
#include "platform/Cp932.h"
#include "platform/Errors.h"
#include "tests/app/ui/RunningSimulator.h"
#include "tests/fare/FareFileBytes.h"
#include "tests/support/TestSupport.h"

#include <QTest>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <map>

using app::Simulator;
using testsupport::MessageRecorder;
namespace fs = std::filesystem;

using farebytes::kBeyond;
using farebytes::kNoFile;
using farebytes::kZero;
using farebytes::le16;

namespace {

// A record written by hand: name, ticket number k, cells that differ from
// those of the sample route.
std::string record(int k) {
    return farebytes::record(platform::cp932::encode("壊れた停留所" + std::to_string(k)), k,
                             [k](int j) { return 9000 + k + j; });
}

std::string records(int count, int present) { return farebytes::file(count, present, record); }

// Everything a rejected file must leave alone.
struct Snapshot {
    std::vector<fare::StopRow> rows;
    std::int16_t RecordCount = 0;
    std::int16_t CurrentIndex = 0;
    std::string TicketDate;
    std::vector<fare::DegitValue> cells;
    QImage strip;
    bool back = false;
    bool forward = false;
};

class RejectedFareFile : public apptest::RunningSimulator {
protected:
    void SetUp() override {
        fs::copy_file(testsupport::sourceDir() + "/samples/routes/12.hy3", dir + "/12.hy3");
        startSimulator();
    }
    void reset(const std::string& route, const std::string& section) {
        key(10);
        for (char ch : route) key(ch - '0');
        key(11);
        for (char ch : section) key(ch - '0');
        click(sim->console().Command1(1));
    }

    Snapshot snapshot() {
        Snapshot s;
        for (int r = 1; r <= fare::kRowCount; ++r) s.rows.push_back(sim->logic().table().row(r));
        s.RecordCount = sim->logic().state().RecordCount;
        s.CurrentIndex = sim->logic().state().CurrentIndex;
        s.TicketDate = sim->logic().state().TicketDate;
        for (int i = 1; i <= 24; ++i) s.cells.push_back(sim->display().Degit(i)->Value());
        s.strip = sim->display().ChimeiCtl()->Picture1()->image();
        s.back = sim->console().Command2(0)->isEnabled();
        s.forward = sim->console().Command2(1)->isEnabled();
        return s;
    }

    void expectUnchanged(const Snapshot& before) {
        Snapshot now = snapshot();
        for (int r = 0; r < fare::kRowCount; ++r) {
            ASSERT_EQ(now.rows[r].StopName, before.rows[r].StopName) << "row " << r + 1;
            ASSERT_EQ(now.rows[r].TicketNumber, before.rows[r].TicketNumber) << "row " << r + 1;
            ASSERT_EQ(now.rows[r].Cells, before.rows[r].Cells) << "row " << r + 1;
        }
        EXPECT_EQ(now.RecordCount, before.RecordCount);
        EXPECT_EQ(now.CurrentIndex, before.CurrentIndex);
        EXPECT_EQ(now.TicketDate, before.TicketDate);
        EXPECT_EQ(now.cells, before.cells);
        EXPECT_EQ(now.strip, before.strip);
        EXPECT_EQ(now.back, before.back);
        EXPECT_EQ(now.forward, before.forward);
    }

    MessageRecorder messages;
};

}  // namespace

TEST_F(RejectedFareFile, EveryRejectedFileLeavesTheBoardTheTableAndTheDiskAsTheyWere) {
    reset("12", "1");
    ASSERT_TRUE(messages.messages().empty()) << messages.texts().front();
    for (int i = 0; i < 3; ++i) click(sim->console().Command2(1));
    ASSERT_EQ(sim->logic().state().CurrentIndex, 3);

    struct Case {
        const char* route;
        std::string bytes;  // written as the route's file
        const char* section;
        std::string message;
    } cases[] = {
        {"101", "", "1", kZero},
        {"102", records(0, 2), "1", kZero},
        {"103", records(-1, 2), "1", kBeyond},
        {"104", records(-32768, 2), "1", platform::errorDescription(platform::err::kOverflow)},
        {"105", records(3, 3), "3", kBeyond},
        {"106", records(5, 2), "1", platform::errorDescription(platform::err::kInputPastEnd)},
        {"107", records(2, 1) + le16(0xFFFF) + "abc", "1", platform::errorDescription(platform::err::kInputPastEnd)},
        {"108", "\x02", "1", platform::errorDescription(platform::err::kInputPastEnd)},
        {"109", records(3, 3).substr(0, 400), "1", platform::errorDescription(platform::err::kInputPastEnd)},
        {"110", records(302, 302), "1", platform::errorDescription(platform::err::kSubscriptOutOfRange)},
    };
    for (const Case& c : cases) testsupport::writeFile(dir + "/" + c.route + ".hy3", c.bytes);
    // Places where no file can be read: a folder and a named pipe.
    fs::create_directory(dir + "/111.hy3");
    ASSERT_EQ(::mkfifo((dir + "/112.hy3").c_str(), 0600), 0);

    std::vector<Case> all(std::begin(cases), std::end(cases));
    all.push_back({"111", "", "1", platform::errorDescription(platform::err::kPathFileAccess)});
    all.push_back({"112", "", "1", platform::errorDescription(platform::err::kPathFileAccess)});
    all.push_back({"999", "", "1", kNoFile + "\r\n  系統 999： " + dir + "/999.hy3 を探しました."});

    const Snapshot before = snapshot();
    const auto disk = testsupport::folderOnDisk(dir);
    for (const Case& c : all) {
        SCOPED_TRACE(std::string("route ") + c.route);
        messages.clear();
        reset(c.route, c.section);
        ASSERT_EQ(messages.texts().size(), 1u);
        EXPECT_EQ(messages.texts()[0], c.message);
        expectUnchanged(before);
    }
    // Nothing was written, created or touched, and the missing file was not
    // made by the existence test.
    EXPECT_EQ(testsupport::folderOnDisk(dir), disk);
    EXPECT_FALSE(fs::exists(dir + "/999.hy3"));

    // The route set before is still the one being driven.
    const fare::StopRow next = sim->logic().table().row(5);
    click(sim->console().Command2(1));
    EXPECT_EQ(sim->logic().state().CurrentIndex, 4);
    EXPECT_EQ(std::get<long long>(sim->display().Degit(1)->Value()), next.Cells[1]);
}
