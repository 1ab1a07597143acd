// Keyed access to a JSON object with the fixed warning lines of failed reads.
#include "JSONObject.h"

#include <algorithm>
#include <new>

#include "JSONArray.h"
#include "JSONNumbers.h"
#include "JSONWriter.h"
#include "velumo/core/Logging.h"

namespace velumo {

JSONObject::JSONObject()  = default;
JSONObject::~JSONObject() = default;

// Takes the entries as they are, without checking. They must be in ascending key order without
// duplicates, because `order_` stays empty and the binary search then reads position as rank; a
// misplaced key could not be found reliably.
JSONObject::JSONObject(JSONObjectEntries sorted_unique_entries) : entries_(std::move(sorted_unique_entries)) {}

// `order_` holds positions into `entries_`, so the two are copied and moved together.
JSONObject::JSONObject(const JSONObject& other) : entries_(other.entries_), order_(other.order_) {}

JSONObject::JSONObject(JSONObject&& other) noexcept
    : entries_(std::move(other.entries_)), order_(std::move(other.order_)) {}

JSONObject& JSONObject::operator=(const JSONObject& other) {
    if (this == &other) return *this;
    // copy first: `other` may be a descendant of this object
    JSONObjectEntries     copy(other.entries_);
    // Both copies are finished before either member changes. With a child assigned to its own
    // parent, replacing `entries_` destroys `other`, so reading `other.order_` after that would
    // touch freed memory. A failed allocation here also leaves this object as it was.
    std::vector<uint32_t> copy_order(other.order_);
    entries_ = std::move(copy);
    order_   = std::move(copy_order);
    return *this;
}

JSONObject& JSONObject::operator=(JSONObject&& other) noexcept {
    if (this == &other) return *this;
    // take the buffers out first: `other` may be a descendant this assignment frees
    JSONObjectEntries     taken(std::move(other.entries_));
    std::vector<uint32_t> taken_order(std::move(other.order_));
    other.order_.clear(); // a moved-from object stays a valid empty one
    // From here on `other` may no longer exist, so nothing below may use it.
    entries_ = std::move(taken);
    order_   = std::move(taken_order);
    return *this;
}

// Binary search over ranks, the places in key order, which `position_of_rank` maps to places in
// `entries_`. Returns the first rank whose key is not less than `key`, or the entry count when all
// are less. With keys a, c, e, looking for "d" gives 2, the rank of "e" and also the place where
// "d" would go.
size_t JSONObject::lower_bound_rank(std::string_view key) const {
    size_t low  = 0;
    size_t high = entries_.size();
    while (low < high) {
        const size_t middle = low + (high - low) / 2;
        if (entries_[position_of_rank(middle)].first < key) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    return low;
}

// The search gives only a candidate, so the key is compared once more: looking for "d" among a, c,
// e lands on "e" and answers null.
const JSONValue* JSONObject::find(std::string_view key) const {
    const size_t rank = lower_bound_rank(key);
    if (rank == entries_.size()) return nullptr;
    const JSONObjectEntry& entry = entries_[position_of_rank(rank)];
    return entry.first == key ? &entry.second : nullptr;
}

// Adds a key that is not there yet, at the rank its order demands. While `order_` is empty,
// `entries_` itself is sorted. Once `order_` is in use, a new entry goes to the back of `entries_`
// and only its position is inserted by rank: with a, c, e at 0, 1, 2, adding "b" at rank 1 makes
// `order_` 0, 3, 1, 2.
void JSONObject::insert_at_rank(size_t rank, std::string&& key, JSONValue&& value) {
    const size_t count = entries_.size();
    if (order_.empty()) {
        // Appending at the end shifts no entry, so keys that arrive sorted never need `order_`,
        // however many there are.
        if (rank == count || count < shift_limit) {
            entries_.emplace(entries_.begin() + static_cast<std::ptrdiff_t>(rank), std::move(key), std::move(value));
            return;
        }
        // The entries are still sorted at this point, so the starting order is simply 0, 1, 2 and
        // so on.
        order_.resize(count);
        for (size_t i = 0; i < count; ++i) order_[i] = static_cast<uint32_t>(i);
    }
    // 2^32 entries would take hundreds of gigabytes: a position always fits
    order_.insert(order_.begin() + static_cast<std::ptrdiff_t>(rank), static_cast<uint32_t>(count));
    entries_.emplace_back(std::move(key), std::move(value));
}

void JSONObject::put(std::string_view key, JSONValue value) {
    // replacing needs no copy of the key
    if (const JSONValue* existing = find(key)) {
        // The const comes only from `find`; this method is not const, so the entry may be written.
        // Its key and rank stay the same, so `order_` needs no change.
        const_cast<JSONValue&>(*existing) = std::move(value);
        return;
    }
    // The temporary string selects the other overload, which does the insertion.
    put(std::string(key), std::move(value));
}

void JSONObject::put(std::string&& key, JSONValue value) {
    // An empty object is tested first because `count - 1` would wrap around. A key equal to the
    // largest one fails the comparison and is replaced through the search below.
    const size_t count = entries_.size();
    // keys set in order, as a file this module wrote holds them, append without a search
    if (count == 0 || entries_[position_of_rank(count - 1)].first < key) {
        insert_at_rank(count, std::move(key), std::move(value));
        return;
    }
    const size_t rank = lower_bound_rank(key);
    if (rank < count) {
        JSONObjectEntry& entry = entries_[position_of_rank(rank)];
        if (entry.first == key) {
            entry.second = std::move(value);
            return;
        }
    }
    insert_at_rank(rank, std::move(key), std::move(value));
}

// True for a key that holds a JSON null as well; `isNull` in turn is true for a missing key, so
// telling the two cases apart takes both calls.
bool JSONObject::hasKey(std::string_view key) const { return find(key) != nullptr; }

bool JSONObject::isNull(std::string_view key) const {
    const JSONValue* value = find(key);
    return value == nullptr || value->kind == JSONKind::Null;
}

// Numbers and booleans are not turned into text, and a missing key gives the same warning as a
// value of another kind.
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
    // The two number kinds treat values beyond the int range differently: the integer 4294967297
    // wraps to 1, while the float 3e9 saturates at 2147483647.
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
    // Integers above 2^24 may lose their last digits here: 16777217 becomes 16777216.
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

// The pointer is borrowed from the entry, so the caller must not delete it, and setting the key
// again drops the value that holds it. Although this method is const, changes made through the
// pointer alter this object's tree.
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

// The setters replace a value of whatever kind the key held: after `setInt` on a former string,
// `getString` warns.
void JSONObject::setBoolean(std::string_view key, bool value) { put(key, JSONValue::make_boolean(value)); }
void JSONObject::setFloat(std::string_view key, float value) { put(key, JSONValue::make_float(value)); }
void JSONObject::setInt(std::string_view key, int value) { put(key, JSONValue::make_integer(value)); }
void JSONObject::setString(std::string_view key, const std::string& value) { put(key, JSONValue::make_string(value)); }
void JSONObject::setJSONObject(std::string_view key, const JSONObject& value) { put(key, JSONValue::make_object(value)); }
void JSONObject::setJSONArray(std::string_view key, const JSONArray& value) { put(key, JSONValue::make_array(value)); }

std::string JSONObject::serialize(int indent) const {
    // a huge indent over deep nesting can outgrow memory: no exception may leave
    try {
        return write_json_object(*this, indent, 0);
    } catch (const std::bad_alloc&) {
        error("'JSONObject::serialize' :: out of memory (indent ", indent, ")");
        return {};
    }
}

bool operator==(const JSONObject& a, const JSONObject& b) {
    const JSONObjectEntriesView left  = a.entries();
    const JSONObjectEntriesView right = b.entries();
    // The sizes are compared first because `std::equal` has no end for the right side and would
    // run past it. Walking the raw storage would not do: equal objects filled in different orders
    // can keep their entries at different positions.
    return left.size() == right.size() && std::equal(left.begin(), left.end(), right.begin());
}

} // namespace velumo
