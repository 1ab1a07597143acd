#pragma once
// "Set and true" and "set and false": the lifecycle asks whether the sketch
// chose a value, not what the default would be, so that a switch that is
// off by default (graphics, audio) and one that is on by default (events,
// libraries) read the same way at every decision.
#include "velumo/runtime/Setting.h"

namespace velumo {

inline bool is_set_true(const Setting<bool>& setting) {
    return setting.is_set() && setting.get();
}

inline bool is_set_false(const Setting<bool>& setting) {
    return setting.is_set() && !setting.get();
}

} // namespace velumo
