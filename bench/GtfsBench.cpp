// hy3 from-gtfs on a feed the size of a real bus operator's: 40 routes run
// both ways (80 stop patterns of 40 stops), a fare zone per stop and a fare
// rule of its route for every pair of zones (64,000 rules, 1.5 MB), and
// 38,400 stop times (1.4 MB). Listing should take well under a second,
// converting every pattern a few seconds at most.
//
// The same feed copied 10 and 100 times over (stops, zones, routes, trips
// and rules each under ids of their own; 100 times is 8,000 patterns and
// 6.4 million rules, a region's joint feed) shows that converting grows
// with the feed and no faster: each size is converted in a process of its
// own, whose time and peak memory are reported.
#include "tools/hy3/GtfsCommand.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace {

// These give the sizes named above: 40 routes x 2 ways x 12 trips x 40 stops is 38,400 stop times,
// and 40 x 40 x 40 is 64,000 rules.
constexpr int kRoutes = 40, kStopsPerRoute = 40, kStops = 800, kTripsPerWay = 12;

struct LargeFeed {
    std::string dir, feed, out;
    explicit LargeFeed(int copies = 1) {
        std::string tmpl = (std::filesystem::temp_directory_path() / "zuv4-bench-XXXXXX").string();
        if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
        dir = tmpl;
        feed = dir + "/feed";
        out = dir + "/out";
        std::filesystem::create_directories(feed);
        std::filesystem::create_directories(out);
        std::ofstream stops(feed + "/stops.txt", std::ios::binary), routes(feed + "/routes.txt", std::ios::binary),
            trips(feed + "/trips.txt", std::ios::binary), times(feed + "/stop_times.txt", std::ios::binary),
            fares(feed + "/fare_attributes.txt", std::ios::binary), rules(feed + "/fare_rules.txt", std::ios::binary);
        auto stopOf = [](int route, int k) { return (route * 20 + k) % kStops; };

        stops << "stop_id,stop_name,stop_lat,stop_lon,zone_id\n";
        routes << "route_id,agency_id,route_short_name,route_long_name,route_type\n";
        trips << "route_id,service_id,trip_id,trip_headsign,direction_id\n";
        times << "trip_id,arrival_time,departure_time,stop_id,stop_sequence\n";
        fares << "fare_id,price,currency_type,payment_method,transfers\n";
        rules << "fare_id,route_id,origin_id,destination_id,contains_id\n";
        for (int p = 170; p <= 1000; p += 10) fares << "F" << p << "," << p << ",JPY,0,0\n";
        for (int c = 0; c < copies; ++c) {
            // The first copy keeps the ids of the feed of one operator.
            const std::string tag = c == 0 ? "" : "-" + std::to_string(c);
            for (int s = 0; s < kStops; ++s)
                stops << "S" << s << tag << ",市立第" << s << "停留所前,34.6,135.4,Z" << s << tag << "\n";
            for (int r = 0; r < kRoutes; ++r) {
                std::string id = std::to_string(101000 + r) + tag;
                routes << id << ",A1,,"
                       << "第" << r << "系統,3\n";
                for (int way = 0; way < 2; ++way)
                    for (int t = 0; t < kTripsPerWay; ++t) {
                        std::string trip = id + "-" + std::to_string(way) + "-" + std::to_string(t);
                        trips << id << ",WD," << trip << ",," << way << "\n";
                        for (int k = 0; k < kStopsPerRoute; ++k) {
                            int s = stopOf(r, way ? kStopsPerRoute - 1 - k : k);
                            times << trip << ",07:00:00,07:00:00,S" << s << tag << "," << k + 1 << "\n";
                        }
                    }
                for (int a = 0; a < kStopsPerRoute; ++a)
                    for (int b = 0; b < kStopsPerRoute; ++b)
                        rules << "F" << 170 + 10 * std::min(std::abs(a - b), 83) << "," << id << ",Z" << stopOf(r, a)
                              << tag << ",Z" << stopOf(r, b) << tag << ",\n";
            }
        }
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
    // The out folder is not emptied between iterations, so from the second on the command runs
    // with --force over files already there.
    for (auto _ : state) run(state, {f.feed, "--all", "--out", f.out, "--force"});
}
BENCHMARK(BM_GtfsConvertWholeFeed)->Unit(benchmark::kMillisecond);

// --all on the feed copied state.range(0) times, in a child process so that
// its peak memory is its own: counters patterns and peak_mb (resident, MB).
void BM_GtfsConvertCopies(benchmark::State& state) {
    const int copies = static_cast<int>(state.range(0));
    LargeFeed f(copies);
    double peak = 0;
    for (auto _ : state) {
        auto started = std::chrono::steady_clock::now();
        pid_t child = ::fork();
        if (child < 0) {
            state.SkipWithError("fork failed");
            break;
        }
        if (child == 0) {
            std::ostringstream out, err;
            ::_exit(hy3::runFromGtfs({f.feed, "--all", "--out", f.out, "--force"}, out, err) == 0 ? 0 : 1);
        }
        int status = 0;
        struct rusage usage {};
        ::wait4(child, &status, 0, &usage);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("the conversion failed");
            break;
        }
        peak = std::max(peak, usage.ru_maxrss * 1024.0 / 1e6);  // ru_maxrss is in KiB
    }
    state.counters["patterns"] = 2.0 * kRoutes * copies;
    state.counters["peak_mb"] = peak;
}
BENCHMARK(BM_GtfsConvertCopies)
    ->Arg(1)
    ->Arg(10)
    ->Arg(100)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
