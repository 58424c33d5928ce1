/*
 * Keeps one fare folder's RouteFilter in memory and rebuilds it on a worker thread when the
 * folder's signature or the reading dictionary differs. build() starts the worker, which publishes
 * its result under mutex_ and wakes waiters through done_. get() chains current(), build() and
 * wait().
 */
#include "app/logic/RouteIndex.h"

#include "platform/NameReadings.h"

#include <algorithm>
#include <filesystem>
#include <vector>

namespace app {

namespace fs = std::filesystem;

namespace {

// The name must be longer than the ending: "10en.csv" matches "en.csv", a bare "en.csv" does not.
bool endsWith(const std::string& s, std::string_view end) {
    return s.size() > end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

RouteIndex::~RouteIndex() {
    if (worker_.joinable()) worker_.join();
}

std::string RouteIndex::signatureOf(const std::string& folder) {
    const fs::path dir = folder.empty() ? fs::path(".") : fs::path(folder);
    std::vector<std::string> entries;
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (!endsWith(name, ".hy3") && !endsWith(name, "en.csv") && name != "index.csv") continue;
        // Its own error code, so that one unreadable file does not end the walk.
        std::error_code e;
        const auto size = it->file_size(e);
        const auto time = it->last_write_time(e).time_since_epoch().count();
        entries.push_back(name + "\t" + std::to_string(size) + "\t" + std::to_string(time));
    }
    // Directory order is unspecified; unsorted, an unchanged folder could give a different
    // signature.
    std::sort(entries.begin(), entries.end());
    std::string out = fs::absolute(dir, ec).string();
    for (const std::string& e : entries) out += "\n" + e;
    return out;
}

void RouteIndex::build(const std::string& folder, ReadingOf reading) {
    // Taken before loading, so a file changed during the build leaves an outdated signature and
    // current() rejects the result.
    const std::string signature = signatureOf(folder);
    auto readings = platform::reading::nameReadings();
    std::unique_lock lock(mutex_);
    if (building_ && buildingSignature_ == signature && buildingReadings_ == readings) return;
    if (!building_ && kept_ && keptSignature_ == signature && keptReadings_ == readings) return;
    done_.wait(lock, [this] { return !building_; });
    // The finished thread is still joinable, and assigning over it would terminate the program. It
    // has released mutex_ by now, so joining under the lock cannot deadlock.
    if (worker_.joinable()) worker_.join();
    building_ = true;
    buildingFolder_ = folder;
    buildingSignature_ = signature;
    buildingReadings_ = readings;
    worker_ = std::thread([this, folder, signature, readings, reading = std::move(reading)] {
        // Loaded without the lock, so current() is not held up meanwhile.
        auto filter = std::make_shared<const RouteFilter>(loadRouteCatalog(folder), reading);
        std::lock_guard guard(mutex_);
        kept_ = std::move(filter);
        keptFolder_ = folder;
        keptSignature_ = signature;
        keptReadings_ = readings;
        building_ = false;
        done_.notify_all();
    });
}

void RouteIndex::wait() {
    std::unique_lock lock(mutex_);
    done_.wait(lock, [this] { return !building_; });
}

std::shared_ptr<const RouteFilter> RouteIndex::current(const std::string& folder) const {
    const std::string signature = signatureOf(folder);
    const auto readings = platform::reading::nameReadings();
    std::lock_guard lock(mutex_);
    return kept_ && keptSignature_ == signature && keptReadings_ == readings ? kept_ : nullptr;
}

std::shared_ptr<const RouteFilter> RouteIndex::get(const std::string& folder, ReadingOf reading) {
    if (auto kept = current(folder)) return kept;
    build(folder, std::move(reading));
    wait();
    // Checked afresh: null if the folder or dictionary changed during the build.
    return current(folder);
}

}  // namespace app
