// The JSON loaders: read the named text through loadString (data URIs, the
// data folder search), find the opening brace or bracket, run the
// parser, and turn any parse error into one warning line and a null result.
#include "JSONLoad.h"

#include <new>

#include "JSONParser.h"
#include "velumo/core/DataURI.h"
#include "velumo/core/Logging.h"
#include "velumo/core/NameLoading.h"

namespace velumo {

namespace {

// Tests the bytes directly: space and the range 9 to 13, so vertical tab and form feed pass too,
// and no locale can change the answer.
bool is_white_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The position after the opening byte, or throws the "expected ..." error.
uint64_t position_after_opening(std::string_view text, char opening, const char* expected) {
    // For "  {" the loop stops at 2 and the caller gets 3, the first byte inside the braces.
    uint64_t position = 0;
    while (position < text.size() && is_white_space(text[position])) ++position;
    // The size test comes first, so blank text is never indexed past its end and gives the same
    // error as a wrong opening byte.
    if (position >= text.size() || text[position] != opening) throw JSONParseError(expected);
    return position + 1;
}

// The one place where parse exceptions become a warning and null. `parse` picks the parser method
// for the container, and `caller` is the public function named in the log line.
template <typename Container, typename Parse>
std::unique_ptr<Container> parse_document(std::string_view text, const std::string& source, const char* caller,
                                          char opening, const char* expected, Parse parse) {
    try {
        // The opening is looked for inside the try block, so a missing brace is reported the same
        // way as an error deeper in the text.
        JSONParser parser(text, position_after_opening(text, opening, expected));
        return std::make_unique<Container>(parse(parser));
    } catch (const JSONParseError& e) {
        warning(caller, ": parse error in '", logged_name(source), "': ", e.what());
    } catch (const std::bad_alloc&) {
        warning(caller, ": parse error in '", logged_name(source), "': out of memory");
    }
    return nullptr;
}

std::unique_ptr<JSONObject> parse_object_document(std::string_view text, const std::string& source, const char* caller) {
    return parse_document<JSONObject>(text, source, caller, '{', "expected '{' at start of JSON object",
                                      [](JSONParser& parser) { return parser.parse_object(); });
}

std::unique_ptr<JSONArray> parse_array_document(std::string_view text, const std::string& source, const char* caller) {
    return parse_document<JSONArray>(text, source, caller, '[', "expected '[' at start of JSON array",
                                     [](JSONParser& parser) { return parser.parse_array(); });
}

} // namespace

std::unique_ptr<JSONObject> loadJSONObject(const std::string& path) {
    const std::string text = loadString(path);
    // Only text with no bytes at all stops here; a file of mere white space goes on and fails with
    // the "expected '{'" line.
    if (text.empty()) {
        warning("loadJSONObject: could not read '", logged_name(path), "'");
        return nullptr;
    }
    return parse_object_document(text, path, "loadJSONObject");
}

std::unique_ptr<JSONArray> loadJSONArray(const std::string& path) {
    const std::string text = loadString(path);
    if (text.empty()) {
        warning("loadJSONArray: could not read '", logged_name(path), "'");
        return nullptr;
    }
    return parse_array_document(text, path, "loadJSONArray");
}

// Empty text gets no separate check here: it ends in the parse error line under this function's
// name.
std::unique_ptr<JSONObject> parse_json_object(std::string_view text, const std::string& source) {
    return parse_object_document(text, source, "parse_json_object");
}

std::unique_ptr<JSONArray> parse_json_array(std::string_view text, const std::string& source) {
    return parse_array_document(text, source, "parse_json_array");
}

} // namespace velumo
