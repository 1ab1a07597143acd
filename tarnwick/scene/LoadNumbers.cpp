// Finite and clamped numbers from JSON.
#include "tarnwick/scene/LoadNumbers.h"

#include <cmath>

#include "velumo/core/Logging.h"
#include "velumo/data/json/JSONObject.h"

namespace tarnwick {

std::optional<float> load_finite_float(const velumo::JSONObject& object, std::string_view key,
                                       std::string_view context) {
    if (!object.hasKey(key)) return std::nullopt;
    // A null becomes NAN without asking the getter, so a null and a number that overflowed to
    // infinity meet the same isfinite test and the same warning.
    const float value = object.isNull(key) ? NAN : object.getFloat(key);
    if (!std::isfinite(value)) {
        velumo::warning(context, ": '", key, "' is not a finite number; the value is kept");
        return std::nullopt;
    }
    return value;
}

std::optional<float> load_clamped_float(const velumo::JSONObject& object, std::string_view key, float lo,
                                        float hi, std::string_view context) {
    const std::optional<float> value = load_finite_float(object, key, context);
    if (!value) return std::nullopt;
    // Both bounds are allowed values and pass silently. NaN was already refused, so a value in
    // here lies on one side: with -10 .. 10, 12 becomes 10 and -30 becomes -10.
    if (*value < lo || *value > hi) {
        const float clamped = *value < lo ? lo : hi;
        velumo::warning(context, ": '", key, "' ", *value, " lies outside ", lo, " .. ", hi, "; clamped to ",
                        clamped);
        return clamped;
    }
    return value;
}

} // namespace tarnwick
