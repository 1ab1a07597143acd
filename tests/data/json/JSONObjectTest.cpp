// The object model: typed getters with their warning lines and neutral
// results, key order, replacement in place, and copy/move ownership.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "support/LogCapture.h"
#include "velumo/data/json/JSON.h"

using namespace velumo;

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
    for (int i = 0; i < 100; ++i) parent.setInt("k" + std::to_string(i), i); // map grows around it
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
    assigned = assigned; // self-assignment keeps everything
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
