// The settings file reader (.in4): any bytes decode to a record or to a
// numbered failure; a decoded record encodes to bytes that decode to the
// same record again (once texts have been through code page 932 once).
#include "FuzzCheck.h"

#include "platform/Errors.h"
#include "settings/SettingsRecord.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    settings::DecodeResult first = settings::decode(bytes);
    if (!first.ok) {
        FUZZ_CHECK(first.errorNumber == platform::err::kInvalidCall ||
                   first.errorNumber == platform::err::kInputPastEnd);
        FUZZ_CHECK(!first.description.empty());
        return 0;
    }
    FUZZ_CHECK(fuzzcheck::isUtf8(first.record.DataFolders.Text2_0));
    FUZZ_CHECK(fuzzcheck::isUtf8(first.record.PreviewOptions.txtSeiriPlgDir));

    // Texts read from at most 32767 bytes write back in at most as many.
    std::string written;
    try {
        written = settings::encode(first.record);
    } catch (const platform::RuntimeError&) {
        FUZZ_CHECK(!"a decoded record always fits the file again");
    }
    FUZZ_CHECK(written.size() >= settings::kFixedSize);

    settings::DecodeResult second = settings::decode(written);
    FUZZ_CHECK(second.ok);
    // The file always carries 24 cells, whatever count the input held.
    FUZZ_CHECK(second.record.CellCount == settings::kCellCount);
    FUZZ_CHECK(second.record.CustomColours == first.record.CustomColours);
    FUZZ_CHECK(second.record.CellDigitSettings == first.record.CellDigitSettings);
    FUZZ_CHECK(second.record.ConsoleState == first.record.ConsoleState);
    FUZZ_CHECK(second.record.DigitOptions == first.record.DigitOptions);
    FUZZ_CHECK(settings::encode(second.record) == written);
    return 0;
}
