#pragma once
// Readers that take a path get the fuzzer's bytes through a file of their
// own, one per process and suffix, rewritten for every input, in a folder
// that is removed once the process is gone (killed ones too).
#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzzfiles {

// Writes the bytes to this process's scratch file with that suffix (".wav")
// and returns its path. Aborts when the file cannot be written: a fuzzer
// that silently tests nothing is worse than one that stops.
const std::string& writeScratch(const std::string& suffix, const std::uint8_t* data, std::size_t size);

}  // namespace fuzzfiles
