#pragma once
// The one pattern of route R of a small feed in memory, built as hy3 builds it.
#include "gtfs/GtfsFeed.h"
#include "gtfs/GtfsRoute.h"

#include <gtest/gtest.h>

namespace gtfstest {

inline gtfs::RouteData buildRouteR(const gtfs::FeedFiles& files) {
    gtfs::Feed feed = gtfs::parseFeed(files, true);
    std::vector<gtfs::Pattern> patterns = gtfs::routePatterns(feed, "R");
    EXPECT_EQ(patterns.size(), 1u);
    return gtfs::buildRoute(feed, "R", patterns.at(0), *patterns.at(0).trips.front());
}

}  // namespace gtfstest
