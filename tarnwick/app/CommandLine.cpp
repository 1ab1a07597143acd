// The option loop of the command line. Each rule reads like one row of the
// option table; `take_next` and `take_value` are the only ways an option
// consumes the argument after it. An option that expects a value takes the
// next argument unless it is an option itself ("--..."), and then owns it,
// valid or not: a refused value gets the option's one warning and is never
// read again as an unknown argument. Every number goes through
// `read_ranged`: one reading for all options, and a number out of the
// option's range is cut to it, on either side, with a line naming what was
// typed and what is used.
#include "tarnwick/app/CommandLine.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <type_traits>

#include "tarnwick/app/ArgumentParsers.h"
#include "tarnwick/scene/ViewState.h"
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

// a text that names something, taken only up to the length such a name can have
bool read_name(const char* option, const std::string& text, size_t most, std::string& value, const char* fallback) {
    if (text.size() > most) {
        velumo::warning("'", option, "' '", excerpt(text), "' is longer than a name can be ( ", most, " bytes ). ",
                        fallback);
        return false;
    }
    value = text;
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
        velumo::warning("'", option, "' expects 'WIDTHxHEIGHT', got '", excerpt(rest), "'. using default.");
        return;
    }
    clamp_window_size(option, width, height);
}

void read_color_option(const char* option, std::string rest, velumo::PackedColor& color, bool& from_option) {
    const std::string given = rest;
    if (parse_hex_color(rest, color)) {
        from_option = true;
    } else {
        velumo::warning("'", option, "' expects '#RRGGBB', got '", excerpt(given), "'. using theme.");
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
            // only plain digits are a display number, and a longer one counts as not given
            int display = 0;
            if (i + 1 < args.size() && args[i + 1].size() <= 9 && parse_count(args[i + 1], display)) {
                std::string taken;
                take_value(args, i, taken);
                o.second_window_display = display;
            }
        } else if (arg == "--theme") {
            std::string name;
            if (!take_next(args, i, name)) {
                warning("'--theme' expects a name. using default theme.");
            } else {
                read_name("--theme", name, max_theme_name, o.theme_name, "using default theme.");
            }
        } else if (arg == "--project") {
            if (!take_next(args, i, o.startup_project))
                warning("'--project' expects a project folder. starting untitled.");
        } else if (arg == "--quit-after-frames") {
            // 0 is taken: it means off
            std::string value;
            if (!take_value(args, i, value) ||
                !read_ranged("--quit-after-frames", value, o.quit_after_frames, 0, max_quit_after_frames)) {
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
            if (!take_value(args, i, value) ||
                !read_ranged("--seconds", value, o.benchmark.seconds, static_cast<float>(min_seconds),
                             static_cast<float>(max_seconds))) {
                warning("'--seconds' expects a number of seconds. ignoring it.");
            }
        } else if (arg == "--report" || arg == "--out") {
            std::string& target = arg == "--report" ? o.benchmark.report : o.benchmark.out;
            if (!take_next(args, i, target)) warning("'", arg, "' expects a file. ignoring it.");
        } else if (arg == "--buffer") {
            std::string value;
            if (!take_value(args, i, value) ||
                !read_ranged("--buffer", value, o.audio_buffer_size, min_buffer_size, max_buffer_size)) {
                warning("'--buffer' expects a number of frames. using default.");
                o.audio_buffer_size = -1;
            }
        } else if (arg == "--sample-rate") {
            std::string value;
            if (!take_value(args, i, value) ||
                !read_ranged("--sample-rate", value, o.audio_sample_rate, min_sample_rate, max_sample_rate)) {
                warning("'--sample-rate' expects a rate in Hz. using default.");
                o.audio_sample_rate = -1;
            }
        } else if (arg == "--fps") {
            std::string value;
            if (!take_value(args, i, value) || !read_ranged("--fps", value, o.frame_rate_cap, 1, max_frame_rate_cap)) {
                warning("'--fps' expects frames per second. using the display refresh rate.");
                o.frame_rate_cap = 0;
            }
        } else if (arg == "--scene-density") {
            std::string value;
            if (!take_value(args, i, value) ||
                !read_ranged("--scene-density", value, o.scene_density, min_scene_density, max_scene_density)) {
                warning("'--scene-density' expects a pixel density. using native.");
                o.scene_density = 0;
            }
        } else if (arg == "--midi-clock-out") {
            // the port is optional: another option next selects the virtual output
            std::string port;
            take_value(args, i, port);
            o.midi_clock_out_option = port;
        } else if (arg == "--midi-offset") {
            std::string value;
            if (!take_value(args, i, value) || !read_ranged("--midi-offset", value, o.midi_offset_option,
                                                            -max_midi_offset_ms, max_midi_offset_ms)) {
                warning("'--midi-offset' expects milliseconds. ignoring it.");
                o.midi_offset_option = NAN;
            }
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
                    warning("'--osc' expects a port ( 1 … 65535 ) or `off`. using the remembered port.");
                    o.osc_port_option = 0;
                }
            }
        } else if (arg == "--osc-host") {
            std::string host;
            if (!take_next(args, i, host)) {
                warning("'--osc-host' expects an address. using the remembered one.");
            } else if (std::string name; read_name("--osc-host", host, max_host_name, name, "using the remembered one.")) {
                o.osc_host_option = name;
            }
        } else if (arg == "--list-midi-ports") {
            o.list_midi_ports = true;
            return o;
        } else if (arg == "--resource-path") {
            if (!take_next(args, i, o.resource_folder)) warning("'--resource-path' expects a folder. using default.");
        } else {
            warning("ignoring unknown argument '", excerpt(arg), "'");
        }
    }
    return o;
}

} // namespace tarnwick
