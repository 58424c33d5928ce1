#include "media/SndAPI.h"

#include "platform/AppPaths.h"
#include "platform/Cp932.h"
#include "platform/Mci.h"
#include "platform/Wait.h"

#include <algorithm>

namespace media::mdlSndAPI {
namespace {

CommandSender& sender() {
    static CommandSender s;
    return s;
}

int send(const std::string& utf8Command) {
    const std::string command = platform::cp932::encode(utf8Command);
    return sender() ? sender()(command) : platform::mci::sendString(command);
}

std::string aliasOf(const std::string& channel) { return platform::paths::executableBaseName() + channel; }

// The last three characters (not bytes) of the name.
std::string lastThreeCharacters(const std::string& utf8) {
    size_t pos = utf8.size();
    for (int n = 0; n < 3 && pos > 0;) {
        --pos;
        if ((static_cast<unsigned char>(utf8[pos]) & 0xC0) != 0x80) ++n;
    }
    return utf8.substr(pos);
}

// The device type phrase for the file name, or empty when the name does not
// end in a known type: the last three characters, upper-cased, blanks cut.
std::string typePhrase(const std::string& fileName) {
    std::string tail = lastThreeCharacters(fileName);
    for (char& c : tail)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    const size_t first = tail.find_first_not_of(' ');
    tail = first == std::string::npos ? std::string() : tail.substr(first, tail.find_last_not_of(' ') - first + 1);
    if (tail == "WAV") return " type waveaudio alias ";
    if (tail == "MP3") return " type mpegvideo alias ";
    if (tail == "MID") return " type sequencer alias ";
    return {};
}

}  // namespace

void PlaySoundFile(const std::string& fileName, const std::string& channel, std::int16_t wait, std::int16_t pauseMs) {
    // An empty or missing file leaves whatever plays on the channel alone.
    if (fileName.empty() || !platform::paths::fileExists(fileName)) return;
    const std::string alias = aliasOf(channel);
    send("close " + alias);
    const std::string phrase = typePhrase(fileName);
    if (phrase.empty()) return;
    if (send("open \"" + fileName + "\"" + phrase + alias + " wait") != 0) return;
    if (wait != 0) {
        send("play " + alias + " from 0 wait");
        // A negative pause would have been an endless sleep; it is none.
        platform::wait::sleepMs(std::max<int>(0, pauseMs));
    } else {
        send("stop " + alias);
        send("play " + alias + " from 0");
        platform::wait::sleepMs(0);
    }
}

void CloseSoundChannels() {
    for (const char* channel : {"S1", "S2", "S3", "S4"}) send("close " + aliasOf(channel));
}

CommandSender setCommandSender(CommandSender s) {
    CommandSender old = std::move(sender());
    sender() = std::move(s);
    return old;
}

}  // namespace media::mdlSndAPI
