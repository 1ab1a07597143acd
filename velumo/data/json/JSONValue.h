#pragma once
// One JSON value as the object and array containers store it: a plain record
// whose kind says which field is in use; the other fields stay zero or empty.
//
// Nested objects and arrays live behind their own allocation, so a pointer
// handed out by a getter survives the parent container growing or shifting
// its values. Copies are deep; moves hand the nested pointers over.
#include <cstdint>
#include <memory>
#include <string>

namespace velumo {

class JSONObject;
class JSONArray;

enum class JSONKind : int32_t { Null = 0, Boolean = 1, Integer = 2, Float = 3, String = 4, Object = 5, Array = 6 };

struct JSONValue {
    JSONKind                    kind     = JSONKind::Null;
    bool                        boolean  = false;
    int64_t                     integer  = 0;
    double                      floating = 0.0;
    std::string                 text;
    std::unique_ptr<JSONObject> object;
    std::unique_ptr<JSONArray>  array;

    JSONValue();
    ~JSONValue();
    JSONValue(const JSONValue& other);
    JSONValue(JSONValue&& other) noexcept;
    JSONValue& operator=(const JSONValue& other);
    JSONValue& operator=(JSONValue&& other) noexcept;

    static JSONValue make_boolean(bool value);
    static JSONValue make_integer(int64_t value);
    static JSONValue make_float(double value);
    static JSONValue make_string(std::string value);
    static JSONValue make_object(const JSONObject& value);
    static JSONValue make_object(std::unique_ptr<JSONObject> value);
    static JSONValue make_array(const JSONArray& value);
    static JSONValue make_array(std::unique_ptr<JSONArray> value);
};

// Structural equality: same kinds, same scalars (floats compared as doubles),
// same keys and elements recursively.
bool operator==(const JSONValue& a, const JSONValue& b);

} // namespace velumo
