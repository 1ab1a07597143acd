// The transport clock and the settings accessor.
#include "tarnwick/scene/TransportClock.h"

#include "tarnwick/scene/GlobalSettings.h"

namespace tarnwick {

void TransportClock::restart_for_new_project() {
    // unsigned arithmetic: a wrap is defined, a signed overflow is not
    restart_count      = static_cast<int32_t>(static_cast<uint32_t>(restart_count) + 1u);
    base_beat          = 0.0;
    samples_since_base = 0;
    beat               = 0.0;
    previous_beat      = -1.0;
}

TransportClock& transport_clock() {
    static TransportClock clock;
    return clock;
}

TarnwickGlobalSettings& global_settings() {
    static TarnwickGlobalSettings settings;
    return settings;
}

namespace {
// built before main, so the audio thread never runs a first-use initialisation
[[maybe_unused]] const bool built_before_main = (transport_clock(), global_settings(), true);
} // namespace

} // namespace tarnwick
