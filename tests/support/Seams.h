#pragma once
// Replacing a process-wide service (the clock, waits, painting, the
// executable's path, the voice's settings store, the environment) for as long as a guard
// lives: the guard installs the replacement and puts back the one before it
// when it goes out of scope, so that no test leaks its replacement into the
// next. Message boxes: MessageRecorder (TestSupport.h), itself one.
#include "platform/AppPaths.h"
#include "platform/Clock.h"
#include "platform/SpeechSettings.h"
#include "platform/Wait.h"

#include <optional>
#include <string>
#include <utility>

namespace testsupport {

template <typename H>
H handlerOf(H (*)(H));
template <typename H>
H handlerOf(H (*)(const H&));

// The guard of the service that `Set` replaces (a setter that returns the
// one it replaces): Scoped<&platform::wait::setSleepHandler>.
template <auto Set>
class Scoped {
public:
    using Handler = decltype(handlerOf(Set));
    explicit Scoped(Handler replacement) : previous_(Set(std::move(replacement))) {}
    ~Scoped() { Set(std::move(previous_)); }
    Scoped(const Scoped&) = delete;
    Scoped& operator=(const Scoped&) = delete;

private:
    Handler previous_;
};

using ScopedSleep = Scoped<&platform::wait::setSleepHandler>;
using ScopedDoEvents = Scoped<&platform::wait::setDoEventsHandler>;
using ScopedPaints = Scoped<&platform::wait::setProcessPaintsHandler>;
using ScopedVoiceSettingsStore = Scoped<&platform::speech::setVoiceSettingsStore>;
// The program believes it runs from the path (platform::paths::executableDir()).
using ScopedExecutablePath = Scoped<&platform::paths::setExecutablePathForTesting>;

// platform::clock::now() answers the handler, or the fixed time.
struct ScopedClock : Scoped<&platform::clock::setNowHandler> {
    using Scoped::Scoped;
    explicit ScopedClock(platform::clock::DateTime fixed)
        : Scoped(platform::clock::NowHandler([fixed] { return fixed; })) {}
};

// An environment variable set (or, for nullopt, unset) while it lives.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::optional<std::string>& value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* name_;
    std::optional<std::string> previous_;
};

}  // namespace testsupport
