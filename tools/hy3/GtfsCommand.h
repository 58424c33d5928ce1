#pragma once
// hy3 from-gtfs: lists the routes of a GTFS-JP feed with their stop
// sequences, and writes the fare file and the broadcast file of one
// sequence.
//
//   hy3 from-gtfs FEED --list [--route ID]
//   hy3 from-gtfs FEED --route ID [--pattern N | --trip ID] --out DIR [--number NNNNN] [--missing-as-zero] [--force]
//   hy3 from-gtfs FEED --all [--route ID[,ID...]] --out DIR [--missing-as-zero] [--force]
//
// FEED is a folder or a .zip. The files are written to DIR (which must
// exist) as <number>.hy3 and <number>tp.csv, the number without leading
// zeros as the simulator looks them up. Without --number the route's
// route_short_name, else its route_id, is taken when it is a number of up
// to five digits. --all writes every pattern of the feed (or of the routes
// named) and DIR/index.csv, numbering the patterns without collisions; a
// pattern the feed gives no fares for is skipped with a line saying so
// (unless --missing-as-zero), and the exit status is then kSkipped.
//
// Files already in DIR are never replaced without --force. All files are
// written to temporary files first and put in place only when everything
// succeeded: after any error nothing in DIR has changed.
#include <ostream>
#include <string>
#include <vector>

namespace hy3 {

// The arguments after "from-gtfs". Returns the tool's exit codes (Hy3.h).
int runFromGtfs(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// The lines of the usage text about from-gtfs.
std::string fromGtfsUsage();

}  // namespace hy3
