// Global settings: defaults, the 14 parameters, the "global" JSON form with
// its clamps and name look-ups, the quantize mapping and hostile values
//.
#include <gtest/gtest.h>

#include <cmath>

#include "support/LogCapture.h"
#include "tarnwick/scene/BeatGrid.h"
#include "tarnwick/scene/GlobalSettings.h"
#include "tarnwick/scene/MusicalScales.h"
#include "tarnwick/scene/SampleNames.h"
#include "tarnwick/scene/TransportClock.h"
#include "velumo/data/json/JSONLoad.h"

using namespace tarnwick;
using velumo::JSONObject;
using velumo_test::LogCapture;

namespace {

// A text that does not parse marks the test as failed and gives back an empty object, so the
// caller carries on with a load of no keys instead of dereferencing null.
JSONObject parse(const std::string& text) {
    auto object = velumo::parse_json_object(text, "test");
    EXPECT_NE(object, nullptr) << text;
    return object ? *object : JSONObject();
}

// Loads from text rather than from an object built with setters, so literals such as 1e39 or null
// reach load() by way of the parser, as they would from a file. The record is fresh on each call,
// so nothing carries over between cases.
TarnwickGlobalSettings loaded(const std::string& text) {
    TarnwickGlobalSettings s;
    s.load(parse(text));
    return s;
}

// Valid indices are 0 to 2, so 3 is the first index outside this library.
std::vector<std::string> library_abc() { return {"a", "b", "c"}; }
// Here the empty string is a real entry at index 1, which tells "no sample chosen" apart from "the
// sample with the empty name".
std::vector<std::string> library_with_empty_name() { return {"a", "", "c"}; }

// The sample name source and the transport clock are shared by the whole process. The source is
// cleared before and after each test, and the clock is copied and put back, so no test sees a
// library or a beat set by another.
class GlobalSettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        set_sample_names_source(nullptr);
        saved_clock = transport_clock();
    }
    void TearDown() override {
        set_sample_names_source(nullptr);
        // Assigns through the returned reference, which restores the whole clock, including the
        // NAN beat that ParameterTexts leaves behind.
        transport_clock() = saved_clock;
    }
    TransportClock saved_clock;
};

// Returns a copy of the entry, yet stepping or setting that copy still changes the settings
// record, as ParametersActOnTheLiveRecord relies on. An unknown name fails the test and yields a
// default-constructed entry.
TweakParameter parameter(std::vector<TweakParameter>& list, const std::string& name) {
    for (auto& p : list) {
        if (p.name == name) return p;
    }
    ADD_FAILURE() << "no parameter " << name;
    return TweakParameter{};
}

} // namespace

TEST(NamedScales, NineteenScalesInOrder) {
    const auto& scales = named_scales();
    // Must stop the test on a mismatch, because the lines below index up to 18.
    ASSERT_EQ(scales.size(), 19u);
    EXPECT_EQ(scales[0].name, "CHROMATIC");
    EXPECT_EQ(scales[0].semitones.size(), 12u);
    EXPECT_EQ(scales[17].name, "MAJOR_CHORD_7");
    EXPECT_EQ(scales[17].semitones, (std::vector<uint8_t>{0, 4, 7, 11}));
    EXPECT_EQ(scales[18].name, "MINOR_CHORD_7");
    // The rule for each scale is that it starts at 0, rises strictly and stays below 12. Strict
    // rising also rules out duplicate semitones.
    for (const auto& scale : scales) {
        ASSERT_FALSE(scale.semitones.empty()) << scale.name;
        EXPECT_EQ(scale.semitones[0], 0) << scale.name;
        for (size_t i = 1; i < scale.semitones.size(); ++i) {
            EXPECT_LT(scale.semitones[i - 1], scale.semitones[i]) << scale.name;
            EXPECT_LT(scale.semitones[i], 12) << scale.name;
        }
    }
    EXPECT_EQ(find_scale_index("BLUES"), 12);
    // The look-up is case sensitive and answers -1 for a miss, so callers have to check the result
    // before using it as an index.
    EXPECT_EQ(find_scale_index("blues"), -1);
}

TEST(NoteNames, TwelveNames) {
    const std::vector<std::string> expected{"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    EXPECT_EQ(note_names(), expected);
}

TEST_F(GlobalSettingsTest, Defaults) {
    const TarnwickGlobalSettings s;
    EXPECT_EQ(s.sample, "");
    // An index into named_scales(), where 17 is MAJOR_CHORD_7. Inserting a scale before it would
    // shift the meaning of this number.
    EXPECT_EQ(s.scale, 17);
    EXPECT_EQ(s.root, 0);
    EXPECT_EQ(s.tune, 440.0f);
    EXPECT_TRUE(s.snap);
    EXPECT_EQ(s.grid, 32.0f);
    EXPECT_TRUE(s.explode_on_hover);
    EXPECT_TRUE(s.retrigger);
    EXPECT_EQ(s.bpm, 120.0f);
    // An index, not a number of beats: position 4 in 1/16, 1/8, 1/4, 1/2, 1, 2, 4 is the division
    // of one beat.
    EXPECT_EQ(s.quantize, 4);
    EXPECT_EQ(s.master, 1.0f);
    EXPECT_EQ(s.reverb_wet, 0.3333f);
    EXPECT_EQ(s.reverb_room, 0.5f);
    EXPECT_EQ(s.reverb_damp, 0.5f);
}

TEST_F(GlobalSettingsTest, FreshObjectWritesTheDefaults) {
    JSONObject out;
    TarnwickGlobalSettings().save(out);
    EXPECT_FALSE(out.hasKey("sample")); // empty sample, empty library
    EXPECT_EQ(out.getString("scale"), "MAJOR_CHORD_7");
    EXPECT_EQ(out.getString("root"), "C");
    EXPECT_EQ(out.getFloat("tune"), 440.0f);
    EXPECT_EQ(out.getFloat("grid"), 32.0f);
    EXPECT_EQ(out.getFloat("bpm"), 120.0f);
    EXPECT_EQ(out.getFloat("quantize"), 1.0f);
    EXPECT_EQ(out.getFloat("master"), 1.0f);
    EXPECT_EQ(out.getFloat("reverb_wet"), 0.3333f);
    EXPECT_EQ(out.getFloat("reverb_room"), 0.5f);
    EXPECT_EQ(out.getFloat("reverb_damp"), 0.5f);
    EXPECT_TRUE(out.getBoolean("snap"));
    EXPECT_TRUE(out.getBoolean("explode_on_hover"));
    EXPECT_TRUE(out.getBoolean("retrigger"));
    // "quantize" is a float of beats, not the name and not the index
    EXPECT_NE(out.serialize(0).find("\"quantize\":1.0"), std::string::npos);
    // Fourteen parameters less the sample, which is left out altogether when there is neither a
    // name nor a library to take one from.
    EXPECT_EQ(out.entries().size(), 13u);
}

// Each value differs from its default, so a field forgotten by save() or by load() comes back as
// the default and fails its check.
TEST_F(GlobalSettingsTest, RoundTripOfEveryValidField) {
    TarnwickGlobalSettings s;
    s.sample           = "kick";
    s.scale            = find_scale_index("DORIAN");
    s.root             = 9;
    s.tune             = 432.5f;
    s.snap             = false;
    s.grid             = 16.0f;
    s.explode_on_hover = false;
    s.retrigger        = false;
    s.bpm              = 97.3f;
    s.quantize         = find_quantize_index("1/4");
    s.master           = 0.75f;
    s.reverb_wet       = 0.1f;
    s.reverb_room      = 0.9f;
    s.reverb_damp      = 0.0f;
    JSONObject out;
    s.save(out);
    EXPECT_EQ(out.getFloat("quantize"), 0.25f);
    // Starts capturing after the save, so the check below covers the load alone: valid data must
    // not raise a single warning.
    LogCapture                   log;
    const TarnwickGlobalSettings back = loaded(out.serialize(2));
    EXPECT_TRUE(log.problems().empty());
    EXPECT_EQ(back.sample, "kick");
    EXPECT_EQ(back.scale, s.scale);
    EXPECT_EQ(back.root, 9);
    EXPECT_EQ(back.tune, 432.5f);
    EXPECT_FALSE(back.snap);
    EXPECT_EQ(back.grid, 16.0f);
    EXPECT_FALSE(back.explode_on_hover);
    EXPECT_FALSE(back.retrigger);
    // Compared exactly on purpose. 97.3 has no exact binary form, so this holds only if the text
    // carries enough digits to rebuild the same float.
    EXPECT_EQ(back.bpm, 97.3f);
    EXPECT_EQ(back.quantize, find_quantize_index("1/4"));
    EXPECT_EQ(back.master, 0.75f);
    EXPECT_EQ(back.reverb_wet, 0.1f);
    EXPECT_EQ(back.reverb_room, 0.9f);
    EXPECT_EQ(back.reverb_damp, 0.0f);
    // every scale and division survives the round trip
    for (int i = 0; i < 19; ++i) {
        TarnwickGlobalSettings one;
        one.scale = i;
        JSONObject o;
        one.save(o);
        // The scale travels as a name and is looked up again on load, so two scales with the same
        // name could not both return their own index.
        EXPECT_EQ(loaded(o.serialize(0)).scale, i);
    }
    // The division travels as beats, so the beats of each division have to map back to that same
    // division.
    for (int i = 0; i < 7; ++i) {
        TarnwickGlobalSettings one;
        one.quantize = i;
        JSONObject o;
        one.save(o);
        EXPECT_EQ(loaded(o.serialize(0)).quantize, i);
    }
}

TEST_F(GlobalSettingsTest, QuantizeMapsToTheNearestLog2Division) {
    struct Case {
        float       beats;
        const char* division;
    } cases[] = {
        {0.3f, "1/4"}, {0.0f, "1"},  {-2.0f, "1/16"}, {100.0f, "4"},  {0.25f, "1/4"}, {0.0001f, "1/16"},
        {3.0f, "4"},   {2.9f, "4"},  {2.8f, "2"},     {0.7f, "1/2"},  {0.72f, "1"},    {1e-40f, "1/16"},
        {3e38f, "4"},
    };
    for (const auto& c : cases) {
        // Checks the mapping on its own first and then through load(), so a failure shows which of
        // the two is off.
        EXPECT_EQ(quantize_index_for_beats(c.beats), find_quantize_index(c.division)) << c.beats;
        JSONObject in;
        in.setFloat("quantize", c.beats);
        TarnwickGlobalSettings s;
        s.load(in);
        EXPECT_EQ(s.quantize, find_quantize_index(c.division)) << c.beats;
    }
    // Neither value has a nearest division, so both fall back to index 4, the default.
    EXPECT_EQ(quantize_index_for_beats(NAN), 4);
    EXPECT_EQ(quantize_index_for_beats(INFINITY), 4);
}

// A finite number out of range takes the nearest bound, not the default: a tune of 1000 becomes
// 480, not 440. The bounds are the same as those listed for the parameters in ParameterList, and
// the two have to change together.
TEST_F(GlobalSettingsTest, NumbersAreClampedToTheParameterRanges) {
    LogCapture log;
    struct Case {
        const char* key;
        float       stored, expected;
        // A pointer to member lets one loop read whichever field the key belongs to.
        float TarnwickGlobalSettings::*field;
    } cases[] = {
        {"bpm", 500, 300, &TarnwickGlobalSettings::bpm},
        {"bpm", 1, 20, &TarnwickGlobalSettings::bpm},
        {"grid", 0, 1, &TarnwickGlobalSettings::grid},
        {"grid", 5000, 1000, &TarnwickGlobalSettings::grid},
        {"tune", 1000, 480, &TarnwickGlobalSettings::tune},
        {"tune", 0, 400, &TarnwickGlobalSettings::tune},
        {"master", -1, 0, &TarnwickGlobalSettings::master},
        {"master", 9, 4, &TarnwickGlobalSettings::master},
        {"reverb_room", 2, 1, &TarnwickGlobalSettings::reverb_room},
        {"reverb_wet", -0.5f, 0, &TarnwickGlobalSettings::reverb_wet},
        {"reverb_damp", 1.5f, 1, &TarnwickGlobalSettings::reverb_damp},
    };
    for (const auto& c : cases) {
        JSONObject in;
        in.setFloat(c.key, c.stored);
        TarnwickGlobalSettings s;
        s.load(in);
        EXPECT_EQ(s.*(c.field), c.expected) << c.key << " " << c.stored;
    }
}

TEST_F(GlobalSettingsTest, NonFiniteNumbersKeepTheDefaults) {
    const char* keys[]     = {"tune", "grid", "bpm", "master", "reverb_wet", "reverb_room", "reverb_damp", "quantize"};
    // 1e39 is valid JSON but exceeds the largest float, about 3.4e38, so it cannot be clamped like
    // an ordinary large number.
    const char* hostile[]  = {"1e39", "-1e39", "null"};
    for (const char* key : keys) {
        for (const char* value : hostile) {
            // Created inside the loop, so the count of one warning below applies to a single key
            // and value.
            LogCapture log;
            const auto s = loaded(std::string("{\"") + key + "\":" + value + "}");
            const TarnwickGlobalSettings defaults;
            // Compares all the numeric fields and not just the one under test, so a bad value that
            // spills into another field is noticed too.
            EXPECT_EQ(s.tune, defaults.tune);
            EXPECT_EQ(s.grid, defaults.grid);
            EXPECT_EQ(s.bpm, defaults.bpm);
            EXPECT_EQ(s.master, defaults.master);
            EXPECT_EQ(s.reverb_wet, defaults.reverb_wet);
            EXPECT_EQ(s.reverb_room, defaults.reverb_room);
            EXPECT_EQ(s.reverb_damp, defaults.reverb_damp);
            EXPECT_EQ(s.quantize, defaults.quantize);
            EXPECT_EQ(log.warnings().size(), 1u) << key << " " << value;
        }
    }
}

TEST_F(GlobalSettingsTest, UnknownNamesKeepTheDefaults) {
    {
        LogCapture log;
        const auto s = loaded(R"({"root":"c"})");
        EXPECT_EQ(s.root, 0);
        EXPECT_TRUE(log.contains("unknown root 'c'. using default."));
    }
    {
        LogCapture log;
        // One bad name must not stop the rest of the load: the root beside it is still read, and
        // "A#" is index 10 in note_names().
        const auto s = loaded(R"({"scale":"MAJOR_CHORD_9","root":"A#"})");
        EXPECT_EQ(s.scale, 17); // never -1
        EXPECT_EQ(s.root, 10);
        EXPECT_TRUE(log.contains("unknown scale 'MAJOR_CHORD_9'. using default."));
    }
    {
        LogCapture log;
        const auto s = loaded(R"({"scale":5})"); // a number: the getter's warning, then an empty name
        EXPECT_EQ(s.scale, 17);
        EXPECT_TRUE(log.contains("not a string"));
        EXPECT_TRUE(log.contains("unknown scale ''. using default."));
    }
}

// A wrong type is not treated like null. The getter answers 0 or false, and that value then goes
// through the usual clamps, so tune ends at its lower bound of 400 instead of the default 440, and
// snap turns false although its default is true.
TEST_F(GlobalSettingsTest, WrongTypesGoThroughTheGettersNeutralValues) {
    LogCapture log;
    const auto s = loaded(R"({"tune":"loud","snap":"yes","bpm":true})");
    EXPECT_EQ(s.tune, 400.0f); // 0, clamped
    EXPECT_FALSE(s.snap);
    EXPECT_EQ(s.bpm, 20.0f);
    EXPECT_FALSE(log.warnings().empty());
}

// Keys missing from the object go back to their defaults rather than keeping the earlier values,
// so loading a second project leaves no trace of the first.
TEST_F(GlobalSettingsTest, LoadStartsFromTheDefaults) {
    TarnwickGlobalSettings s;
    s.snap   = false;
    s.bpm    = 200;
    s.sample = "old";
    s.load(parse(R"({"grid":8})"));
    EXPECT_TRUE(s.snap);
    EXPECT_EQ(s.bpm, 120.0f);
    EXPECT_EQ(s.sample, "");
    EXPECT_EQ(s.grid, 8.0f);
}

TEST_F(GlobalSettingsTest, ParameterList) {
    TarnwickGlobalSettings s;
    auto                   list = s.get_tweak_parameters();
    const std::vector<std::string> names{"SAMPLE", "SCALE",     "ROOT",   "TUNE",       "SNAP",
                                         "GRID",   "EXPLODE_HOVER", "RETRIGGER", "BPM", "QUANTIZE",
                                         "MASTER", "REVERB_WET", "REVERB_ROOM", "REVERB_DAMP"};
    // The loops below index 14 entries, so a shorter list has to end the test here. Order matters
    // as well, since other tests reach entries by position.
    ASSERT_EQ(list.size(), 14u);
    for (size_t i = 0; i < 14; ++i) {
        EXPECT_EQ(list[i].name, names[i]);
        EXPECT_FALSE(list[i].exponential);
        EXPECT_FALSE(list[i].coarse_stepper);
    }
    // By position: 0 is a plain number, 1 an on/off switch and 2 a choice from a list of options.
    const int kinds[] = {2, 2, 2, 0, 1, 0, 1, 1, 0, 2, 0, 0, 0, 0};
    for (size_t i = 0; i < 14; ++i) EXPECT_EQ(list[i].kind, kinds[i]) << names[i];
    EXPECT_EQ(list[1].options.size(), 19u);
    EXPECT_EQ(list[2].options.size(), 12u);
    EXPECT_EQ(list[9].options, (std::vector<std::string>{"1/16", "1/8", "1/4", "1/2", "1", "2", "4"}));

    struct Range {
        size_t index;
        float  step, coarse, lo, hi;
    } ranges[] = {{3, 0.1f, 1, 400, 480},     {5, 1, 10, 1, 1000},        {8, 0.1f, 1, 20, 300},
                  {10, 0.01f, 0.1f, 0, 4},    {11, 0.01f, 0.1f, 0, 1},    {12, 0.01f, 0.1f, 0, 1},
                  {13, 0.01f, 0.1f, 0, 1}};
    for (const auto& r : ranges) {
        EXPECT_FLOAT_EQ(list[r.index].step, r.step) << names[r.index];
        EXPECT_FLOAT_EQ(list[r.index].coarse_step, r.coarse) << names[r.index];
        EXPECT_EQ(list[r.index].min, r.lo) << names[r.index];
        EXPECT_EQ(list[r.index].max, r.hi) << names[r.index];
    }
}

// The list is built once and the texts follow later changes to the record and the clock, because
// each text is worked out when it is asked for.
TEST_F(GlobalSettingsTest, ParameterTexts) {
    TarnwickGlobalSettings s;
    auto                   list = s.get_tweak_parameters();
    EXPECT_EQ(parameter(list, "TUNE").shown_text(), "440.0Hz");
    EXPECT_EQ(parameter(list, "GRID").shown_text(), "32");
    // A gain of 1 is 0 dB. A gain of 0 has no finite level, hence the separate -INF text further
    // down.
    EXPECT_EQ(parameter(list, "MASTER").shown_text(), "1.00 ( 0.0dB )");
    EXPECT_EQ(parameter(list, "REVERB_WET").shown_text(), "0.33");
    EXPECT_EQ(parameter(list, "SCALE").shown_text(), "MAJOR_CHORD_7");
    EXPECT_EQ(parameter(list, "ROOT").shown_text(), "C");
    EXPECT_EQ(parameter(list, "QUANTIZE").shown_text(), "1");
    EXPECT_EQ(parameter(list, "SNAP").shown_text(), "ON");
    s.master = 0.0f;
    EXPECT_EQ(parameter(list, "MASTER").shown_text(), "0.00 ( -INFdB )");
    // The second number is the beat within a bar of four, counted from 1: 5.5 is cut to 5, 5 mod 4
    // is 1, and 2 is shown.
    transport_clock().beat = 5.5;
    EXPECT_EQ(parameter(list, "BPM").shown_text(), "120.0  2");
    transport_clock().beat = 0.0;
    EXPECT_EQ(s.bpm_text(), "120.0  1");
    // Cut, not rounded: 7.99 is still beat 7 and shows 4. Rounding up to 8 would show 1 too early.
    transport_clock().beat = 7.99;
    EXPECT_EQ(s.bpm_text(), "120.0  4");
    // A beat that is not a number has to give the text of beat 0, not an arbitrary count.
    transport_clock().beat = NAN;
    EXPECT_EQ(s.bpm_text(), "120.0  1");
}

TEST_F(GlobalSettingsTest, ParametersActOnTheLiveRecord) {
    TarnwickGlobalSettings s;
    auto                   list = s.get_tweak_parameters();
    parameter(list, "SCALE").step_by(1, false);
    EXPECT_EQ(s.scale, 18);
    // Stepping past the last of the 19 scales wraps round to the first, whereas set() with a bad
    // index changes nothing.
    parameter(list, "SCALE").step_by(1, false);
    EXPECT_EQ(s.scale, 0);
    parameter(list, "SCALE").set(99); // an index outside the table is ignored
    EXPECT_EQ(s.scale, 0);
    parameter(list, "ROOT").set(-1);
    EXPECT_EQ(s.root, 0);
    parameter(list, "QUANTIZE").step_by(-1, false);
    EXPECT_EQ(s.quantize, 3);
    parameter(list, "QUANTIZE").set(7);
    EXPECT_EQ(s.quantize, 3);
    // The flag selects the coarse step, which is 1 for BPM; the fine step would give 120.1.
    parameter(list, "BPM").step_by(1, true);
    EXPECT_FLOAT_EQ(s.bpm, 121.0f);
    parameter(list, "BPM").set(1000); // typed values are clamped by the setter too
    EXPECT_EQ(s.bpm, 300.0f);
    // NAN compares false with both bounds, so clamping alone cannot be relied on to catch it. The
    // old value has to stay.
    parameter(list, "BPM").set(NAN);
    EXPECT_EQ(s.bpm, 300.0f);
    parameter(list, "MASTER").step_by(-1, false);
    EXPECT_FLOAT_EQ(s.master, 0.99f);
    parameter(list, "REVERB_DAMP").step_by(1, true);
    EXPECT_FLOAT_EQ(s.reverb_damp, 0.6f);
    // 0.6 plus ten coarse steps of 0.1 would be 1.6, so the result stops at the upper bound.
    parameter(list, "REVERB_DAMP").step_by(10, true);
    EXPECT_FLOAT_EQ(s.reverb_damp, 1.0f);
    parameter(list, "SNAP").step_by(1, false);
    EXPECT_FALSE(s.snap);
    parameter(list, "GRID").step_by(-1, true);
    EXPECT_EQ(s.grid, 22.0f); // whole numbers stay whole
    // 0.1 is not exact in binary, so thirty additions could drift. The text must still read as
    // exactly three above 440.
    for (int i = 0; i < 30; ++i) parameter(list, "TUNE").step_by(1, false);
    EXPECT_EQ(parameter(list, "TUNE").shown_text(), "443.0Hz");
    s.tune = 440.0f;
    parameter(list, "TUNE").step_by(1, false);
    EXPECT_FLOAT_EQ(s.tune, 440.1f);
}

TEST_F(GlobalSettingsTest, SampleOverALibrary) {
    set_sample_names_source(library_abc);
    TarnwickGlobalSettings s;
    // A name the library lacks is shown as its first entry, but the record keeps "x", so merely
    // looking at or saving a project does not replace a missing sample.
    s.sample  = "x";
    auto list = s.get_tweak_parameters();
    EXPECT_EQ(list[0].options, library_abc());
    EXPECT_EQ(list[0].get(), 0.0f);
    EXPECT_EQ(list[0].shown_text(), "a");
    JSONObject out;
    s.save(out);
    EXPECT_EQ(out.getString("sample"), "x"); // not checked against the library
    // Steps on from the shown index 0 to index 1, which is when "x" is really replaced.
    list[0].step_by(1, false);
    EXPECT_EQ(s.sample, "b");
    list[0].set(3); // outside the library: nothing
    EXPECT_EQ(s.sample, "b");

    // With a library present, an empty name is saved as the first entry, unlike the case without a
    // library, where the key is left out.
    s.sample = "";
    JSONObject empty_sample;
    s.save(empty_sample);
    EXPECT_EQ(empty_sample.getString("sample"), "a");
    EXPECT_EQ(loaded(empty_sample.serialize(0)).sample, "a");

    set_sample_names_source(library_with_empty_name);
    JSONObject with_empty_entry;
    s.save(with_empty_entry);
    EXPECT_EQ(with_empty_entry.getString("sample"), ""); // the entry whose name is empty
}

// SetUp cleared the source, so there are no options. The index is then -1, and stepping must not
// wrap through a list of length zero.
TEST_F(GlobalSettingsTest, SampleOverAnEmptyLibrary) {
    TarnwickGlobalSettings s;
    auto                   list = s.get_tweak_parameters();
    EXPECT_TRUE(list[0].options.empty());
    EXPECT_EQ(list[0].get(), -1.0f);
    list[0].step_by(1, false);
    EXPECT_EQ(s.sample, "");
    EXPECT_EQ(list[0].shown_text(), "-");
}

// The fields are plain ints that can be set to anything. Saving must not index the tables with
// them and writes the default names and beats in their place.
TEST_F(GlobalSettingsTest, BrokenIndicesStillSaveValidNames) {
    TarnwickGlobalSettings s;
    s.scale    = -1;
    s.root     = 40;
    s.quantize = 12;
    JSONObject out;
    s.save(out);
    EXPECT_EQ(out.getString("scale"), "MAJOR_CHORD_7");
    EXPECT_EQ(out.getString("root"), "C");
    EXPECT_EQ(out.getFloat("quantize"), 1.0f);
}

TEST_F(GlobalSettingsTest, GlobalObjectHoldsTheDefaultsAtStart) {
    // other tests restore what they change; the live object starts from the defaults
    const TarnwickGlobalSettings& live = global_settings();
    EXPECT_EQ(live.scale, default_scale_index());
    EXPECT_EQ(live.quantize, default_quantize_index());
}
