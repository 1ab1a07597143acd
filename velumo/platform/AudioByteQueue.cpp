// Audio byte queue: see AudioByteQueue.h.
// Invariant: the `size_` bytes from `head_` (wrapping at the end of
// `storage_`) are the queued bytes, oldest first.
#include "velumo/platform/AudioByteQueue.h"

#include <algorithm>
#include <cstring>

namespace velumo::platform {

// Keeps queued bytes in a ring: write copies in behind the newest byte, read and drop advance
// head_, and a write that would not fit first has grow move everything into larger storage.
AudioByteQueue::AudioByteQueue(size_t reserve_bytes) : storage_(reserve_bytes) {}

void AudioByteQueue::grow(size_t at_least) {
    size_t new_capacity = std::max<size_t>(storage_.size() * 2, 4096);
    while (new_capacity < at_least) new_capacity *= 2;
    std::vector<uint8_t> bigger(new_capacity);
    // Taking the bytes out with read straightens a wrapped queue: the oldest byte lands at index 0
    // of the new storage, so head_ can restart there.
    const size_t taken = read(bigger.data(), size_);
    storage_.swap(bigger);
    head_ = 0;
    size_ = taken;
}

void AudioByteQueue::write(const void* data, size_t count) {
    if (count == 0) return;
    if (size_ + count > storage_.size()) grow(size_ + count);
    const auto*  bytes = static_cast<const uint8_t*>(data);
    const size_t tail  = (head_ + size_) % storage_.size();
    // The copy splits where the ring wraps: with capacity 8, head_ 6 and size_ 1 the tail is 7, so
    // 3 bytes go 1 to index 7 and 2 to index 0.
    const size_t first = std::min(count, storage_.size() - tail);
    std::memcpy(storage_.data() + tail, bytes, first);
    std::memcpy(storage_.data(), bytes + first, count - first);
    size_ += count;
}

size_t AudioByteQueue::read(void* out, size_t count) {
    count = std::min(count, size_);
    if (count == 0) return 0;
    auto*        bytes = static_cast<uint8_t*>(out);
    const size_t first = std::min(count, storage_.size() - head_);
    std::memcpy(bytes, storage_.data() + head_, first);
    std::memcpy(bytes + first, storage_.data(), count - first);
    head_ = (head_ + count) % storage_.size();
    size_ -= count;
    if (size_ == 0) head_ = 0;
    return count;
}

void AudioByteQueue::drop(size_t count) {
    count = std::min(count, size_);
    if (count == 0) return;
    head_ = (head_ + count) % storage_.size();
    size_ -= count;
    if (size_ == 0) head_ = 0;
}

void AudioByteQueue::clear() {
    head_ = 0;
    size_ = 0;
}

} // namespace velumo::platform
