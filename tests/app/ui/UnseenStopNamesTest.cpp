// Stop names of many kinds of writing through the running program: the
// strip's two lines and the announcement with its English sent to the voice
// (the user's reading dictionary giving the names of their own reading), and
// the route list's search by kana, romaji and the written name.
#include "tests/app/ui/RunningSimulator.h"
#include "tests/app/logic/ConsoleDoubles.h"

#include "app/logic/RouteCatalog.h"
#include "platform/Cp932.h"
#include "platform/NameReadings.h"
#include "platform/Romaji.h"
#include "tests/platform/UnseenStopNames.h"
#include "tests/support/ProgramHome.h"
#include "tests/support/Reader.h"

#include <algorithm>

namespace {

using testsupport::Given;
using testsupport::kUnseenStopNames;

std::string lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// A text the strip's English line can show: printable ASCII only.
bool printableAscii(const std::string& s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
}

class UnseenStopNames : public apptest::RunningSimulator {
protected:
    void SetUp() override {
        if (!testsupport::programReader()) GTEST_SKIP() << "no MeCab dictionary";
    }
    testsupport::ProgramHome home;
    testsupport::MessageRecorder messages;
    std::vector<std::string> said;
};

TEST_F(UnseenStopNames, EveryNameReachesTheStripAndTheVoiceWhole) {
    // One route of all the names, an announcement of the next stop for each,
    // and the user's reading dictionary with the names of their own reading.
    std::vector<consoletest::Stop> stops;
    std::string announcements, dictionary;
    for (const auto& n : kUnseenStopNames)
        if (n.given != Given::None)
            dictionary += std::string(n.name) + "," + n.reading +
                          (n.given == Given::English ? std::string(",") + n.romanised : "") + "\n";
    testsupport::writeFile(home.dir + "/Zuv4.yomi.csv", dictionary);
    for (const auto& n : kUnseenStopNames) {
        // Every character has its code page 932 code, so the strip has a glyph for it.
        ASSERT_EQ(platform::cp932::firstUnmappable(n.name), "") << n.name;
        stops.push_back({n.name, static_cast<std::int16_t>(stops.size() + 1), {}});
        announcements += std::string("次は、") + n.name + "です。,1,0\r\n";
    }
    testsupport::writeFile(dir + "/7.hy3", consoletest::fareFileBytes(stops));
    testsupport::writeFile(dir + "/7tp.csv", platform::cp932::encode(announcements));
    startSimulator([this]() -> std::unique_ptr<media::SpeechPort> {
        return std::make_unique<consoletest::RecordingVoice>(&said);
    });
    sim->setEnglishEnabled(true);
    sim->console().Label2(0)->setText("7");
    sim->console().Label2(2)->setText("1");
    click(sim->console().Command1(1));
    ASSERT_EQ(sim->tape().GetEntryCount(), static_cast<int>(std::size(kUnseenStopNames)));

    for (std::size_t k = 0; k < std::size(kUnseenStopNames); ++k) {
        const auto& n = kUnseenStopNames[k];
        const std::string english = sim->logic().EnglishStopName(static_cast<std::int16_t>(k + 1));
        ASSERT_TRUE(printableAscii(english)) << n.name << ": " << english;
        EXPECT_EQ(english, n.romanised) << n.name;
        // Each announcement is said with the English of its stop.
        said.clear();
        click(sim->console().cmdTapeNext());
        ASSERT_EQ(said.size(), 1u) << n.name;
        EXPECT_EQ(said[0], std::string("次は、") + n.name + "です。 / The next stop is " + english + ".");
    }
    EXPECT_TRUE(messages.messages().empty());
}

TEST_F(UnseenStopNames, TheRouteListFindsEachNameByKanaRomajiAndAsWritten) {
    // A route for each name, from the first stop 始発 to it.
    const std::size_t count = std::size(kUnseenStopNames);
    for (std::size_t k = 0; k < count; ++k)
        testsupport::writeFile(dir + "/" + std::to_string(k + 1) + ".hy3",
                               consoletest::fareFileBytes({{"始発", 1, {}}, {kUnseenStopNames[k].name, 2, {}}}));
    auto* reader = testsupport::programReader();
    // The list reads a name as the program's list does: spoken and romanised.
    app::RouteFilter filter(app::loadRouteCatalog(dir), [reader](std::string_view name) {
        return reader->pronunciation(name) + "\n" + platform::romaji::stopName(name, *reader);
    });
    ASSERT_EQ(filter.routes().size(), count);
    auto finds = [&](const std::string& text, std::size_t k) {
        const std::string number = std::to_string(k + 1);
        for (int at : filter.matching(text))
            if (filter.routes()[static_cast<std::size_t>(at)].number == number) return true;
        return false;
    };
    for (std::size_t k = 0; k < count; ++k) {
        const auto& n = kUnseenStopNames[k];
        if (n.given != Given::None) continue;
        EXPECT_TRUE(finds(n.name, k)) << n.name;
        EXPECT_TRUE(finds(lower(n.romanised), k)) << n.name << ": " << n.romanised;
        // In hiragana, as typed on a phone's keyboard.
        std::string hiragana;
        const std::string katakana = n.reading;
        for (std::size_t i = 0; i < katakana.size();) {
            const std::size_t at = i;
            const char32_t c = platform::reading::nextChar(katakana, i);
            if (c >= U'ァ' && c <= U'ヶ' && c != U'ヴ') {
                const char32_t h = c - 0x60;
                hiragana += static_cast<char>(0xE0 | (h >> 12));
                hiragana += static_cast<char>(0x80 | ((h >> 6) & 0x3F));
                hiragana += static_cast<char>(0x80 | (h & 0x3F));
            } else {
                hiragana.append(katakana, at, i - at);
            }
        }
        EXPECT_TRUE(finds(hiragana, k)) << n.name << ": " << hiragana;
    }
}

}  // namespace
