// Global settings: parameters, JSON form, note names.
#include "tarnwick/scene/GlobalSettings.h"

#include <cmath>

#include "tarnwick/scene/BeatGrid.h"
#include "tarnwick/scene/LoadNumbers.h"
#include "tarnwick/scene/MusicalScales.h"
#include "tarnwick/scene/SampleNames.h"
#include "tarnwick/scene/TransportClock.h"
#include "velumo/core/Logging.h"
#include "velumo/core/NumberFormat.h"
#include "velumo/data/json/JSONObject.h"

namespace tarnwick {

// The default is found by name, so it follows the entry if the table is reordered. If the name is
// absent, index 0 is used.
int default_scale_index() {
    const int index = find_scale_index("MAJOR_CHORD_7");
    return index >= 0 ? index : 0;
}

int default_quantize_index() {
    const int index = find_quantize_index("1");
    return index >= 0 ? index : 0;
}

// The position in this list is the value stored as ROOT, so the order must stay: 0 is C and 9 is
// A. Only sharps are listed, and the lookup is exact, so "Bb" in a file is unknown.
const std::vector<std::string>& note_names() {
    static const std::vector<std::string> names{"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    return names;
}

namespace {

int index_of(const std::vector<std::string>& names, const std::string& name) {
    for (size_t i = 0; i < names.size(); ++i) {
        if (names[i] == name) return static_cast<int>(i);
    }
    return -1;
}

// The names keep the table's order without gaps, because the index chosen in the menu is stored
// directly as the index into named_scales(). Sorting or filtering here would select the wrong
// scale.
std::vector<std::string> scale_names() {
    std::vector<std::string> names;
    for (const auto& scale : named_scales()) names.push_back(scale.name);
    return names;
}

std::vector<std::string> quantize_names() {
    std::vector<std::string> names;
    for (const auto& division : quantize_divisions()) names.push_back(division.name);
    return names;
}

// a setter for a float field: NaN is ignored, the rest clamped
std::function<void(float)> clamped_setter(float& field, GlobalRange range) {
    // The setter holds a reference to the field, so the settings object must outlive it; the range
    // is copied. Infinity is not ignored like NaN but ends at the nearer limit.
    return [&field, range](float v) {
        if (std::isnan(v)) return;
        field = v < range.lo ? range.lo : (v > range.hi ? range.hi : v);
    };
}

// a setter for an index field: only indices into a list of `count` entries are taken
std::function<void(int)> index_setter(int& field, size_t count) {
    // An index out of range leaves the field as it is instead of being clamped. `count` is fixed
    // when the parameter is made, so it suits tables that keep their size, unlike the sample
    // library, whose setter asks for the names anew.
    return [&field, count](int v) {
        if (v >= 0 && static_cast<size_t>(v) < count) field = v;
    };
}

TweakParameter number_parameter(std::string name, float& field, float step, float coarse_step, GlobalRange range) {
    TweakParameter p;
    p.name        = std::move(name);
    p.kind        = TweakParameter::NUMBER;
    p.get         = [&field] { return field; };
    p.set         = clamped_setter(field, range);
    p.step        = step;
    p.coarse_step = coarse_step;
    // The limits shown to the editor and those enforced by the setter come from the same range, so
    // they cannot drift apart. `format` is left for the caller to fill in.
    p.min         = range.lo;
    p.max         = range.hi;
    return p;
}

// SAMPLE's index: the first name equal to `sample`, 0 when none is, -1 for an empty library
int selected_sample_index(const std::string& sample, const std::vector<std::string>& names) {
    if (names.empty()) return -1;
    // A name missing from the library is displayed as the first entry, but `sample` itself is not
    // touched, so save() still writes the missing name.
    const int index = index_of(names, sample);
    return index >= 0 ? index : 0;
}

} // namespace

// Finds the division nearest to `q` in ratio, not in difference. For 3 beats with divisions of 2
// and 4 to choose from, the scores are |log2(2/3)| = 0.585 and |log2(4/3)| = 0.415, so 4 wins,
// where plain distance would tie.
int quantize_index_for_beats(float q) {
    const auto& divisions = quantize_divisions();
    if (!std::isfinite(q)) return default_quantize_index();
    int    best       = -1;
    double best_score = 0.0;
    for (size_t i = 0; i < divisions.size(); ++i) {
        const double beats = divisions[i].beats;
        double       score;
        if (q == 0.0f) {
            // Zero has no ratio to anything, so here the plain distance to one beat decides.
            score = std::fabs(beats - 1.0);
        } else {
            // The sign must match because the logarithm of a negative ratio is NaN. For a negative
            // `q` a division of 0 beats passes this test, but its score is infinite, so any
            // negative division beats it.
            if ((beats > 0.0) != (q > 0.0f)) continue; // the same sign as q
            score = std::fabs(std::log2(beats / static_cast<double>(q)));
        }
        // The first candidate is taken whatever its score, so the initial best_score does not
        // matter. On equal scores the earlier division stays. If no division has the right sign,
        // the result is index 0.
        if (best < 0 || score < best_score) {
            best       = static_cast<int>(i);
            best_score = score;
        }
    }
    return best >= 0 ? best : 0;
}

TweakParameter TarnwickGlobalSettings::reverb_tweak_parameter(std::string name, float& value) {
    TweakParameter p = number_parameter(std::move(name), value, 0.01f, 0.1f, reverb_range);
    p.format         = [&value] { return velumo::nf(value, 2); };
    return p;
}

std::string TarnwickGlobalSettings::bpm_text() const {
    const double beat        = transport_clock().beat;
    int          beat_in_bar = 1;
    // Beats count from 0 and are shown from 1: beat 5.7 has floor 5, remainder 1 in a bar of four,
    // and reads as 2. A beat that is not finite could not be converted to int, so it shows 1.
    if (std::isfinite(beat)) beat_in_bar = static_cast<int>(std::fmod(std::floor(beat), 4.0)) + 1;
    return velumo::nf(bpm, 1) + "  " + std::to_string(beat_in_bar);
}

// The parameters hold `this` or references to its fields, so they edit this very object and must
// not be used after it is gone.
std::vector<TweakParameter> TarnwickGlobalSettings::get_tweak_parameters() {
    std::vector<TweakParameter> list;
    list.reserve(14);

    TweakParameter sample_parameter = TweakParameter::make_enum(
        "SAMPLE", sample_names(), [this] { return selected_sample_index(sample, tarnwick::sample_names()); },
        [this](int index) {
            // The library is read again at the moment of choosing, so the index is checked against
            // the present names. Only the name is stored, not the index.
            const std::vector<std::string> names = tarnwick::sample_names();
            if (index >= 0 && static_cast<size_t>(index) < names.size()) sample = names[static_cast<size_t>(index)];
        });
    list.push_back(std::move(sample_parameter));

    list.push_back(TweakParameter::make_enum("SCALE", scale_names(), [this] { return scale; },
                                             index_setter(scale, named_scales().size())));
    list.push_back(TweakParameter::make_enum("ROOT", note_names(), [this] { return root; },
                                             index_setter(root, note_names().size())));

    TweakParameter tune_parameter = number_parameter("TUNE", tune, 0.1f, 1.0f, tune_range);
    tune_parameter.format         = [this] { return velumo::nf(tune, 1) + "Hz"; };
    list.push_back(std::move(tune_parameter));

    list.push_back(TweakParameter::make_bool("SNAP", [this] { return snap; }, [this](bool v) { snap = v; }));

    TweakParameter grid_parameter = number_parameter("GRID", grid, 1.0f, 10.0f, grid_range);
    grid_parameter.format         = [this] { return velumo::nf(grid, 0); };
    list.push_back(std::move(grid_parameter));

    list.push_back(TweakParameter::make_bool("EXPLODE_HOVER", [this] { return explode_on_hover; },
                                             [this](bool v) { explode_on_hover = v; }));
    list.push_back(
        TweakParameter::make_bool("RETRIGGER", [this] { return retrigger; }, [this](bool v) { retrigger = v; }));

    TweakParameter bpm_parameter = number_parameter("BPM", bpm, 0.1f, 1.0f, bpm_range);
    bpm_parameter.format         = [this] { return bpm_text(); };
    list.push_back(std::move(bpm_parameter));

    list.push_back(TweakParameter::make_enum("QUANTIZE", quantize_names(), [this] { return quantize; },
                                             index_setter(quantize, quantize_divisions().size())));

    TweakParameter master_parameter = number_parameter("MASTER", master, 0.01f, 0.1f, master_range);
    master_parameter.format         = [this] { return format_gain(master, master); };
    list.push_back(std::move(master_parameter));

    list.push_back(reverb_tweak_parameter("REVERB_WET", reverb_wet));
    list.push_back(reverb_tweak_parameter("REVERB_ROOM", reverb_room));
    list.push_back(reverb_tweak_parameter("REVERB_DAMP", reverb_damp));
    return list;
}

// An empty `sample` means that none was chosen; the file then gets the library's first name, the
// one the menu displays, or no "sample" key if the library is empty. Scale and root go out as
// names, so a file does not depend on table positions.
void TarnwickGlobalSettings::save(velumo::JSONObject& out) const {
    if (!sample.empty()) {
        out.setString("sample", sample);
    } else {
        const std::vector<std::string> names = sample_names();
        const int                      index = selected_sample_index(sample, names);
        if (index >= 0) out.setString("sample", names[static_cast<size_t>(index)]);
    }
    const auto& scales = named_scales();
    // the invariant keeps the indices valid; a record broken from outside still writes the defaults
    const int scale_index = scale >= 0 && static_cast<size_t>(scale) < scales.size() ? scale : default_scale_index();
    out.setString("scale", scales[static_cast<size_t>(scale_index)].name);
    const int root_index = root >= 0 && static_cast<size_t>(root) < note_names().size() ? root : 0;
    out.setString("root", note_names()[static_cast<size_t>(root_index)]);
    out.setFloat("tune", tune);
    out.setBoolean("snap", snap);
    out.setFloat("grid", grid);
    out.setBoolean("explode_on_hover", explode_on_hover);
    out.setBoolean("retrigger", retrigger);
    out.setFloat("bpm", bpm);
    const auto& divisions      = quantize_divisions();
    const int   quantize_index = quantize >= 0 && static_cast<size_t>(quantize) < divisions.size()
                                     ? quantize
                                     : default_quantize_index();
    // The division is saved as its length in beats, not as an index or a name. load() looks for
    // the nearest length, so a file still finds a close match if the table has changed.
    out.setFloat("quantize", static_cast<float>(divisions[static_cast<size_t>(quantize_index)].beats));
    out.setFloat("master", master);
    out.setFloat("reverb_wet", reverb_wet);
    out.setFloat("reverb_room", reverb_room);
    out.setFloat("reverb_damp", reverb_damp);
}

// All fields go back to their defaults first, so nothing of the previous settings remains for keys
// the file lacks. The assignment works in place, and parameters that refer to these fields stay
// valid.
void TarnwickGlobalSettings::load(const velumo::JSONObject& in) {
    *this                       = TarnwickGlobalSettings();
    constexpr const char* where = "TarnwickGlobalSettings::load";

    if (in.hasKey("sample")) sample = in.getString("sample");
    if (in.hasKey("scale")) {
        const std::string name  = in.getString("scale");
        const int         index = find_scale_index(name);
        if (index < 0) {
            // The field already holds the default from the reset above, so an unknown name needs
            // only the warning.
            velumo::warning("unknown scale '", name, "'. using default.");
        } else {
            scale = index;
        }
    }
    if (in.hasKey("root")) {
        const std::string name  = in.getString("root");
        const int         index = index_of(note_names(), name);
        if (index < 0) {
            velumo::warning("unknown root '", name, "'. using default.");
        } else {
            root = index;
        }
    }
    if (in.hasKey("snap")) snap = in.getBoolean("snap");
    if (in.hasKey("explode_on_hover")) explode_on_hover = in.getBoolean("explode_on_hover");
    if (in.hasKey("retrigger")) retrigger = in.getBoolean("retrigger");

    // Reads one number with the same range that its parameter enforces, so a file cannot set what
    // the editor would refuse. Without a usable value the field keeps its default.
    const auto read = [&](const char* key, float& field, GlobalRange range) {
        if (const auto value = load_clamped_float(in, key, range.lo, range.hi, where)) field = *value;
    };
    read("tune", tune, tune_range);
    read("grid", grid, grid_range);
    read("bpm", bpm, bpm_range);
    read("master", master, master_range);
    read("reverb_wet", reverb_wet, reverb_range);
    read("reverb_room", reverb_room, reverb_range);
    read("reverb_damp", reverb_damp, reverb_range);

    // Any finite length is accepted, even one that no division has, because the search returns the
    // nearest.
    if (const auto beats = load_finite_float(in, "quantize", where)) quantize = quantize_index_for_beats(*beats);
}

} // namespace tarnwick
