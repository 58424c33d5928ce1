#include "settings/SettingsRecord.h"

#include "platform/Clock.h"
#include "platform/Cp932.h"
#include "platform/Errors.h"

namespace settings {
namespace {

// Every field in file order. Encoding and decoding walk the same list, so the
// two can never disagree about the layout.
template <typename Record, typename Visitor>
void visitFields(Record& r, Visitor& v) {
#define ZUV_VISIT_NAMED(type, name, initial) v.type(s.name);
#define ZUV_VISIT_ELEMENT(type, control, i, initial) v.type(s.control##_##i);
#define ZUV_VISIT_SECTION(Name)                                                \
    {                                                                          \
        auto& s = r.Name;                                                      \
        ZUV_FIELDS_##Name(ZUV_VISIT_NAMED, ZUV_VISIT_ELEMENT, ZUV_VISIT_NAMED) \
    }
    ZUV_OPTION_SECTIONS(ZUV_VISIT_SECTION)
    ZUV_STATE_SECTIONS(ZUV_VISIT_SECTION)
#undef ZUV_VISIT_SECTION
#undef ZUV_VISIT_ELEMENT
#undef ZUV_VISIT_NAMED

    for (auto& colour : r.CustomColours) v.i32(colour);
    v.cellCount(r.CellCount);
    for (auto& cell : r.CellDigitSettings) {
        v.i16(cell.Shift);
        v.i16(cell.ZeroMode);
        v.i16(cell.FillZero);
    }
}

struct Writer {
    std::string out;

    void bytes(std::uint32_t value, int n) {
        // Lowest byte first on any host: 0x00C000 written with n = 4 gives 00 C0 00 00.
        for (int i = 0; i < n; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    }
    // The cast to the unsigned type of the same width keeps the bit pattern, so -1 goes out as FF
    // FF.
    void i16(const std::int16_t& v) { bytes(static_cast<std::uint16_t>(v), 2); }
    void i32(const std::int32_t& v) { bytes(static_cast<std::uint32_t>(v), 4); }
    void cellCount(const std::int16_t&) { i16(kCellCount); }
    void text(const std::string& utf8) {
        std::string b = platform::cp932::encodeKeepingBytes(utf8);
        // The limit applies to the encoded bytes, not to the UTF-8 length. A larger size would not
        // fit the signed 16-bit count, and the Reader refuses negative counts.
        if (b.size() > 32767) platform::raiseError(platform::err::kOverflow);
        i16(static_cast<std::int16_t>(b.size()));
        out += b;
    }
};

// A field whose bytes are not all there keeps the value it had; once a text
// fails, every later field is left alone and the failure is reported.
struct Reader {
    std::string_view in;
    std::size_t pos = 0;
    int error = 0;
    int textsRead = 0;

    bool ended = false;  // a field was cut: it and all after it keep their values

    bool have(std::size_t n) {
        // pos stays within in.size(), so the subtraction cannot wrap. The flag latches: with 3
        // bytes left a 32-bit field is cut, and a 16-bit field after it must not pick up those
        // leftovers.
        if (!ended && n > in.size() - pos) ended = true;
        return !ended;
    }
    std::uint32_t bytes(int n) {
        std::uint32_t v = 0;
        // Going through unsigned char keeps bytes from 0x80 up from being sign-extended over the
        // higher bits.
        for (int i = 0; i < n; ++i) v |= std::uint32_t(static_cast<unsigned char>(in[pos++])) << (8 * i);
        return v;
    }
    void i16(std::int16_t& v) {
        if (!error && have(2)) v = static_cast<std::int16_t>(bytes(2));
    }
    void i32(std::int32_t& v) {
        if (!error && have(4)) v = static_cast<std::int32_t>(bytes(4));
    }
    void cellCount(std::int16_t& v) { i16(v); }
    void text(std::string& v) {
        // A cut count is no error, and the text keeps its value. Only a complete count whose text
        // bytes are missing is reported below.
        if (error || !have(2)) return;
        std::int16_t n = static_cast<std::int16_t>(bytes(2));
        if (n < 0) {
            error = platform::err::kInvalidCall;
            return;
        }
        std::size_t count = static_cast<std::size_t>(n);
        if (!have(count)) {
            error = platform::err::kInputPastEnd;
            return;
        }
        // The old value is replaced only now, after the count and the length have both passed.
        v = platform::cp932::decodeKeepingBytes(in.substr(pos, count));
        pos += count;
        ++textsRead;
    }
};

}  // namespace

std::string todaysTicketDate() { return platform::clock::dateYyyySlash(platform::clock::now()); }

std::string encode(const SettingsRecord& record) {
    Writer w;
    w.out.reserve(kFixedSize + 256);
    visitFields(record, w);
    // out is a member of w, so without the move it would be copied.
    return std::move(w.out);
}

DecodeResult decode(std::string_view bytes, const SettingsRecord& base) {
    DecodeResult result;
    result.record = base;
    Reader r{bytes};
    visitFields(result.record, r);
    // Both texts of the first section must be there: anything shorter is no
    // settings file at all.
    constexpr int kFirstSectionTexts = 2;
    // An empty file reaches this with no error and textsRead 0, and becomes an input-past-end
    // failure. Four zero bytes are two empty texts and load, with the base supplying the rest. A
    // negative count keeps its own error and is not marked too short.
    if ((!r.error || r.error == platform::err::kInputPastEnd) && r.textsRead < kFirstSectionTexts) {
        r.error = platform::err::kInputPastEnd;
        result.tooShort = true;
    }
    if (r.error) {
        result.errorNumber = r.error;
        result.description = platform::errorDescription(r.error);
        result.record = base;
        return result;
    }
    result.ok = true;
    return result;
}

}  // namespace settings
