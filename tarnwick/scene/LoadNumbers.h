#pragma once
// Numbers read from JSON for loading entities and settings: files may hold
// anything, so every value that reaches a field is finite and within its
// range. A missing key is silent; a null (the writer's form of NaN) or a value
// that is not finite as a float (1e39) is refused with a warning and the field
// keeps its value; a value of the wrong type goes through the getter's own
// warning and neutral 0.
#include <optional>
#include <string_view>

namespace velumo {
class JSONObject;
}

namespace tarnwick {

// The float under the key, or nothing (absent, null or not finite).
// `context` names the reader in the warning ("TarnwickEntity::load_fields").
std::optional<float> load_finite_float(const velumo::JSONObject& object, std::string_view key,
                                       std::string_view context);

// The same, then clamped to lo..hi; a value that had to be clamped logs a warning.
std::optional<float> load_clamped_float(const velumo::JSONObject& object, std::string_view key, float lo,
                                        float hi, std::string_view context);

} // namespace tarnwick
