#pragma once
// Recursive-descent reader of JSON text into JSONObject/JSONArray trees.
//
// It is lenient in a few fixed ways, kept because existing files rely on
// them: literals are known by their first letter alone (the next 3 or 4 bytes
// are skipped unread), raw control bytes are taken into strings, leading
// zeros are accepted and text after the top-level value is never read.
// Every error throws JSONParseError with a fixed message; the loaders catch
// it, so nothing escapes the module, and unwinding frees the partial tree.
// Nesting is bounded so that hostile input cannot overflow the stack.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "JSONArray.h"
#include "JSONObject.h"
#include "JSONValue.h"

namespace velumo {

class JSONParseError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class JSONParser {
public:
    // Containers may nest this deep; project files with rooms inside rooms
    // stay far below it.
    static constexpr int max_depth = 512;

    // `position` is where reading starts; the text must outlive the parser.
    JSONParser(std::string_view text, uint64_t position);

    JSONObject  parse_object(); // positioned just after '{'
    JSONArray   parse_array();  // positioned just after '['
    JSONValue   parse_value();
    std::string parse_string(); // positioned just after '"'

    uint64_t position() const { return position_; }

private:
    bool at_end() const { return position_ >= text_.size(); }
    char peek() const { return text_[position_]; }
    void skip_white_space();
    void enter_container();

    void parse_value_into(JSONValue& out);
    void parse_number_into(JSONValue& out);
    void parse_unicode_escape(std::string& out);

    std::string_view text_;
    uint64_t         position_;
    int              depth_ = 0;
    // One reusable buffer per nesting level: an array's elements and an
    // object's entries gather there and move into a vector of exactly their
    // number, instead of growing each container step by step.
    std::vector<std::vector<JSONValue>> element_buffers_;
    std::vector<JSONObjectEntries>      entry_buffers_;
};

} // namespace velumo
