// A fare file that リセット rejects leaves everything as it was: the fare
// table, the record count and the current row, the fares on the board, the
// stop-name strip and the step buttons; the file itself and its folder stay
// untouched on disk. Stepping afterwards goes on through the route that was
// set before.
#include "app/Simulator.h"
#include "platform/Cp932.h"
#include "platform/Errors.h"
#include "tests/app/RunningSimulator.h"
#include "tests/support/TestSupport.h"

#include <QTest>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <map>

using app::Simulator;
using testsupport::MessageRecorder;
namespace fs = std::filesystem;

namespace {

const std::string kNoFile = "指定した系統のデータがありません...";
const std::string kZero = "指定した系統はデータの数が0(未登録)の可能性があります...";
const std::string kBeyond = "指定した区間はデータの数よりも多いです...\r\n  解決法：正しい区間を入力して下さい.";

std::string le16(int v) {
    auto u = static_cast<std::uint16_t>(v);
    return std::string{static_cast<char>(u & 0xFF), static_cast<char>(u >> 8)};
}

// A record written by hand: name, ticket number k, cells that differ from
// those of the sample route.
std::string record(int k) {
    std::string name = platform::cp932::encode("壊れた停留所" + std::to_string(k));
    std::string r = le16(static_cast<int>(name.size())) + name + le16(k);
    for (int j = 1; j <= 150; ++j) r += le16(9000 + k + j);
    return r;
}

std::string records(int count, int present) {
    std::string f = le16(count);
    for (int k = 1; k <= present; ++k) f += record(k);
    return f;
}

// Everything a rejected file must leave alone.
struct Snapshot {
    std::vector<fare::StopRow> rows;
    std::int16_t RecordCount = 0;
    std::int16_t CurrentIndex = 0;
    std::string TicketDate;
    std::vector<controls::DegitValue> cells;
    QImage strip;
    bool back = false;
    bool forward = false;
};

// A file's content and time of last change, or nothing for a missing one.
struct OnDisk {
    bool exists = false;
    std::string bytes;
    timespec mtime{};
};

OnDisk onDisk(const std::string& path) {
    OnDisk d;
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return d;
    d.exists = true;
    d.mtime = st.st_mtim;
    if (S_ISREG(st.st_mode)) d.bytes = testsupport::readFile(path);
    return d;
}

std::map<std::string, OnDisk> folderOnDisk(const std::string& dir) {
    std::map<std::string, OnDisk> all;
    for (const auto& e : fs::directory_iterator(dir)) all[e.path().string()] = onDisk(e.path().string());
    return all;
}

void expectSame(const std::map<std::string, OnDisk>& a, const std::map<std::string, OnDisk>& b) {
    ASSERT_EQ(a.size(), b.size());
    for (const auto& [path, d] : a) {
        auto it = b.find(path);
        ASSERT_NE(it, b.end()) << path;
        EXPECT_EQ(it->second.bytes, d.bytes) << path;
        EXPECT_EQ(it->second.mtime.tv_sec, d.mtime.tv_sec) << path;
        EXPECT_EQ(it->second.mtime.tv_nsec, d.mtime.tv_nsec) << path;
    }
}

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
    all.push_back({"999", "", "1", kNoFile});

    const Snapshot before = snapshot();
    const auto disk = folderOnDisk(dir);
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
    expectSame(disk, folderOnDisk(dir));
    EXPECT_FALSE(fs::exists(dir + "/999.hy3"));

    // The route set before is still the one being driven.
    const fare::StopRow next = sim->logic().table().row(5);
    click(sim->console().Command2(1));
    EXPECT_EQ(sim->logic().state().CurrentIndex, 4);
    EXPECT_EQ(std::get<long long>(sim->display().Degit(1)->Value()), next.Cells[1]);
}
