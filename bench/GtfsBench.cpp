// hy3 from-gtfs on a feed the size of a real bus operator's: 40 routes run
// both ways (80 stop patterns of 40 stops), a fare zone per stop and a fare
// rule of its route for every pair of zones (64,000 rules, 1.5 MB), and
// 38,400 stop times (1.4 MB). Listing should take well under a second,
// converting every pattern a few seconds at most.
#include "tools/hy3/GtfsCommand.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace {

constexpr int kRoutes = 40, kStopsPerRoute = 40, kStops = 800, kTripsPerWay = 12;

struct LargeFeed {
    std::string dir, feed, out;
    LargeFeed() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "zuv4-bench-XXXXXX").string();
        if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
        dir = tmpl;
        feed = dir + "/feed";
        out = dir + "/out";
        std::filesystem::create_directories(feed);
        std::filesystem::create_directories(out);
        auto write = [&](const std::string& name, const std::string& text) {
            std::ofstream(feed + "/" + name, std::ios::binary) << text;
        };
        auto stopOf = [](int route, int k) { return (route * 20 + k) % kStops; };

        std::string stops = "stop_id,stop_name,stop_lat,stop_lon,zone_id\n";
        for (int s = 0; s < kStops; ++s)
            stops += "S" + std::to_string(s) + ",市立第" + std::to_string(s) + "停留所前,34.6,135.4,Z" +
                     std::to_string(s) + "\n";
        write("stops.txt", stops);

        std::string routes = "route_id,agency_id,route_short_name,route_long_name,route_type\n";
        std::string trips = "route_id,service_id,trip_id,trip_headsign,direction_id\n";
        std::string times = "trip_id,arrival_time,departure_time,stop_id,stop_sequence\n";
        std::string fares = "fare_id,price,currency_type,payment_method,transfers\n";
        std::string rules = "fare_id,route_id,origin_id,destination_id,contains_id\n";
        for (int p = 170; p <= 1000; p += 10) fares += "F" + std::to_string(p) + "," + std::to_string(p) + ",JPY,0,0\n";
        write("fare_attributes.txt", fares);
        for (int r = 0; r < kRoutes; ++r) {
            std::string id = "10" + std::to_string(1000 + r);
            routes += id + ",A1,," + "第" + std::to_string(r) + "系統,3\n";
            for (int way = 0; way < 2; ++way)
                for (int t = 0; t < kTripsPerWay; ++t) {
                    std::string trip = id + "-" + std::to_string(way) + "-" + std::to_string(t);
                    trips += id + ",WD," + trip + ",," + std::to_string(way) + "\n";
                    for (int k = 0; k < kStopsPerRoute; ++k) {
                        int s = stopOf(r, way ? kStopsPerRoute - 1 - k : k);
                        times += trip + ",07:00:00,07:00:00,S" + std::to_string(s) + "," + std::to_string(k + 1) + "\n";
                    }
                }
            for (int a = 0; a < kStopsPerRoute; ++a)
                for (int b = 0; b < kStopsPerRoute; ++b)
                    rules += "F" + std::to_string(170 + 10 * std::min(std::abs(a - b), 83)) + "," + id + ",Z" +
                             std::to_string(stopOf(r, a)) + ",Z" + std::to_string(stopOf(r, b)) + ",\n";
        }
        write("routes.txt", routes);
        write("trips.txt", trips);
        write("stop_times.txt", times);
        write("fare_rules.txt", rules);
    }
    ~LargeFeed() { std::filesystem::remove_all(dir); }
};

void run(benchmark::State& state, const std::vector<std::string>& args) {
    std::ostringstream out, err;
    if (hy3::runFromGtfs(args, out, err) != 0) state.SkipWithError(err.str().c_str());
}

void BM_GtfsListWholeFeed(benchmark::State& state) {
    LargeFeed f;
    for (auto _ : state) run(state, {f.feed, "--list"});
}
BENCHMARK(BM_GtfsListWholeFeed)->Unit(benchmark::kMillisecond);

void BM_GtfsConvertWholeFeed(benchmark::State& state) {
    LargeFeed f;
    for (auto _ : state) run(state, {f.feed, "--all", "--out", f.out, "--force"});
}
BENCHMARK(BM_GtfsConvertWholeFeed)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
