// saveJSONObject / saveJSONArray: build the whole text, then hand it to
// saveString, which resolves the name and replaces the file in one step.
#include "JSONSave.h"

#include <new>

#include "JSONWriter.h"
#include "velumo/core/Logging.h"
#include "velumo/core/SaveFiles.h"
#include "velumo/core/TextUtils.h"

namespace velumo {

namespace {

template <typename Write>
bool save_text(const std::string& path, const char* caller, Write write) {
    try {
        const std::string text = write();
        return saveString(path, text);
    } catch (const std::bad_alloc&) {
        error("'", caller, "' :: out of memory while writing '", quoted_name(path), "'");
        return false;
    }
}

} // namespace

bool saveJSONObject(const JSONObject* object, const std::string& path, int indent) {
    if (object == nullptr) {
        warning("saveJSONObject: null pointer");
        return false;
    }
    return save_text(path, "saveJSONObject", [&] { return write_json_object(*object, indent, 0); });
}

bool saveJSONArray(const JSONArray* array, const std::string& path, int indent) {
    if (array == nullptr) {
        warning("saveJSONArray: null pointer");
        return false;
    }
    return save_text(path, "saveJSONArray", [&] { return write_json_array(*array, indent, 0); });
}

} // namespace velumo
