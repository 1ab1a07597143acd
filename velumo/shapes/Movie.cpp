// Movie playback without a back end: see Movie.h.
#include "velumo/shapes/Movie.h"

#include "velumo/core/Logging.h"

namespace velumo {

// The file name is ignored and nothing is opened, so a missing file and a good one end in the same
// state with the same message.
Movie::Movie(const std::string&) {
    error("+++ Movie: video support is disabled");
}

Movie::~Movie() = default;

// These answers are constants: isPlaying() stays false even after play(), so a loop that waits for
// playback to start would not end.
bool      Movie::available() const { return false; }
bool      Movie::isPlaying() const { return false; }
bool      Movie::isPaused() const { return false; }
bool      Movie::isLooping() const { return false; }
bool      Movie::hasAudio() const { return false; }
int       Movie::frameCount() const { return 0; }
int       Movie::audioSampleRate() const { return 0; }
void*     Movie::native_handle() const { return nullptr; }
int32_t   Movie::currentFrame() const { return -1; }
// Duration and frame rate are zero, so a caller that divides by either has to test it first.
float     Movie::duration() const { return 0.0f; }
float     Movie::time() const { return 0.0f; }
float     Movie::frameRate() const { return 0.0f; }
MovieInfo Movie::info() const { return {}; }

void Movie::play() {}
void Movie::pause() {}
void Movie::stop() {}
void Movie::loop() {}
void Movie::noLoop() {}
void Movie::jump(float) {}
void Movie::jumpFrame(int) {}
void Movie::nextFrame() {}
void Movie::previousFrame() {}
void Movie::rewind() {}
void Movie::speed(float) {}
void Movie::volume(float) {}
void Movie::pan(float) {}
void Movie::mute() {}
void Movie::unmute() {}
void Movie::read() {}
void Movie::update() {}
void Movie::dispose() {}
void Movie::setLoopRange(float, float) {}
void Movie::clearLoopRange() {}
void Movie::setAudioEnabled(bool) {}
void Movie::setVideoEnabled(bool) {}
void Movie::frame_ready() {}
// Returns at once and hands over no samples, which keeps to the audio thread's rules.
void Movie::pull_audio(uint32_t, uint32_t) {}

} // namespace velumo
