// The rows of the option table. A row's `in_use` speaks of the option's
// field as it is when a value is refused: the earlier valid value, or the
// default, which the run then keeps, so the line and the run agree.
#include "tarnwick/app/OptionTable.h"

#include <cmath>
#include <cstdio>
#include <sstream>

#include "tarnwick/app/RunOutputs.h"
#include "tarnwick/project/ProjectNames.h"
#include "velumo/core/Logging.h"
#include "velumo/core/TextUtils.h"

namespace tarnwick {

namespace {

// The texts one after the other, each appended: GCC 12 at -O3 misreads
// `"text" + std::string&&` (an insert) as an overlapping copy (-Wrestrict).
template <class... Texts>
std::string join(const Texts&... texts) {
    // The fold runs from the left and each += hands back `out`, so join("a", "b", "c") appends a,
    // then b, then c. Literals and strings mix freely, but a number has to pass through
    // std::to_string first: += would take an int as one character.
    std::string out;
    (out += ... += texts);
    return out;
}

std::string using_text(const std::string& kept) { return join("using ", kept); }

std::string size_text(int width, int height) { return join(std::to_string(width), "x", std::to_string(height)); }

// The alpha byte is unpacked only because the call yields four, and is dropped because the option
// is typed as #RRGGBB. Each byte prints as exactly two digits, so the eight places hold the `#`,
// six digits and the closing null.
std::string color_text(velumo::PackedColor color) {
    uint8_t r = 0, g = 0, b = 0, a = 0;
    velumo::color_unpack_bytes(color, r, g, b, a);
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", r, g, b);
    return text;
}

// the value a file option of a benchmark or render keeps, or nothing
std::string file_in_use(const std::string& file) {
    return file.empty() ? std::string() : using_text(quoted_value(file));
}

// `outside` sets both ends alike. A row that wants its two ends treated differently changes one of
// them afterwards, as `--quit-after-frames` does.
constexpr NumberRange whole_range(double lo, double hi, OutOfRange outside = OutOfRange::cut) {
    return NumberRange{lo, hi, true, false, outside, outside};
}

// Both ends keep the default of cutting. The rows also pass float_range(0, 0) to range_number_text
// just to choose the printed form; its bounds are not read there.
constexpr NumberRange float_range(double lo, double hi) { return NumberRange{lo, hi, false, true}; }

// The resolved folder serves only as the yes or no: the `--project` row stores the text as it was
// typed, not the path found here.
bool is_project_folder(const std::string& text) { return !resolve_project_folder(text).empty(); }

// For the options that ask for the run themselves: their `met` has already made it a benchmark, so
// the request has nothing left to decide.
bool any_run(const BenchmarkRequest&) { return true; }

// The rows keep plain function pointers, so a lambda stored in one must capture nothing: all it
// works on comes in through its arguments. The order of the blocks is the order of the table,
// which the header promises to be that of the help.
std::vector<OptionRow> make_table() {
    using O = StartupOptions;
    using V = OptionValue;
    using F = OptionForm;
    using K = ValueKind;
    std::vector<OptionRow> rows;
    // Only the name, form and `store` are filled. `in_use` stays null, so it must not be called
    // for a flag, which has no value that could be refused. The name is kept as a pointer and has
    // to outlive the table, as a literal does.
    auto flag = [&](const char* name, void (*store)(O&, const V&)) {
        OptionRow row{name, F::flag};
        row.store = store;
        rows.push_back(row);
    };
    auto valued = [&](OptionRow row) { rows.push_back(row); };

    flag("--fullscreen", [](O& o, const V&) {
        velumo::console("starting in fullscreen mode");
        o.start_fullscreen = true;
    });
    {
        // The braces fill a row by position: name, form, kind, `expects` and, for a number, its
        // range. Moving a field in OptionRow changes what these mean; everything after them is set
        // by name.
        OptionRow row{"--window-size", F::value, K::size, "'WIDTHxHEIGHT'"};
        row.store = [](O& o, const V& v) {
            o.window_width  = v.width;
            o.window_height = v.height;
        };
        row.in_use = [](const O& o) { return using_text(size_text(o.window_width, o.window_height)); };
        valued(row);
    }
    {
        OptionRow row{"--resource-path", F::value, K::text, "a folder"};
        // the run writes its projects, library and recovered edits there
        row.valid       = [](const std::string& text) { return !leads_among_shipped(text); };
        row.refused_for = "leads into a folder that ships with the program, which nothing writes into";
        row.store       = [](O& o, const V& v) { o.resource_folder = v.text; };
        row.in_use = [](const O& o) {
            return o.resource_folder.empty() ? std::string("using the default folder")
                                             : using_text(quoted_value(o.resource_folder));
        };
        valued(row);
    }
    {
        OptionRow row{"--project", F::value, K::text, "a project folder"};
        row.valid  = is_project_folder;
        row.store  = [](O& o, const V& v) { o.startup_project = v.text; };
        row.in_use = [](const O& o) {
            return o.startup_project.empty() ? std::string("starting untitled")
                                             : join("opening ", quoted_value(o.startup_project));
        };
        valued(row);
    }
    flag("--profile-frames", [](O& o, const V&) { o.profile_frames = true; });
    flag("--swap-stereo", [](O& o, const V&) {
        velumo::console("swapping left and right output channels");
        o.swap_stereo = true;
    });
    {
        OptionRow row{"--theme", F::value, K::text, "a name"};
        row.longest = max_theme_name;
        row.store   = [](O& o, const V& v) { o.theme_name = v.text; };
        row.in_use  = [](const O& o) {
            return o.theme_name.empty() ? std::string("using the built-in theme")
                                        : using_text(quoted_value(o.theme_name));
        };
        valued(row);
    }
    {
        OptionRow row{"--background-color", F::value, K::color, "'#RRGGBB'"};
        row.store = [](O& o, const V& v) {
            o.scene_background       = v.color;
            // The colour alone could not tell a picked one from the field's starting value, so
            // this mark goes with it, and `in_use` names the colour only when it is set.
            o.background_from_option = true;
        };
        row.in_use = [](const O& o) {
            return o.background_from_option ? using_text(color_text(o.scene_background)) : "using the theme's";
        };
        valued(row);
    }
    {
        OptionRow row{"--foreground-color", F::value, K::color, "'#RRGGBB'"};
        row.store = [](O& o, const V& v) {
            o.scene_foreground       = v.color;
            o.foreground_from_option = true;
        };
        row.in_use = [](const O& o) {
            return o.foreground_from_option ? using_text(color_text(o.scene_foreground)) : "using the theme's";
        };
        valued(row);
    }
    flag("--second-window", [](O& o, const V&) { o.second_window_enabled = true; });
    {
        // asking for its size asks for the second window, whatever the size
        OptionRow row{"--second-window-size", F::value, K::size, "'WIDTHxHEIGHT'"};
        row.met   = [](O& o) { o.second_window_enabled = true; };
        row.store = [](O& o, const V& v) {
            o.second_window_width  = v.width;
            o.second_window_height = v.height;
        };
        row.in_use = [](const O& o) { return using_text(size_text(o.second_window_width, o.second_window_height)); };
        valued(row);
    }
    {
        // A display is chosen by its number, so 120 is refused rather than cut to 99, which would
        // pick a display no one asked for.
        OptionRow row{"--second-window-fullscreen", F::optional_value, K::number, "a display number ( 0 … 99 )",
                      whole_range(0, 99, OutOfRange::refuse)};
        // A negative display means none was chosen yet, and only then is 1 filled in. A display
        // taken earlier survives a later refused value: after 3, a refused 120 still leaves 3, and
        // the line ends "using display 3". `in_use` relies on this having run, or it could print a
        // negative number.
        row.met = [](O& o) {
            o.second_window_enabled = true;
            if (o.second_window_display < 0) o.second_window_display = 1;
        };
        row.store = [](O& o, const V& v) {
            // Left without a value the option means display 1, even when an earlier one on the
            // same line had chosen another.
            o.second_window_display = v.given ? static_cast<int>(v.number) : 1;
        };
        row.in_use = [](const O& o) { return join("using display ", std::to_string(o.second_window_display)); };
        valued(row);
    }
    {
        // a negative count is refused, not cut to 0: that would silently mean never
        OptionRow row{"--quit-after-frames", F::value, K::number, "a number of frames ( 0 is off )",
                      whole_range(0, max_quit_after_frames)};
        // Only the lower end changes. A count above max_quit_after_frames is still cut to it, and
        // 0 lies in the range and is stored as off.
        row.range.below = OutOfRange::refuse;
        row.store       = [](O& o, const V& v) { o.quit_after_frames = static_cast<int>(v.number); };
        row.in_use      = [](const O& o) {
            return o.quit_after_frames > 0 ? join("quitting after ", std::to_string(o.quit_after_frames), " frames")
                                                : std::string("the run does not quit by itself");
        };
        valued(row);
    }
    {
        OptionRow row{"--buffer", F::value, K::number, "a number of frames",
                      whole_range(min_buffer_size, max_buffer_size)};
        // The reader has already made the number whole and put it within the range, so the cast
        // drops nothing. With `--buffer 256 --buffer abc` the second value never gets here, the
        // field stays 256 and the refusal ends "using 256".
        row.store  = [](O& o, const V& v) { o.audio_buffer_size = static_cast<int>(v.number); };
        row.in_use = [](const O& o) {
            return o.audio_buffer_size > 0 ? using_text(std::to_string(o.audio_buffer_size))
                                           : std::string("using the device's default");
        };
        valued(row);
    }
    {
        OptionRow row{"--sample-rate", F::value, K::number, "a rate in Hz",
                      whole_range(min_sample_rate, max_sample_rate)};
        row.store  = [](O& o, const V& v) { o.audio_sample_rate = static_cast<int>(v.number); };
        row.in_use = [](const O& o) {
            return o.audio_sample_rate > 0 ? using_text(std::to_string(o.audio_sample_rate))
                                           : std::string("using the default ( the device's, 44100 offline )");
        };
        valued(row);
    }
    {
        // The range starts at 1, so `--fps 0` is cut to one frame per second and does not bring
        // back the display's rate; that holds only while no value was stored.
        OptionRow row{"--fps", F::value, K::number, "frames per second", whole_range(1, max_frame_rate_cap)};
        row.store  = [](O& o, const V& v) { o.frame_rate_cap = static_cast<int>(v.number); };
        row.in_use = [](const O& o) {
            return o.frame_rate_cap > 0 ? using_text(std::to_string(o.frame_rate_cap))
                                        : std::string("using the display refresh rate");
        };
        valued(row);
    }
    {
        OptionRow row{"--scene-density", F::value, K::number, "a pixel density",
                      whole_range(min_scene_density, max_scene_density)};
        row.store  = [](O& o, const V& v) { o.scene_density = static_cast<int>(v.number); };
        row.in_use = [](const O& o) {
            return o.scene_density > 0 ? using_text(std::to_string(o.scene_density)) : std::string("using native");
        };
        valued(row);
    }
    {
        // without a port, the virtual output
        OptionRow row{"--midi-clock-out", F::optional_value, K::text, "a port or `off`"};
        row.word       = "off";
        row.remembered = true;
        // The one field tells four cases apart: unset is the remembered setting, an empty text the
        // virtual output, "off" no clock, and any other text a port. The word is stored as text
        // like a port's name, so `in_use` has to test for it before it speaks of a port, and test
        // for unset before it reads the text at all.
        row.store      = [](O& o, const V& v) { o.midi_clock_out_option = v.given ? v.text : std::string(); };
        row.in_use     = [](const O& o) {
            if (!o.midi_clock_out_option) return std::string("using the remembered setting");
            if (*o.midi_clock_out_option == "off") return std::string("using `off`");
            if (o.midi_clock_out_option->empty()) return std::string("using the virtual output");
            return join("using the port ", quoted_value(*o.midi_clock_out_option));
        };
        valued(row);
    }
    {
        OptionRow row{"--midi-offset", F::value, K::number, "milliseconds",
                      float_range(-max_midi_offset_ms, max_midi_offset_ms)};
        row.remembered = true;
        row.store      = [](O& o, const V& v) { o.midi_offset_option = static_cast<float>(v.number); };
        row.in_use     = [](const O& o) {
            // NaN stands for no offset given, because 0 is a real offset and could not. NaN equals
            // nothing, itself included, so the test has to be isnan and not a comparison.
            return std::isnan(o.midi_offset_option)
                       ? std::string("using the remembered offset")
                       : using_text(range_number_text(float_range(0, 0), o.midi_offset_option));
        };
        valued(row);
    }
    flag("--list-midi-ports", [](O& o, const V&) { o.list_midi_ports = true; });
    {
        // a port is a name, not an amount: one out of range is refused, not cut;
        // without a port, the remembered one
        OptionRow row{"--osc", F::optional_value, K::number, "a port ( 1 … 65535 ) or `off`",
                      whole_range(1, 65535, OutOfRange::refuse)};
        row.word       = "off";
        row.remembered = true;
        row.store      = [](O& o, const V& v) {
            // A value, the word and the option alone all come through here. `off` clears only the
            // on state and the option alone sets it; neither touches the port, since `number`
            // holds nothing for them. So `--osc 9000 --osc` is on with port 9000 still chosen.
            o.osc_option_given = true;
            o.osc_option_on    = !v.word;
            if (v.given && !v.word) o.osc_port_option = static_cast<int>(v.number);
        };
        row.in_use = [](const O& o) {
            if (!o.osc_option_given) return std::string("using the remembered setting");
            if (!o.osc_option_on) return std::string("using `off`");
            // The range starts at 1, so a port of 0 or less can only mean that none was given on
            // the command line.
            if (o.osc_port_option > 0) return join("using port ", std::to_string(o.osc_port_option));
            return std::string("using the remembered port");
        };
        valued(row);
    }
    {
        OptionRow row{"--osc-host", F::value, K::text, "an address"};
        row.longest    = max_host_name;
        row.remembered = true;
        row.store      = [](O& o, const V& v) { o.osc_host_option = v.text; };
        row.in_use     = [](const O& o) {
            return o.osc_host_option ? using_text(quoted_value(*o.osc_host_option))
                                         : std::string("using the remembered one");
        };
        valued(row);
    }
    // Both options store their folder in one field, so the later one names the project. `offline`
    // is only ever set: `--render-offline a --benchmark b` is an offline render of b.
    for (const char* name : {"--benchmark", "--render-offline"}) {
        OptionRow row{name, F::value, K::text, "a project folder"};
        row.needed = any_run;
        using Met  = void (*)(O&);
        // The third character tells the two names apart, `b` against `r`; a further name in the
        // list that does not begin with `b` would become an offline render. The casts give both
        // lambdas the one pointer type the conditional needs.
        row.met    = name[2] == 'b' ? Met([](O& o) { o.benchmark.enabled = true; }) : Met([](O& o) {
            o.benchmark.enabled = true;
            o.benchmark.offline = true;
        });
        row.store  = [](O& o, const V& v) { o.benchmark.project = v.text; };
        row.in_use = [](const O& o) { return file_in_use(o.benchmark.project); };
        valued(row);
    }
    {
        OptionRow row{"--seconds", F::value, K::number, "a number of seconds", float_range(min_seconds, max_seconds)};
        row.store  = [](O& o, const V& v) { o.benchmark.seconds = static_cast<float>(v.number); };
        row.in_use = [](const O& o) { return using_text(range_number_text(float_range(0, 0), o.benchmark.seconds)); };
        valued(row);
    }
    // `-` names a file called `-` to the system: the usual shorthand for
    // standard output is refused rather than taken for a file of that name
    const auto not_a_dash = [](const std::string& text) { return text != "-"; };
    constexpr const char* dash_refused = "is no name for standard output here ( `/dev/stdout` is; `./-` names a "
                                         "file called `-` )";
    {
        OptionRow row{"--report", F::value, K::text, "a file"};
        // The pointer taken from the lambda stays good after this function returns, since it
        // captures nothing; the same holds for the literal behind `dash_refused`.
        row.valid       = not_a_dash;
        row.refused_for = dash_refused;
        // An offline render needs a report too, because `--render-offline` sets `enabled` along
        // with `offline`; `--out` asks for `offline` alone, so a live benchmark runs without it.
        row.needed = [](const BenchmarkRequest& r) { return r.enabled; };
        row.store  = [](O& o, const V& v) { o.benchmark.report = v.text; };
        row.in_use = [](const O& o) { return file_in_use(o.benchmark.report); };
        valued(row);
    }
    {
        OptionRow row{"--out", F::value, K::text, "a file"};
        row.valid       = not_a_dash;
        row.refused_for = dash_refused;
        row.needed = [](const BenchmarkRequest& r) { return r.offline; };
        row.store  = [](O& o, const V& v) { o.benchmark.out = v.text; };
        row.in_use = [](const O& o) { return file_in_use(o.benchmark.out); };
        valued(row);
    }
    return rows;
}

} // namespace

// Built at the first call and not changed afterwards, so references to the table and the row
// pointers find_option returns stay good for the rest of the run.
const std::vector<OptionRow>& option_table() {
    static const std::vector<OptionRow> table = make_table();
    return table;
}

// The whole name has to match, dashes included, and no shortened form is taken. A value joined by
// `=` must be split off first: "--buffer=256" finds no row.
const OptionRow* find_option(std::string_view name) {
    for (const OptionRow& row : option_table())
        if (name == row.name) return &row;
    return nullptr;
}

// The text is cut before it is escaped, so the cut cannot fall inside an escape; the result may
// therefore be longer than the excerpt.
std::string quoted_value(const std::string& text) {
    return join("'", velumo::one_line_name(velumo::excerpt(text)), "'");
}

std::string range_number_text(const NumberRange& range, double value) {
    std::ostringstream text;
    if (range.whole) {
        // As a double, 1000000 would print as 1e+06; as an integer it prints in full. `whole` is
        // asked first and wins should both marks be set.
        text << static_cast<long long>(value);
    } else if (range.single) {
        // The stream writes six significant digits, so 0.001 held as a float, really about
        // 0.00100000005, still reads "0.001".
        text << static_cast<float>(value);
    } else {
        text << value;
    }
    return text.str();
}

} // namespace tarnwick
