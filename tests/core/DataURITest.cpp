// Data URI decoding: Base64 and percent payloads, malformed URIs.
#include "velumo/core/DataURI.h"

#include <gtest/gtest.h>

#include "support/LogCapture.h"

namespace {

using namespace velumo;

std::string text_of(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

TEST(DataURI, PayloadTable) {
    const struct {
        const char* uri;
        const char* expected;
    } cases[] = {
        {"data:,Hello%2C%20World", "Hello, World"},
        {"data:,a+b", "a b"},
        {"data:,100%", "100%"},
        {"data:,%zz", "zz"},
        {"data:,%4", "%4"},
        {"data:,%41%62c", "Abc"},
        {"data:,a,b", "a,b"}, // later commas belong to the payload
        {"data:text/plain;base64,SGVsbG8=", "Hello"},
        {"data:text/plain;charset=utf-8;base64,YWJj", "abc"},
        {"data:;base64,YW Jj", "a"}, // decoding stops at the blank
        {"data:;base64,YWJj%3D", "abc"},
        {"data:;base64,", ""},
        {"data:,", ""},
    };
    for (const auto& c : cases) {
        velumo_test::LogCapture log;
        EXPECT_EQ(text_of(decode_data_uri(c.uri)), c.expected) << c.uri;
        EXPECT_TRUE(log.problems().empty()) << c.uri;
    }
}

TEST(DataURI, Base64DecodesEveryByteValue) {
    // all 256 byte values, encoded by an independent encoder (Python's base64)
    const std::string encoded =
        "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8gISIjJCUmJygpKissLS4vMDEyMzQ1Njc4OTo7PD0+P0BBQkNERUZHSElKS0xNTk9Q"
        "UVJTVFVWV1hZWltcXV5fYGFiY2RlZmdoaWprbG1ub3BxcnN0dXZ3eHl6e3x9fn+AgYKDhIWGh4iJiouMjY6PkJGSk5SVlpeYmZqbnJ2en6Ch"
        "oqOkpaanqKmqq6ytrq+wsbKztLW2t7i5uru8vb6/wMHCw8TFxsfIycrLzM3Oz9DR0tPU1dbX2Nna29zd3t/g4eLj5OXm5+jp6uvs7e7v8PHy"
        "8/T19vf4+fr7/P3+/w==";
    const std::vector<uint8_t> bytes = decode_base64(encoded);
    ASSERT_EQ(bytes.size(), 256u);
    for (int i = 0; i < 256; ++i) EXPECT_EQ(bytes[static_cast<size_t>(i)], i);
}

TEST(DataURI, LongBase64RunStaysExact) {
    // a long payload of '/' (all bits set) would overflow an unmasked signed accumulator
    const std::vector<uint8_t> bytes = decode_base64(std::string(4000, '/'));
    ASSERT_EQ(bytes.size(), 3000u);
    for (uint8_t b : bytes) ASSERT_EQ(b, 0xFF);
}

TEST(DataURI, WithoutCommaIsMalformed) {
    velumo_test::LogCapture log;
    EXPECT_TRUE(decode_data_uri("data:text/plain;base64").empty());
    EXPECT_TRUE(log.contains("Malformed data URI."));
}

TEST(DataURI, ALogLineNamesAUriByItsFirstBytesAndItsLength) {
    const std::string long_uri = "data:image/png;base64,iVBORw0KGgo" + std::string(270000, 'A');
    const struct {
        std::string name;
        std::string shown;
    } cases[] = {
        {"data:,short", "data:,short"},
        {"photo.png", "photo.png"},
        {long_uri, "data:image/png;base64,iVBORw0KGgoAAAAAAA... (270033 bytes)"},
        {"DATA:image/png;base64,iVBORw0KGgo" + std::string(100, 'A'),
         "DATA:image/png;base64,iVBORw0KGgoAAAAAAA... (133 bytes)"},
        // a loader that looked for it in a folder names the path it tried
        {"/sketch/data/" + long_uri, "/sketch/data/data:image/png;base64,iVBORw0KGgoAAAAAAA... (270033 bytes)"},
        // control bytes escaped, counted as they are shown
        {"data:,\x1b[31mRED\nLINE\x07", "data:,\\x1B[31mRED\\x0ALINE\\x07"},
        {"data:," + std::string(100, '\n'), "data:,\\x0A\\x0A\\x0A\\x0A\\x0A\\x0A\\x0A\\x0A... (106 bytes)"},
        {"kick\tdrum.wav", "kick\\x09drum.wav"},
    };
    for (const auto& c : cases) EXPECT_EQ(logged_name(c.name), c.shown) << c.name.substr(0, 60);
}

} // namespace
