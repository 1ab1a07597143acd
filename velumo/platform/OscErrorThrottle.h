#pragma once
// Keeps a flood of bad datagrams from flooding standard error: the first
// error is printed at once, later ones at most one line a second, and each
// printed line says how many errors were left unprinted since the one
// before. One throttle belongs to one thread (the receiver's loop).
#include <chrono>
#include <cstddef>
#include <string>

namespace velumo {

class OscErrorThrottle {
public:
    using Clock = std::chrono::steady_clock;

    // The line to print for `text` at `now`, or an empty string when the
    // error falls inside the quiet second and is only counted.
    std::string admit(const std::string& text, Clock::time_point now);
    // What was counted and never printed ("" when nothing was), for a
    // closing line; resets the count.
    std::string flush();

private:
    Clock::time_point last_print_{};
    bool              printed_once_ = false;
    size_t            unprinted_    = 0;
};

} // namespace velumo
