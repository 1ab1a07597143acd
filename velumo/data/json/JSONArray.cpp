// Indexed access to a JSON array with the fixed warning lines of failed reads.
#include "JSONArray.h"

#include <cstdint>
#include <limits>
#include <new>
#include <stdexcept>
#include <unistd.h>

#include "JSONNumbers.h"
#include "JSONObject.h"
#include "JSONWriter.h"
#include "velumo/core/Logging.h"

namespace velumo {

using Values = std::vector<JSONValue>;

namespace {

// Growing to `count` values fills in a buffer of `count` records; one larger
// than the machine's memory can never be had. It is refused before it is
// asked for, because not every allocator fails by throwing: the sanitizers'
// allocator ends the process instead.
bool growth_can_fit(size_t count) {
    // The memory size is asked for on the first call and kept for later ones, so growing an array
    // costs no system call each time.
    static const uint64_t memory = [] {
        const long pages     = ::sysconf(_SC_PHYS_PAGES);
        const long page_size = ::sysconf(_SC_PAGESIZE);
        // unknown: the allocation alone decides
        if (pages <= 0 || page_size <= 0) return std::numeric_limits<uint64_t>::max();
        // Both factors are widened first, so that the product is formed in 64 bits even where long
        // has 32.
        return static_cast<uint64_t>(pages) * static_cast<uint64_t>(page_size);
    }();
    // Dividing the memory, rather than multiplying the count, keeps a huge count from wrapping
    // round to a small product that would pass. If a record took 32 bytes, 1 GiB would admit
    // 33554432 of them.
    return count <= Values().max_size() && count <= memory / sizeof(JSONValue);
}

} // namespace

JSONArray::JSONArray()  = default;
JSONArray::JSONArray(std::vector<JSONValue> values) : values_(std::move(values)) {}
JSONArray::~JSONArray() = default;

JSONArray::JSONArray(const JSONArray& other) : values_(other.values_) {}

JSONArray::JSONArray(JSONArray&& other) noexcept : values_(std::move(other.values_)) {}

JSONArray& JSONArray::operator=(const JSONArray& other) {
    if (this == &other) return *this;
    // copy first: `other` may be a descendant of this array
    Values copy(other.values_);
    // A copy that throws does so before this line, so the array then still holds its old values.
    values_ = std::move(copy);
    return *this;
}

JSONArray& JSONArray::operator=(JSONArray&& other) noexcept {
    if (this == &other) return *this;
    // take the buffer out first: `other` may be a descendant this assignment frees
    Values taken(std::move(other.values_));
    // The old elements go here, and `other` may go with them, so nothing after this line may touch
    // it.
    values_ = std::move(taken);
    return *this;
}

// The append overloads end here. Unlike `put`, this makes no memory test beforehand, and a failed
// allocation leaves as an exception.
void JSONArray::push(JSONValue value) { values_.push_back(std::move(value)); }

// The count is capped to fit the 32-bit index: 2147483648 values report 2147483647, which makes
// 2147483646 the last index that `at` accepts.
int JSONArray::size() const {
    const size_t n = values().size();
    return n > static_cast<size_t>(std::numeric_limits<int>::max()) ? std::numeric_limits<int>::max()
                                                                    : static_cast<int>(n);
}

// The typed getters and `isNull` pass through this one bounds test. The pointer leads into the
// vector's own buffer, so it must not be kept across a call that grows the array or removes from
// it.
const JSONValue* JSONArray::at(int index) const {
    if (index < 0 || index >= size()) {
        warning("JSONArray: index out of bounds: ", index);
        return nullptr;
    }
    return &values_[static_cast<size_t>(index)];
}

bool JSONArray::isNull(int index) const {
    const JSONValue* value = at(index);
    return value == nullptr || value->kind == JSONKind::Null;
}

std::string JSONArray::getString(int index) const {
    const JSONValue* value = at(index);
    // A bad index logs two lines here, the one from `at` and then this one; the numeric getters
    // return before their second warning.
    if (value == nullptr || value->kind != JSONKind::String) {
        warning("JSONArray::getString: not a string at ", index);
        return {};
    }
    return value->text;
}

int JSONArray::getInt(int index) const {
    const JSONValue* value = at(index);
    if (value == nullptr) return 0;
    if (value->kind == JSONKind::Integer) return json_low_32_bits(value->integer);
    if (value->kind == JSONKind::Float) return json_truncate_to_int(value->floating);
    warning("JSONArray::getInt: not numeric at ", index);
    return 0;
}

float JSONArray::getFloat(int index) const {
    const JSONValue* value = at(index);
    if (value == nullptr) return 0.0f;
    if (value->kind == JSONKind::Float) return static_cast<float>(value->floating);
    // Large integers lose their low digits in a float: 16777217 reads back as 16777216.
    if (value->kind == JSONKind::Integer) return static_cast<float>(value->integer);
    warning("JSONArray::getFloat: not numeric at ", index);
    return 0.0f;
}

bool JSONArray::getBoolean(int index) const {
    const JSONValue* value = at(index);
    if (value == nullptr || value->kind != JSONKind::Boolean) {
        warning("JSONArray::getBoolean: not a bool at ", index);
        return false;
    }
    return value->boolean;
}

// The result is the stored array itself, not a copy, so changes made through it show in this one
// even though the method is const. The element keeps ownership: the caller must not delete it, nor
// rely on it once the element is overwritten or removed.
JSONArray* JSONArray::getJSONArray(int index) const {
    const JSONValue* value = at(index);
    if (value == nullptr || value->kind != JSONKind::Array) {
        warning("JSONArray::getJSONArray: not an array at ", index);
        return nullptr;
    }
    return value->array.get();
}

JSONObject* JSONArray::getJSONObject(int index) const {
    const JSONValue* value = at(index);
    if (value == nullptr || value->kind != JSONKind::Object) {
        warning("JSONArray::getJSONObject: not an object at ", index);
        return nullptr;
    }
    return value->object.get();
}

// The index must not be negative, since the cast would turn it into a huge slot; `put` tests that
// first. Index 5 in an array of 2 resizes it to 6, which fills slots 2 to 5 with nulls before
// `put` overwrites slot 5.
bool JSONArray::grow_to_hold(int index) {
    const auto slot = static_cast<size_t>(index);
    if (slot < values_.size()) return true;
    if (!growth_can_fit(slot + 1)) return false;
    // a failed resize leaves the values as they were: moving them cannot throw
    try {
        values_.resize(slot + 1);
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const std::length_error&) {
        return false;
    }
    return true;
}

// The value arrives complete and separate from the array. The setters build it before the vector
// can move its buffer or overwrite a slot, so an object or array already stored in here can be
// passed to them.
void JSONArray::put(int index, JSONValue value) {
    if (index < 0 || !grow_to_hold(index)) {
        warning("JSONArray: index out of bounds: ", index);
        return;
    }
    values_[static_cast<size_t>(index)] = std::move(value);
}

void JSONArray::setString(int index, const std::string& value) { put(index, JSONValue::make_string(value)); }
void JSONArray::setInt(int index, int value) { put(index, JSONValue::make_integer(value)); }
void JSONArray::setFloat(int index, float value) { put(index, JSONValue::make_float(value)); }
void JSONArray::setBoolean(int index, bool value) { put(index, JSONValue::make_boolean(value)); }
void JSONArray::setJSONObject(int index, const JSONObject& value) { put(index, JSONValue::make_object(value)); }
void JSONArray::setJSONArray(int index, const JSONArray& value) { put(index, JSONValue::make_array(value)); }

void JSONArray::append(const JSONObject& value) { push(JSONValue::make_object(value)); }
void JSONArray::append(const JSONArray& value) { push(JSONValue::make_array(value)); }
void JSONArray::append(const char* value) { push(JSONValue::make_string(value != nullptr ? value : "")); }
void JSONArray::append(const std::string& value) { push(JSONValue::make_string(value)); }
void JSONArray::append(int value) { push(JSONValue::make_integer(value)); }
void JSONArray::append(float value) { push(JSONValue::make_float(value)); }
// The cast selects the float overload; without it the call would resolve to this same function and
// never end.
void JSONArray::append(double value) { append(static_cast<float>(value)); }
void JSONArray::append(bool value) { push(JSONValue::make_boolean(value)); }

void JSONArray::remove(int index) {
    if (index < 0 || index >= size()) {
        warning("JSONArray::remove: index out of bounds: ", index);
        return;
    }
    // Later elements move down by one: after removing index 1 of three, the old index 2 is at 1. A
    // loop that removes while counting up would skip elements, so count down instead.
    values_.erase(values_.begin() + index);
}

std::vector<std::string> JSONArray::stringValues() const {
    std::vector<std::string> out;
    out.reserve(values().size());
    // Other kinds still take a place, so that position i in the result matches index i in the
    // array, and they log no warning.
    for (const JSONValue& value : values()) out.push_back(value.kind == JSONKind::String ? value.text : std::string());
    return out;
}

std::vector<int> JSONArray::intValues() const {
    std::vector<int> out;
    out.reserve(values().size());
    for (const JSONValue& value : values()) {
        // The conversions are those of `getInt`, but a value that is not a number becomes 0
        // without a warning.
        if (value.kind == JSONKind::Integer) out.push_back(json_low_32_bits(value.integer));
        else if (value.kind == JSONKind::Float) out.push_back(json_truncate_to_int(value.floating));
        else out.push_back(0);
    }
    return out;
}

std::string JSONArray::serialize(int indent) const {
    // a huge indent over deep nesting can outgrow memory: no exception may leave
    try {
        // When memory runs out, the text built so far is dropped, and the caller gets an empty
        // string rather than a truncated document.
        return write_json_array(*this, indent, 0);
    } catch (const std::bad_alloc&) {
        error("'JSONArray::serialize' :: out of memory (indent ", indent, ")");
        return {};
    }
}

// Order and length count: the same values in another sequence compare unequal.
bool operator==(const JSONArray& a, const JSONArray& b) { return a.values() == b.values(); }

} // namespace velumo
