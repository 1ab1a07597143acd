#pragma once
// A JSON object: a handle owning key/value entries ordered by key as unsigned
// bytes (so "B" < "a" < "ab" < "b"); insertion order is not kept, which makes
// the written text of a tree always the same.
//
// The entries sit in one sorted vector, searched by bisection: objects are
// small and mostly read or written whole, where one contiguous block beats a
// node per key. Inserting a key in the middle shifts the entries after it.
//
// Access never fails loudly: a missing key or a value of another kind logs a
// warning and gives a neutral result (0, 0.0f, false, "", nullptr). Nested
// objects and arrays returned by pointer stay owned by this object and valid
// until their entry is replaced or this object is destroyed.
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "JSONValue.h"

namespace velumo {

class JSONArray;

// Keys compare as std::string compares them: as memcmp does, unsigned bytes, a
// prefix first. Keys are unique and in increasing order.
using JSONObjectEntry   = std::pair<std::string, JSONValue>;
using JSONObjectEntries = std::vector<JSONObjectEntry>;

class JSONObject {
public:
    JSONObject();
    ~JSONObject();
    JSONObject(const JSONObject& other);
    JSONObject(JSONObject&& other) noexcept;
    JSONObject& operator=(const JSONObject& other);
    JSONObject& operator=(JSONObject&& other) noexcept;

    bool hasKey(std::string_view key) const;
    bool isNull(std::string_view key) const; // true also for an absent key

    std::string getString(std::string_view key) const;
    int         getInt(std::string_view key) const;
    float       getFloat(std::string_view key) const;
    bool        getBoolean(std::string_view key) const;
    JSONArray*  getJSONArray(std::string_view key) const;
    JSONObject* getJSONObject(std::string_view key) const;

    void setBoolean(std::string_view key, bool value);
    void setFloat(std::string_view key, float value);
    void setInt(std::string_view key, int value);
    void setString(std::string_view key, const std::string& value);
    void setJSONObject(std::string_view key, const JSONObject& value); // stores a deep copy
    void setJSONArray(std::string_view key, const JSONArray& value);   // stores a deep copy

    // The text of the whole tree: compact for indent <= 0, else that many blanks per level.
    std::string serialize(int indent) const;

    // For the parser, the writer and comparisons: the entries in key order, and
    // storing a prepared value (replacing the value of an existing key in place).
    const JSONObjectEntries& entries() const { return entries_; }
    void                     put(std::string_view key, JSONValue value);
    void                     put(std::string&& key, JSONValue value);

private:
    // The parser hands over entries it has already sorted by key, no key twice.
    friend class JSONParser;
    explicit JSONObject(JSONObjectEntries sorted_unique_entries);

    const JSONValue*                  find(std::string_view key) const;
    JSONObjectEntries::const_iterator lower_bound(std::string_view key) const;

    // Held by value: a moved vector hands its buffer over in constant time and is left empty.
    JSONObjectEntries entries_;
};

bool operator==(const JSONObject& a, const JSONObject& b);

} // namespace velumo
