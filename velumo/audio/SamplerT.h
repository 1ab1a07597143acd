#pragma once
// SamplerT: one mono sample (a float array with its rate and name) and a
// player over it, stepped once per output sample on the audio thread.
//
// The player moves `position` by `step` frames per `process` call, forward or
// backward, inside a section [section_start, section_end] (both inclusive).
// An optional loop [loop_start, loop_end] lies inside the section; the seam
// is hidden by a crossfade over the `crossfade` frames before loop_end, which
// fade into the same number of frames before loop_start, so that at loop_end
// the output already equals the frame before loop_start and the wrap to
// loop_start continues the sound without a jump. The player converts no
// rate: `sample_rate` only turns seconds into frames.
//
// Invariant restored by every `process` call while playing (non-empty
// sample): 0 <= section_start <= section_end <= frame_count - 1; a loop_start
// other than -1 is not below section_start, a loop_end other than -1 not above
// section_end.
//
// Threads: `process` and `sampleAt` run on the audio thread. They allocate
// nothing, take no lock, log nothing and are constant time per sample (apart
// from the listener calls at a stop). Nothing here locks: whoever changes a
// player's fields from another thread serialises with the audio callback (the
// application holds its scene mutex).
//
// Ownership: a sample made by loadSample owns `data` (deleted with the
// object); a player for a library sample borrows the library sample's array
// (owns_data false), so the library sample must outlive its players and must
// not be converted (resample_buffer) while they play.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace velumo {

// Told by a SamplerT that its playback has stopped. `finished` is called on
// the audio thread, from `process`: it must not block, allocate or log.
class SamplerListener {
public:
    virtual ~SamplerListener() = default;
    virtual void finished()    = 0;
};

template <typename T>
class SamplerT {
public:
    std::vector<SamplerListener*> listeners; // not owned
    float       sample_rate;
    float       amplitude = 1.0f;
    T*          data;
    int32_t     frame_count;
    double      position      = 0.0;
    bool        forward       = true;
    int32_t     edge_fade     = 0; // frames; 0 or less: no fade
    bool        loop          = false;
    int32_t     section_start = 0;
    int32_t     section_end;
    int32_t     loop_start    = -1; // -1: none
    int32_t     loop_end      = -1; // -1: none
    int32_t     interpolation = 0;  // 0 none, 1 linear, 2 cubic (Catmull-Rom)
    bool        playing       = false;
    float       speed         = 1.0f;
    double      step          = 1.0;
    bool        end_notified  = false;
    bool        owns_data;
    int32_t     crossfade   = 0; // frames of the loop-seam crossfade; <= 1: none
    bool        equal_power = true;
    std::string name;

    // `owns`: `data` was allocated with new[] and is deleted with the object.
    SamplerT(T* samples, int32_t frames, float rate, bool owns)
        : sample_rate(rate),
          data(samples),
          frame_count(frames),
          section_end(std::max(frames - 1, 0)),
          owns_data(owns) {}

    ~SamplerT() {
        if (owns_data) delete[] data;
    }

    SamplerT(const SamplerT&)            = delete;
    SamplerT& operator=(const SamplerT&) = delete;

    // A speed of 0 keeps the direction.
    void setSpeed(float new_speed) {
        speed = new_speed;
        if (new_speed != 0.0f) forward = new_speed > 0.0f;
        step = std::abs(static_cast<double>(new_speed));
    }

    // Set or clear `loop` (and call setLoopCrossfade for a loop) before.
    void play() {
        position = forward ? section_start : section_end;
        playing  = true;
    }

    // The listeners hear of it at the next `process` call.
    void stop() { playing = false; }

    // Loops the whole section, the loop beginning x = seconds x rate frames
    // (at most a quarter of the section) into it; those x frames before the
    // loop are what the seam fades into.
    void setLoopCrossfade(float seconds) {
        loop                = true;
        const double  frames = std::trunc(seconds * sample_rate); // the float product, as callers reckon
        const int32_t q      = (section_end - section_start + 1) / 4;
        const int32_t x      = frames < q ? static_cast<int32_t>(std::max(frames, -1.0 * INT32_MAX)) : q;
        loop_start  = clamp_to_frames(static_cast<int64_t>(section_start) + x);
        loop_end    = clamp_to_frames(section_end);
        equal_power = true;
        crossfade   = std::max(x, 0);
    }

    void addListener(SamplerListener* listener) { listeners.push_back(listener); }

    // Audio thread. One output sample; advances the position.
    T process() {
        if (frame_count <= 0 || !playing) {
            notify_end();
            return T(0);
        }
        repair_section();

        double base = std::floor(position);
        double f    = position - base;
        // a position pushed out of the 32-bit range (a huge speed) or not a
        // number is pinned to the range's edge; the section rules take it
        // from there (the wrap, the clamp or the end of playback)
        if (!(base >= INT32_MIN)) base = INT32_MIN, f = 0.0;
        if (base > INT32_MAX) base = INT32_MAX, f = 0.0;
        int32_t i = static_cast<int32_t>(base);

        const bool loop_active = is_loop_active();
        if (loop_active) {
            const int64_t length = static_cast<int64_t>(loop_end) - loop_start + 1;
            if (forward && i > loop_end) {
                i = static_cast<int32_t>(loop_start + (static_cast<int64_t>(i) - loop_start) % length);
            } else if (!forward && i < loop_start) {
                i = static_cast<int32_t>(loop_end - (static_cast<int64_t>(loop_end) - i) % length);
            }
        } else if ((forward && i > section_end) || (!forward && i < section_start)) {
            playing = false;
            notify_end();
            return T(0);
        }

        end_notified = false;
        i            = std::clamp(i, section_start, section_end);
        position     = forward ? i + f + step : i + f - step;

        T value = interpolate(i, f, loop_active);
        value *= amplitude;
        if (edge_fade > 0) value *= edge_gain(i, loop_active);
        return value;
    }

    // Audio thread. The frame at `index`, with the loop-seam crossfade applied.
    T sampleAt(int32_t index) const {
        const T a = data[index];
        if (crossfade <= 1 || !is_loop_active()) return a;
        const int32_t length = loop_end - loop_start + 1;
        const int32_t room   = std::min(loop_start - section_start, length);
        int32_t       k      = crossfade;
        if (k > room) {
            if (room <= 1) return a;
            k = room;
        }
        const int32_t first = loop_end + 1 - k;
        if (index < first || index > loop_end) return a;
        const float t = static_cast<float>(index - first) / static_cast<float>(k - 1);
        const T     b = data[index - length];
        if (equal_power) {
            constexpr float half_pi = 1.5707964f;
            return a * std::cos(t * half_pi) + b * std::sin(t * half_pi);
        }
        return a * (1.0f - t) + b * t;
    }

private:
    bool is_loop_active() const {
        return loop && loop_start != -1 && loop_end != -1 && loop_start <= loop_end;
    }

    int32_t clamp_to_frames(int64_t frame) const {
        return static_cast<int32_t>(std::clamp<int64_t>(frame, -1, std::max(frame_count - 1, -1)));
    }

    void notify_end() {
        if (end_notified) return;
        for (SamplerListener* listener : listeners) listener->finished();
        end_notified = true;
    }

    void repair_section() {
        const int32_t last = frame_count - 1;
        section_start      = std::clamp(section_start, 0, last);
        section_end        = std::clamp(section_end, 0, last);
        if (section_end < section_start) section_end = section_start;
        if (loop_start != -1 && loop_start < section_start) loop_start = section_start;
        if (loop_end != -1 && loop_end > section_end) loop_end = section_end;
    }

    int32_t next_index(int32_t i, bool loop_active) const {
        if (loop_active && i == loop_end) return loop_start;
        return std::min(i + 1, section_end);
    }

    T interpolate(int32_t i, double f, bool loop_active) const {
        if (interpolation == 1) {
            const T a = sampleAt(i);
            const T b = sampleAt(next_index(i, loop_active));
            return a + (b - a) * static_cast<T>(f);
        }
        if (interpolation == 2) {
            const int32_t prev  = (loop_active && i == loop_start) ? loop_end : std::max(i - 1, section_start);
            const int32_t next  = next_index(i, loop_active);
            const int32_t next2 = next_index(next, loop_active);
            const T y0 = sampleAt(prev), y1 = sampleAt(i), y2 = sampleAt(next), y3 = sampleAt(next2);
            const T t  = static_cast<T>(f);
            return ((((y3 - y0) * T(0.5) + (y1 - y2) * T(1.5)) * t + (y0 - T(2.5) * y1 + T(2) * y2 - T(0.5) * y3)) * t +
                    (y2 - y0) * T(0.5)) *
                       t +
                   y1;
        }
        return sampleAt(i);
    }

    float edge_gain(int32_t i, bool loop_active) const {
        const float fade      = static_cast<float>(edge_fade);
        const float from_start = static_cast<float>(i - section_start) / fade;
        const float to_end     = static_cast<float>(section_end - i) / fade;
        float       gain       = 1.0f;
        if (!loop_active) {
            gain = std::min({from_start, to_end, 1.0f});
        } else if (i < loop_start) {
            gain = std::min(from_start, 1.0f);
        } else if (i > loop_end) {
            gain = std::min(to_end, 1.0f);
        }
        return std::clamp(gain, 0.0f, 1.0f);
    }
};

} // namespace velumo
