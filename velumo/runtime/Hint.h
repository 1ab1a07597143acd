#pragma once
// The hint broadcast a sketch calls, as in `hint(ENABLE_DEPTH_SORT)` (the
// codes are in GraphicsConstants.h).
#include <cstdint>

namespace velumo {

// Sends the code to every registered record with a hint slot, in order,
// then to the main graphics when it exists.
void hint(uint16_t code);

} // namespace velumo
