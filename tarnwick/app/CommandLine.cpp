// The option loop of the command line: one reader for every row of the
// option table (OptionTable.h), so that no option reads its value a way of
// its own. A value is refused, with one line naming what was typed and what
// the option uses instead, when it is missing (at the end, or an option
// stands in its place), empty, not of its kind, refused by the row's own
// check (its line then says why, when the row gives a reason) or out of a
// range that is not cut; the option then keeps what it had (an earlier valid value, or
// its default), which is what the line names. A number out of a range that
// is cut is cut to it, with a line naming what was typed and what is used.
// A benchmark or render that lacks a value it needs is not warned about
// here: its one line becomes `BenchmarkRequest::refusal`.
#include "tarnwick/app/CommandLine.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <string_view>

#include "tarnwick/app/ArgumentParsers.h"
#include "tarnwick/app/OptionTable.h"
#include "tarnwick/scene/ViewState.h"
#include "velumo/core/Logging.h"
#include "velumo/core/TextUtils.h"

namespace tarnwick {

namespace {

const char* const usage_lines[] = {
    "usage: tarnwick [options]",
    "",
    "options, in any order; a value follows its option after a blank or `=` ( `--fps 30`, `--fps=30` ):",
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
    "                              whole network can reach it, for this run only: only a loopback address is remembered",
    "",
    "performance:",
    "",
    "  --benchmark <project>       run <project> for `--seconds` from its first frame, print the report and quit.",
    "                              the output is muted, the app state is neither read nor written",
    "  --render-offline <project>  render the audio of <project> without device or window, as fast as possible",
    "  --seconds N                 seconds to measure or render ( default: 10 )",
    "  --report <file.json>        also write the report to <file.json>",
    "  --out <file.wav>            output of `--render-offline` ( 32-bit float stereo )",
    "",
    "example, from the source folder:",
    "",
    "  scripts/run --fullscreen --project data/demo.tarnwick",
};

// a typed text in a line: cut, and on that one line
std::string shown(const std::string& text) { return velumo::one_line_name(velumo::excerpt(text)); }

bool starts_with(const std::string& text, std::string_view prefix) { return text.rfind(prefix, 0) == 0; }

// the option `--name` or `--name=value` of the table
bool is_option(const std::string& arg) {
    return starts_with(arg, "--") && find_option(std::string_view(arg).substr(0, arg.find('='))) != nullptr;
}

// A refused value of a row a run needs, while the row has no value of its
// own: the run's refusal once the loop knows what runs.
struct MissingWork {
    const OptionRow* row;
    std::string      line;
};

// The loop's state beside the options.
struct Loop {
    StartupOptions           options;
    std::vector<MissingWork> missing;

    void taken(const OptionRow& row) {
        std::erase_if(missing, [&](const MissingWork& m) { return m.row == &row; });
    }
};

// A refused value's `line`: with what the option uses instead, or, for a
// value a run needs and has not, kept for the run's refusal.
void refuse_with(Loop& loop, const OptionRow& row, const std::string& line) {
    const std::string used = row.in_use(loop.options);
    if (used.empty()) {
        loop.taken(row);
        loop.missing.push_back({&row, line});
        return;
    }
    velumo::warning(line, ". ", used, ".");
}

// `got`: how the line names what stood where the value should ("" when
// nothing did, ", got ''", ", got the option '--fps'").
void refuse(Loop& loop, const OptionRow& row, const std::string& got) {
    refuse_with(loop, row, std::string("'") + row.name + "' expects " + row.expects + got);
}

std::string got_text(const std::string& typed) { return std::string(", got ") + quoted_value(typed); }

// The number of `text` within the row's range, compared in the option's
// own type; false after its line when refused.
bool read_number(Loop& loop, const OptionRow& row, const std::string& text, double& number) {
    const NumberRange& r      = row.range;
    double             parsed = 0.0;
    if (!parse_number(text, parsed) || (r.whole && parsed != std::floor(parsed))) {
        refuse(loop, row, got_text(text));
        return false;
    }
    auto in_type = [&](double v) {
        return r.single && std::abs(v) <= FLT_MAX ? static_cast<double>(static_cast<float>(v)) : v;
    };
    const double value = in_type(parsed), lo = in_type(r.lo), hi = in_type(r.hi);
    if ((value < lo && r.below == OutOfRange::refuse) || (value > hi && r.above == OutOfRange::refuse)) {
        refuse(loop, row, got_text(text));
        return false;
    }
    number = std::clamp(value, lo, hi);
    if (number != value) {
        velumo::warning("'", row.name, "' ", shown(text), " is out of range ( ", range_number_text(r, lo), " … ",
                        range_number_text(r, hi), " ). using ", range_number_text(r, number), ".");
    }
    return true;
}

bool read_size(Loop& loop, const OptionRow& row, const std::string& text, int& width, int& height) {
    if (!parse_size(text, width, height)) {
        refuse(loop, row, got_text(text));
        return false;
    }
    if (width > max_window_side || height > max_window_side) {
        const int w = std::min(width, max_window_side);
        const int h = std::min(height, max_window_side);
        velumo::warning("'", row.name, "' ", width, "x", height, " is larger than ", max_window_side,
                        " pixels per side. using ", w, "x", h, ".");
        width  = w;
        height = h;
    }
    return true;
}

// The value `text` read as the row's kind, or its refusal.
bool read_value(Loop& loop, const OptionRow& row, const std::string& text, OptionValue& value) {
    value.given = true;
    value.text  = text;
    // blanks alone are no value either: a port or folder named " " is a typing slip
    if (text.find_first_not_of(" \t\n\r\v\f") == std::string::npos) {
        refuse(loop, row, got_text(text));
        return false;
    }
    if (row.word != nullptr && text == row.word) {
        value.word = true;
        return true;
    }
    switch (row.kind) {
    case ValueKind::number: return read_number(loop, row, text, value.number);
    case ValueKind::size: return read_size(loop, row, text, value.width, value.height);
    case ValueKind::color: {
        std::string digits = text;
        if (parse_hex_color(digits, value.color)) return true;
        refuse(loop, row, got_text(text));
        return false;
    }
    case ValueKind::text: break;
    }
    if (row.longest > 0 && text.size() > row.longest) {
        velumo::warning("'", row.name, "' '", shown(text), "' is longer than a name can be ( ", row.longest,
                        " bytes ). ", row.in_use(loop.options), ".");
        return false;
    }
    if (row.valid != nullptr && !row.valid(text)) {
        if (row.refused_for != nullptr) {
            refuse_with(loop, row, std::string("'") + row.name + "' " + quoted_value(text) + " " + row.refused_for);
        } else {
            refuse(loop, row, got_text(text));
        }
        return false;
    }
    return true;
}

// One option met at `args[index]`; `attached` is the value written after
// `=`. Takes the next argument as the value unless it is an option.
void read_option(Loop& loop, const OptionRow& row, const std::vector<std::string>& args, size_t& index,
                 const std::string* attached) {
    if (row.met != nullptr) row.met(loop.options);
    OptionValue value;
    if (row.form == OptionForm::flag) {
        row.store(loop.options, value);
        return;
    }
    std::string text;
    if (attached != nullptr) {
        text = *attached;
    } else if (index + 1 < args.size() && !starts_with(args[index + 1], "--")) {
        text = args[++index];
    } else if (row.form == OptionForm::value && index + 1 < args.size() && !is_option(args[index + 1])) {
        // `--fps --1`: no option either, so the refused value is said once, by its option
        refuse(loop, row, got_text(args[++index]));
        return;
    } else {
        if (row.form == OptionForm::optional_value) {
            row.store(loop.options, value);
            loop.taken(row);
        } else {
            const bool option_next = index + 1 < args.size();
            refuse(loop, row, option_next ? std::string(", got the option ") + quoted_value(args[index + 1]) : "");
        }
        return;
    }
    if (!read_value(loop, row, text, value)) return;
    row.store(loop.options, value);
    loop.taken(row);
}

// `--flag=value`, whose `=` is at `equal`
void refuse_flag_value(const std::string& name, const std::string& arg, size_t equal) {
    velumo::warning("'", name, "' takes no value, got ", quoted_value(arg.substr(equal + 1)), ". ignoring '",
                    shown(arg), "'.");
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
    Loop loop;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg   = args[i];
        const size_t       equal = starts_with(arg, "--") ? arg.find('=') : std::string::npos;
        const bool         with  = equal != std::string::npos;
        const OptionRow*   row   = find_option(with ? std::string_view(arg).substr(0, equal) : std::string_view(arg));
        if (row == nullptr) {
            // the help (read before the loop) is a flag as well
            const size_t help_equal = arg.find('=');
            const std::string help  = arg.substr(0, help_equal);
            if (help_equal != std::string::npos && (help == "--help" || help == "-h")) {
                refuse_flag_value(help, arg, help_equal);
            } else {
                velumo::warning("ignoring unknown argument '", shown(arg), "'");
            }
            continue;
        }
        if (with && row->form == OptionForm::flag) {
            refuse_flag_value(row->name, arg, equal);
            continue;
        }
        const std::string attached = with ? arg.substr(equal + 1) : std::string();
        read_option(loop, *row, args, i, with ? &attached : nullptr);
        if (loop.options.list_midi_ports) return loop.options;
    }

    // A value a benchmark or render needs and lacks: a run that needs it
    // cannot do its work, and is refused; any other run has no use for it.
    BenchmarkRequest& request = loop.options.benchmark;
    for (const MissingWork& missing : loop.missing) {
        // (--benchmark and --render-offline name the same project)
        if (!missing.row->in_use(loop.options).empty()) continue;
        const bool needed = request.enabled && missing.row->needed(request);
        if (needed && request.refusal.empty()) {
            request.refusal = missing.line + (request.offline ? ". nothing is rendered." : ". nothing is measured.");
        } else if (!needed) {
            velumo::warning(missing.line, ". ignoring it.");
        }
    }
    // only a render writes sound: a benchmark given a file for it says so
    // rather than leave the user looking for the file
    if (request.enabled && !request.offline && !request.out.empty()) {
        if (request.refusal.empty()) {
            velumo::warning("'--out' '", shown(request.out), "' is not used by a benchmark, which writes no sound. "
                            "ignoring it.");
        }
        request.out.clear();
    }
    return loop.options;
}

} // namespace tarnwick
