#pragma once
// Reading a fuzzer's bytes as the values a target builds its input from.
// Past the end every read gives zero bytes, so a target never has to check
// how much is left before it reads.
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace velumo_fuzz {

struct Reader {
    const uint8_t* data;
    size_t         size;
    size_t         pos = 0;

    bool    empty() const { return pos >= size; }
    uint8_t byte() { return pos < size ? data[pos++] : 0; }

    // The next sizeof(T) bytes as a T, bit for bit (NaN, infinities and
    // denormals included for floating types).
    template <typename T>
    T raw() {
        uint8_t      bytes[sizeof(T)] = {};
        const size_t left  = pos < size ? size - pos : 0;
        const size_t taken = left < sizeof(T) ? left : sizeof(T);
        if (taken > 0) std::memcpy(bytes, data + pos, taken);
        pos += taken;
        T value;
        std::memcpy(&value, bytes, sizeof(value));
        return value;
    }
    float raw_float() { return raw<float>(); }
};

} // namespace velumo_fuzz
