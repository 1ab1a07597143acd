#pragma once
// Movie playback as an image a sketch draws like any PImage, with its sound
// fed to the audio thread (IMovieAudioSource). This build has no video back
// end: every movie logs an error when it is made, stays an empty image, and
// every operation does nothing or answers a neutral value. It never
// registers as an audio source, so the audio thread never pulls it.
#include <cstdint>
#include <string>

#include "velumo/audio/IMovieAudioSource.h"
#include "velumo/graphics/PImage.h"

namespace velumo {

// What a back end would know about an open movie; all zero here.
struct MovieInfo {
    int32_t width             = 0;
    int32_t height            = 0;
    float   frames_per_second = 0;
    float   duration          = 0;
    int32_t audio_channels    = 0;
    int32_t audio_sample_rate = 0;
};

class Movie : public PImage, public IMovieAudioSource {
public:
    explicit Movie(const std::string& file_name);
    ~Movie() override;

    Movie(const Movie&)            = delete;
    Movie& operator=(const Movie&) = delete;

    bool    available() const;
    bool    isPlaying() const;
    bool    isPaused() const;
    bool    isLooping() const;
    bool    hasAudio() const;
    int     frameCount() const;
    int     audioSampleRate() const;
    void*   native_handle() const;
    int32_t currentFrame() const; // -1: no frame
    float   duration() const;
    float   time() const;
    float   frameRate() const;
    MovieInfo info() const;

    void play();
    void pause();
    void stop();
    void loop();
    void noLoop();
    void jump(float seconds);
    void jumpFrame(int frame);
    void nextFrame();
    void previousFrame();
    void rewind();
    void speed(float rate);
    void volume(float gain);
    void pan(float position);
    void mute();
    void unmute();
    void read();
    void update();
    void dispose();
    void setLoopRange(float start_seconds, float end_seconds);
    void clearLoopRange();
    void setAudioEnabled(bool enabled);
    void setVideoEnabled(bool enabled);

    // called by a back end when a new frame is ready
    virtual void frame_ready();

    void pull_audio(uint32_t frames, uint32_t device_value) override; // audio thread: no allocation, lock, log or wait
};

} // namespace velumo
