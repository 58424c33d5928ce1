#include "app/logic/ConsoleLogic.h"

#include "companion/Companion.h"
#include "platform/AppPaths.h"
#include "platform/Clock.h"
#include "platform/Cp932.h"
#include "platform/Errors.h"
#include "platform/JapaneseReading.h"
#include "platform/MessageBox.h"
#include "platform/NameReadings.h"
#include "platform/Wait.h"

#include <algorithm>
#include <filesystem>
#include <limits>
#include <memory>
#include <stdexcept>

namespace app {
namespace {

// The stop name as the strip is given it. The strip cuts its text two code
// page 932 bytes to a cell, so an odd run of half-width characters before a
// full-width one would cut that one in two and show its halves as garbage
// (NHK前 as NH, K and two broken cells). Such a name is shown in full width,
// one character a cell (ＮＨＫ前); every other name as it stands.
std::string stripName(const std::string& name) {
    const std::string bytes = platform::cp932::encode(name);
    bool cuts = false;
    for (std::size_t i = 0; i < bytes.size() && !cuts;) {
        const bool wide = platform::cp932::isLeadByte(static_cast<unsigned char>(bytes[i])) && i + 1 < bytes.size();
        cuts = wide && i % 2 == 1;
        i += wide ? 2 : 1;
    }
    return cuts ? platform::reading::toFullWidth(name) : name;
}

constexpr int kFareCells = 24;
constexpr std::int16_t kLampTest = -1;
constexpr std::int16_t kBlank = 0;
constexpr int kLampTestMs = 3000;
constexpr const char* kRouteSettingText = "系統設定";

// The value of the leading decimal digits, 0 when there are none; large
// values stop growing at `cap`.
long long leadingNumber(const std::string& text, long long cap) {
    long long v = 0;
    for (char ch : text) {
        if (ch < '0' || ch > '9') break;
        v = std::min(cap, v * 10 + (ch - '0'));
    }
    return v;
}

std::size_t characterCount(const std::string& utf8) {
    auto isLead = [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; };
    return static_cast<std::size_t>(std::count_if(utf8.begin(), utf8.end(), isLead));
}

std::string today() { return platform::clock::dateMmDdYyyy(platform::clock::now()); }

}  // namespace

std::string dataFolder(const std::string& folderText) {
    std::string f = folderText;
    std::replace(f.begin(), f.end(), '\\', '/');
    return platform::paths::withTrailingSlash(f);
}

// A missing fare file: the message, then the route and where it was looked
// for, so that a wrong number and a wrong folder can be told apart.
std::string noFareFileMessage(const fare::LoadResult& loaded, const std::string& routeNumber,
                              const std::string& fareFolder, const std::string& routeFileName) {
    std::error_code ec;
    std::filesystem::path folder = std::filesystem::absolute(fareFolder.empty() ? "." : fareFolder, ec);
    const std::string searched = platform::paths::withTrailingSlash(folder.lexically_normal().string());
    return loaded.message() + "\r\n  系統 " + (routeNumber.empty() ? std::string("（空）") : routeNumber) + "： " +
           searched + routeFileName + ".hy3 を探しました.";
}

std::int16_t startSectionOf(const std::string& sectionText) {
    long long v = leadingNumber(sectionText, 1000);
    if (v == 0) v = 1;
    if (v > 300) v = 300;
    return static_cast<std::int16_t>(v);
}

std::string routeFileNameOf(const std::string& routeNumber) {
    return std::to_string(leadingNumber(routeNumber, std::numeric_limits<std::int32_t>::max()));
}

std::int16_t lateNightFare(std::int16_t fare) {
    if (fare == -1) return -1;
    int doubled = fare * 2;
    if (doubled < std::numeric_limits<std::int16_t>::min() || doubled > std::numeric_limits<std::int16_t>::max())
        platform::raiseError(platform::err::kOverflow);
    return static_cast<std::int16_t>(doubled);
}

ConsoleLogic::~ConsoleLogic() = default;

ConsoleLogic::ConsoleLogic(const settings::Options& options, const ConsolePorts& ports)
    : options_(options), ports_(ports), drawer_(companion::Kv4_DrawSeiriken) {
    bool complete = ports.ChimeiCtl && ports.Sound && ports.Broadcast && ports.SeirikenPrev && ports.View;
    for (DegitPort* d : ports.Degit) complete = complete && d;
    if (!complete) throw std::invalid_argument("ConsoleLogic needs every port");
}

std::string ConsoleLogic::CurrentStopName() const { return table_.row(state_.CurrentIndex + 1).StopName; }

void ConsoleLogic::playS1(const std::string& fileName) { ports_.Sound->PlaySoundFile(fileName, "S1", 0, 0); }

void ConsoleLogic::report(const std::exception& e) {
    if (const auto* r = dynamic_cast<const platform::RuntimeError*>(&e))
        platform::showMessage(r->description());
    else
        platform::showMessage(platform::errorDescription(platform::err::kInternal));
}

void ConsoleLogic::List2Click(int) { playS1(options_.resetSound()); }

void ConsoleLogic::List3Click(int) { playS1(options_.routeSettingSound()); }

void ConsoleLogic::CommandButton1Click(int Index) {
    playS1(options_.resetSound());
    ConsoleViewPort& view = *ports_.View;
    if (Index >= 0 && Index <= 9) {
        bool route = state_.KeypadTarget == KeypadField::Route;
        int field = route ? 0 : 2;
        std::string caption = view.keypadField(field);
        if (characterCount(caption) >= (route ? 5u : 3u)) return;
        view.setKeypadField(field, caption + static_cast<char>('0' + Index));
    } else if (Index == 10) {
        state_.KeypadTarget = KeypadField::Route;
        view.setKeypadField(0, "");
    } else if (Index == 11) {
        state_.KeypadTarget = KeypadField::Section;
        view.setKeypadField(2, "");
    }
}

void ConsoleLogic::ResetRoute(int Index) {
    if (resetObserver_) resetObserver_(ResetPhase::Starting);
    const bool loaded = resetRoute(Index);
    if (resetObserver_) resetObserver_(loaded ? ResetPhase::Loaded : ResetPhase::Failed);
}

bool ConsoleLogic::resetRoute(int Index) {
    bool taken = false;  // the new route is in the table
    try {
        ConsoleViewPort& view = *ports_.View;
        const std::string fareFolder = dataFolder(options_.fareFolder());
        const std::string broadcastFolder = dataFolder(options_.broadcastFolder());
        playS1(options_.routeSettingSound());

        std::string routeNumber, section;
        if (Index == 1) {
            routeNumber = view.keypadField(0);
            section = view.keypadField(2);
        } else {
            // A list without a selection contributes nothing.
            for (int i = 0; i < 5; ++i) routeNumber += view.routeDigit(i);
            for (int i = 0; i < 3; ++i) section += view.sectionDigit(i);
        }
        const std::int16_t startSection = startSectionOf(section);
        const std::string routeFileName = routeFileNameOf(routeNumber);

        // The new route is read aside and taken over only once it can be
        // shown: a reset that fails leaves the route on the board, its
        // announcements and everything the preview and the steps use as
        // they were.
        auto next = std::make_unique<fare::FareTable>();
        fare::LoadResult loaded = fare::LoadFareFile(*next, fareFolder, routeFileName, startSection);
        if (!loaded.ok()) {
            platform::showMessage(loaded.status == fare::LoadStatus::NoFile
                                      ? noFareFileMessage(loaded, routeNumber, fareFolder, routeFileName)
                                      : loaded.message());
            return false;
        }
        faresOf(next->row(startSection), startSection);  // a start row that cannot be shown fails here

        table_ = std::move(*next);
        taken = true;
        state_.RouteNumber = routeNumber;
        state_.StartSection = startSection;
        state_.RouteFileName = routeFileName;
        state_.RecordCount = loaded.recordCount;
        state_.CurrentIndex = static_cast<std::int16_t>(startSection - 1);
        // The route's English names; a file that breaks its rules is not
        // used, and is shown while the names are asked for.
        englishNames_ = media::readEnglishNames(media::englishNamesPath(fareFolder, routeFileName));
        if (!englishNames_.ok() && englishEnabled_ && englishEnabled_()) platform::showMessage(englishNames_.error);
        ports_.Broadcast->LoadBroadcastData(broadcastFolder, routeFileName);
        // Each stop name is read the same on the strip, in English and in
        // the announcements.
        std::vector<std::string> stopNames;
        for (int k = 1; k <= state_.RecordCount; ++k) stopNames.push_back(table_.row(k).StopName);
        platform::reading::setRouteReadings(std::make_shared<const platform::reading::NameReadings>(
            platform::reading::routeNames(stopNames, ports_.Broadcast->Texts())));

        // The route-setting message never carries 「次は」.
        ChimeiPort& chimei = *ports_.ChimeiCtl;
        state_.SavedTsugiwaMode = chimei.TsugiwaMode();
        chimei.setTsugiwaMode(0);
        chimei.SetChimei(kRouteSettingText);
        chimei.setTsugiwaMode(state_.SavedTsugiwaMode);

        // Lamp test: every segment lit, painted, held for three seconds.
        for (int i = 1; i <= kFareCells; ++i) ports_.Degit[i]->ResetDegit(kLampTest);
        platform::wait::processPaints();
        platform::wait::sleepMs(kLampTestMs);
        for (int i = 1; i <= kFareCells; ++i) ports_.Degit[i]->setValue(0LL);

        enableStepKeys(true);
        view.setClearDisplayEnabled(true);
        routeSet_ = true;

        state_.TicketDate = options_.ticketDateFixed() ? options_.fixedTicketDate() : today();
        chimei.setTsugiwaMode(state_.SavedTsugiwaMode);
        DispData(static_cast<std::int16_t>(state_.CurrentIndex + 1));
        return true;
    } catch (const std::exception& e) {
        report(e);
        return taken;
    }
}

void ConsoleLogic::StepData(int Index) {
    try {
        // Never past the first or the last loaded row; with nothing loaded
        // there is nowhere to go.
        std::int16_t next = state_.CurrentIndex;
        if (Index == 0) {
            if (state_.CurrentIndex <= 0) return;
            --next;
        } else if (Index == 1) {
            if (state_.CurrentIndex >= state_.RecordCount - 1) return;
            ++next;
        } else {
            return;
        }
        const std::int16_t row = static_cast<std::int16_t>(next + 1);
        // A row whose fares cannot be shown is not stepped onto: the
        // position stays with the board.
        faresOf(table_.row(row), state_.StartSection);
        state_.CurrentIndex = next;

        std::string sound;
        if (options_.stepSoundAlways()) {
            sound = options_.stepSound();
        } else if (options_.stepSoundColumn() >= 0) {
            // The column chosen in Combo1 decides; without a choice no sound.
            switch (table_.row(row).cell(options_.stepSoundColumn() + 1)) {
            case 1: sound = options_.stepFlagSound(1); break;
            case 2: sound = options_.stepFlagSound(2); break;
            case 3: sound = options_.stepFlagSound(3); break;
            default: break;
            }
        }
        if (!sound.empty()) ports_.Sound->PlaySoundFile(sound, "S2", options_.stepSoundWaits() ? -1 : 0, 0);

        DispData(row);
    } catch (const std::exception& e) {
        report(e);
    }
}

void ConsoleLogic::enableStepKeys(bool on) {
    stepKeysEnabled_ = on;
    ports_.View->setStepKeyEnabled(0, on);
    ports_.View->setStepKeyEnabled(1, on);
}

void ConsoleLogic::ClearDisplay(bool pressed) {
    ConsoleViewPort& view = *ports_.View;
    displayCleared_ = pressed;
    try {
        if (pressed) {
            // A board being composed meanwhile (this click came in while it
            // repainted) must not bring its stop name back afterwards.
            ++dispGeneration_;
            ports_.ChimeiCtl->SetChimei("");
            for (int i = 1; i <= kFareCells; ++i) ports_.Degit[i]->ResetDegit(kBlank);
            view.setClockRunning(false);
            view.setClockCell(0, std::string());
            view.setClockCell(1, std::string());
            view.setRouteEntryEnabled(0, false);
            view.setRouteEntryEnabled(1, false);
            enableStepKeys(false);
            view.setAnnouncementKeysEnabled(false);
            view.setDisplayControlsEnabled(false);
            return;
        }
        view.setRouteEntryEnabled(0, true);
        view.setRouteEntryEnabled(1, true);
        enableStepKeys(true);
        view.setDisplayControlsEnabled(true);
        if (view.clockCellVisible(0)) view.setClockRunning(true);
        view.setAnnouncementKeysEnabled(ports_.Broadcast->SpeechAvailable());
        DispData(static_cast<std::int16_t>(state_.CurrentIndex + 1));
    } catch (const std::exception& e) {
        report(e);
    }
}

ConsoleLogic::Fares ConsoleLogic::faresOf(const fare::StopRow& row, std::int16_t startSection) const {
    Fares fares{};
    const bool lateNight = ports_.View->lateNightFares();
    for (int i = std::max<int>(startSection, 1); i <= kFareCells; ++i)
        fares[static_cast<std::size_t>(i)] = lateNight ? lateNightFare(row.cell(i)) : row.cell(i);
    return fares;
}

std::vector<std::optional<std::int16_t>> ConsoleLogic::faresFor(std::int16_t nIndex, int count) const {
    count = std::clamp(count, 0, fare::kCellCount);
    std::vector<std::optional<std::int16_t>> fares(static_cast<std::size_t>(count));
    const fare::StopRow& row = table_.row(nIndex);
    const bool lateNight = ports_.View->lateNightFares();
    for (int i = std::max<int>(state_.StartSection, 1); i <= count; ++i) {
        try {
            fares[static_cast<std::size_t>(i - 1)] = lateNight ? lateNightFare(row.cell(i)) : row.cell(i);
        } catch (const platform::RuntimeError&) {
            // Left empty: a doubled fare beyond 16 bits.
        }
    }
    return fares;
}

void ConsoleLogic::OptionsClosed() {
    try {
        ports_.ChimeiCtl->SetChimei("");
        if (displayCleared_ || state_.RecordCount == 0) {
            // Applying the options redraws the cells with their new look;
            // a board that shows nothing stays blank.
            for (int i = 1; i <= kFareCells; ++i) ports_.Degit[i]->ResetDegit(kBlank);
            return;
        }
        DispData(static_cast<std::int16_t>(state_.CurrentIndex + 1));
    } catch (const std::exception& e) {
        report(e);
    }
}

std::string ConsoleLogic::EnglishStopName(std::int16_t nIndex) {
    if (!readerTried_) {
        readerTried_ = true;
        reader_ = platform::reading::JapaneseReader::open();
    }
    return media::englishStopName(englishNames_, nIndex, table_.row(nIndex).StopName, reader_.get());
}

std::string ConsoleLogic::EnglishAnnouncement(const std::string& japanese) {
    const std::string text = platform::reading::parseRuby(japanese).text;
    const std::size_t next = text.rfind("次は");
    const std::string part = next == std::string::npos ? text : text.substr(next);
    int found = 0;
    std::size_t longest = 0;
    for (int k = 1; k <= state_.RecordCount; ++k) {
        const std::string name = platform::reading::parseRuby(table_.row(k).StopName).text;
        if (name.size() > longest && part.find(name) != std::string::npos) {
            found = k;
            longest = name.size();
        }
    }
    if (found == 0) return {};
    const std::string english = EnglishStopName(static_cast<std::int16_t>(found));
    if (english.empty()) return {};
    if (next != std::string::npos) return "The next stop is " + english + ".";
    return found == state_.RecordCount ? english + " is the last stop." : std::string();
}

void ConsoleLogic::DispData(std::int16_t nIndex) {
    const fare::StopRow& row = table_.row(nIndex);
    const std::string stopName = row.StopName;
    const std::string english = englishEnabled_ && englishEnabled_() ? EnglishStopName(nIndex) : std::string();
    const int generation = ++dispGeneration_;

    // Fares from the start section on; cells below it keep what they show.
    // Every value is worked out before any cell changes, so an overflow
    // leaves the board as it was.
    const int first = std::max<int>(state_.StartSection, 1);
    const Fares fares = faresOf(row, state_.StartSection);
    for (int i = first; i <= kFareCells; ++i) ports_.Degit[i]->setValue(static_cast<long long>(fares[i]));

    // Information numbers over the fares, later ones winning. A combo
    // without a selection names the hidden cell 0.
    auto cellOf = [&](int combo) { return ports_.Degit[options_.infoNumberCell(combo) + 1]; };
    if (options_.infoNumberShown(0))
        cellOf(0)->setValue(static_cast<long long>(options_.infoNumberCountsFromZero() ? nIndex - 1 : nIndex));
    if (options_.infoNumberShown(1)) cellOf(1)->setValue(static_cast<long long>(row.TicketNumber));
    if (options_.infoNumberShown(2)) cellOf(2)->setValue(state_.RouteNumber);
    if (options_.infoNumberShown(3))
        cellOf(3)->setValue(static_cast<long long>(row.cell(options_.infoDataColumn() + 1)));

    std::string date;
    if (options_.ticketDateFromSystem())
        date = today();
    else if (options_.ticketDateKept())
        date = state_.TicketDate;
    else
        date = options_.fixedTicketDate();

    // Ticket preview. The plug-in gets a copy of the stop name: whatever it
    // does with its buffer, the fare table keeps the name read from the file.
    SeirikenPreviewPort& preview = *ports_.SeirikenPrev;
    preview.Cls();
    if (options_.ticketPreviewInUse()) {
        std::string nameBuffer = stopName;
        const auto route =
            static_cast<std::int32_t>(leadingNumber(state_.RouteNumber, std::numeric_limits<std::int32_t>::max()));
        drawer_(options_.ticketPluginFile(), preview.hDC(), nameBuffer, date,
                platform::clock::timeHhMmSs(platform::clock::now()), route, row.TicketNumber, nIndex,
                preview.selectedCompany());
        preview.Refresh();
    }

    // The board repaints before the stop name is drawn. Input waits, but a
    // timer may run meanwhile and compose the board anew (a step of the
    // tape); its stop name is then the one that belongs to the board, and
    // this one is dropped.
    platform::wait::processPaints();
    if (generation != dispGeneration_) return;

    // The first stop of a route is shown without 「次は」.
    ChimeiPort& chimei = *ports_.ChimeiCtl;
    const std::int16_t mode = options_.tsugiwaMode();
    auto showName = [&] {
        if (english.empty())
            chimei.SetChimei(stripName(stopName));
        else
            chimei.SetChimeiWithEnglish(stripName(stopName), english);
    };
    if (nIndex < 2) {
        state_.SavedTsugiwaMode = mode;
        chimei.setTsugiwaMode(0);
        showName();
        chimei.setTsugiwaMode(mode);
    } else {
        chimei.setTsugiwaMode(mode);
        showName();
    }
}

}  // namespace app
