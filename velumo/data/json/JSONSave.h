#pragma once
// Saving JSON documents. The text is written through saveString (a relative
// name lands next to the base path) and so through the atomic write: a
// failed save returns false, logs, and leaves the old file as it was, so
// project and application-state files are never left half written.
#include <string>

#include "JSONArray.h"
#include "JSONObject.h"

namespace velumo {

// False for a null object or array, or when the file could not be written.
bool saveJSONObject(const JSONObject* object, const std::string& path, int indent);
bool saveJSONArray(const JSONArray* array, const std::string& path, int indent);

} // namespace velumo
