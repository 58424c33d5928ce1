#pragma once
// The route list's index of a fare folder: its routes with the reading of
// every stop name, built once in the background and kept, so that opening
// 路線一覧 costs a look at the folder and no more while the folder's fare
// files, English stop-name files and index.csv stay as they were.
#include "app/logic/RouteCatalog.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace app {

class RouteIndex {
public:
    RouteIndex() = default;
    ~RouteIndex();
    RouteIndex(const RouteIndex&) = delete;
    RouteIndex& operator=(const RouteIndex&) = delete;

    // Starts building the index of `folder` in the background, unless the
    // kept one (or the one being built) is of the folder as it is now.
    // `reading` is called on the building thread only, one build at a time.
    void build(const std::string& folder, ReadingOf reading);
    // Waits until no build is under way.
    void wait();
    // The kept index when it is of `folder` as it is now (no fare file,
    // English stop-name file or index.csv added, removed or changed since it was built, and read with
    // the user's reading dictionary in use now); else null.
    std::shared_ptr<const RouteFilter> current(const std::string& folder) const;
    // The index of `folder`: the kept one, the one being built once it is
    // done, or one built now.
    std::shared_ptr<const RouteFilter> get(const std::string& folder, ReadingOf reading);

private:
    // What tells the folder's routes apart: the names, sizes and times of
    // its fare files, English stop-name files and index.csv.
    static std::string signatureOf(const std::string& folder);

    mutable std::mutex mutex_;
    std::condition_variable done_;
    bool building_ = false;
    std::string buildingFolder_, buildingSignature_;
    // The user's reading dictionary each index is read with: an entry added
    // makes the kept index stale.
    std::shared_ptr<const void> buildingReadings_, keptReadings_;
    std::thread worker_;
    std::shared_ptr<const RouteFilter> kept_;
    std::string keptFolder_, keptSignature_;
};

}  // namespace app
