// Byte-string functions of the companion library: lengths and slices of code
// page 932 texts, counted in bytes.
#include "companion/ByteString.h"
#include "companion/ZeR4Iri.h"

#include <cstring>
#include <string>

extern "C" std::int32_t LenB_ASCII(const char* text) {
    if (!text) return 0;
    return static_cast<std::int32_t>(std::strlen(text));
}

extern "C" const char* MidB_ASCII(const char* text, std::int32_t start, std::int32_t count) {
    thread_local std::string result;
    result = companion::midB(text ? std::string_view(text) : std::string_view(), start, count);
    return result.c_str();
}
