#include "tools/hy3/Hy3.h"

#include "fare/FareCsv.h"
#include "fare/FareFile.h"
#include "tools/hy3/FileWrite.h"
#include "tools/hy3/GtfsCommand.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

namespace hy3 {
namespace {

// A CSV for 301 records is a few hundred kilobytes; anything far larger is
// not one.
constexpr std::size_t kMaxCsvBytes = 64u * 1024 * 1024;

int dump(const std::string& path, std::ostream& out, std::ostream& err) {
    std::string bytes;
    fare::LoadResult file = fare::readFareFileBytes(path, bytes);
    std::vector<fare::StopRow> records;
    fare::LoadResult read = file.ok() ? fare::readFareFile(bytes, records) : file;
    if (!read.ok()) {
        // The text the program itself shows for this file.
        err << read.message() << '\n';
        return kFailed;
    }
    std::string text;
    for (std::size_t k = 0; k < records.size(); ++k) {
        text += fare::formatFareCsvLine(static_cast<int>(k + 1), records[k]);
        text += '\n';
    }
    out << text;
    out.flush();
    return out ? kOk : kFailed;
}

bool readWholeFile(const std::string& path, std::string& bytes, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = std::strerror(errno);
        return false;
    }
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        error = std::strerror(EISDIR);
        return false;
    }
    std::string data;
    char buffer[65536];
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        data.append(buffer, static_cast<std::size_t>(in.gcount()));
        if (data.size() > kMaxCsvBytes) {
            error = "too large for a fare CSV";
            return false;
        }
    }
    if (in.bad()) {
        error = "read error";
        return false;
    }
    bytes = std::move(data);
    return true;
}

// Writes the bytes to a temporary file beside `path` and renames it over
// `path` only when everything was written, so that a failed build never
// leaves a partial or empty fare file.
bool writeFileReplacing(const std::string& path, const std::string& bytes, std::string& error) {
    return replaceFile(path, bytes, error);
}

int build(const std::string& csvPath, const std::string& outPath, std::ostream& err) {
    std::string text;
    std::string error;
    if (!readWholeFile(csvPath, text, error)) {
        err << "hy3: " << csvPath << ": " << error << '\n';
        return kFailed;
    }
    fare::CsvParseResult parsed = fare::parseFareCsv(text);
    if (!parsed.ok()) {
        err << "hy3: " << csvPath << ": " << parsed.error << '\n';
        return kFailed;
    }
    fare::EncodeResult encoded = fare::encodeFareFile(parsed.records);
    if (!encoded.ok()) {
        err << "hy3: " << csvPath << ": " << encoded.error << '\n';
        return kFailed;
    }
    if (!writeFileReplacing(outPath, encoded.bytes, error)) {
        err << "hy3: " << outPath << ": " << error << '\n';
        return kFailed;
    }
    return kOk;
}

}  // namespace

std::string usage() {
    return "usage:\n"
           "  hy3 dump FILE.hy3           print the records of a fare file as CSV\n"
           "  hy3 build IN.csv OUT.hy3    write a fare file from a CSV\n"
           "  hy3 --help                  show this text\n" +
           gtfs::fromGtfsUsage() +
           "\n"
           "CSV lines: record number, stop name, ticket number, cell 1 .. cell 150\n"
           "(UTF-8; cells not given are 0; blank lines and lines starting with '#'\n"
           "are skipped). dump prints all 150 cells of every record.\n";
}

int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h" || args[0] == "help")) {
        out << usage();
        return kOk;
    }
    if (args.size() == 2 && args[0] == "dump") return dump(args[1], out, err);
    if (args.size() == 3 && args[0] == "build") return build(args[1], args[2], err);
    if (!args.empty() && args[0] == "from-gtfs")
        return gtfs::runFromGtfs(std::vector<std::string>(args.begin() + 1, args.end()), out, err);
    err << usage();
    return kUsage;
}

}  // namespace hy3
