#pragma once
// Milliseconds since the platform started, as a 64-bit count that does not
// wrap after 49 days (SDL2's 32-bit tick counter does).
#include <cstdint>

namespace velumo::platform {

uint64_t get_ticks_ms();

} // namespace velumo::platform
