// The public JSON conformance suite: every y_* document must read exactly as
// Python's json module reads it, silently, and survive write-then-read; no
// n_* or i_* document may crash or hang (the sanitizers watch), each one
// refused logs exactly its refusal, and those the fixed leniencies accept
// are named in the test's "accepted" property of the XML report.
#include <gtest/gtest.h>

#include <bit>
#include <cstdio>
#include <map>
#include <memory>
#include <sstream>

#include "WarningMessages.h"
#include "support/LogCapture.h"
#include "support/TestPaths.h"
#include "support/TextJoin.h"
#include "velumo/data/json/JSON.h"

using namespace velumo;
using velumo_test::joined;
namespace fs = std::filesystem;

namespace {

fs::path suite_dir() { return velumo_test::fixtures_dir() / "json-test-suite"; }

// Strings go into the canonical form as hex, so that a quote, comma, tab or newline in them cannot
// be taken for the form's own marks or for the end of a line.
std::string hex_bytes(std::string_view bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string           out;
    for (const char c : bytes) {
        // Through unsigned char, since a plain char may be signed and a byte from 0x80 up would
        // then give a negative index.
        out.push_back(digits[static_cast<unsigned char>(c) >> 4]);
        out.push_back(digits[static_cast<unsigned char>(c) & 0xF]);
    }
    return out;
}

// The same canonical form as canonical_json.py writes.
std::string canonical(const JSONValue& value) {
    // Room for "d", 16 hex digits and the closing zero: 18 bytes.
    char buffer[32];
    switch (value.kind) {
        case JSONKind::Null: return "n";
        case JSONKind::Boolean: return value.boolean ? "t" : "f";
        // The letter keeps the number kinds apart: 1 gives "i1", but 1.0 gives
        // "d3ff0000000000000".
        case JSONKind::Integer: return joined("i", std::to_string(value.integer));
        case JSONKind::Float:
            // The bits and not a decimal text, so that a difference in the last bit shows and -0.0
            // differs from 0.0.
            std::snprintf(buffer, sizeof(buffer), "d%016llx",
                          static_cast<unsigned long long>(std::bit_cast<uint64_t>(value.floating)));
            return buffer;
        case JSONKind::String: return joined("s", hex_bytes(value.text));
        case JSONKind::Object: {
            std::string out = "{";
            bool        first = true;
            // Members stand in the order entries() gives them, so order counts in a comparison:
            // {"a":1,"b":[]} gives {61:i1,62:[]}.
            for (const auto& [key, entry] : value.object->entries()) {
                if (!first) out += ",";
                first = false;
                out += hex_bytes(key) + ":" + canonical(entry);
            }
            return out + "}";
        }
        case JSONKind::Array: {
            std::string out = "[";
            bool        first = true;
            for (const JSONValue& entry : value.array->values()) {
                if (!first) out += ",";
                first = false;
                out += canonical(entry);
            }
            return out + "]";
        }
    }
    return "?";
}

// A document read as the loaders require: an object or array file directly,
// any other top-level value wrapped in a one-element array.
struct Reading {
    std::unique_ptr<JSONValue> value;  // null when refused
    std::string                reader; // the function that read it, and the name it gave
    std::string                source; // the text: how a refusal names itself in its log line
};

// The first character that is not blank picks the reader. A top-level 42 is parsed as "[42]", so
// its canonical form is "[i42]", outer brackets included.
Reading read_document(const fs::path& file) {
    const std::string text  = velumo_test::read_file(file);
    const size_t      first = text.find_first_not_of(" \t\n\v\f\r");
    // npos must be tested first, as text[npos] is out of range. Wrapped, a file of blanks would
    // become "[ ]", a valid empty array.
    if (first == std::string::npos || text[first] == '{') { // a blank document is no value to wrap
        auto object = loadJSONObject(file.string());
        return {object ? std::make_unique<JSONValue>(JSONValue::make_object(std::move(object))) : nullptr,
                "loadJSONObject", file.string()};
    }
    if (text[first] == '[') {
        auto array = loadJSONArray(file.string());
        return {array ? std::make_unique<JSONValue>(JSONValue::make_array(std::move(array))) : nullptr,
                "loadJSONArray", file.string()};
    }
    // The parser is given the bare file name, the loaders the full path; source follows suit,
    // because refusals are matched on it.
    auto wrapped = parse_json_array("[" + text + "]", file.filename().string());
    return {wrapped ? std::make_unique<JSONValue>(JSONValue::make_array(std::move(wrapped))) : nullptr,
            "parse_json_array", file.filename().string()};
}

// From here on this overload hides velumo_test's joined inside the namespace, so canonical, which
// calls that one, has to stay above it. The tests, outside the namespace, see both.
std::string joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& line : lines) out += line + "\n";
    return out;
}

// Runs the script once over the whole suite and maps each file name to its canonical text. If the
// script cannot be run or fails, the map is empty and the test is skipped, not failed.
std::map<std::string, std::string> python_readings() {
    const std::string command = "python3 '" + (velumo_test::source_dir() / "tests/data/json/canonical_json.py").string() +
                                "' '" + suite_dir().string() + "'";
    std::map<std::string, std::string> readings;
    FILE*                              pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return readings;
    std::string output;
    char        buffer[4096];
    size_t      n = 0;
    while ((n = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0) output.append(buffer, n);
    // pclose waits for the script and gives its exit status. What a script wrote before it failed
    // is dropped, so no partial map is compared.
    if (::pclose(pipe) != 0) return {};
    std::istringstream lines(output);
    std::string        line;
    while (std::getline(lines, line)) {
        // The first tab ends the file name and the rest is the canonical text; a line with no tab
        // is passed over.
        const size_t tab = line.find('\t');
        if (tab != std::string::npos) readings[line.substr(0, tab)] = line.substr(tab + 1);
    }
    return readings;
}

std::vector<fs::path> suite_files(const std::string& prefix) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(suite_dir())) {
        if (entry.path().filename().string().rfind(prefix, 0) == 0) files.push_back(entry.path());
    }
    // directory_iterator promises no order; sorted, the "accepted" list comes out the same on each
    // run.
    std::sort(files.begin(), files.end());
    return files;
}

// Written compact and indented, read back, written again: the same text.
void expect_write_read_identity(const JSONValue& value, const std::string& name) {
    for (const int indent : {0, 2}) {
        const std::string text = write_json_value(value, indent, 0);
        std::unique_ptr<JSONValue> back;
        // read_document gives only objects and arrays, so what is no object here is an array.
        if (value.kind == JSONKind::Object) {
            auto object = parse_json_object(text, name);
            if (object) back = std::make_unique<JSONValue>(JSONValue::make_object(std::move(object)));
        } else {
            auto array = parse_json_array(text, name);
            if (array) back = std::make_unique<JSONValue>(JSONValue::make_array(std::move(array)));
        }
        // Ends this helper only: the calling test goes on after it.
        ASSERT_TRUE(back) << name << " indent " << indent;
        // In canonical form, an integer that came back as a float, or members in another order,
        // would show.
        EXPECT_EQ(canonical(*back), canonical(value)) << name << " indent " << indent;
    }
}

} // namespace

TEST(JSONConformance, AcceptedDocumentsReadAsPythonReadsThem) {
    const auto expected = python_readings();
    if (expected.empty()) GTEST_SKIP() << "python3 with its json module is needed";
    const auto files = suite_files("y_");
    // Differing counts mean that script and test saw different files; in the loop, at() would
    // throw for a name the map lacks.
    ASSERT_EQ(files.size(), expected.size());
    for (const fs::path& file : files) {
        const std::string name = file.filename().string();
        SCOPED_TRACE(name);
        velumo_test::LogCapture log;
        const Reading           reading = read_document(file);
        // Taken before the round trip below, so that these are the reading's lines alone.
        const auto              lines   = velumo_test::warning_messages(log);
        // A refused document ends the test here, since the value is dereferenced below.
        ASSERT_TRUE(reading.value) << joined(lines);
        EXPECT_TRUE(lines.empty()) << joined(lines);
        EXPECT_EQ(canonical(*reading.value), expected.at(name));
        expect_write_read_identity(*reading.value, name);
    }
}

// Each document must end in one of three ways: read in silence, refused as empty with two lines,
// or refused by the parser with one.
TEST(JSONConformance, InvalidAndUndecidedDocumentsNeverCrash) {
    std::string accepted;
    for (const std::string prefix : {"n_", "i_"}) {
        for (const fs::path& file : suite_files(prefix)) {
            const std::string name = file.filename().string();
            SCOPED_TRACE(name);
            velumo_test::LogCapture log;
            const Reading           reading = read_document(file);
            const auto              lines   = velumo_test::warning_messages(log);
            if (reading.value) {
                EXPECT_TRUE(lines.empty()) << joined(lines);
                accepted += (accepted.empty() ? "" : " ") + name;
                expect_write_read_identity(*reading.value, name);
            } else if (velumo_test::read_file(file).empty()) {
                // nothing to parse: the file reader's line, then the loader's
                const std::vector<std::string> expected = {
                    "Failed to read string from: " + reading.source,
                    reading.reader + ": could not read '" + reading.source + "'"};
                // Only a file of zero bytes comes here; one of blanks has text to parse and must
                // log a parse error like the rest.
                EXPECT_EQ(lines, expected);
            } else {
                ASSERT_EQ(lines.size(), 1u) << joined(lines);
                const std::string start = reading.reader + ": parse error in '" + reading.source + "': ";
                // The reason after the prefix may be any text, but must not be empty.
                EXPECT_TRUE(lines[0].starts_with(start) && lines[0].size() > start.size()) << lines[0];
            }
        }
    }
    // Nothing compares this list, so a change in what the parser accepts shows in the report
    // without failing the test.
    RecordProperty("accepted", accepted);
}
