// Copy, move and construction of the JSON value record. JSONObject and
// JSONArray must be complete here for the deep copies.
#include "JSONValue.h"

#include "JSONArray.h"
#include "JSONObject.h"

namespace velumo {

// Defaulted here and not in the header, because destroying the unique_ptr members needs the
// complete JSONObject and JSONArray types, which the header only declares.
JSONValue::JSONValue()  = default;
JSONValue::~JSONValue() = default;

// Clones a nested container through its own copy constructor, so copying recurses down the tree; a
// null pointer stays null.
JSONValue::JSONValue(const JSONValue& other)
    : kind(other.kind),
      boolean(other.boolean),
      integer(other.integer),
      floating(other.floating),
      text(other.text),
      object(other.object ? std::make_unique<JSONObject>(*other.object) : nullptr),
      array(other.array ? std::make_unique<JSONArray>(*other.array) : nullptr) {}

// The source keeps its kind and scalars but loses its nested pointers: a moved-from Object value
// still says Object while `object` is null. Give it a new value before comparing it.
JSONValue::JSONValue(JSONValue&& other) noexcept
    : kind(other.kind),
      boolean(other.boolean),
      integer(other.integer),
      floating(other.floating),
      text(std::move(other.text)),
      object(std::move(other.object)),
      array(std::move(other.array)) {}

JSONValue& JSONValue::operator=(const JSONValue& other) {
    if (this == &other) return *this;
    // If this copy throws, the target still holds its old value, since the move that follows
    // cannot throw.
    JSONValue copy(other); // built first: a value assigned from its own descendant stays valid
    *this = std::move(copy);
    return *this;
}

JSONValue& JSONValue::operator=(JSONValue&& other) noexcept {
    if (this == &other) return *this;
    kind     = other.kind;
    boolean  = other.boolean;
    integer  = other.integer;
    floating = other.floating;
    text     = std::move(other.text);
    // take the new trees before the old ones go: `other` may live inside them
    std::unique_ptr<JSONObject> new_object = std::move(other.object);
    std::unique_ptr<JSONArray>  new_array  = std::move(other.array);
    // Frees the old object tree, and `other` with it if it lived there, so nothing from here on
    // may read `other`.
    object                                 = std::move(new_object);
    array                                  = std::move(new_array);
    return *this;
}

JSONValue JSONValue::make_boolean(bool value) {
    JSONValue v;
    v.kind    = JSONKind::Boolean;
    v.boolean = value;
    return v;
}

JSONValue JSONValue::make_integer(int64_t value) {
    JSONValue v;
    v.kind    = JSONKind::Integer;
    v.integer = value;
    return v;
}

JSONValue JSONValue::make_float(double value) {
    JSONValue v;
    v.kind     = JSONKind::Float;
    v.floating = value;
    return v;
}

JSONValue JSONValue::make_string(std::string value) {
    JSONValue v;
    v.kind = JSONKind::String;
    v.text = std::move(value);
    return v;
}

JSONValue JSONValue::make_object(const JSONObject& value) { return make_object(std::make_unique<JSONObject>(value)); }

// Takes ownership. The pointer must not be null, as the kind becomes Object regardless and
// operator== dereferences it.
JSONValue JSONValue::make_object(std::unique_ptr<JSONObject> value) {
    JSONValue v;
    v.kind   = JSONKind::Object;
    v.object = std::move(value);
    return v;
}

JSONValue JSONValue::make_array(const JSONArray& value) { return make_array(std::make_unique<JSONArray>(value)); }

JSONValue JSONValue::make_array(std::unique_ptr<JSONArray> value) {
    JSONValue v;
    v.kind  = JSONKind::Array;
    v.array = std::move(value);
    return v;
}

bool operator==(const JSONValue& a, const JSONValue& b) {
    // Integer 1 and Float 1.0 differ here, as no numeric conversion is tried.
    if (a.kind != b.kind) return false;
    switch (a.kind) {
        case JSONKind::Null: return true;
        case JSONKind::Boolean: return a.boolean == b.boolean;
        case JSONKind::Integer: return a.integer == b.integer;
        // Plain double comparison: 0.0 equals -0.0, and a NaN makes even a value and its copy
        // unequal.
        case JSONKind::Float: return a.floating == b.floating;
        case JSONKind::String: return a.text == b.text;
        case JSONKind::Object: return *a.object == *b.object;
        case JSONKind::Array: return *a.array == *b.array;
    }
    // Reached only if kind holds a number outside the enumerators.
    return false;
}

} // namespace velumo
