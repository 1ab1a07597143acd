// The object model: typed getters with their warning lines and neutral
// results, key order, replacement in place, and copy/move ownership.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <random>
#include <string>

#include "support/LogCapture.h"
#include "support/TextJoin.h"
#include "velumo/data/json/JSON.h"

using namespace velumo;
using velumo_test::joined;

namespace {

JSONObject sample_object() {
    auto parsed = parse_json_object(
        R"({"int": 7, "big": 4294967297, "f": 2.9, "negf": -2.9, "three": 3, "s": "text",
            "t": true, "z": 0, "no": false, "nil": null, "obj": {"k": 1}, "arr": [1, 2]})",
        "sample");
    return parsed ? std::move(*parsed) : JSONObject();
}

} // namespace

TEST(JSONObject, NumericConversions) {
    const JSONObject object = sample_object();
    velumo_test::LogCapture log;
    EXPECT_EQ(object.getInt("f"), 2);
    EXPECT_EQ(object.getInt("negf"), -2);
    EXPECT_EQ(object.getInt("big"), 1); // low 32 bits
    EXPECT_EQ(object.getInt("int"), 7);
    EXPECT_EQ(object.getFloat("three"), 3.0f);
    EXPECT_EQ(object.getFloat("f"), 2.9f);
    EXPECT_TRUE(log.warnings().empty());
}

struct FailedRead {
    const char*                                   name;
    std::function<void(const JSONObject&)>        read_and_check;
    const char*                                   expected_line;
};

TEST(JSONObject, FailedReadsWarnOnceAndGiveNeutralValues) {
    const JSONObject object = sample_object();
    const FailedRead cases[] = {
        {"getInt on string", [](const JSONObject& o) { EXPECT_EQ(o.getInt("s"), 0); },
         "JSONObject::getInt: 's' is not numeric"},
        {"getInt on missing", [](const JSONObject& o) { EXPECT_EQ(o.getInt("gone"), 0); },
         "JSONObject::getInt: 'gone' not found"},
        {"getFloat on bool", [](const JSONObject& o) { EXPECT_EQ(o.getFloat("t"), 0.0f); },
         "JSONObject::getFloat: 't' is not numeric"},
        {"getFloat on missing", [](const JSONObject& o) { EXPECT_EQ(o.getFloat("gone"), 0.0f); },
         "JSONObject::getFloat: 'gone' not found"},
        {"getString on number", [](const JSONObject& o) { EXPECT_EQ(o.getString("int"), ""); },
         "JSONObject::getString: 'int' not a string"},
        {"getBoolean on missing", [](const JSONObject& o) { EXPECT_FALSE(o.getBoolean("gone")); },
         "JSONObject::getBoolean: 'gone' not a bool"},
        {"getBoolean on number", [](const JSONObject& o) { EXPECT_FALSE(o.getBoolean("z")); },
         "JSONObject::getBoolean: 'z' not a bool"},
        {"getJSONArray on object", [](const JSONObject& o) { EXPECT_EQ(o.getJSONArray("obj"), nullptr); },
         "JSONObject::getJSONArray: 'obj' not an array"},
        {"getJSONObject on array", [](const JSONObject& o) { EXPECT_EQ(o.getJSONObject("arr"), nullptr); },
         "JSONObject::getJSONObject: 'arr' not an object"},
        {"getJSONObject on null", [](const JSONObject& o) { EXPECT_EQ(o.getJSONObject("nil"), nullptr); },
         "JSONObject::getJSONObject: 'nil' not an object"},
    };
    for (const FailedRead& c : cases) {
        SCOPED_TRACE(c.name);
        velumo_test::LogCapture log;
        c.read_and_check(object);
        ASSERT_EQ(log.warnings().size(), 1u);
        EXPECT_NE(log.warnings()[0].find(c.expected_line), std::string::npos) << log.warnings()[0];
    }
    EXPECT_EQ(object, sample_object()); // failed reads change nothing
}

TEST(JSONObject, IsNullAndHasKey) {
    const JSONObject object = sample_object();
    EXPECT_TRUE(object.isNull("gone"));
    EXPECT_TRUE(object.isNull("nil"));
    EXPECT_FALSE(object.isNull("z"));
    EXPECT_FALSE(object.isNull("no"));
    EXPECT_TRUE(object.hasKey("nil"));
    EXPECT_FALSE(object.hasKey("gone"));
    EXPECT_FALSE(object.hasKey("Int")); // exact bytes only
}

TEST(JSONObject, KeysAreOrderedAsUnsignedBytes) {
    JSONObject object;
    for (const char* key : {"b", "a", "ab", "B", "\xc3\xa9", "~"}) object.setInt(key, 1);
    EXPECT_EQ(object.serialize(0), "{\"B\":1,\"a\":1,\"ab\":1,\"b\":1,\"~\":1,\"\xc3\xa9\":1}");
}

TEST(JSONObject, SetterReplacesValueAndKeepsPlace) {
    JSONObject object;
    object.setInt("a", 1);
    JSONObject nested;
    nested.setString("deep", "x");
    object.setJSONObject("m", nested);
    object.setInt("z", 3);
    object.setInt("m", 2); // the nested object is freed (ASan would see a leak or misuse)
    EXPECT_EQ(object.serialize(0), R"({"a":1,"m":2,"z":3})");
    object.setString("a", "now text");
    EXPECT_EQ(object.getString("a"), "now text");
}

TEST(JSONObject, GetterPointerEditsParentButSetterStoresCopy) {
    JSONObject parent;
    JSONObject child;
    child.setInt("v", 1);
    parent.setJSONObject("child", child);
    child.setInt("v", 99); // the stored copy must not follow
    EXPECT_EQ(parent.getJSONObject("child")->getInt("v"), 1);

    JSONObject* inside = parent.getJSONObject("child");
    inside->setInt("v", 5);
    for (int i = 0; i < 100; ++i) parent.setInt(joined("k", std::to_string(i)), i); // map grows around it
    EXPECT_EQ(parent.getJSONObject("child"), inside);
    EXPECT_EQ(parent.getJSONObject("child")->getInt("v"), 5);
}

TEST(JSONObject, CopiesAreDeepAndMovesHandOver) {
    JSONObject original = sample_object();
    JSONObject copy(original);
    copy.getJSONObject("obj")->setInt("k", 42);
    EXPECT_EQ(original.getJSONObject("obj")->getInt("k"), 1);

    JSONObject assigned;
    assigned.setInt("old", 1);
    assigned = original;
    EXPECT_EQ(assigned, original);
    const JSONObject& itself = assigned; // through a reference, as self-assignment happens in real code
    assigned                 = itself;   // self-assignment keeps everything
    EXPECT_EQ(assigned, original);

    JSONObject* nested_before = original.getJSONObject("obj");
    JSONObject  moved(std::move(original));
    EXPECT_EQ(moved.getJSONObject("obj"), nested_before); // no copy was made
    original = copy;                                      // a moved-from handle can be assigned again
    EXPECT_EQ(original.getJSONObject("obj")->getInt("k"), 42);
}

TEST(JSONObject, AssigningADescendantToItsAncestorIsSafe) {
    JSONObject root;
    JSONObject child;
    child.setInt("v", 3);
    root.setJSONObject("child", child);
    root = *root.getJSONObject("child"); // the source lives inside the target
    EXPECT_EQ(root.serialize(0), R"({"v":3})");
}

// Keys set in random order, many more than a small object holds, against a
// std::map as the model: past a size the object switches to keeping a list
// of positions, and order, lookups, replacement, copies, moves and equality
// must all stay as they were before the switch.
TEST(JSONObject, ManyKeysInRandomOrderKeepKeyOrder) {
    std::mt19937                  rng(64);
    std::map<std::string, int>    model;
    JSONObject                    object;
    JSONObject                    child;
    child.setInt("v", 7);
    object.setJSONObject("m", child);
    JSONObject* const inside = object.getJSONObject("m");
    for (int i = 0; i < 3000; ++i) {
        std::string key = joined("k", std::to_string(rng() % 1500));
        if (i % 5 == 0) key += "\xc3\xa9"; // bytes above 0x7f sort after ASCII
        if (key == "m") continue;
        const int value = static_cast<int>(rng() % 1000);
        if (i % 2 == 0) {
            object.setInt(key, value); // the string_view path
        } else {
            object.put(std::string(key), JSONValue::make_integer(value)); // the parser's path
        }
        model[key] = value;
    }
    ASSERT_GT(model.size(), 1000u);

    std::string expected = "{";
    bool        m_written = false;
    for (const auto& [key, value] : model) {
        if (!m_written && key > "m") {
            expected += "\"m\":{\"v\":7},";
            m_written = true;
        }
        expected += "\"" + key + "\":" + std::to_string(value) + ",";
    }
    if (!m_written) expected += "\"m\":{\"v\":7},";
    expected.back() = '}';
    EXPECT_EQ(object.serialize(0), expected);
    EXPECT_EQ(object.entries().size(), model.size() + 1);

    velumo_test::LogCapture log;
    for (const auto& [key, value] : model) ASSERT_EQ(object.getInt(key), value) << key;
    EXPECT_FALSE(object.hasKey("k"));
    EXPECT_FALSE(object.hasKey("k1500"));
    EXPECT_FALSE(object.hasKey("zzz"));
    EXPECT_EQ(object.getJSONObject("m"), inside); // the nested object never moved
    EXPECT_EQ(inside->getInt("v"), 7);
    EXPECT_TRUE(log.warnings().empty());

    const auto reparsed = parse_json_object(expected, "doc");
    ASSERT_TRUE(reparsed);
    EXPECT_TRUE(*reparsed == object); // one kept in key order, one through positions
    JSONObject copy(object);
    EXPECT_TRUE(copy == object);
    copy.setInt(model.begin()->first, -1);
    EXPECT_FALSE(copy == object);
    JSONObject moved(std::move(copy));
    EXPECT_EQ(moved.getInt(model.begin()->first), -1);
    JSONObject assigned;
    assigned = std::move(moved);
    EXPECT_EQ(assigned.entries().size(), object.entries().size());
    moved.setInt("b", 1); // a moved-from object is an empty, usable one
    moved.setInt("a", 2);
    EXPECT_EQ(moved.serialize(0), R"({"a":2,"b":1})");
}
