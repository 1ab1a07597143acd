// The parser's fixed leniencies and exact error texts, as tables of documents.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "support/LogCapture.h"
#include "WarningMessages.h"
#include "support/TestPaths.h"
#include "velumo/core/PathUtils.h"
#include "velumo/data/json/JSON.h"
#include "velumo/data/json/JSONParser.h"

using namespace velumo;

namespace {

struct ParseCase {
    std::string text;
    std::string expected; // compact text of the result, or the error message
    bool        fails;
};

// The text in a heap block of exactly its size, with no terminating zero:
// under AddressSanitizer a read one byte past the end stops the test.
class ExactText {
public:
    explicit ExactText(const std::string& text) : bytes_(new char[text.size()]), size_(text.size()) {
        std::memcpy(bytes_.get(), text.data(), size_);
    }
    std::string_view view() const { return {bytes_.get(), size_}; }

private:
    std::unique_ptr<char[]> bytes_;
    size_t                  size_;
};

// Runs one document; returns the compact text or the error message after the
// "parse error in 'doc': " prefix, and checks a failure logs exactly one line.
template <typename Parse>
void check_case(const ParseCase& c, const char* caller, Parse parse) {
    SCOPED_TRACE(c.text);
    const ExactText         text(c.text);
    velumo_test::LogCapture log;
    const auto              result = parse(text.view());
    if (c.fails) {
        EXPECT_FALSE(result);
        EXPECT_EQ(velumo_test::warning_messages(log),
                  std::vector<std::string>{std::string(caller) + ": parse error in 'doc': " + c.expected});
    } else {
        ASSERT_TRUE(result);
        EXPECT_EQ(result->serialize(0), c.expected);
        EXPECT_TRUE(log.warnings().empty());
    }
}

} // namespace

TEST(JSONParser, ObjectDocuments) {
    const ParseCase cases[] = {
        {R"({"a":1,"a":2})", R"({"a":2})", false},
        // keys out of order are sorted once at the end; a repeated key keeps its last value
        {R"({"b":1,"a":2})", R"({"a":2,"b":1})", false},
        {R"({"z":[1],"b":1,"a":2,"b":{"x":[3]},"a":"s","c":0,"z":{"k":2}})",
         R"({"a":"s","b":{"x":[3]},"c":0,"z":{"k":2}})", false},
        {R"({"b":1,"a":{"b":2,"a":1,"a":0},"a":{"d":4,"c":3}})", R"({"a":{"c":3,"d":4},"b":1})", false},
        {"{ \n\t }", "{}", false},
        {R"({"a":{ },"b":[ ]})", R"({"a":{},"b":[]})", false},
        {R"({"a":1} trailing [text)", R"({"a":1})", false},
        {R"({"a":trux})", R"({"a":true})", false},
        {R"({"a":nul , "b":1})", R"({"a":null,"b":1})", false},
        {R"({"a":fals})", "expected ',' or '}'", true},
        {R"({"a":1,})", "expected '\"' for object key", true},
        {R"({"a" 1})", "expected ':' after key", true},
        {R"({"a":1 "b":2})", "expected ',' or '}'", true},
        {R"({"a":1)", "expected ',' or '}'", true},
        {R"({"a":)", "unexpected end of JSON", true},
        {R"({"a":0x10})", "expected ',' or '}'", true},
        {R"({"a":+1})", "unexpected character: +", true},
        {R"({"a":.5})", "unexpected character: .", true},
        {R"({"a":Null})", "unexpected character: N", true},
        {"{\"a\":\x1b[31m}", "unexpected character: \\x1b", true}, // no raw escape reaches the log
        {"{\"a\":\xc3\xa9}", "unexpected character: \\xc3", true},
        {R"({1:2})", "expected '\"' for object key", true},
        {" \n\r ", "expected '{' at start of JSON object", true},
        {"[1]", "expected '{' at start of JSON object", true},
        {R"({"a":[1,{"b":[}]]})", "unexpected character: }", true},
        {R"({"\ud83d)", "unterminated string", true}, // a key cut after a high surrogate
    };
    for (const ParseCase& c : cases) {
        check_case(c, "parse_json_object", [](std::string_view t) { return parse_json_object(t, "doc"); });
    }
}

TEST(JSONParser, ArrayDocuments) {
    const ParseCase cases[] = {
        {"[ \n ]", "[]", false},
        {"[1e]", "[1.0]", false},
        {"[1E+]", "[1.0]", false},
        {"[1.5e+3]", "[1500.0]", false},
        {"[007]", "[7]", false},
        {"[-0]", "[0]", false},
        {"[-0.0]", "[-0.0]", false},
        {"[-.5]", "[-0.5]", false},
        {"[1.]", "[1.0]", false},
        {"[9223372036854775807,-9223372036854775808]", "[9223372036854775807,-9223372036854775808]", false},
        {"[1e-300,2.5E-3]", "[1e-300,0.0025]", false},
        {"[0e-999]", "[0.0]", false},
        {"[1,]", "unexpected character: ]", true},
        {"[-]", "stoll", true},
        {"[-.]", "stod", true},
        {"[-e5]", "stod", true},
        {"[9223372036854775808]", "stoll", true},
        {"[-9223372036854775809]", "stoll", true},
        {"[1e400]", "stod", true},
        {"[-1e400]", "stod", true},
        {"[1e-400]", "stod", true},
        {"[1 2]", "expected ',' or ']'", true},
        {"[1", "expected ',' or ']'", true},
        {"[", "unexpected end of JSON", true},
        {"[\"abc", "unterminated string", true},
        {"[\"abc\\", "unterminated string", true},
        {"[\"\\u41\"]", "unterminated string", true},
        {"[\"\\uzzzz\"]", "stoul", true},
        // cut inside or right after a high surrogate: the look for its low
        // half must stop at the end of the text, not read past it
        {R"(["\ud83d)", "unterminated string", true},
        {R"(["\ud83d\)", "unterminated string", true},
        {R"(["\ud83d\u)", "unterminated string", true},
        {R"(["\ud83d\u12)", "unterminated string", true},
        {R"(["\ud83d\ude0)", "unterminated string", true},
        {"{}", "expected '[' at start of JSON array", true},
    };
    for (const ParseCase& c : cases) {
        check_case(c, "parse_json_array", [](std::string_view t) { return parse_json_array(t, "doc"); });
    }
}

TEST(JSONParser, StringBytes) {
    struct StringCase {
        std::string text;     // the array document
        std::string expected; // bytes of its one string
    };
    const StringCase cases[] = {
        {R"(["\u00e9"])", "\xC3\xA9"},
        {R"(["\u0041\u07ff\uffff"])", "A\xDF\xBF\xEF\xBF\xBF"},
        // each side of every UTF-8 length step
        {R"(["\u007f"])", "\x7F"},
        {R"(["\u0080"])", "\xC2\x80"},
        {R"(["\u07ff"])", "\xDF\xBF"},
        {R"(["\u0800"])", "\xE0\xA0\x80"},
        {R"(["\uffff"])", "\xEF\xBF\xBF"},
        {R"(["\ud800\udc00"])", "\xF0\x90\x80\x80"}, // U+10000, the first pair
        {R"(["\udbff\udfff"])", "\xF4\x8F\xBF\xBF"}, // U+10FFFF, the last
        // each side of the surrogate ranges: only high then low makes a pair
        {R"(["\ud7ff\udc00"])", "\xED\x9F\xBF\xED\xB0\x80"},
        {R"(["\ud800\udbff"])", "\xED\xA0\x80\xED\xAF\xBF"},
        {R"(["\udbff\ue000"])", "\xED\xAF\xBF\xEE\x80\x80"},
        {R"(["\udc00\udc00"])", "\xED\xB0\x80\xED\xB0\x80"},
        {R"(["\ud83d\ude00"])", "\xF0\x9F\x98\x80"},            // a pair is one code point
        {R"(["\ud83d"])", "\xED\xA0\xBD"},                        // a lone surrogate keeps its 3 bytes
        {R"(["\ude00\ud83d"])", "\xED\xB8\x80\xED\xA0\xBD"},      // reversed: not a pair
        {R"(["\ud83dx\ude00"])", "\xED\xA0\xBDx\xED\xB8\x80"},
        {R"(["\q\/\"\\"])", "q/\"\\"},
        {R"(["\b\f\n\r\t"])", "\b\f\n\r\t"},
        {"[\"\\u4\"]", "4"},                                      // too short: escape dropped
        {"[\"raw\ttab\nline\"]", "raw\ttab\nline"},
        {R"(["\u0000"])", std::string(1, '\0')},
        {R"(["\u 0x1"])", "\x01"},                 // read like strtoul: blank and 0x prefix allowed
        {R"(["\u 0xg"])", std::string(1, '\0')}, // a prefix without a hex digit reads as 0
        {"[\"\xff\xfe bytes\"]", "\xff\xfe bytes"},              // no UTF-8 check
    };
    for (const StringCase& c : cases) {
        SCOPED_TRACE(c.text);
        const ExactText text(c.text);
        auto            array = parse_json_array(text.view(), "doc");
        ASSERT_TRUE(array);
        EXPECT_EQ(array->getString(0), c.expected);
    }
}

TEST(JSONParser, NestingIsBounded) {
    const auto nested = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
    EXPECT_TRUE(parse_json_array(nested(JSONParser::max_depth), "doc"));

    velumo_test::LogCapture log;
    EXPECT_FALSE(parse_json_array(nested(JSONParser::max_depth + 1), "doc"));
    // far deeper than any stack would take, and never closed
    EXPECT_FALSE(parse_json_array(std::string(1000000, '['), "doc"));
    std::string objects;
    for (int i = 0; i < 100000; ++i) objects += "{\"a\":";
    EXPECT_FALSE(parse_json_object(objects, "doc"));
    EXPECT_EQ(velumo_test::warning_messages(log),
              (std::vector<std::string>{"parse_json_array: parse error in 'doc': nesting deeper than 512 levels",
                                        "parse_json_array: parse error in 'doc': nesting deeper than 512 levels",
                                        "parse_json_object: parse error in 'doc': nesting deeper than 512 levels"}));
}

TEST(JSONParser, ErrorDeepInsideFreesEverything) {
    // ASan's leak check is what makes this test bite
    std::string text = "[";
    for (int i = 0; i < 200; ++i) text += R"({"k":["long string value that allocates", {"x":1.5},)";
    text += "oops";
    velumo_test::LogCapture log;
    EXPECT_FALSE(parse_json_array(text, "doc"));
    EXPECT_EQ(velumo_test::warning_messages(log),
              std::vector<std::string>{"parse_json_array: parse error in 'doc': unexpected character: o"});
}

// A file that cannot be read (missing or empty) logs the reader's line, then
// the loader's; a file that reads but does not parse logs one line.
TEST(JSONLoad, FileErrors) {
    velumo_test::TempDir dir;
    velumo_test::write_file(dir / "empty.json", "");
    velumo_test::write_file(dir / "blank.json", "  \n\n ");
    velumo_test::write_file(dir / "list.json", "[1,2]");
    const std::string folder     = dir.path().string() + "/";
    const auto        unreadable = [&folder](const std::string& loader, const std::string& name) {
        return std::vector<std::string>{"Failed to read string from: " + folder + name,
                                        loader + ": could not read '" + folder + name + "'"};
    };
    // a missing file also logs the search; an absolute name is its own three candidates
    const auto missing = [&](const std::string& loader, const std::string& name) {
        const std::string path  = folder + name;
        std::vector<std::string> lines{"could not find '" + path + "'. looked in '" + path + "', '" + path +
                                       "' and '" + path + "'."};
        for (const std::string& line : unreadable(loader, name)) lines.push_back(line);
        return lines;
    };
    struct FileCase {
        std::string              name;
        bool                     as_object;
        std::vector<std::string> expected_lines;
    };
    const FileCase cases[] = {
        {"missing.json", true, missing("loadJSONObject", "missing.json")},
        {"missing.json", false, missing("loadJSONArray", "missing.json")},
        {"empty.json", true, unreadable("loadJSONObject", "empty.json")},
        {"empty.json", false, unreadable("loadJSONArray", "empty.json")},
        {"blank.json", true,
         {"loadJSONObject: parse error in '" + folder + "blank.json': expected '{' at start of JSON object"}},
        {"blank.json", false,
         {"loadJSONArray: parse error in '" + folder + "blank.json': expected '[' at start of JSON array"}},
        {"list.json", true,
         {"loadJSONObject: parse error in '" + folder + "list.json': expected '{' at start of JSON object"}},
    };
    for (const FileCase& c : cases) {
        SCOPED_TRACE(c.name + (c.as_object ? " as object" : " as array"));
        velumo_test::LogCapture log;
        const std::string       path = folder + c.name;
        if (c.as_object) {
            EXPECT_FALSE(loadJSONObject(path));
        } else {
            EXPECT_FALSE(loadJSONArray(path));
        }
        EXPECT_EQ(velumo_test::warning_messages(log), c.expected_lines);
    }
    auto list = loadJSONArray(folder + "list.json");
    ASSERT_TRUE(list);
    EXPECT_EQ(list->intValues(), (std::vector<int>{1, 2}));
}

TEST(JSONLoad, RelativeNameIsLookedUpInTheDataFolderThenNextToTheBasePath) {
    velumo_test::TempDir base;
    std::filesystem::create_directory(base / "data");
    velumo_test::write_file(base / "data" / "velumo-json-theme.json", R"({"name":"dark"})");
    velumo_test::write_file(base / "velumo-json-beside.json", R"({"name":"beside"})");
    const std::string base_path = base.path().string() + "/";
    set_base_path(base_path);
    auto theme  = loadJSONObject("velumo-json-theme.json");
    auto beside = loadJSONObject("velumo-json-beside.json");
    velumo_test::LogCapture log;
    auto missing = loadJSONObject("velumo-json-missing.json");
    set_base_path("");
    ASSERT_TRUE(theme);
    EXPECT_EQ(theme->getString("name"), "dark");
    ASSERT_TRUE(beside);
    EXPECT_EQ(beside->getString("name"), "beside");
    EXPECT_FALSE(missing);
    EXPECT_EQ(velumo_test::warning_messages(log),
              (std::vector<std::string>{"could not find 'velumo-json-missing.json'. looked in '" + base_path +
                                            "data/velumo-json-missing.json', '" + base_path +
                                            "velumo-json-missing.json' and 'velumo-json-missing.json'.",
                                        "Failed to read string from: velumo-json-missing.json",
                                        "loadJSONObject: could not read 'velumo-json-missing.json'"}));
}
