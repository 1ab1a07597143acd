// The option loop of the command line. Each rule reads like one row of the
// option table; `take_next` and `take_value` are the only ways an option
// consumes the argument after it. An option that expects a value takes the
// next argument unless it is an option itself ("--..."), and then owns it,
// valid or not: a refused value gets the option's one warning and is never
// read again as an unknown argument. A refused value leaves the option as
// it was (an earlier valid value, or the default), and its line names what
// was typed and what is used. Every number goes through `read_ranged`: one
// reading for all options, and a number out of the option's range is cut to
// it, on either side, with a line naming what was typed and what is used
// (a negative --quit-after-frames is refused instead: its 0 means never).
#include "tarnwick/app/CommandLine.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string_view>
#include <type_traits>

#include "tarnwick/app/ArgumentParsers.h"
#include "tarnwick/scene/ViewState.h"
#include "velumo/core/Color.h"
#include "velumo/core/Logging.h"
#include "velumo/core/TextUtils.h"

namespace tarnwick {

namespace {

const char* const usage_lines[] = {
    "usage: tarnwick [options]",
    "",
    "options, in any order:",
    "",
    "  --help, -h                  print this help and exit",
    "  --fullscreen                start in fullscreen mode",
    "  --window-size=WIDTHxHEIGHT  window size in pixels ( default: 1920x1080 )",
    "  --resource-path <folder>    folder holding the library `samples/` and `projects/`",
    "                              ( default: `tarnwick` in the documents folder of the system )",
    "  --project <path>            open a project on startup ( a `.tarnwick` folder or its `project.json` )",
    "  --profile-frames            print frame pacing stats to the console",
    "  --swap-stereo               swap left and right output channels",
    "  --theme <name>              colors of scene and icons from `data/themes/<name>.json`",
    "                              ( default: built-in theme )",
    "  --background-color=#RRGGBB  scene background color, overrides the theme",
    "  --foreground-color=#RRGGBB  scene foreground color, overrides the theme",
    "  --second-window             open a second window that mirrors the scene ( without OSD )",
    "  --second-window-size=WIDTHxHEIGHT",
    "                              open the second window with this size in pixels ( default: 960x540 )",
    "  --second-window-fullscreen [display]",
    "                              open the second window fullscreen on `display` ( default: 1 )",
    "  --quit-after-frames N       render N frames and exit ( e.g. for smoke tests )",
    "  --buffer N                  audio buffer size in frames ( default: device default )",
    "  --sample-rate N             audio sample rate in Hz ( default: device default, 44100 offline )",
    "  --fps N                     cap the frame rate, frees CPU and GPU for the audio ( default: display refresh rate )",
    "  --scene-density N           pixel density of the scene, e.g `1` for 4K or big second windows ( default: native )",
    "  --midi-clock-out [port|off] send MIDI clock to the output <port>, without <port> to a virtual output `Tarnwick`",
    "                              ( macOS, linux ). `off` turns it off. remembered between sessions, see `design/clock.md`",
    "  --midi-offset N             send MIDI clock N ms later ( or earlier if negative, -100 … 100, default: 0 ), remembered",
    "  --list-midi-ports           print the MIDI ports and exit",
    "  --osc [port|off]            receive OSC on <port> ( default: 7000 ). `off` turns it off. remembered between",
    "                              sessions, see `design/osc.md`",
    "  --osc-host <addr>           listen on <addr> ( default: 127.0.0.1 ). `0.0.0.0` listens on all interfaces, i.e the",
    "                              whole network can reach it. remembered",
    "",
    "performance:",
    "",
    "  --benchmark <project>       run <project> for `--seconds` after 0.5 s of startup, print the report and quit.",
    "                              the output is muted, the app state is neither read nor written",
    "  --render-offline <project>  render the audio of <project> without device or window, as fast as possible",
    "  --seconds N                 seconds to measure or render ( default: 10 )",
    "  --report <file.json>        also write the report to <file.json>",
    "  --out <file.wav>            output of `--render-offline` ( 32-bit float stereo )",
    "",
    "example, from the source folder:",
    "",
    "  tarnwick --fullscreen --project data/demo.tarnwick",
};

using velumo::excerpt;

bool starts_with(const std::string& text, std::string_view prefix) { return text.rfind(prefix, 0) == 0; }

// the value after an option that takes whatever follows
bool take_next(const std::vector<std::string>& args, size_t& index, std::string& value) {
    if (index + 1 >= args.size()) return false;
    value = args[++index];
    return true;
}

// the value after an option that expects one: none at the end or before another option
bool take_value(const std::vector<std::string>& args, size_t& index, std::string& value) {
    if (index + 1 >= args.size() || starts_with(args[index + 1], "--")) return false;
    value = args[++index];
    return true;
}

// The texts one after the other, each appended: GCC 12 at -O3 misreads
// `"text" + std::string&&` (an insert) as an overlapping copy (-Wrestrict).
template <class... Texts>
std::string join(const Texts&... texts) {
    std::string out;
    (out += ... += texts);
    return out;
}

// a name in a line, quoted and cut like every outside text
std::string quoted(const std::string& text) { return join("'", excerpt(text), "'"); }

template <class T>
std::string number_text(T value) {
    std::ostringstream text;
    text << value;
    return text.str();
}

// The line of a refused value: the option, what it expects, what was typed
// (when a value was there) and what the option does instead, which is what
// it did before: `instead` names the value it keeps ("using 1280x720",
// "using the device's default").
void refuse(const char* option, const char* expects, const std::string* typed, const std::string& instead) {
    if (typed != nullptr) {
        velumo::warning("'", option, "' expects ", expects, ", got '", excerpt(*typed), "'. ", instead, ".");
    } else {
        velumo::warning("'", option, "' expects ", expects, ". ", instead, ".");
    }
}

// "using <what the option keeps>"
std::string using_text(const std::string& kept) { return "using " + kept; }

// A number as parse_number reads it (a whole one for an integer option),
// cut to [lo, hi] with a line naming the text as typed and the value used.
// False, with nothing stored, for anything else.
template <class T>
bool read_ranged(const char* option, const std::string& text, T& value, T lo, T hi) {
    double parsed = 0.0;
    if (!parse_number(text, parsed)) return false;
    if constexpr (std::is_integral_v<T>) {
        if (parsed != std::floor(parsed)) return false;
    }
    const double clamped = std::clamp(parsed, static_cast<double>(lo), static_cast<double>(hi));
    value                = static_cast<T>(clamped);
    if (clamped != parsed) {
        velumo::warning("'", option, "' ", excerpt(text), " is out of range ( ", lo, " … ", hi, " ). using ", value,
                        ".");
    }
    return true;
}

// One numeric option: the value after it read by read_ranged, or the
// refusal line naming what it keeps (`kept`, the option's text for its
// current value).
template <class T>
void read_number_option(const std::vector<std::string>& args, size_t& index, const char* option,
                        const char* expects, T& value, T lo, T hi, const std::string& kept) {
    std::string text;
    if (!take_value(args, index, text)) {
        refuse(option, expects, nullptr, kept);
    } else if (!read_ranged(option, text, value, lo, hi)) {
        refuse(option, expects, &text, kept);
    }
}

// a text that names something, taken only up to the length such a name can have
bool read_name(const char* option, const std::string& text, size_t most, std::string& value,
               const std::string& kept) {
    if (text.size() > most) {
        velumo::warning("'", option, "' '", excerpt(text), "' is longer than a name can be ( ", most, " bytes ). ",
                        kept, ".");
        return false;
    }
    value = text;
    return true;
}

std::string size_text(int width, int height) { return join(std::to_string(width), "x", std::to_string(height)); }

void clamp_window_size(const char* option, int& width, int& height) {
    if (width <= max_window_side && height <= max_window_side) return;
    const int w = std::min(width, max_window_side);
    const int h = std::min(height, max_window_side);
    velumo::warning("'", option, "' ", width, "x", height, " is larger than ", max_window_side,
                    " pixels per side. using ", w, "x", h, ".");
    width  = w;
    height = h;
}

void read_size_option(const char* option, const std::string& rest, int& width, int& height) {
    if (!parse_size(rest, width, height)) {
        refuse(option, "'WIDTHxHEIGHT'", &rest, using_text(size_text(width, height)));
        return;
    }
    clamp_window_size(option, width, height);
}

std::string color_text(velumo::PackedColor color) {
    uint8_t r = 0, g = 0, b = 0, a = 0;
    velumo::color_unpack_bytes(color, r, g, b, a);
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", r, g, b);
    return text;
}

void read_color_option(const char* option, std::string rest, velumo::PackedColor& color, bool& from_option) {
    const std::string given = rest;
    if (parse_hex_color(rest, color)) {
        from_option = true;
    } else {
        refuse(option, "'#RRGGBB'", &given, from_option ? using_text(color_text(color)) : "using the theme's");
    }
}

// --benchmark and --render-offline: the project is the value after the
// option; without one the run is refused (the arguments hook ends it).
void read_benchmark_option(const std::vector<std::string>& args, size_t& index, BenchmarkRequest& request) {
    const std::string& option = args[index];
    request.enabled           = true;
    request.offline           = option == "--render-offline";
    const std::string nothing = request.offline ? "nothing is rendered" : "nothing is measured";
    std::string       project;
    if (!take_value(args, index, project)) {
        request.project.clear();
        if (index + 1 < args.size()) {
            request.refusal = join("'", option, "' expects a project folder, got the option '",
                                   excerpt(args[index + 1]), "'. ", nothing, ".");
        } else {
            request.refusal = join("'", option, "' expects a project folder. ", nothing, ".");
        }
    } else if (project.empty()) {
        request.project.clear();
        request.refusal = join("'", option, "' expects a project folder, got ''. ", nothing, ".");
    } else {
        request.project = project;
        request.refusal.clear();
    }
}

// A file option of the benchmark and the offline render (--report, --out):
// an empty or missing file is no file at all, and is refused once the loop
// knows whether a benchmark or a render runs.
struct FileRefusal {
    const char* option = nullptr;
    std::string line; // empty: nothing refused
};

void read_file_option(const std::vector<std::string>& args, size_t& index, std::string& target,
                      FileRefusal& refusal) {
    const char* option = args[index] == "--report" ? "--report" : "--out";
    std::string file;
    const bool  given = take_next(args, index, file);
    if (given && !file.empty()) {
        target = file;
        refusal.line.clear();
        return;
    }
    target.clear();
    refusal.option = option;
    refusal.line   = std::string("'") + option + "' expects a file" + (given ? ", got ''" : "");
}

} // namespace

bool help_requested(const std::vector<std::string>& args) {
    return std::find(args.begin(), args.end(), "--help") != args.end() ||
           std::find(args.begin(), args.end(), "-h") != args.end();
}

std::string help_text() {
    std::string text = std::string("Tarnwick ") + tarnwick_version + "\n\n";
    for (const char* line : usage_lines) {
        text += line;
        text += '\n';
    }
    return text;
}

StartupOptions parse_command_line(const std::vector<std::string>& args) {
    using velumo::console;
    using velumo::warning;
    StartupOptions o;
    FileRefusal    report_refusal, out_refusal;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--fullscreen") {
            console("starting in fullscreen mode");
            o.start_fullscreen = true;
        } else if (arg == "--profile-frames") {
            o.profile_frames = true;
        } else if (arg == "--swap-stereo") {
            console("swapping left and right output channels");
            o.swap_stereo = true;
        } else if (starts_with(arg, "--window-size=")) {
            read_size_option("--window-size", arg.substr(14), o.window_width, o.window_height);
        } else if (starts_with(arg, "--background-color=")) {
            read_color_option("--background-color", arg.substr(19), o.scene_background, o.background_from_option);
        } else if (starts_with(arg, "--foreground-color=")) {
            read_color_option("--foreground-color", arg.substr(19), o.scene_foreground, o.foreground_from_option);
        } else if (starts_with(arg, "--second-window-size=")) {
            o.second_window_enabled = true;
            read_size_option("--second-window-size", arg.substr(21), o.second_window_width,
                             o.second_window_height);
        } else if (arg == "--second-window") {
            o.second_window_enabled = true;
        } else if (arg == "--second-window-fullscreen") {
            o.second_window_enabled = true;
            o.second_window_display = 1;
            // only plain digits are a display number, and a longer one counts as not given
            int display = 0;
            if (i + 1 < args.size() && args[i + 1].size() <= 9 && parse_count(args[i + 1], display)) {
                std::string taken;
                take_value(args, i, taken);
                o.second_window_display = display;
            }
        } else if (arg == "--theme") {
            const std::string kept = o.theme_name.empty() ? "using the built-in theme" : using_text(quoted(o.theme_name));
            std::string       name;
            if (!take_next(args, i, name)) {
                refuse("--theme", "a name", nullptr, kept);
            } else {
                read_name("--theme", name, max_theme_name, o.theme_name, kept);
            }
        } else if (arg == "--project") {
            const std::string kept =
                o.startup_project.empty() ? "starting untitled" : join("opening ", quoted(o.startup_project));
            std::string project;
            if (take_next(args, i, project)) {
                o.startup_project = project;
            } else {
                refuse("--project", "a project folder", nullptr, kept);
            }
        } else if (arg == "--quit-after-frames") {
            // 0 is taken: it means off. A negative count is refused, not cut
            // to that 0: it would silently mean never.
            const std::string kept = o.quit_after_frames > 0
                                         ? join("quitting after ", std::to_string(o.quit_after_frames), " frames")
                                         : "the run does not quit by itself";
            const char* expects = "a number of frames ( 0 is off )";
            std::string value;
            double      number = 0.0;
            if (!take_value(args, i, value)) {
                refuse("--quit-after-frames", expects, nullptr, kept);
            } else if (parse_number(value, number) && number < 0.0) {
                refuse("--quit-after-frames", expects, &value, kept);
            } else if (!read_ranged("--quit-after-frames", value, o.quit_after_frames, 0, max_quit_after_frames)) {
                refuse("--quit-after-frames", expects, &value, kept);
            }
        } else if (arg == "--benchmark" || arg == "--render-offline") {
            read_benchmark_option(args, i, o.benchmark);
        } else if (arg == "--seconds") {
            read_number_option(args, i, "--seconds", "a number of seconds", o.benchmark.seconds,
                               static_cast<float>(min_seconds), static_cast<float>(max_seconds),
                               using_text(number_text(o.benchmark.seconds)));
        } else if (arg == "--report") {
            read_file_option(args, i, o.benchmark.report, report_refusal);
        } else if (arg == "--out") {
            read_file_option(args, i, o.benchmark.out, out_refusal);
        } else if (arg == "--buffer") {
            read_number_option(args, i, "--buffer", "a number of frames", o.audio_buffer_size, min_buffer_size,
                               max_buffer_size,
                               o.audio_buffer_size > 0 ? using_text(std::to_string(o.audio_buffer_size))
                                                       : "using the device's default");
        } else if (arg == "--sample-rate") {
            read_number_option(args, i, "--sample-rate", "a rate in Hz", o.audio_sample_rate, min_sample_rate,
                               max_sample_rate,
                               o.audio_sample_rate > 0 ? using_text(std::to_string(o.audio_sample_rate))
                                                       : "using the default ( the device's, 44100 offline )");
        } else if (arg == "--fps") {
            read_number_option(args, i, "--fps", "frames per second", o.frame_rate_cap, 1, max_frame_rate_cap,
                               o.frame_rate_cap > 0 ? using_text(std::to_string(o.frame_rate_cap))
                                                    : "using the display refresh rate");
        } else if (arg == "--scene-density") {
            read_number_option(args, i, "--scene-density", "a pixel density", o.scene_density, min_scene_density,
                               max_scene_density,
                               o.scene_density > 0 ? using_text(std::to_string(o.scene_density)) : "using native");
        } else if (arg == "--midi-clock-out") {
            // the port is optional: another option next selects the virtual output
            std::string port;
            take_value(args, i, port);
            o.midi_clock_out_option = port;
        } else if (arg == "--midi-offset") {
            read_number_option(args, i, "--midi-offset", "milliseconds", o.midi_offset_option, -max_midi_offset_ms,
                               max_midi_offset_ms,
                               std::isnan(o.midi_offset_option) ? "using the remembered offset"
                                                                : using_text(number_text(o.midi_offset_option)));
        } else if (arg == "--osc") {
            o.osc_option_given = true;
            o.osc_option_on    = true;
            // the port is optional: another option next keeps the remembered one
            std::string value;
            double      port = 0.0;
            if (take_value(args, i, value)) {
                if (value == "off") {
                    o.osc_option_on = false;
                } else if (parse_number(value, port) && port == std::floor(port) && port >= 1 && port <= 65535) {
                    o.osc_port_option = static_cast<int>(port);
                } else {
                    refuse("--osc", "a port ( 1 … 65535 ) or `off`", &value,
                           o.osc_port_option > 0 ? join("using port ", std::to_string(o.osc_port_option))
                                                 : "using the remembered port");
                }
            }
        } else if (arg == "--osc-host") {
            const std::string kept =
                o.osc_host_option ? using_text(quoted(*o.osc_host_option)) : "using the remembered one";
            std::string host;
            if (!take_next(args, i, host)) {
                refuse("--osc-host", "an address", nullptr, kept);
            } else if (std::string name; read_name("--osc-host", host, max_host_name, name, kept)) {
                o.osc_host_option = name;
            }
        } else if (arg == "--list-midi-ports") {
            o.list_midi_ports = true;
            return o;
        } else if (arg == "--resource-path") {
            const std::string kept =
                o.resource_folder.empty() ? "using the default folder" : using_text(quoted(o.resource_folder));
            std::string folder;
            if (take_next(args, i, folder)) {
                o.resource_folder = folder;
            } else {
                refuse("--resource-path", "a folder", nullptr, kept);
            }
        } else {
            warning("ignoring unknown argument '", excerpt(arg), "'");
        }
    }

    // A report or WAV that was asked for and names no file: a run that
    // writes it cannot do its work, and is refused; any other run has no
    // use for it and goes on.
    BenchmarkRequest& request = o.benchmark;
    for (const FileRefusal* file : {&report_refusal, &out_refusal}) {
        if (file->line.empty()) continue;
        const bool needed = request.enabled && (file == &report_refusal || request.offline);
        if (needed && request.refusal.empty()) {
            request.refusal = file->line + (request.offline ? ". nothing is rendered." : ". nothing is measured.");
        } else if (!needed) {
            warning(file->line, ". ignoring it.");
        }
    }
    return o;
}

} // namespace tarnwick
