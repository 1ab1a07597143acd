// The writer's layouts, number forms and string escapes, and saving files.
#include <gtest/gtest.h>

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <limits>
#include <locale>
#include <sys/stat.h>
#include <unistd.h>

#include "support/LogCapture.h"
#include "support/TestPaths.h"
#include "support/WithoutRoot.h"
#include "velumo/core/PathUtils.h"
#include "velumo/data/json/JSON.h"

using namespace velumo;

namespace {

// The keys are set as version, then pan, while the expected texts put pan first, so the layout
// tests also check key order. 1.5 and -2.0 are exact in binary and come back unchanged, which lets
// SaveAndLoadBack compare whole objects with ==.
JSONObject project_like() {
    JSONObject pan;
    pan.setFloat("x", 1.5f);
    pan.setFloat("y", -2.0f);
    JSONObject object;
    object.setInt("version", 4);
    object.setJSONObject("pan", pan);
    return object;
}

// Builds the value directly from a double, so the writer sees full double precision and nothing
// narrows it to float on the way.
std::string written_float(double value) {
    JSONValue v = JSONValue::make_float(value);
    return write_json_value(v, 0, 0);
}

} // namespace

TEST(JSONWriter, IndentedAndCompactLayouts) {
    const JSONObject object = project_like();
    EXPECT_EQ(object.serialize(2), "{\n"
                                   "  \"pan\": {\n"
                                   "    \"x\": 1.5,\n"
                                   "    \"y\": -2.0\n"
                                   "  },\n"
                                   "  \"version\": 4\n"
                                   "}");
    EXPECT_EQ(object.serialize(0), R"({"pan":{"x":1.5,"y":-2.0},"version":4})");
    // A negative indent gives the compact form, just as 0 does.
    EXPECT_EQ(object.serialize(-3), object.serialize(0));
}

TEST(JSONWriter, EmptyContainersAtEveryIndent) {
    JSONObject object;
    object.setJSONObject("o", JSONObject());
    object.setJSONArray("a", JSONArray());
    JSONArray list;
    list.append(JSONArray());
    list.append(JSONObject());
    object.setJSONArray("l", list);
    EXPECT_EQ(JSONObject().serialize(4), "{}");
    EXPECT_EQ(JSONArray().serialize(4), "[]");
    EXPECT_EQ(object.serialize(0), R"({"a":[],"l":[[],{}],"o":{}})");
    // With indent 1 each level adds one space. An empty container stays "[]" or "{}" on its own
    // line instead of opening and closing over two lines.
    EXPECT_EQ(object.serialize(1), "{\n \"a\": [],\n \"l\": [\n  [],\n  {}\n ],\n \"o\": {}\n}");
}

TEST(JSONWriter, FloatForms) {
    // The expected texts follow "%.15g": 1e14 has 15 digits before the point and stays plain,
    // while 1e15 needs a sixteenth and turns to exponent form; likewise 0.0001 stays plain and
    // 0.00001 becomes 1e-05. A plain whole number gets ".0" so that it reads back as a float, but
    // a text with an exponent gets none.
    const struct {
        double      value;
        const char* text;
    } cases[] = {
        {0.5, "0.5"},
        {3.0, "3.0"},
        {2.0, "2.0"},
        {1e14, "100000000000000.0"},
        {1e15, "1e+15"},
        {0.0001, "0.0001"},
        {0.00001, "1e-05"},
        {-0.0, "-0.0"},
        {1.0 / 3.0, "0.333333333333333"},
        {static_cast<double>(0.1f), "0.100000001490116"},
        {-1.5e-300, "-1.5e-300"},
        // 15 digits would round the largest doubles past every double; they go toward zero instead
        {1.7976931348623157e308, "1.79769313486231e+308"},
        {-1.7976931348623157e308, "-1.79769313486231e+308"},
        {1.79769313486231e308, "1.79769313486231e+308"},
        {1.79769313486229e308, "1.79769313486229e+308"},
        {1.7976931348622999e308, "1.7976931348623e+308"}, // below the top, rounding up stays
    };
    for (const auto& c : cases) EXPECT_EQ(written_float(c.value), c.text) << c.value;
}

// Whatever float a document holds must read back from the text written for
// it: at the top of the range 15 digits can round past the largest double,
// at the bottom they meet the subnormals.
TEST(JSONWriter, FloatsAtTheEdgesOfTheDoubleRangeReadBack) {
    using limits         = std::numeric_limits<double>;
    // std::from_chars ignores the locale and gives the nearest double. It leaves the result at 0.0
    // if the text is out of range, so use it only for texts a double can hold.
    const auto from_text = [](std::string_view text) {
        double value = 0.0;
        std::from_chars(text.data(), text.data() + text.size(), value);
        return value;
    };
    // Steps one double toward zero. Below limits::min() this lands on the largest subnormal.
    const auto below = [](double value) { return std::nextafter(value, 0.0); };
    const auto above = [](double value) { return std::nextafter(value, limits::infinity()); };
    // "%.15g" rounds up to 1.79769313486232e+308 (past every double) above
    // this decimal midpoint, and down to the highest readable text below it
    const double midpoint     = from_text("1.797693134862315e308");
    const double readable_top = from_text("1.79769313486231e308");
    // Both neighbours of the midpoint and of the readable top are included because those decimals
    // are not exact doubles, and the change in rounding may fall on either side of the nearest
    // one.
    std::vector<double> values = {limits::max(),  below(limits::max()), below(below(limits::max())),
                                  midpoint,       below(midpoint),      above(midpoint),
                                  readable_top,   above(readable_top),  below(readable_top),
                                  1e308,          limits::min(),        below(limits::min()),
                                  above(limits::min()), limits::denorm_min(), 2 * limits::denorm_min()};
    // The count is taken before the loop because push_back grows the vector; testing values.size()
    // would never end. The 15 positive values become 30.
    for (size_t i = 0, n = values.size(); i < n; ++i) values.push_back(-values[i]);
    for (const double value : values) {
        const std::string text = JSONArray({JSONValue::make_float(value)}).serialize(0);
        SCOPED_TRACE(text);
        velumo_test::LogCapture log;
        const auto              back = parse_json_array(text, "edge");
        ASSERT_TRUE(back);
        EXPECT_TRUE(log.warnings().empty());
        ASSERT_EQ(back->values().size(), 1u);
        // The kind must survive as well: 1e308 is written as 1e+308, and the exponent alone has to
        // make it a float.
        ASSERT_EQ(back->values()[0].kind, JSONKind::Float);
        // One unit in the fifteenth digit is at most 1e-14 of the value. For subnormals that
        // product underflows to zero, so one smallest step is added to leave them some room.
        const double read = back->values()[0].floating;
        // 15 digits, the last one rounded toward zero at worst
        EXPECT_LE(std::abs(read - value), std::abs(value) * 1e-14 + limits::denorm_min()) << std::hexfloat << value;
        // The bound above would let the smallest subnormal read as a zero of either sign, so the
        // sign is checked separately.
        EXPECT_EQ(std::signbit(read), std::signbit(value));
        EXPECT_EQ(back->serialize(0), text); // and the text it reads as is stable
    }
}

TEST(JSONWriter, NonFiniteFloatsBecomeNullAndAreLogged) {
    for (const double value : {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                               std::numeric_limits<double>::quiet_NaN()}) {
        // A fresh capture for each value keeps the count of one from mixing with the warnings of
        // the value before.
        velumo_test::LogCapture log;
        JSONArray               array;
        array.append(static_cast<float>(value));
        EXPECT_EQ(array.serialize(0), "[null]");
        // Counted before the next line, which serializes the same array a second time.
        EXPECT_EQ(log.warnings().size(), 1u);
        EXPECT_TRUE(parse_json_array(array.serialize(0), "again")); // the text stays readable
    }
}

TEST(JSONWriter, IntegersInFull) {
    JSONArray array;
    // Built through make_integer because these values need all 64 bits. The minimum has no
    // positive counterpart in int64_t, so a writer that negated it first would overflow.
    array.push(JSONValue::make_integer(std::numeric_limits<int64_t>::max()));
    array.push(JSONValue::make_integer(std::numeric_limits<int64_t>::min()));
    array.append(0);
    EXPECT_EQ(array.serialize(0), "[9223372036854775807,-9223372036854775808,0]");
}

TEST(JSONWriter, StringEscapes) {
    const struct {
        std::string bytes;
        std::string quoted;
    } cases[] = {
        {"\t\"\\\x01/", R"("\t\"\\\u0001/")"},
        {std::string("\0\x1f\x7f", 3), "\"\\u0000\\u001f\x7f\""},
        {"\b\f\n\r\x0b", R"("\b\f\n\r\u000b")"},
        {"\xc3\xa9\xff\x80", "\"\xc3\xa9\xff\x80\""}, // bytes 128..255 pass unchanged
        {"", "\"\""},
    };
    for (const auto& c : cases) EXPECT_EQ(quote_json_string(c.bytes), c.quoted);
}

TEST(JSONWriter, KindsSurviveTheRoundTrip) {
    JSONObject object;
    // "f" and "i" hold the same number in different kinds: one is written as 2.0 and the other as
    // 2, and that point is what keeps them apart when read back.
    object.setFloat("f", 2.0f);
    object.setInt("i", 2);
    object.setFloat("tenth", 0.1f);
    // The length 20 counts the literal's 19 bytes and its terminating zero, so a zero byte makes
    // the round trip too.
    object.setString("s", std::string("all bytes \x01\x1f\xff \xe2\x82\xac\"\\", 20));
    object.setBoolean("b", false);
    for (const int indent : {0, 2}) {
        auto back = parse_json_object(object.serialize(indent), "again");
        ASSERT_TRUE(back);
        // doubles keep 15 digits, so compare the text and the values as set
        EXPECT_EQ(back->serialize(indent), object.serialize(indent));
        // 0.1f is written as 0.100000001490116. Fifteen digits are more than the nine that
        // identify a float, so narrowing the parsed double gives the same float.
        EXPECT_EQ(back->getFloat("tenth"), 0.1f); // the single-precision value comes back
        EXPECT_EQ(back->getFloat("f"), 2.0f);
        EXPECT_EQ(back->getInt("i"), 2);
        EXPECT_EQ(back->getString("s"), object.getString("s"));
    }
}

TEST(JSONSave, SaveAndLoadBack) {
    velumo_test::TempDir dir;
    const std::string    path = (dir / "project.json").string();
    const JSONObject     object = project_like();
    ASSERT_TRUE(saveJSONObject(&object, path, 2));
    EXPECT_EQ(velumo_test::read_file(path), object.serialize(2)); // no line feed added
    auto loaded = loadJSONObject(path);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(*loaded, object);

    JSONArray array;
    array.append("x");
    // Saves over the longer file from above; any old bytes left behind would show in the exact
    // comparison below.
    ASSERT_TRUE(saveJSONArray(&array, path, 0));
    EXPECT_EQ(velumo_test::read_file(path), R"(["x"])");
}

TEST(JSONSave, NullPointersAreRefused) {
    velumo_test::TempDir    dir;
    velumo_test::LogCapture log;
    EXPECT_FALSE(saveJSONObject(nullptr, (dir / "a.json").string(), 2));
    EXPECT_FALSE(saveJSONArray(nullptr, (dir / "b.json").string(), 2));
    EXPECT_TRUE(log.contains("saveJSONObject: null pointer"));
    EXPECT_TRUE(log.contains("saveJSONArray: null pointer"));
    // A refused save must leave no file behind, not even an empty one.
    EXPECT_FALSE(std::filesystem::exists(dir / "a.json"));
}

// Saves into a folder the saving process may not write to.
TEST(JSONSave, ReadOnlyFolderReturnsFalseAndKeepsTheOldFile) {
    velumo_test::TempDir dir;
    // The save below runs without root's rights, so the temporary folder must be opened first for
    // that process to reach the locked one inside.
    velumo_test::open_folder_to_everyone(dir.path().c_str());
    const auto folder = dir / "locked";
    std::filesystem::create_directory(folder);
    const std::string path = (folder / "state.json").string();
    // The old file has to exist before the permissions are taken away, since a locked folder
    // accepts no new entries from an ordinary user.
    velumo_test::write_file(path, "{\"precious\": 1}");
    ::chmod(path.c_str(), 0444);  // a writable file would be written in place
    ::chmod(folder.c_str(), 0555);
    const JSONObject object = project_like();

    // Root ignores permission bits, so the save would succeed there and prove nothing. The log is
    // captured inside the callable and both outcomes are folded into one bool: false means the
    // save failed and also logged a problem, true means that either part went wrong.
    const auto saved = velumo_test::run_without_root([&] {
        velumo_test::LogCapture log;
        return saveJSONObject(&object, path, 2) || log.problems().empty();
    });
    ASSERT_TRUE(saved.has_value()) << "could not give up root";
    EXPECT_FALSE(*saved) << "the save claimed success or logged nothing";
    EXPECT_EQ(velumo_test::read_file(path), "{\"precious\": 1}");
    // Mode 0555 still allows listing, so the folder can be counted; the one entry expected is
    // state.json.
    int entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(folder)) ++entries;
    EXPECT_EQ(entries, 1); // no temporary file left behind
}

// A comma-decimal locale must change neither the written bytes nor how they read back.
TEST(JSONSave, CommaDecimalLocaleWritesTheSameBytes) {
    JSONObject object = project_like();
    object.setFloat("gain", 0.75f);
    object.setFloat("tiny", 1.25e-7f);
    JSONArray list;
    // Seven digits before the point would also reveal thousands separators, which a German locale
    // can insert.
    list.append(1234567.0f);
    list.append(-0.5f);
    object.setJSONArray("list", list);
    const std::string in_c_locale = object.serialize(2);

    // The name is copied into a string because later setlocale calls may overwrite the buffer it
    // points to.
    const std::string previous_c = std::setlocale(LC_ALL, nullptr);
    const std::locale previous_cpp;
    // Systems spell the locale name differently, so two forms are tried. A failed setlocale
    // changes nothing, so the skip has nothing to restore.
    if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr && std::setlocale(LC_ALL, "de_DE.utf8") == nullptr) {
        GTEST_SKIP() << "no German locale installed";
    }
    // The C++ global locale is switched too, so streams are covered as well as printf.
    std::locale::global(std::locale(std::setlocale(LC_ALL, nullptr)));
    char probe[16];
    std::snprintf(probe, sizeof(probe), "%.1f", 0.5);
    const std::string in_german = object.serialize(2);
    auto              back      = parse_json_object(in_german, "german");

    // Both locales are restored before the first check, because a failing ASSERT returns at once
    // and would leave the German locale to later tests. The C locale comes last, since setting a
    // named C++ global locale also sets the C one.
    std::locale::global(previous_cpp);
    std::setlocale(LC_ALL, previous_c.c_str());
    EXPECT_STREQ(probe, "0,5"); // the locale really was active
    EXPECT_EQ(in_german, in_c_locale);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->serialize(2), in_c_locale);
    EXPECT_EQ(back->getFloat("gain"), 0.75f);
    EXPECT_EQ(back->getFloat("tiny"), 1.25e-7f);
}

TEST(JSONSave, RelativeNameIsSavedNextToTheBasePathAndLoadedBack) {
    velumo_test::TempDir base;
    velumo::set_base_path(base.path().string() + "/");
    JSONObject object;
    object.setString("k", "v");
    // The folder "state" does not exist yet, so the save has to create it under the base path.
    const bool saved  = saveJSONObject(&object, "state/app.json", -1);
    auto       loaded = loadJSONObject("state/app.json");
    // A data: URL carries the document in the name itself. Percent-decoded it is {"k":"u"}, and
    // the "u" tells it apart from the saved "v".
    auto       inline_text = loadJSONObject("data:application/json,%7B%22k%22%3A%22u%22%7D");
    // The base path is shared by the whole process, so it is reset before the ASSERT lines can
    // return early.
    velumo::set_base_path("");
    ASSERT_TRUE(saved);
    EXPECT_TRUE(std::filesystem::exists(base / "state" / "app.json"));
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->getString("k"), "v");
    ASSERT_TRUE(inline_text);
    EXPECT_EQ(inline_text->getString("k"), "u");
}
