/*
 * Counts errors that arrive within a second of the last printed one and attaches that count to the
 * next line let through, or to the closing line from flush.
 */
#include "velumo/platform/OscErrorThrottle.h"

namespace velumo {

namespace {

std::string unprinted_text(size_t count) {
    return std::to_string(count) + (count == 1 ? " further error" : " further errors") + " not shown";
}

} // namespace

std::string OscErrorThrottle::admit(const std::string& text, Clock::time_point now) {
    // The flag lets the first error through whatever the clock reads, since last_print_ starts at
    // the clock's epoch.
    if (printed_once_ && now - last_print_ < std::chrono::seconds(1)) {
        ++unprinted_;
        return {};
    }
    printed_once_ = true;
    last_print_   = now;
    if (unprinted_ == 0) return text;
    const std::string line = text + " ( " + unprinted_text(unprinted_) + " )";
    unprinted_             = 0;
    return line;
}

std::string OscErrorThrottle::flush() {
    if (unprinted_ == 0) return {};
    const std::string line = unprinted_text(unprinted_);
    unprinted_             = 0;
    return line;
}

} // namespace velumo
