#pragma once
// A JSON array: a handle owning a contiguous sequence of values, indexed from
// 0 by a 32-bit signed index.
//
// Reads at a bad index or of another kind log a warning and give a neutral
// result. Index setters grow the array with nulls up to the index; a negative
// index, or one whose growth the process cannot afford, is refused with the
// index warning and changes nothing.
#include <memory>
#include <string>
#include <vector>

#include "JSONValue.h"

namespace velumo {

class JSONObject;

class JSONArray {
public:
    JSONArray();
    explicit JSONArray(std::vector<JSONValue> values);
    ~JSONArray();
    JSONArray(const JSONArray& other);
    JSONArray(JSONArray&& other) noexcept;
    JSONArray& operator=(const JSONArray& other);
    JSONArray& operator=(JSONArray&& other) noexcept;

    int  size() const;
    bool isNull(int index) const; // true also, after the index warning, for a bad index

    std::string getString(int index) const;
    int         getInt(int index) const;
    float       getFloat(int index) const;
    bool        getBoolean(int index) const;
    JSONArray*  getJSONArray(int index) const;
    JSONObject* getJSONObject(int index) const;

    void setString(int index, const std::string& value);
    void setInt(int index, int value);
    void setFloat(int index, float value);
    void setBoolean(int index, bool value);
    void setJSONObject(int index, const JSONObject& value); // stores a deep copy
    void setJSONArray(int index, const JSONArray& value);   // stores a deep copy

    void append(const JSONObject& value); // stores a deep copy
    void append(const JSONArray& value);  // stores a deep copy
    void append(const char* value);       // null stores an empty string
    void append(const std::string& value);
    void append(int value);
    void append(float value);
    // a double literal would otherwise be ambiguous between int, float and bool;
    // it is stored as the float overload stores it
    void append(double value);
    void append(bool value);

    void remove(int index);

    std::vector<std::string> stringValues() const; // "" for elements that are not strings
    std::vector<int>         intValues() const;    // 0 for elements that are not numbers

    std::string serialize(int indent) const;

    // For the parser, the writer and comparisons.
    const std::vector<JSONValue>& values() const { return values_; }
    void                          push(JSONValue value);

private:
    const JSONValue* at(int index) const; // logs the index warning when out of bounds
    bool             grow_to_hold(int index); // false, changing nothing, when the growth cannot be had
    void             put(int index, JSONValue value);

    // Held by value: a moved vector hands its buffer over in constant time and is left empty.
    std::vector<JSONValue> values_;
};

bool operator==(const JSONArray& a, const JSONArray& b);

} // namespace velumo
