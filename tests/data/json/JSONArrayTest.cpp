// The array model: index checks and their warning lines, growth by the index
// setters, removal, append overloads and the bulk value lists.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <unistd.h>

#include "WarningMessages.h"
#include "support/LogCapture.h"
#include "velumo/data/json/JSON.h"

using namespace velumo;

namespace {

// An int at 0, a string at 1 and a float at 2, so 3 is the first index past the end. Each call
// builds a new array, which lets a test compare a used one with a fresh one to show that nothing
// changed.
JSONArray three_elements() {
    JSONArray array;
    array.append(1);
    array.append("two");
    array.append(2.5f);
    return array;
}

} // namespace

struct BadIndexRead {
    const char*                          name;
    std::function<void(const JSONArray&)> read_and_check;
    // In the order logged; each needs to be only a part of its line.
    std::vector<std::string>              expected_lines;
};

// Index and kind are separate checks, and some getters warn of both: getString(5) logs the index
// line and then that it has no string, while getInt(5) logs the index line alone.
TEST(JSONArray, BadIndexAndWrongKindWarnings) {
    const JSONArray array = three_elements();
    const BadIndexRead cases[] = {
        {"getInt past end", [](const JSONArray& a) { EXPECT_EQ(a.getInt(5), 0); },
         {"JSONArray: index out of bounds: 5"}},
        {"getInt negative", [](const JSONArray& a) { EXPECT_EQ(a.getInt(-1), 0); },
         {"JSONArray: index out of bounds: -1"}},
        {"getFloat past end", [](const JSONArray& a) { EXPECT_EQ(a.getFloat(3), 0.0f); },
         {"JSONArray: index out of bounds: 3"}},
        {"getString past end", [](const JSONArray& a) { EXPECT_EQ(a.getString(5), ""); },
         {"JSONArray: index out of bounds: 5", "JSONArray::getString: not a string at 5"}},
        {"getBoolean past end", [](const JSONArray& a) { EXPECT_FALSE(a.getBoolean(9)); },
         {"JSONArray: index out of bounds: 9", "JSONArray::getBoolean: not a bool at 9"}},
        {"getJSONArray past end", [](const JSONArray& a) { EXPECT_EQ(a.getJSONArray(3), nullptr); },
         {"JSONArray: index out of bounds: 3", "JSONArray::getJSONArray: not an array at 3"}},
        {"getJSONObject negative", [](const JSONArray& a) { EXPECT_EQ(a.getJSONObject(-2), nullptr); },
         {"JSONArray: index out of bounds: -2", "JSONArray::getJSONObject: not an object at -2"}},
        {"isNull past end", [](const JSONArray& a) { EXPECT_TRUE(a.isNull(3)); },
         {"JSONArray: index out of bounds: 3"}},
        {"getInt on string", [](const JSONArray& a) { EXPECT_EQ(a.getInt(1), 0); },
         {"JSONArray::getInt: not numeric at 1"}},
        {"getFloat on string", [](const JSONArray& a) { EXPECT_EQ(a.getFloat(1), 0.0f); },
         {"JSONArray::getFloat: not numeric at 1"}},
        {"getString on int", [](const JSONArray& a) { EXPECT_EQ(a.getString(0), ""); },
         {"JSONArray::getString: not a string at 0"}},
        {"getBoolean on float", [](const JSONArray& a) { EXPECT_FALSE(a.getBoolean(2)); },
         {"JSONArray::getBoolean: not a bool at 2"}},
    };
    for (const BadIndexRead& c : cases) {
        SCOPED_TRACE(c.name);
        // Made anew for each case, so that the lines counted below are this read's alone.
        velumo_test::LogCapture log;
        c.read_and_check(array);
        const auto lines = log.warnings();
        // Must end the test on a mismatch: the loop indexes expected_lines by the count of lines
        // logged, and one line too many would read past its end.
        ASSERT_EQ(lines.size(), c.expected_lines.size());
        for (size_t i = 0; i < lines.size(); ++i) {
            EXPECT_NE(lines[i].find(c.expected_lines[i]), std::string::npos) << lines[i];
        }
    }
    EXPECT_EQ(array, three_elements());
}

// Numbers convert both ways in silence: the int 1 reads as 1.0f, and 2.5 reads as the int 2, its
// fraction cut off.
TEST(JSONArray, GoodReadsConvert) {
    const JSONArray array = three_elements();
    velumo_test::LogCapture log;
    EXPECT_EQ(array.getInt(0), 1);
    EXPECT_EQ(array.getInt(2), 2);
    EXPECT_EQ(array.getFloat(0), 1.0f);
    EXPECT_EQ(array.getFloat(2), 2.5f);
    EXPECT_EQ(array.getString(1), "two");
    EXPECT_FALSE(array.isNull(0));
    EXPECT_TRUE(log.warnings().empty());
}

TEST(JSONArray, IndexSetterGrowsWithNulls) {
    JSONArray array = three_elements();
    array.setInt(5, 7);
    ASSERT_EQ(array.size(), 6);
    EXPECT_EQ(array.serialize(0), R"([1,"two",2.5,null,null,7])");
    // Inside the array a setter replaces the element whatever its kind: an int gives way to a
    // string and the size stays.
    array.setString(0, "first");
    EXPECT_EQ(array.getString(0), "first");
    EXPECT_EQ(array.size(), 6);

    // a large growth the machine can afford still happens
    array.setBoolean(1 << 20, true);
    // The size is the last index plus one, 1048577; the reads below count on it. 1 << 19 (524288)
    // lies in the gap filled with nulls.
    ASSERT_EQ(array.size(), (1 << 20) + 1);
    EXPECT_TRUE(array.getBoolean(1 << 20));
    EXPECT_TRUE(array.isNull(1 << 19));
}

// An index far past the end asks for more than a test machine has
// (2^30 records of 72 bytes): the setter must refuse it with the index
// warning, not end the process, and leave the array as it was.
TEST(JSONArray, GrowthBeyondMemoryIsRefused) {
    // In double, so that the product cannot overflow an integer type. The limit is 2^30 * 72 =
    // 77309411328 bytes (72 GiB); with that much memory the growth could succeed, leaving no
    // refusal to test.
    const double memory = static_cast<double>(::sysconf(_SC_PHYS_PAGES)) * static_cast<double>(::sysconf(_SC_PAGESIZE));
    if (memory >= static_cast<double>(1 << 30) * sizeof(JSONValue)) GTEST_SKIP() << "this machine could afford it";
    const struct {
        const char*                          name;
        std::function<void(JSONArray&, int)> set;
    } setters[] = {
        {"setString", [](JSONArray& a, int i) { a.setString(i, "s"); }},
        {"setInt", [](JSONArray& a, int i) { a.setInt(i, 1); }},
        {"setFloat", [](JSONArray& a, int i) { a.setFloat(i, 1.5f); }},
        {"setBoolean", [](JSONArray& a, int i) { a.setBoolean(i, true); }},
        {"setJSONObject", [](JSONArray& a, int i) { a.setJSONObject(i, JSONObject()); }},
        {"setJSONArray", [](JSONArray& a, int i) { a.setJSONArray(i, three_elements()); }},
    };
    for (const auto& setter : setters) {
        // 2147483647 is the largest int, so the size it needs, index + 1, does not fit an int;
        // 2147483646 is the largest index whose size does.
        for (const int index : {2147483647, 2147483646, 1 << 30}) {
            SCOPED_TRACE(std::string(setter.name) + " " + std::to_string(index));
            JSONArray               array    = three_elements();
            // Taken before the call: a setter that reserved memory and then gave up would leave
            // the elements equal but the capacity larger.
            const size_t            capacity = array.values().capacity();
            velumo_test::LogCapture log;
            setter.set(array, index);
            // The whole list is compared, so a second line fails as well as a missing one.
            EXPECT_EQ(velumo_test::warning_messages(log),
                      std::vector<std::string>{"JSONArray: index out of bounds: " + std::to_string(index)});
            EXPECT_EQ(array, three_elements());
            EXPECT_EQ(array.values().capacity(), capacity); // not even reserved
        }
    }
}

TEST(JSONArray, NegativeIndexSetterIsRefused) {
    JSONArray array = three_elements();
    velumo_test::LogCapture log;
    array.setInt(-1, 9);
    EXPECT_EQ(velumo_test::warning_messages(log), std::vector<std::string>{"JSONArray: index out of bounds: -1"});
    EXPECT_EQ(array, three_elements());
}

TEST(JSONArray, Remove) {
    JSONArray array = three_elements();
    {
        velumo_test::LogCapture log;
        // 3 equals the size: a setter would grow the array here, but a removal has nothing to
        // take.
        array.remove(3);
        EXPECT_EQ(velumo_test::warning_messages(log),
                  std::vector<std::string>{"JSONArray::remove: index out of bounds: 3"});
        EXPECT_EQ(array, three_elements());
    }
    array.remove(0);
    EXPECT_EQ(array.serialize(0), R"(["two",2.5])");

    JSONArray single;
    single.append(true);
    single.remove(0);
    EXPECT_EQ(single.size(), 0);
}

// A pointer from getJSONObject must stay good while the array changes, even when the record that
// refers to the object moves.
TEST(JSONArray, NestedPointerSurvivesGrowthAndRemovalBeforeIt) {
    JSONArray  array;
    JSONObject item;
    item.setInt("id", 1);
    array.append(0);
    array.append(item);
    JSONObject* inside = array.getJSONObject(1);
    for (int i = 0; i < 1000; ++i) array.append(i); // reallocates the sequence
    array.remove(0);                                // shifts the object down
    // The same address, now under index 0. The write through the old pointer then shows in a read
    // through the array, so it is the live object and no copy.
    EXPECT_EQ(array.getJSONObject(0), inside);
    inside->setInt("id", 2);
    EXPECT_EQ(array.getJSONObject(0)->getInt("id"), 2);
}

TEST(JSONArray, AppendOverloads) {
    JSONArray array;
    // A typed null picks the const char* overload, which stores an empty string and not a JSON
    // null.
    const char* none = nullptr;
    array.append(none);
    array.append(std::string("s"));
    array.append(true);
    array.append(0.1f);
    array.append(-3);
    JSONArray inner;
    inner.append(1);
    array.append(inner);
    inner.append(2); // the stored copy must not follow
    // 0.1f is widened to double, which in 15 digits is 0.100000001490116 and not 0.1.
    EXPECT_EQ(array.serialize(0), R"(["","s",true,0.100000001490116,-3,[1]])");
}

// Each element gives one entry, so positions match the array's. 2.9 and -2.9 are cut towards zero,
// and 4294967297 (2^32 + 1) keeps its low 32 bits, 1.
TEST(JSONArray, ValueListsUseNeutralValuesSilently) {
    auto array = parse_json_array(R"(["a", 1, 2.9, -2.9, null, "b", 4294967297])", "t");
    ASSERT_TRUE(array);
    velumo_test::LogCapture log;
    EXPECT_EQ(array->stringValues(), (std::vector<std::string>{"a", "", "", "", "", "b", ""}));
    EXPECT_EQ(array->intValues(), (std::vector<int>{0, 1, 2, -2, 0, 0, 1}));
    EXPECT_TRUE(log.warnings().empty());
}
