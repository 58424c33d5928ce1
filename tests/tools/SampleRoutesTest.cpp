// The sample routes in samples/routes: the committed fare and broadcast
// files must be what build.sh makes from their sources, and the data must
// make sense on the board.
#include "tools/hy3/Hy3.h"

#include "fare/FareCsv.h"
#include "fare/FareTable.h"
#include "platform/Cp932.h"
#include "tests/tools/ToolRun.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <regex>
#include <sstream>

namespace fs = std::filesystem;

namespace {

std::string samplesDir() { return testsupport::sourceDir() + "/samples/routes/"; }

std::vector<std::string> routes() {
    std::vector<std::string> found;
    std::regex fareCsv("([0-9]+)\\.csv");
    std::smatch m;
    for (const auto& e : fs::directory_iterator(samplesDir())) {
        std::string name = e.path().filename().string();
        if (std::regex_match(name, m, fareCsv)) found.push_back(m[1]);
    }
    std::sort(found.begin(), found.end());
    return found;
}

std::vector<std::string> splitLines(const std::string& text, const std::string& end) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t e = text.find(end, at);
        if (e == std::string::npos) e = text.size();
        lines.push_back(text.substr(at, e - at));
        at = e + end.size();
    }
    return lines;
}

// The three fields of a broadcast line, the text unquoted.
struct Entry {
    std::string text;
    int link = -99, sound = -99;
};

Entry parseEntry(const std::string& line) {
    Entry e;
    std::size_t at = 0;
    if (!line.empty() && line[0] == '"') {
        std::size_t close = line.find('"', 1);
        if (close == std::string::npos) return e;
        e.text = line.substr(1, close - 1);
        at = close + 1;
    } else {
        at = line.find(',');
        e.text = line.substr(0, at);
    }
    std::istringstream rest(line.substr(at));
    char comma1 = 0, comma2 = 0;
    rest >> comma1 >> e.link >> comma2 >> e.sound;
    if (comma1 != ',' || comma2 != ',' || !rest.eof()) e.link = e.sound = -99;
    return e;
}

// What is spoken without the reading hints 漢字《かな》.
std::string withoutReadings(std::string text) {
    const std::string open = "《", close = "》";
    for (std::size_t at; (at = text.find(open)) != std::string::npos;) {
        std::size_t end = text.find(close, at);
        if (end == std::string::npos) break;
        text.erase(at, end + close.size() - at);
    }
    return text;
}

}  // namespace

TEST(SampleRoutes, CommittedFilesAreBuiltFromTheirSources) {
    std::vector<std::string> found = routes();
    ASSERT_EQ(found, (std::vector<std::string>{"1", "12"}));
    std::string tmp = testsupport::makeTempDir();
    for (const std::string& route : found) {
        SCOPED_TRACE(route);
        tooltest::ToolRun r = tooltest::hy3Run({"build", samplesDir() + route + ".csv", tmp + "/" + route + ".hy3"});
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(testsupport::readFile(tmp + "/" + route + ".hy3"),
                  testsupport::readFile(samplesDir() + route + ".hy3"))
            << "run samples/routes/build.sh";

        // The broadcast file is its UTF-8 source in code page 932 with CR LF.
        const std::string built = tmp + "/" + route + "tp.csv";
        r = tooltest::hy3Run({"tp-build", samplesDir() + route + "tp.utf8.csv", built});
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(testsupport::readFile(built), testsupport::readFile(samplesDir() + route + "tp.csv"))
            << "run samples/routes/build.sh";
        r = tooltest::hy3Run({"tp-check", built});
        ASSERT_EQ(r.code, 0) << r.out;
    }
    fs::remove_all(tmp);
}

TEST(SampleRoutes, FaresAndAnnouncementsFollowTheStops) {
    for (const std::string& route : routes()) {
        SCOPED_TRACE(route);
        auto table = std::make_unique<fare::FareTable>();
        fare::LoadResult r = fare::LoadFareFile(*table, samplesDir(), route, 1);
        ASSERT_TRUE(r.ok()) << r.message();
        const int n = r.recordCount;
        EXPECT_GE(n, route == "12" ? 22 : 5);
        EXPECT_LE(n, 24);  // every ticket number has a fare cell on the board

        bool scrolls = false;
        for (int k = 1; k <= n; ++k) {
            SCOPED_TRACE(k);
            const fare::StopRow& row = table->row(k);
            EXPECT_FALSE(row.StopName.empty());
            scrolls |= platform::cp932::encode(row.StopName).size() > 16;  // more than 8 full-width characters
            EXPECT_EQ(row.TicketNumber, k);
            for (int j = 1; j <= 24; ++j) {
                if (j >= k) {
                    EXPECT_EQ(row.cell(j), 0) << "ticket " << j << " is not issued before stop " << k;
                } else {
                    EXPECT_GE(row.cell(j), 170);
                    // Farther from where the ticket was taken, and farther along the route, costs more.
                    if (j > 1) {
                        EXPECT_GE(row.cell(j - 1), row.cell(j));
                    }
                    if (k > j + 1) {
                        EXPECT_GE(row.cell(j), table->row(k - 1).cell(j));
                    }
                }
            }
            // The step-sound selector: 3 only at the terminal.
            int sound = row.cell(30);
            EXPECT_TRUE(k == n ? sound == 3 : sound == 1 || sound == 2) << sound;
        }
        EXPECT_TRUE(scrolls) << "no stop name long enough to scroll";

        // Entry k is spoken on leaving stop k: it names stop k + 1 and steps
        // the board there; the last entry is the arrival at the terminal.
        std::string text = platform::cp932::decode(testsupport::readFile(samplesDir() + route + "tp.csv"));
        std::vector<std::string> lines = splitLines(text, "\r\n");
        ASSERT_EQ(static_cast<int>(lines.size()), n);
        for (int k = 1; k <= n; ++k) {
            SCOPED_TRACE("entry " + std::to_string(k));
            Entry e = parseEntry(lines[k - 1]);
            EXPECT_EQ(e.link, k < n ? 1 : 0);
            EXPECT_TRUE(e.sound == 1 || e.sound == 2) << e.sound;
            std::string spoken = withoutReadings(e.text);
            const std::string& named = table->row(k < n ? k + 1 : n).StopName;
            EXPECT_NE(spoken.find(named), std::string::npos) << e.text;
        }
        EXPECT_NE(lines[0].find("毎度ご乗車ありがとうございます。"), std::string::npos);
    }
}
