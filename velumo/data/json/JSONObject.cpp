// Keyed access to a JSON object with the fixed warning lines of failed reads.
#include "JSONObject.h"

#include <algorithm>

#include "JSONArray.h"
#include "JSONNumbers.h"
#include "JSONWriter.h"
#include "velumo/runtime/Logging.h"

namespace velumo {

JSONObject::JSONObject()  = default;
JSONObject::~JSONObject() = default;

JSONObject::JSONObject(JSONObjectEntries sorted_unique_entries) : entries_(std::move(sorted_unique_entries)) {}

JSONObject::JSONObject(const JSONObject& other) : entries_(other.entries_) {}

JSONObject::JSONObject(JSONObject&& other) noexcept : entries_(std::move(other.entries_)) {}

JSONObject& JSONObject::operator=(const JSONObject& other) {
    if (this == &other) return *this;
    // copy first: `other` may be a descendant of this object
    JSONObjectEntries copy(other.entries_);
    entries_ = std::move(copy);
    return *this;
}

JSONObject& JSONObject::operator=(JSONObject&& other) noexcept {
    if (this == &other) return *this;
    // take the buffer out first: `other` may be a descendant this assignment frees
    JSONObjectEntries taken(std::move(other.entries_));
    entries_ = std::move(taken);
    return *this;
}

JSONObjectEntries::const_iterator JSONObject::lower_bound(std::string_view key) const {
    return std::lower_bound(entries_.begin(), entries_.end(), key,
                            [](const JSONObjectEntry& entry, std::string_view wanted) { return entry.first < wanted; });
}

const JSONValue* JSONObject::find(std::string_view key) const {
    const auto it = lower_bound(key);
    return (it != entries_.end() && it->first == key) ? &it->second : nullptr;
}

void JSONObject::put(std::string_view key, JSONValue value) {
    const auto at = lower_bound(key);
    if (at != entries_.end() && at->first == key) {
        entries_[static_cast<size_t>(at - entries_.begin())].second = std::move(value);
        return;
    }
    entries_.emplace(at, std::string(key), std::move(value));
}

void JSONObject::put(std::string&& key, JSONValue value) {
    // keys set in order, as a file this module wrote holds them, append without a search
    if (entries_.empty() || entries_.back().first < key) {
        entries_.emplace_back(std::move(key), std::move(value));
        return;
    }
    const auto at = lower_bound(key);
    if (at != entries_.end() && at->first == key) {
        entries_[static_cast<size_t>(at - entries_.begin())].second = std::move(value);
        return;
    }
    entries_.emplace(at, std::move(key), std::move(value));
}

bool JSONObject::hasKey(std::string_view key) const { return find(key) != nullptr; }

bool JSONObject::isNull(std::string_view key) const {
    const JSONValue* value = find(key);
    return value == nullptr || value->kind == JSONKind::Null;
}

std::string JSONObject::getString(std::string_view key) const {
    const JSONValue* value = find(key);
    if (value == nullptr || value->kind != JSONKind::String) {
        warning("JSONObject::getString: '", key, "' not a string");
        return {};
    }
    return value->text;
}

int JSONObject::getInt(std::string_view key) const {
    const JSONValue* value = find(key);
    if (value == nullptr) {
        warning("JSONObject::getInt: '", key, "' not found");
        return 0;
    }
    if (value->kind == JSONKind::Integer) return json_low_32_bits(value->integer);
    if (value->kind == JSONKind::Float) return json_truncate_to_int(value->floating);
    warning("JSONObject::getInt: '", key, "' is not numeric");
    return 0;
}

float JSONObject::getFloat(std::string_view key) const {
    const JSONValue* value = find(key);
    if (value == nullptr) {
        warning("JSONObject::getFloat: '", key, "' not found");
        return 0.0f;
    }
    if (value->kind == JSONKind::Float) return static_cast<float>(value->floating);
    if (value->kind == JSONKind::Integer) return static_cast<float>(value->integer);
    warning("JSONObject::getFloat: '", key, "' is not numeric");
    return 0.0f;
}

bool JSONObject::getBoolean(std::string_view key) const {
    const JSONValue* value = find(key);
    if (value == nullptr || value->kind != JSONKind::Boolean) {
        warning("JSONObject::getBoolean: '", key, "' not a bool");
        return false;
    }
    return value->boolean;
}

JSONArray* JSONObject::getJSONArray(std::string_view key) const {
    const JSONValue* value = find(key);
    if (value == nullptr || value->kind != JSONKind::Array) {
        warning("JSONObject::getJSONArray: '", key, "' not an array");
        return nullptr;
    }
    return value->array.get();
}

JSONObject* JSONObject::getJSONObject(std::string_view key) const {
    const JSONValue* value = find(key);
    if (value == nullptr || value->kind != JSONKind::Object) {
        warning("JSONObject::getJSONObject: '", key, "' not an object");
        return nullptr;
    }
    return value->object.get();
}

void JSONObject::setBoolean(std::string_view key, bool value) { put(key, JSONValue::make_boolean(value)); }
void JSONObject::setFloat(std::string_view key, float value) { put(key, JSONValue::make_float(value)); }
void JSONObject::setInt(std::string_view key, int value) { put(key, JSONValue::make_integer(value)); }
void JSONObject::setString(std::string_view key, const std::string& value) { put(key, JSONValue::make_string(value)); }
void JSONObject::setJSONObject(std::string_view key, const JSONObject& value) { put(key, JSONValue::make_object(value)); }
void JSONObject::setJSONArray(std::string_view key, const JSONArray& value) { put(key, JSONValue::make_array(value)); }

std::string JSONObject::serialize(int indent) const { return write_json_object(*this, indent, 0); }

bool operator==(const JSONObject& a, const JSONObject& b) { return a.entries() == b.entries(); }

} // namespace velumo
