#pragma once
// The console's sound player: sound files on four channels "S1" to "S4".
//
// Each channel is a multimedia device whose alias is the executable's name
// followed by the channel ("Zuv4S1"). A new sound on a channel closes the
// old one first; sounds on different channels overlap. Nothing is ever
// reported: a missing file, an unknown type or a failed open plays nothing.
#include <cstdint>
#include <functional>
#include <string>

namespace media::mdlSndAPI {

// Plays fileName (full path, UTF-8; empty for none) on channel. With wait
// non-zero the call returns when the sound has ended, then sleeps pauseMs;
// otherwise it returns at once while the sound plays on.
void PlaySoundFile(const std::string& fileName, const std::string& channel, std::int16_t wait, std::int16_t pauseMs);

// Closes the devices of the four channels (at exit).
void CloseSoundChannels();

// Where the commands go, in code page 932: platform::mci::sendString unless
// a test records them. Returns the sender it replaces; an empty one restores
// the default.
using CommandSender = std::function<int(const std::string& command)>;
CommandSender setCommandSender(CommandSender sender);

}  // namespace media::mdlSndAPI
