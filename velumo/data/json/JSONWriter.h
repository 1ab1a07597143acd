#pragma once
// JSON text from JSONObject/JSONArray trees: compact (indent <= 0) or indented
// with `indent` blanks per level, entries in key order, so the same tree
// always gives the same bytes.
//
// Floats are written with 15 significant digits and always with a point or an
// exponent, so they read back as floats. JSON has no infinity or NaN: such a
// value is written as null and a warning is logged, so the file stays readable.
#include <string>
#include <string_view>

#include "JSONArray.h"
#include "JSONObject.h"
#include "JSONValue.h"

namespace velumo {

std::string write_json_object(const JSONObject& object, int indent, int depth);
std::string write_json_array(const JSONArray& array, int indent, int depth);
std::string write_json_value(const JSONValue& value, int indent, int depth);

// The bytes in double quotes; control bytes, quote and backslash escaped,
// everything else (UTF-8 included) unchanged.
std::string quote_json_string(std::string_view bytes);

} // namespace velumo
