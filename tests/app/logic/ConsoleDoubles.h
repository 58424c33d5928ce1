/*
 * Stands in for everything the console logic talks to, so a test can run it without windows, sound
 * or real time and then compare text. A test writes a fare file into the fixture's folder, enters
 * route and section and starts a reset; the logic reads the file and calls the ports, whose
 * doubles write most commands to the log. Getters answer from public fields that the test sets
 * beforehand and leave no entry. Clock, sleep and paint hooks are replaced as well, and the latter
 * two log into the same sequence.
 */
#pragma once
// Recording doubles of the console's ports, a small fare-file writer and a
// fixture that wires them to one ConsoleLogic. Every call into a double is
// appended to one shared log, so tests can check the order of a sequence.
#include "app/logic/ConsoleLogic.h"
#include "media/TapePorts.h"
#include "platform/Clock.h"
#include "platform/Cp932.h"
#include "platform/Errors.h"
#include "platform/Wait.h"
#include "tests/support/Seams.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace consoletest {

using Log = std::vector<std::string>;

// Keeps the type visible in the log: the integer 5 gives 5, the double 5 gives d5.000000 and the
// text 5 gives "5" in quotes. A test that expects an integer thus fails when a double arrives.
inline std::string show(const fare::DegitValue& v) {
    if (const auto* n = std::get_if<long long>(&v)) return std::to_string(*n);
    if (const auto* d = std::get_if<double>(&v)) return "d" + std::to_string(*d);
    return "\"" + std::get<std::string>(v) + "\"";
}

// One fare cell that keeps its last state in `shown` and its history in the log.
class FakeDegit : public app::DegitPort {
public:
    FakeDegit(Log& log, int index) : log_(log), index_(index) {}
    void setValue(const fare::DegitValue& v) override {
        // Value 1203 at index 3 is logged as Degit(3)=1203, with an equals sign; a reset uses a
        // dot instead, as in Degit(3).blank.
        shown = show(v);
        log_.push_back("Degit(" + std::to_string(index_) + ")=" + shown);
    }
    void ResetDegit(std::int16_t nMode) override {
        // Any mode other than 0 counts as lamp.
        shown = nMode ? "lamp" : "blank";
        log_.push_back("Degit(" + std::to_string(index_) + ")." + shown);
    }
    // Starts like a cell that was blanked, so only the log tells whether a reset really reached
    // it.
    std::string shown = "blank";

private:
    // Held by reference: the log must outlive the double.
    Log& log_;
    int index_;
};

class FakeChimei : public app::ChimeiPort {
public:
    explicit FakeChimei(Log& log) : log_(log) {}
    std::int16_t TsugiwaMode() const override { return mode; }
    void setTsugiwaMode(std::int16_t m) override {
        mode = m;
        log_.push_back("TsugiwaMode=" + std::to_string(m));
    }
    void SetChimei(const std::string& t) override {
        text = t;
        // The mode in force at the call is added after the @, so a name set before the mode change
        // is told from one set after it: @0 against @1.
        log_.push_back("SetChimei(" + t + ")@" + std::to_string(mode));
    }
    void SetChimeiWithEnglish(const std::string& t, const std::string& english) override {
        // Only the Japanese text is kept; the English one is found in the log alone.
        text = t;
        log_.push_back("SetChimeiWithEnglish(" + t + "," + english + ")@" + std::to_string(mode));
    }
    std::int16_t mode = 0;
    std::string text;

private:
    Log& log_;
};

class FakeSound : public app::SoundPort {
public:
    explicit FakeSound(Log& log) : log_(log) {}
    // Returns at once whatever `wait` says, so the wait shows up only as a number in the entry.
    void PlaySoundFile(const std::string& f, const std::string& ch, std::int16_t wait, std::int16_t pause) override {
        log_.push_back("Play(" + f + "," + ch + "," + std::to_string(wait) + "," + std::to_string(pause) + ")");
    }

private:
    Log& log_;
};

class FakeBroadcast : public app::BroadcastPort {
public:
    explicit FakeBroadcast(Log& log) : log_(log) {}
    // Reads nothing from the folder; the entry shows which folder and route were passed.
    void LoadBroadcastData(const std::string& folder, const std::string& route) override {
        log_.push_back("LoadBroadcastData(" + folder + "," + route + ")");
    }
    bool SpeechAvailable() const override { return speech; }
    // Speech counts as available until a test switches it off.
    bool speech = true;

private:
    Log& log_;
};

class FakePreview : public app::SeirikenPreviewPort {
public:
    explicit FakePreview(Log& log) : log_(log) {}
    void Cls() override { log_.push_back("Cls"); }
    // A fixed number that a test can look for in DrawCall::hdc to see that the preview's handle
    // was passed on.
    platform::handles::Handle hDC() override { return 77; }
    void Refresh() override { log_.push_back("Refresh"); }
    std::int16_t selectedCompany() const override { return company; }
    std::int16_t company = -1;

private:
    Log& log_;
};

// The input fields and switches of the console window. Indexes go through at(), so one outside the
// arrays throws instead of reading foreign memory.
class FakeView : public app::ConsoleViewPort {
public:
    explicit FakeView(Log& log) : log_(log) {}
    std::string keypadField(int i) const override { return label2.at(i); }
    // Changes the field without a log entry, so tests check label2 itself.
    void setKeypadField(int i, const std::string& c) override { label2.at(i) = c; }
    std::string routeDigit(int i) const override { return list2.at(i); }
    std::string sectionDigit(int i) const override { return list3.at(i); }
    void setStepKeyEnabled(int i, bool e) override { enable("Command2(" + std::to_string(i) + ")", e); }
    void setClearDisplayEnabled(bool e) override { enable("Check1", e); }
    void setRouteEntryEnabled(int i, bool e) override { enable("Frame1(" + std::to_string(i) + ")", e); }
    void setAnnouncementKeysEnabled(bool e) override { enable("grpY_Tape", e); }
    void setDisplayControlsEnabled(bool e) override { enable("Frame6", e); }
    bool lateNightFares() const override { return lateNight; }
    void setClockRunning(bool e) override { enable("Timer1", e); }
    bool clockCellVisible(int i) const override { return timeVisible.at(i); }
    void setClockCell(int i, const fare::DegitValue& v) override {
        // The clock cells keep no value; what they were given is only in the log.
        log_.push_back("TimeDegit(" + std::to_string(i) + ")=" + show(v));
    }

    std::array<std::string, 3> label2{};
    std::array<std::string, 5> list2{};
    std::array<std::string, 3> list3{};
    std::map<std::string, bool> enabled;  // what the console has switched so far
    bool lateNight = false;               // 深夜料金
    std::array<bool, 2> timeVisible{};

private:
    void enable(const std::string& name, bool e) {
        // A name is missing here until its first switch, which differs from being switched off.
        // The log gets an entry even when the state stays the same.
        enabled[name] = e;
        log_.push_back(name + (e ? ".on" : ".off"));
    }
    Log& log_;
};

// A speech voice that writes down what it is asked to say.
class RecordingVoice : public media::SpeechPort {
public:
    // The list belongs to the caller and must outlive the voice.
    explicit RecordingVoice(std::vector<std::string>* said) : said_(said) {}
    void Speak(const std::string& text) override { said_->push_back(text); }
    void SpeakWithEnglish(const std::string& japanese, const std::string& english) override {
        // Both languages go into one entry, joined by a slash, so a call counts as one utterance.
        said_->push_back(japanese + " / " + english);
    }
    void Stop() override {}
    std::int32_t State() override { return 0; }
    void ShowAdjustDialog(platform::handles::Handle, const std::string&) override {}

private:
    std::vector<std::string>* said_;
};

// One stop of a fare file written by the tests.
struct Stop {
    std::string name;  // UTF-8
    std::int16_t ticket = 0;
    std::map<int, std::int16_t> cells;  // cell number 1..150 -> value; others 0
};

// The bytes of a fare file: count, then per stop the name length, the code
// page 932 name, the ticket number and 150 cells, all little-endian.
inline std::string fareFileBytes(const std::vector<Stop>& stops, int count = -1) {
    std::string b;
    // Low byte first: 302 is 0x012E and becomes 2E 01.
    auto put16 = [&](int v) {
        b.push_back(static_cast<char>(v & 0xFF));
        b.push_back(static_cast<char>((v >> 8) & 0xFF));
    };
    // A count of 0 or more is written as given, even if it disagrees with the stops, which allows
    // files such as a count of 5 with 2 records. A negative count means the real number of stops,
    // so it cannot itself be written.
    put16(count < 0 ? static_cast<int>(stops.size()) : count);
    for (const Stop& s : stops) {
        std::string name = platform::cp932::encode(s.name);
        // The length is that of the encoded bytes, not of the UTF-8 text: 停留所1 takes 7 bytes in
        // code page 932 but 10 in UTF-8. With its ticket and cells that record is 2 + 7 + 2 + 300
        // = 311 bytes.
        put16(static_cast<int>(name.size()));
        b += name;
        put16(s.ticket);
        // Keys outside 1 to 150 are not written.
        for (int j = 1; j <= 150; ++j) {
            auto it = s.cells.find(j);
            put16(it == s.cells.end() ? 0 : it->second);
        }
    }
    return b;
}

// A route of n stops named "停留所1".. (or prefix + k), ticket number k at
// stop k, and in cell j of stop k the fare base * k + j.
inline std::vector<Stop> route(int n, const std::string& prefix = "停留所", int base = 100) {
    std::vector<Stop> stops;
    for (int k = 1; k <= n; ++k) {
        Stop s{prefix + std::to_string(k), static_cast<std::int16_t>(k), {}};
        // Stop 3 has 305 in cell 5 with the default base. Cells from 25 on stay 0. The value must
        // fit 16 bits, which with base 100 holds up to stop 327 (at most 32724).
        for (int j = 1; j <= 24; ++j) s.cells[j] = static_cast<std::int16_t>(base * k + j);
        stops.push_back(s);
    }
    return stops;
}

// The arguments of one call to the ticket drawer, with the stop name as it was passed in.
struct DrawCall {
    std::string path;
    platform::handles::Handle hdc;
    std::string stopName, date, time;
    std::int32_t route;
    std::int16_t ticket, row, company;
};

// The console with recording doubles, a fare folder of its own and a fixed
// clock (2009-01-24 10:20:30).
class ConsoleFixture : public ::testing::Test {
protected:
    ConsoleFixture() : chimei(log), sound(log), broadcast(log), preview(log), view(log) {
        // `now` is read at each call of the hook, so a test moves the clock by assigning to it.
        clock_.emplace([this] { return now; });
        sleep_.emplace([this](int ms) { log.push_back("sleep(" + std::to_string(ms) + ")"); });
        paints_.emplace([this] {
            log.push_back("processPaints");
            if (onPaints) {
                // The callback is taken out before it runs, so a nested processPaints does not
                // start it again and it may set a new one for the next time. The null is needed
                // because a moved-from function has no defined content.
                auto f = std::move(onPaints);
                onPaints = nullptr;
                f();
            }
        });
        folder = testsupport::makeTempDir();
        options.setText2(0, folder);
        options.setText2(1, folder + "/tp");
        app::ConsolePorts ports;
        // Index 0 is included, which makes 25 cells. They are held by pointer so that the
        // addresses given to the ports stay valid while the vector grows.
        for (int i = 0; i <= 24; ++i) {
            cells.push_back(std::make_unique<FakeDegit>(log, i));
            ports.Degit[i] = cells.back().get();
        }
        ports.ChimeiCtl = &chimei;
        ports.Sound = &sound;
        ports.Broadcast = &broadcast;
        ports.SeirikenPrev = &preview;
        ports.View = &view;
        logic = std::make_unique<app::ConsoleLogic>(options, ports);
        logic->setSeirikenDrawer([this](const std::string& path, platform::handles::Handle hdc, std::string& name,
                                        const std::string& date, const std::string& time, std::int32_t r,
                                        std::int16_t ticket, std::int16_t row, std::int16_t company) {
            // Recorded before the name is changed below, so `draws` shows what the logic sent.
            draws.push_back({path, hdc, name, date, time, r, ticket, row, company});
            log.push_back("Draw");
            // The name comes in by reference; writing to it imitates a drawer that alters its
            // caller's string.
            if (plugInRewritesName) name = "書き換え";
        });
    }
    ~ConsoleFixture() override {
        // With an error code remove_all reports a failed deletion there instead of throwing out of
        // a destructor.
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }

    void writeRoute(const std::string& fileName, const std::vector<Stop>& stops, int count = -1) {
        testsupport::writeFile(folder + "/" + fileName + ".hy3", fareFileBytes(stops, count));
    }
    // リセット through the keypad fields.
    void resetKeypad(const std::string& routeText, const std::string& sectionText) {
        // Fields 0 and 2 carry route and section; field 1 stays as the test left it.
        view.label2[0] = routeText;
        view.label2[2] = sectionText;
        logic->ResetRoute(1);
    }
    const app::ConsoleState& state() const { return logic->state(); }
    std::string cell(int i) const { return cells.at(static_cast<std::size_t>(i))->shown; }
    // The entries of the log that start with prefix.
    Log entries(const std::string& prefix) const {
        Log out;
        // rfind from position 0 matches only at the start. The prefix Degit(1 also finds
        // Degit(10), and Degit( does not find TimeDegit(.
        for (const auto& e : log)
            if (e.rfind(prefix, 0) == 0) out.push_back(e);
        return out;
    }

    platform::clock::DateTime now{2009, 1, 24, 10, 20, 30};
    // Must stay above the doubles, which take a reference to it when constructed.
    Log log;
    std::vector<std::unique_ptr<FakeDegit>> cells;
    FakeChimei chimei;
    FakeSound sound;
    FakeBroadcast broadcast;
    FakePreview preview;
    FakeView view;
    settings::Options options;
    // Declared after the options and doubles it works with, so it is destroyed before them.
    std::unique_ptr<app::ConsoleLogic> logic;
    std::vector<DrawCall> draws;
    bool plugInRewritesName = false;
    std::function<void()> onPaints;  // runs once, at the next processPaints
    testsupport::MessageRecorder messages;
    std::string folder;

private:
    // The hooks come last so that they go first: their lambdas use now, log and onPaints, which
    // must still exist.
    std::optional<testsupport::ScopedClock> clock_;
    std::optional<testsupport::ScopedSleep> sleep_;
    std::optional<testsupport::ScopedPaints> paints_;
};

}  // namespace consoletest
