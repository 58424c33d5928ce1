/*
 * Turns an argument list into one conversion or check and reports the result as an exit code. The
 * run function picks the command. The fare and broadcast commands read their whole input into
 * memory, parse or check it there and finish the result before any of it goes out, so bad input
 * ends with a message on err and no output file written. Both broadcast commands pass through
 * readBroadcastInput, which fills the line-by-line check that one of them prints and the other
 * uses as a gate. No state outlives a call; everything is held in locals and passed by reference.
 */
#include "tools/hy3/Hy3.h"

#include "fare/FareCsv.h"
#include "platform/CommandLine.h"
#include "fare/FareFile.h"
#include "media/BroadcastFile.h"
#include "media/EnglishNames.h"
#include "platform/Cp932.h"
#include "platform/FileIo.h"
#include "platform/TextEncoding.h"
#include "tools/hy3/FileWrite.h"
#include "tools/hy3/GtfsCommand.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace hy3 {
namespace {

// A CSV for 301 records is a few hundred kilobytes; anything far larger is
// not one.

int dump(const std::string& path, std::ostream& out, std::ostream& err) {
    std::string bytes;
    fare::LoadResult file = fare::readFareFileBytes(path, bytes);
    std::vector<fare::StopRow> records;
    // A failed read is carried over as the parse result, so the single test below reports either
    // failure and the parser never sees bytes that were not read.
    fare::LoadResult read = file.ok() ? fare::readFareFile(bytes, records) : file;
    if (!read.ok()) {
        // The text the program itself shows for this file.
        err << "hy3: " << path << ": " << read.message() << '\n';
        return kFailed;
    }
    // Record numbers are positions counted from 1: records[0] is printed as record 1.
    std::string text;
    for (std::size_t k = 0; k < records.size(); ++k) {
        text += fare::formatFareCsvLine(static_cast<int>(k + 1), records[k]);
        text += '\n';
    }
    out << text;
    // Flushing before the test makes a write error still sitting in the buffer, such as a full
    // disk, show up in the stream state and so in the exit code.
    out.flush();
    return out ? kOk : kFailed;
}

// Reads a whole input file of at most maxBytes; on failure prints why,
// naming the path.
bool readInput(const std::string& path, std::size_t maxBytes, std::string& bytes, std::ostream& err) {
    platform::files::Failure failure;
    const platform::files::ReadStatus status = platform::files::readFile(path, maxBytes, bytes, &failure);
    if (status != platform::files::ReadStatus::Read) {
        err << "hy3: " << path << ": " << platform::files::describe(status, failure, maxBytes) << '\n';
        return false;
    }
    return true;
}

// Parsing and encoding both finish before the first write, so a CSV that fails either step leaves
// outPath as it was. Without English names only the fare file is written, and a names file already
// beside it is not touched.
int build(const std::string& csvPath, const std::string& outPath, std::ostream& err) {
    std::string bytes;
    if (!readInput(csvPath, fare::kMaxFareCsvBytes, bytes, err)) return kFailed;
    fare::CsvParseResult parsed = fare::parseFareCsvBytes(bytes);
    if (!parsed.ok()) {
        err << "hy3: " << csvPath << ": " << parsed.error << '\n';
        return kFailed;
    }
    fare::EncodeResult encoded = fare::encodeFareFile(parsed.records);
    if (!encoded.ok()) {
        err << "hy3: " << csvPath << ": " << encoded.error << '\n';
        return kFailed;
    }
    std::string error;
    if (parsed.englishNames.empty()) {
        if (!writeFileReplacing(outPath, encoded.bytes, error)) {
            err << "hy3: " << outPath << ": " << error << '\n';
            return kFailed;
        }
        return kOk;
    }
    // The English names go beside the output under its number: 12.hy3, 12en.csv.
    std::string names;
    if (!media::formatEnglishNames(parsed.englishNames, names, error)) {
        err << "hy3: " << csvPath << ": the English name of " << error << '\n';
        return kFailed;
    }
    // Only a lower-case .hy3 ending is cut off: 12.hy3 gives 12en.csv, while 12.dat gives
    // 12.daten.csv. The length test comes first because the subtraction would wrap round for a
    // path shorter than four characters, and it also keeps a path that is just .hy3 whole.
    const std::string stem = outPath.size() > 4 && outPath.compare(outPath.size() - 4, 4, ".hy3") == 0
                                 ? outPath.substr(0, outPath.size() - 4)
                                 : outPath;
    // Both files go to one call, and the message is printed without a path in front because either
    // of the two may be the one it concerns.
    if (!writeFilesReplacing({outPath, stem + "en.csv"}, {encoded.bytes, names}, error)) {
        err << "hy3: " << error << '\n';
        return kFailed;
    }
    return kOk;
}

// Reads and checks a broadcast file or its source; false (with the reason
// printed) when it cannot be read or is UTF-16.
bool readBroadcastInput(const std::string& path, std::string& bytes, media::BroadcastCheck& check, std::ostream& err) {
    if (!readInput(path, media::kMaxBroadcastFileBytes, bytes, err)) return false;
    check = media::checkBroadcastData(bytes);
    if (check.encoding != platform::text::Encoding::Utf16) return true;
    err << "hy3: " << path << ": the file is UTF-16; a broadcast file is code page 932 (Shift_JIS) or UTF-8\n";
    return false;
}

// The columns take 5+1+6+1+5+1+6+2 = 27 characters, the same 27 that checkBroadcast indents its
// problem lines by; change both together. The text is appended outside the fixed buffer, so its
// length is not limited by it.
std::string entryRow(const char* line, const char* entry, const char* link, const char* sound,
                     const std::string& text) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%5s %6s %5s %6s  ", line, entry, link, sound);
    return buf + text + "\n";
}

int checkBroadcast(const std::string& path, std::ostream& out, std::ostream& err) {
    std::string bytes;
    media::BroadcastCheck check;
    if (!readBroadcastInput(path, bytes, check, err)) return kFailed;
    int entries = 0;
    // The comparison adds 1 or 0. Lines with more than three fields are left out here and get no
    // entry number below, so the last number in the table equals this count.
    for (const auto& l : check.lines) entries += l.fields <= 3;

    std::string text = path + ": " + std::string(platform::text::encodingName(check.encoding)) + ", " +
                       std::to_string(entries) + (entries == 1 ? " entry\n" : " entries\n");
    text += entryRow("line", "entry", "link", "sound", "text");
    int problems = 0, entry = 0;
    for (const auto& l : check.lines) {
        const std::string lineNo = std::to_string(l.line);
        if (l.fields <= 3) {
            const std::string e = std::to_string(++entry);
            text += entryRow(lineNo.c_str(), e.c_str(), std::to_string(l.entry.LinkFlag).c_str(),
                             std::to_string(l.entry.SoundFlag).c_str(), l.entry.Text);
        } else {
            text += entryRow(lineNo.c_str(), "-", "-", "-", "");
        }
        // Under the text column.
        for (const auto& p : l.problems) text += std::string(27, ' ') + "! " + p + "\n";
        problems += static_cast<int>(l.problems.size());
    }
    // Zero means no Ctrl-Z was found. One that was found counts as a problem of its own, so the
    // check fails even when no line has any.
    if (check.endOfFileLine > 0) {
        text +=
            "a Ctrl-Z on line " + std::to_string(check.endOfFileLine) + " ends the file; nothing after it is read\n";
        ++problems;
    }
    if (!check.readable())
        text += "the program reads no line of this file: line " + std::to_string(check.tooManyFieldsLine) +
                " holds more than three fields\n";
    text += problems == 0 ? std::string("no problems\n")
                          : std::to_string(problems) + (problems == 1 ? " problem\n" : " problems\n");
    out << text;
    out.flush();
    if (problems > 0) err << "hy3: " << path << ": " << problems << (problems == 1 ? " problem\n" : " problems\n");
    // The exit code needs both no problems and a report that was written out completely.
    return problems == 0 && out ? kOk : kFailed;
}

int buildBroadcast(const std::string& csvPath, const std::string& outPath, std::ostream& err) {
    std::string bytes;
    media::BroadcastCheck check;
    if (!readBroadcastInput(csvPath, bytes, check, err)) return kFailed;
    // Problems are gathered over the whole file, so one run shows more than the first, and a
    // single one is enough to stop the write. A line can add several: those found by the check,
    // and one more if its text is refused for code page 932.
    std::vector<std::string> errors;
    for (const auto& l : check.lines) {
        for (const auto& p : l.problems) errors.push_back("line " + std::to_string(l.line) + ": " + p);
        if (std::string p = platform::text::cp932Problem(l.entry.Text); !p.empty())
            errors.push_back("line " + std::to_string(l.line) + ": the text " + p);
    }
    if (check.endOfFileLine > 0)
        errors.push_back("line " + std::to_string(check.endOfFileLine) + ": a Ctrl-Z, which would end the file there");
    if (check.lines.empty()) errors.push_back("no entries");
    if (!errors.empty()) {
        // With 23 problems, 20 are printed and the last message says 3 more.
        constexpr std::size_t kShown = 20;
        for (std::size_t i = 0; i < errors.size() && i < kShown; ++i)
            err << "hy3: " << csvPath << ": " << errors[i] << '\n';
        if (errors.size() > kShown) err << "hy3: " << csvPath << ": " << errors.size() - kShown << " more problems\n";
        return kFailed;
    }

    // Every line as it was written, in code page 932 with CR LF.
    const std::string text = platform::text::decode(bytes, check.encoding);
    std::string encoded;
    // Room for the added line ends and some growth; only a guess, as the string grows further if
    // needed.
    encoded.reserve(text.size() + text.size() / 8);
    // Splits at LF and ends every line with CR LF, including a last line that had no line end. For
    // a CR LF b, the LF is at index 2, so the first line is a and pos moves to 3; then no LF is
    // found, b is taken and pos reaches 4. A final LF adds no extra blank line, but blank lines in
    // between are kept.
    for (std::size_t pos = 0; pos < text.size();) {
        std::size_t nl = text.find('\n', pos);
        std::size_t end = nl == std::string::npos ? text.size() : nl;
        std::string_view line(text.data() + pos, end - pos);
        // Drops the CR of an existing CR LF, which would otherwise come out as CR CR LF.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        encoded += platform::cp932::encode(line);
        encoded += "\r\n";
        pos = nl == std::string::npos ? text.size() : nl + 1;
    }
    // The limit is tested again because the size changes: a file with bare LF gains a byte per
    // line, so input within the limit can still give output over it.
    if (encoded.size() > media::kMaxBroadcastFileBytes) {
        err << "hy3: " << outPath << ": would be " << encoded.size() << " bytes; the program reads at most "
            << media::kMaxBroadcastFileBytes << '\n';
        return kFailed;
    }
    std::string error;
    if (!writeFileReplacing(outPath, encoded, error)) {
        err << "hy3: " << outPath << ": " << error << '\n';
        return kFailed;
    }
    return kOk;
}

}  // namespace

// Returned as text, not printed, because run sends it to out when help was asked for and to err
// when the arguments were wrong.
std::string usage() {
    return "usage:\n"
           "  hy3 dump FILE.hy3           print the records of a fare file as CSV\n"
           "  hy3 build IN.csv OUT.hy3    write a fare file from a CSV; English names after\n"
           "                              cell 150 go to OUTen.csv beside it\n"
           "  hy3 tp-check FILEtp.csv     print the entries of a broadcast file and\n"
           "                              name the problems of each line\n"
           "  hy3 tp-build IN.csv OUTtp.csv\n"
           "                              write a broadcast file (code page 932,\n"
           "                              CR LF) from a CSV of the same lines\n"
           "  hy3 --help                  show this text\n"
           "  hy3 --version               show the version and the licence\n" +
           fromGtfsUsage() +
           "\n"
           "CSV lines: record number, stop name, ticket number, cell 1 .. cell 150\n"
           "(UTF-8 or Shift_JIS; cells not given are 0; blank lines and lines\n"
           "starting with '#' are skipped). dump prints all 150 cells of every record.\n"
           "Broadcast lines: text, link flag, sound flag (UTF-8 or Shift_JIS).\n";
}

// A command matches only with its exact argument count; a known command with too few or too many
// falls through to the usage text and kUsage. from-gtfs is the exception: it gets whatever follows
// its name, even nothing, and its own exit code is passed on.
int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h" || args[0] == "help")) {
        out << usage();
        return kOk;
    }
    if (args.size() == 1 && args[0] == "--version") {
        out << platform::commandline::versionText("hy3");
        return kOk;
    }
    if (args.size() == 2 && args[0] == "dump") return dump(args[1], out, err);
    if (args.size() == 3 && args[0] == "build") return build(args[1], args[2], err);
    if (args.size() == 2 && args[0] == "tp-check") return checkBroadcast(args[1], out, err);
    if (args.size() == 3 && args[0] == "tp-build") return buildBroadcast(args[1], args[2], err);
    if (!args.empty() && args[0] == "from-gtfs")
        return runFromGtfs(std::vector<std::string>(args.begin() + 1, args.end()), out, err);
    err << usage();
    return kUsage;
}

}  // namespace hy3
