// A stand-in fuzz target for the replay driver's own tests: it returns at
// once on every input except those that start with
//   "spin": spins for ever, as a decoder caught in a loop would;
//   "nap":  takes a second, as a slow but finishing decode would;
//   "over": reads one byte past the input, which only a sanitizer sees.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <thread>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size >= 4 && std::memcmp(data, "spin", 4) == 0) {
        volatile uint64_t turns = 0;
        for (;;) turns = turns + 1;
    }
    if (size >= 3 && std::memcmp(data, "nap", 3) == 0) std::this_thread::sleep_for(std::chrono::seconds(1));
    if (size >= 4 && std::memcmp(data, "over", 4) == 0) {
        volatile uint8_t past = data[size];
        (void)past;
    }
    return 0;
}
