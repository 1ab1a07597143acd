#pragma once
// The byte queue inside an audio stream: a ring buffer of bytes, first in,
// first out.
//
// Its storage is reserved when the stream is created, large enough for what
// the audio subsystem ever keeps queued (a device request plus one block,
// or the main-loop pump's three blocks), so the audio thread normally writes
// into it without allocating. A write beyond the reserve grows the ring
// (an allocation) rather than dropping data; a recording device's thread
// instead drops the oldest bytes (drop), so a reader that falls behind
// costs latency, never an allocation. Not thread-safe by itself: the
// stream's lock guards it.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace velumo::platform {

class AudioByteQueue {
public:
    explicit AudioByteQueue(size_t reserve_bytes = 0);

    size_t size() const { return size_; }
    size_t capacity() const { return storage_.size(); }

    // Appends `count` bytes (grows when full).
    void write(const void* data, size_t count);
    // Takes up to `count` bytes from the front; returns how many it took.
    size_t read(void* out, size_t count);
    // Forgets up to `count` bytes from the front.
    void   drop(size_t count);
    void   clear();

private:
    void grow(size_t at_least);

    std::vector<uint8_t> storage_;
    size_t               head_ = 0; // index of the oldest byte
    size_t               size_ = 0;
};

} // namespace velumo::platform
