#pragma once
// Multimedia command strings, the commands the sound player sends.
//
// Each opened sound is a device named by its alias, with a mixer channel of
// its own, so sounds on different aliases overlap and a sound opened again on
// an alias cuts the old one. Wave and MP3 files are decoded whole through
// SDL_mixer when they are opened; a MIDI file is rendered through
// FluidSynth (MidiSynth.h) in the background while it plays, so opening it
// returns at once. Files are checked before they are read: a regular file
// within the size limit of its kind (Mci.cpp), or it cannot be played.
//
// Commands (keywords, device types and aliases in any case):
//   open "FILE" [type waveaudio|mpegvideo|sequencer] [alias A] [wait] [shareable]
//       Without a type the file's extension decides (.wav waveaudio, .mid
//       .midi .rmi sequencer, .mp3 mpegvideo). Without an alias the file
//       text is the device name. The type must suit the file: waveaudio takes
//       RIFF wave files only, sequencer Standard MIDI files only, mpegvideo
//       any of them and whatever else SDL_mixer decodes (MP3, Ogg, FLAC;
//       not AIFF nor VOC, whose loaders trust their headers' sizes).
//       When the command returns the sound can be played: it is decoded,
//       or being made in the background as fast as it plays or faster.
//   play A [from 0] [wait]
//       Starts the sound from its beginning. With wait the call returns when
//       the sound has ended, keeping the windows painting meanwhile and
//       holding user input back until afterwards (platform::wait). Starting
//       at another position than 0 is not supported.
//   stop A [wait]        stops the sound; the device stays open.
//   close A|all [wait]   stops and closes the device(s).
// `notify` is accepted on every command and ignored: there is no window to
// tell.
#include <string>

namespace platform::mci {

// Error codes, numbered as the Windows multimedia interface numbers them.
namespace error {
inline constexpr int kNone = 0;
inline constexpr int kUnrecognizedKeyword = 259;    // a word the command does not know
inline constexpr int kUnrecognizedCommand = 261;    // an unknown command word
inline constexpr int kHardware = 262;               // the mixer would not start the sound
inline constexpr int kInvalidDeviceName = 263;      // no device open by that alias; unknown type
inline constexpr int kMissingCommandString = 267;   // an empty command
inline constexpr int kMissingStringArgument = 269;  // type or alias without its word
inline constexpr int kBadInteger = 270;             // from followed by no whole number
inline constexpr int kMissingParameter = 273;       // from without its number
inline constexpr int kUnsupportedFunction = 274;    // from a position other than 0
inline constexpr int kFileNotFound = 275;           // no file of that name
inline constexpr int kExtensionNotFound = 281;      // no type, and an unknown extension
inline constexpr int kDuplicateAlias = 289;         // the alias is open already
inline constexpr int kMissingDeviceName = 292;      // a command without its device
inline constexpr int kNoClosingQuote = 294;         // an opening double quote left open
inline constexpr int kInvalidFile = 296;            // not of the type, or cannot be decoded
inline constexpr int kNoOutputDevice = 326;         // no audio device (the mixer cannot open)
inline constexpr int kNoMidiSynth = 343;            // no SoundFont for MIDI
}  // namespace error

// Carries out one command given in code page 932; 0 on success, else one of
// the error codes above. Nothing is shown to the user.
int sendString(const std::string& command);

}  // namespace platform::mci
