// The route list's kept index: built once on a thread of its own, kept
// while the folder stays as it was, built again when a route changes.
#include "app/logic/RouteIndex.h"
#include "fare/FareFile.h"
#include "platform/NameReadings.h"
#include "tests/support/Seams.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

void writeRoute(const std::string& folder, const std::string& number, const std::vector<std::string>& names) {
    std::vector<fare::StopRow> rows(names.size());
    for (size_t i = 0; i < names.size(); ++i) rows[i].StopName = names[i];
    testsupport::writeFile(folder + "/" + number + ".hy3", fare::encodeFareFile(rows).bytes);
}

TEST(RouteIndex, BuiltOnceInTheBackgroundAndKeptUntilTheFolderChanges) {
    const std::string folder = testsupport::makeTempDir();
    writeRoute(folder, "1", {"中央駅前", "本町"});
    writeRoute(folder, "2", {"本町", "北部営業所"});
    std::atomic<int> asked{0};
    std::atomic<bool> onCaller{false};
    const std::thread::id caller = std::this_thread::get_id();
    auto reading = [&](std::string_view name) -> std::string {
        ++asked;
        if (std::this_thread::get_id() == caller) onCaller = true;
        return name == "本町" ? "ホンマチ" : "";
    };
    app::RouteIndex index;
    EXPECT_EQ(index.current(folder), nullptr);
    index.build(folder, reading);
    index.wait();
    const auto kept = index.current(folder);
    ASSERT_NE(kept, nullptr);
    EXPECT_FALSE(onCaller) << "readings are asked on the index's own thread";
    EXPECT_EQ(kept->matching("ほんまち"), (std::vector<int>{0, 1}));
    const int once = asked;

    // Opened again: the same index, no reading asked again.
    index.build(folder, reading);
    EXPECT_EQ(index.get(folder, reading), kept);
    EXPECT_EQ(asked, once);

    // A route added (or a fare file rewritten): built again, with it.
    writeRoute(folder, "3", {"市役所"});
    EXPECT_EQ(index.current(folder), nullptr);
    const auto fresh = index.get(folder, reading);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->routes().size(), 3u);
    EXPECT_EQ(index.current(folder), fresh);
    // The English stop names of a route, added and changed: read again.
    testsupport::writeFile(folder + "/3en.csv", "1,City Hall\n");
    EXPECT_EQ(index.current(folder), nullptr);
    EXPECT_EQ(index.get(folder, reading)->matching("city hall"), (std::vector<int>{2}));
    testsupport::writeFile(folder + "/3en.csv", "1,Civic Centre\n");
    EXPECT_EQ(index.current(folder), nullptr);
    const auto english = index.get(folder, reading);
    EXPECT_TRUE(english->matching("city hall").empty());
    EXPECT_EQ(english->matching("civic"), (std::vector<int>{2}));
    // Another folder is not this one's.
    EXPECT_EQ(index.current(testsupport::makeTempDir()), nullptr);

    // An entry added to the user's reading dictionary: the readings are
    // asked again.
    testsupport::Scoped<&platform::reading::setNameReadings> dictionary(
        std::make_shared<const platform::reading::NameReadings>());
    EXPECT_EQ(index.current(folder), nullptr);
    const int before = asked;
    ASSERT_NE(index.get(folder, reading), nullptr);
    EXPECT_GT(asked, before);
}

}  // namespace
