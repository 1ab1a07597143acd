// The option loop of the command line. Each rule reads like one row of the
// option table; `take_next` and `take_value` are the only ways an option
// consumes the argument after it. An option that expects a value takes the
// next argument unless it is an option itself ("--..."), and then owns it,
// valid or not: a refused value gets the option's one warning and is never
// read again as an unknown argument. Numbers out of an option's range are cut
// to it, on either side, with a line naming what was typed.
#include "tarnwick/app/CommandLine.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <string_view>

#include "tarnwick/app/ArgumentParsers.h"
#include "tarnwick/scene/ViewState.h"
#include "velumo/core/Logging.h"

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

bool all_digits(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool starts_with(const std::string& text, std::string_view prefix) { return text.rfind(prefix, 0) == 0; }

// the argument after `index` is a count that fits an int: 1 to 9 digits
bool next_is_count(const std::vector<std::string>& args, size_t index) {
    return index + 1 < args.size() && args[index + 1].size() <= 9 && all_digits(args[index + 1]);
}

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

// a count of 1 to 9 digits, greater than 0
bool positive_count(const std::string& text, int& value) {
    int parsed = 0;
    if (text.size() > 9 || !parse_count(text, parsed) || parsed == 0) return false;
    value = parsed;
    return true;
}

// the value cut to [lo, hi], with a line naming the text as typed
template <class T>
T clamp_option(const char* option, const std::string& typed, T value, T lo, T hi) {
    const T clamped = std::clamp(value, lo, hi);
    if (clamped != value) {
        velumo::warning("'", option, "' ", typed, " is out of range ( ", lo, " … ", hi, " ). using ", clamped, ".");
    }
    return clamped;
}

// A count greater than 0, of any length, cut to [lo, hi]; false for anything else.
bool read_ranged_count(const char* option, const std::string& text, int& value, int lo, int hi) {
    int parsed = 0;
    if (!parse_count(text, parsed) || parsed == 0) return false;
    value = clamp_option(option, text, parsed, lo, hi);
    return true;
}

// Seconds as people type them: digits with at most one decimal point ("10",
// "0.1", "2."), greater than 0, cut to the range; false for anything else.
bool read_seconds(const std::string& text, float& value) {
    const auto digits = std::count_if(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    const auto points = std::count(text.begin(), text.end(), '.');
    if (digits == 0 || points > 1 || static_cast<size_t>(digits + points) != text.size()) return false;
    double parsed = 0.0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed, std::chars_format::fixed);
    if (error != std::errc() || end != text.data() + text.size() || !(parsed > 0.0)) return false;
    value = static_cast<float>(clamp_option("--seconds", text, parsed, min_seconds, static_cast<double>(max_seconds)));
    return true;
}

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
        velumo::warning("'", option, "' expects 'WIDTHxHEIGHT', got '", rest, "'. using default.");
        return;
    }
    clamp_window_size(option, width, height);
}

void read_color_option(const char* option, std::string rest, velumo::PackedColor& color, bool& from_option) {
    const std::string given = rest;
    if (parse_hex_color(rest, color)) {
        from_option = true;
    } else {
        velumo::warning("'", option, "' expects '#RRGGBB', got '", given, "'. using theme.");
    }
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

bool parse_milliseconds(const std::string& text, float& value) {
    if (text.empty()) return false;
    const char* first = text.data();
    const char* last  = text.data() + text.size();
    if (*first == '+') ++first; // from_chars refuses the sign a user may well type
    if (first == last || *first == '+') return false;
    double parsed = 0.0;
    const auto [end, error] = std::from_chars(first, last, parsed, std::chars_format::general);
    if (error != std::errc() || end != last || !std::isfinite(parsed)) return false;
    value = static_cast<float>(parsed);
    return true;
}

StartupOptions parse_command_line(const std::vector<std::string>& args) {
    using velumo::console;
    using velumo::warning;
    StartupOptions o;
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
            // a longer number counts as not given
            if (next_is_count(args, i)) {
                o.second_window_display = std::atoi(args[++i].c_str());
            }
        } else if (arg == "--theme") {
            if (!take_next(args, i, o.theme_name)) warning("'--theme' expects a name. using default theme.");
        } else if (arg == "--project") {
            if (!take_next(args, i, o.startup_project))
                warning("'--project' expects a project folder. starting untitled.");
        } else if (arg == "--quit-after-frames") {
            // 0 is taken: it means off
            std::string value;
            int         frames = 0;
            if (take_value(args, i, value) && value.size() <= 9 && parse_count(value, frames)) {
                o.quit_after_frames = frames;
            } else {
                warning("'--quit-after-frames' expects a number of frames. ignoring it.");
            }
        } else if (arg == "--benchmark" || arg == "--render-offline") {
            std::string project;
            if (take_next(args, i, project)) {
                o.benchmark.enabled = true;
                o.benchmark.offline = arg == "--render-offline";
                o.benchmark.project = project;
            } else {
                warning("'", arg, "' expects a project folder. ignoring it.");
            }
        } else if (arg == "--seconds") {
            std::string value;
            if (!take_value(args, i, value) || !read_seconds(value, o.benchmark.seconds)) {
                warning("'--seconds' expects a number of seconds. ignoring it.");
            }
        } else if (arg == "--report" || arg == "--out") {
            std::string& target = arg == "--report" ? o.benchmark.report : o.benchmark.out;
            if (!take_next(args, i, target)) warning("'", arg, "' expects a file. ignoring it.");
        } else if (arg == "--buffer") {
            std::string value;
            if (!take_value(args, i, value) ||
                !read_ranged_count("--buffer", value, o.audio_buffer_size, min_buffer_size, max_buffer_size)) {
                warning("'--buffer' expects a number of frames. using default.");
                o.audio_buffer_size = -1;
            }
        } else if (arg == "--sample-rate") {
            std::string value;
            if (!take_value(args, i, value) ||
                !read_ranged_count("--sample-rate", value, o.audio_sample_rate, min_sample_rate, max_sample_rate)) {
                warning("'--sample-rate' expects a rate in Hz. using default.");
                o.audio_sample_rate = -1;
            }
        } else if (arg == "--fps") {
            std::string value;
            if (!take_value(args, i, value) || !positive_count(value, o.frame_rate_cap)) {
                warning("'--fps' expects frames per second. using the display refresh rate.");
                o.frame_rate_cap = 0;
            }
        } else if (arg == "--scene-density") {
            std::string value;
            if (!take_value(args, i, value) ||
                !read_ranged_count("--scene-density", value, o.scene_density, min_scene_density, max_scene_density)) {
                warning("'--scene-density' expects a pixel density. using native.");
                o.scene_density = 0;
            }
        } else if (arg == "--midi-clock-out") {
            o.midi_clock_out_option = std::string();
            if (i + 1 < args.size() && !starts_with(args[i + 1], "--")) o.midi_clock_out_option = args[++i];
        } else if (arg == "--midi-offset") {
            std::string value;
            float       offset = 0.0f;
            if (take_value(args, i, value) && parse_milliseconds(value, offset)) {
                o.midi_offset_option =
                    clamp_option("--midi-offset", value, offset, -max_midi_offset_ms, max_midi_offset_ms);
            } else {
                warning("'--midi-offset' expects milliseconds. ignoring it.");
                o.midi_offset_option = NAN;
            }
        } else if (arg == "--osc") {
            o.osc_option_given = true;
            o.osc_option_on    = true;
            // the port is optional: another option next keeps the remembered one
            std::string value;
            int         port = 0;
            if (take_value(args, i, value)) {
                if (value == "off") {
                    o.osc_option_on = false;
                } else if (positive_count(value, port) && port <= 65535) {
                    o.osc_port_option = port;
                } else {
                    warning("'--osc' expects a port ( 1 … 65535 ) or `off`. using the remembered port.");
                    o.osc_port_option = 0;
                }
            }
        } else if (arg == "--osc-host") {
            std::string host;
            if (take_next(args, i, host)) {
                o.osc_host_option = host;
            } else {
                warning("'--osc-host' expects an address. using the remembered one.");
            }
        } else if (arg == "--list-midi-ports") {
            o.list_midi_ports = true;
            return o;
        } else if (arg == "--resource-path") {
            if (!take_next(args, i, o.resource_folder)) warning("'--resource-path' expects a folder. using default.");
        } else {
            warning("ignoring unknown argument '", arg, "'");
        }
    }
    return o;
}

} // namespace tarnwick
