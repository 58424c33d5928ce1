// User panel pictures (BMP, GIF, JPEG): any file content gives a picture or
// error 481, never a crash or a hang. The decoders are Qt's; only our side
// is instrumented, so this target looks for crashes, hangs and leaks rather
// than for coverage.
#include "FuzzCheck.h"
#include "FuzzFiles.h"

#include "media/ui/PanelPictures.h"
#include "platform/Errors.h"

#include <QGuiApplication>
#include <QPixmap>

#include <cstdint>
#include <cstdlib>
#include <memory>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Qt's decoders warn about every broken picture; the fuzzer has no use
    // for that chatter.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    static std::unique_ptr<QGuiApplication> app = std::make_unique<QGuiApplication>(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string& path = fuzzfiles::writeScratch(".jpg", data, size);
    try {
        QPixmap picture = media::loadPanelPicture(path);
        FUZZ_CHECK(!picture.isNull());
    } catch (const platform::RuntimeError& e) {
        FUZZ_CHECK(e.number() == platform::err::kInvalidPicture);
        FUZZ_CHECK(!media::backlightErrorText(e.number()).empty());
    }
    return 0;
}
