// The English text files of a route (NNNNNen.csv, NNtpen.txt): any bytes
// give names or texts, or a refusal that names the file and a line of it and
// keeps nothing; what is read is UTF-8, writes back to the same, and reading
// the file from disk gives what reading its bytes gives. The romanisation
// helpers take the texts as well.
#include "FuzzCheck.h"
#include "FuzzFiles.h"

#include "media/EnglishNames.h"
#include "platform/Romaji.h"

#include <algorithm>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::size_t lines = static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\n')) + 1;

    media::EnglishNames names = media::parseEnglishNames(bytes, "1en.csv");
    if (names.ok()) {
        FUZZ_CHECK(names.byStop.size() <= lines);
        for (const auto& [stop, name] : names.byStop) {
            FUZZ_CHECK(stop >= 1 && stop <= media::kMaxStopNumber);
            FUZZ_CHECK(!name.empty() && fuzzcheck::isUtf8(name));
        }
        std::string text, error;
        FUZZ_CHECK(media::formatEnglishNames(names.byStop, text, error));
        FUZZ_CHECK(media::parseEnglishNames(text, "1en.csv").byStop == names.byStop);
    } else {
        FUZZ_CHECK(names.byStop.empty());
        FUZZ_CHECK(names.error.rfind("1en.csv, line ", 0) == 0);
    }

    media::TapeEnglish tape = media::parseTapeEnglish(bytes, "1tpen.txt");
    if (tape.ok()) {
        FUZZ_CHECK(tape.texts.size() <= lines);
        for (const auto& t : tape.texts) {
            FUZZ_CHECK(fuzzcheck::isUtf8(t));
            // What the English voice is given: phoneme marks only in pairs.
            const std::string input = platform::romaji::englishVoiceInput(t);
            std::size_t opens = 0, closes = 0;
            for (std::size_t p = input.find("[["); p != std::string::npos; p = input.find("[[", p + 2)) ++opens;
            for (std::size_t p = input.find("]]"); p != std::string::npos; p = input.find("]]", p + 2)) ++closes;
            FUZZ_CHECK(opens == closes);
            FUZZ_CHECK(fuzzcheck::isUtf8(platform::romaji::fromKana(t)));
        }
        std::string text, error;
        FUZZ_CHECK(media::formatTapeEnglish(tape.texts, text, error));
        FUZZ_CHECK(media::parseTapeEnglish(text, "1tpen.txt").texts == tape.texts);
    } else {
        FUZZ_CHECK(tape.texts.empty());
        FUZZ_CHECK(tape.error.rfind("1tpen.txt, line ", 0) == 0);
    }

    if (size <= media::kMaxEnglishFileBytes) {
        const std::string& path = fuzzfiles::writeScratch("en.csv", data, size);
        media::EnglishNames fromDisk = media::readEnglishNames(path);
        FUZZ_CHECK(fromDisk.byStop == names.byStop);
        FUZZ_CHECK(fromDisk.ok() == names.ok());
    }
    return 0;
}
