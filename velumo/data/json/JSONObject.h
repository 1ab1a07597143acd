#pragma once
// A JSON object: a handle owning key/value entries ordered by key as unsigned
// bytes (so "B" < "a" < "ab" < "b"); insertion order is not kept, which makes
// the written text of a tree always the same.
//
// The entries sit in one vector searched by bisection (see
// JSONObjectEntries.h): objects are mostly small and read or written whole,
// where one contiguous block beats a node per key.
//
// Access never fails loudly: a missing key or a value of another kind logs a
// warning and gives a neutral result (0, 0.0f, false, "", nullptr). Nested
// objects and arrays returned by pointer stay owned by this object and valid
// until their entry is replaced or this object is destroyed.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "JSONObjectEntries.h"
#include "JSONValue.h"

namespace velumo {

class JSONArray;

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
    JSONObjectEntriesView entries() const { return JSONObjectEntriesView(entries_, order_); }
    void                  put(std::string_view key, JSONValue value);
    void                  put(std::string&& key, JSONValue value);

private:
    // The parser hands over entries it has already sorted by key, no key twice.
    friend class JSONParser;
    explicit JSONObject(JSONObjectEntries sorted_unique_entries);

    // Up to this many entries a key set in the middle shifts the entries
    // themselves; past it the positions list takes over.
    static constexpr size_t shift_limit = 64;

    size_t           position_of_rank(size_t rank) const { return order_.empty() ? rank : order_[rank]; }
    size_t           lower_bound_rank(std::string_view key) const;
    const JSONValue* find(std::string_view key) const;
    void             insert_at_rank(size_t rank, std::string&& key, JSONValue&& value);

    // Held by value: a moved vector hands its buffer over in constant time and is left empty.
    JSONObjectEntries     entries_;
    std::vector<uint32_t> order_; // empty while entries_ is in key order

};

bool operator==(const JSONObject& a, const JSONObject& b);

} // namespace velumo
