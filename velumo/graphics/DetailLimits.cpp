// Capping a detail setting at its maximum, with the warning that says so.
#include "velumo/graphics/DetailLimits.h"

#include "velumo/core/Logging.h"

namespace velumo {

int32_t capped_detail(const char* setting, int32_t value, int32_t maximum) {
    if (value <= maximum) return value;
    warning(setting, "(", value, ") is above the maximum of ", maximum, "; ", maximum, " is used");
    return maximum;
}

} // namespace velumo
