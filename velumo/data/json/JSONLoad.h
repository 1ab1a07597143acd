#pragma once
// Reading JSON documents from files (and, for tests and tools, from text).
//
// Names are read through loadString: a data URI, or a file looked for in the
// data folder, next to the base path, then as given. A failed load gives
// null; nothing of a partly read tree survives. A name that cannot be read
// (missing, unreadable or empty) logs loadString's lines, then the loader's
// "loadJSONObject: could not read '<name>'" (loadJSONArray alike).
// A file that reads but does not parse logs one line naming the file and
// the reason, as a failed parse of text in memory does. The result is owned
// by the caller through the unique_ptr, so an early return cannot leak it.
#include <memory>
#include <string>
#include <string_view>

#include "JSONArray.h"
#include "JSONObject.h"

namespace velumo {

// The file's top-level value must be an object (array); whatever follows its
// closing brace (bracket) is not read.
std::unique_ptr<JSONObject> loadJSONObject(const std::string& path);
std::unique_ptr<JSONArray>  loadJSONArray(const std::string& path);

// The same from text in memory; `source` names the text in the log lines.
std::unique_ptr<JSONObject> parse_json_object(std::string_view text, const std::string& source);
std::unique_ptr<JSONArray>  parse_json_array(std::string_view text, const std::string& source);

} // namespace velumo
