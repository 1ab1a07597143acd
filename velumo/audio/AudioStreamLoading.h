#pragma once
// loadAudioStream: opens a WAV or MP3 file for reading a block at a time
// (AudioFileReader.h), instead of decoding it whole as loadSample does.
#include <string>

#include "velumo/audio/AudioFileReader.h"

namespace velumo {

// The path is resolved through dataPath. A new reader, owned by the caller
// (read through its `reader`, delete when done), or null after logged errors:
//   "loadAudioStream() failed: '<path>'"        missing, unreadable or empty
//   the reader's own error, then "loadAudioStream(): open failed: '<path>'"
// Messages quote the path as given.
AudioFileReader* loadAudioStream(const std::string& path);

} // namespace velumo
