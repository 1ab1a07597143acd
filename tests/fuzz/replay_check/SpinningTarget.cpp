// A stand-in fuzz target for the replay driver's own test: it returns at
// once on every input except one that starts with "spin", on which it spins
// for ever, as a decoder caught in a loop would.
#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size >= 4 && std::memcmp(data, "spin", 4) == 0) {
        volatile uint64_t turns = 0;
        for (;;) turns = turns + 1;
    }
    return 0;
}
