// The option loop: a table of command lines, each with the options it must
// produce and the exact warning lines, in order. A refused value is reported
// once, by its option, and is not read again as an argument of its own. A case lists only the
// fields it changes; every other field must keep its default.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "support/LogCapture.h"
#include "support/TestPaths.h"
#include "tarnwick/app/ArgumentParsers.h"
#include "tarnwick/app/CommandLine.h"
#include "SameStartupOptions.h"
#include "velumo/core/Color.h"

using namespace tarnwick;

namespace {

using Args = std::vector<std::string>;

// One row of the table. TableOfCommandLines passes `args` to the parser, applies `expect` to a
// fresh default record and compares both records, then compares the log. Rows are filled by
// position, so the order of these members is part of every row: a new member belongs at the end
// with a default of its own, as `console` has, or all rows must change.
struct Case {
    const char*                         name;
    // The program's own name is not among the arguments: the first element is already an option,
    // and a start without options is an empty list.
    Args                                args;
    // An empty function body is a claim too: after such a command line no compared field may
    // differ from its default, which is how a refused value is shown to leave no trace in the
    // record.
    std::function<void(StartupOptions&)> expect; // applied to a default record
    // Compared as a whole list, so number, order and wording all count. An empty list demands that
    // the parser gave no warning. The refusal of a benchmark or render does not belong here, since
    // it is stored in the record.
    std::vector<std::string>            warnings;
    // The default lets most rows leave this out, but the comparison is still made: a row without
    // it demands that nothing was printed to the console. Only rows that take `--fullscreen` or
    // `--swap-stereo` fill it.
    std::vector<std::string>            console = {};
};

// The argument is quoted as the log shows it, not as it was typed, so callers pass the shown form.
// A line feed goes in as `\x0A`, and the 100000 letters of the huge argument go in as their first
// 120 bytes followed by `… ( 100000 bytes )`.
std::string unknown(const std::string& arg) { return "ignoring unknown argument '" + arg + "'"; }

// the refusal of `-` as an output's name
std::string dash_line(const std::string& option) {
    // The text stops before its full stop because the ending depends on the run. Each row appends
    // its own: `. nothing is rendered.`, `. nothing is measured.`, `. ignoring it.` or, when an
    // earlier file stays in force, `. using 'r.json'.`
    return "'" + option + "' '-' is no name for standard output here ( `/dev/stdout` is; `./-` names a file called `-` )";
}

// the log lines without their time stamp and level tag
std::vector<std::string> messages(const std::vector<std::string>& lines) {
    // Gives one entry for each input line in the same order, so comparing the result with a row's
    // list also checks how many lines were logged.
    std::vector<std::string> out;
    for (const std::string& line : lines) {
        // The first separator is the one that counts, so a message may hold ` : ` itself: `tag : a
        // : b` becomes `a : b`. Searching from the end would cut such a message short.
        const size_t tag = line.find(" : ");
        // A line without the separator is kept whole instead of being dropped, so it still turns
        // up in the comparison and in the failure text. The 3 is the length of ` : `.
        out.push_back(tag == std::string::npos ? line : line.substr(tag + 3));
    }
    return out;
}

// Builds the table on the first call and returns the same one after that. Keeping it inside a
// function means that source_dir() runs when a test asks for the table, not while the program's
// static objects are still being set up.
const std::vector<Case>& cases() {
    // Static for two reasons: the rows' functions can name it without capturing it, and it
    // outlives the call that built them, which they need because they run later. It names a
    // project in the test data because `--project` takes only one that is there;
    // `/no/such.tarnwick` is refused further down.
    static const std::string tone =
        (velumo_test::source_dir() / "tests" / "data" / "tarnwick-projects" / "tone.tarnwick").string();
    // The number options share a pattern the rows repeat. A number outside the range is cut to the
    // nearer limit with a warning: `--buffer 4` gives 32 and `--buffer 16384` gives 8192. A text
    // that is no number, or a fraction where a whole number is needed, changes nothing: `--buffer
    // 64.5` keeps the default, while `2.5e2` is the whole number 250 and passes. The exceptions
    // are `--osc`, which refuses ports outside its range, and `--quit-after-frames`, which refuses
    // negative counts.
    static const std::vector<Case> table = {
        {"no arguments", {}, [](StartupOptions&) {}, {}},
        {"flags",
         {"--fullscreen", "--profile-frames", "--swap-stereo", "--second-window"},
         [](StartupOptions& o) {
             // Four flags are set but just two lines are expected on the console:
             // `--profile-frames` and `--second-window` are taken silently. The two lines come in
             // the order in which their flags were given.
             o.start_fullscreen      = true;
             o.profile_frames        = true;
             o.swap_stereo           = true;
             o.second_window_enabled = true;
         },
         {},
         {"starting in fullscreen mode", "swapping left and right output channels"}},
        {"window size with a capital X", {"--window-size=1280X720"},
         [](StartupOptions& o) {
             // The separator may be a small or a capital x. Both sides must be there: `x720` and
             // `1280x` in the rows below are refused as a whole, and the side that could be read
             // is not used.
             o.window_width  = 1280;
             o.window_height = 720;
         },
         {}},
        {"window size of six digits", {"--window-size=123456x100"}, [](StartupOptions&) {},
         {"'--window-size' expects 'WIDTHxHEIGHT', got '123456x100'. using 1920x1080."}},
        {"window size 0x100", {"--window-size=0x100"}, [](StartupOptions&) {},
         {"'--window-size' expects 'WIDTHxHEIGHT', got '0x100'. using 1920x1080."}},
        {"window size x720", {"--window-size=x720"}, [](StartupOptions&) {},
         {"'--window-size' expects 'WIDTHxHEIGHT', got 'x720'. using 1920x1080."}},
        {"window size 1280x", {"--window-size=1280x"}, [](StartupOptions&) {},
         {"'--window-size' expects 'WIDTHxHEIGHT', got '1280x'. using 1920x1080."}},
        {"window size above the largest side", {"--window-size=20000x500"},
         [](StartupOptions& o) {
             // Each side is cut on its own, so 20000x500 becomes 16384x500 and the shape of the
             // window is not kept. That holds for a size that could be read; 123456x100 above,
             // with six digits in one side, is refused and leaves the default 1920x1080.
             o.window_width  = 16384;
             o.window_height = 500;
         },
         {"'--window-size' 20000x500 is larger than 16384 pixels per side. using 16384x500."}},
        // every value follows its option after a blank or an `=`
        {"window size after a blank", {"--window-size", "800x600"},
         [](StartupOptions& o) {
             // The value is an element of its own here and must be consumed with its option. If it
             // were not, `800x600` would come round again as an unknown argument and add a
             // warning, which the empty list rules out.
             o.window_width  = 800;
             o.window_height = 600;
         },
         {}},
        {"buffer after =", {"--buffer=256"}, [](StartupOptions& o) { o.audio_buffer_size = 256; }, {}},
        {"a value that looks like an option, after =", {"--out=--seconds"},
         [](StartupOptions& o) { o.benchmark.out = "--seconds"; }, {}},
        // a flag takes no value: neither `yes` nor `0` is read as one
        {"a flag with a value", {"--fullscreen=yes"}, [](StartupOptions&) {},
         {"'--fullscreen' takes no value, got 'yes'. ignoring '--fullscreen=yes'."}},
        {"a flag with an empty value", {"--swap-stereo="}, [](StartupOptions&) {},
         {"'--swap-stereo' takes no value, got ''. ignoring '--swap-stereo='."}},
        // the help is a flag too, in its short form also
        {"help with a value", {"--help=1"}, [](StartupOptions&) {},
         {"'--help' takes no value, got '1'. ignoring '--help=1'."}},
        {"help with an empty value", {"--help="}, [](StartupOptions&) {},
         {"'--help' takes no value, got ''. ignoring '--help='."}},
        {"short help with a value", {"-h=yes"}, [](StartupOptions&) {},
         {"'-h' takes no value, got 'yes'. ignoring '-h=yes'."}},
        // after a blank, what begins with `--` but is no option is the option's refused value, said once
        {"fps then a dashed word", {"--fps", "--1"}, [](StartupOptions&) {},
         {"'--fps' expects frames per second, got '--1'. using the display refresh rate."}},
        {"fps then a dashed word, then a flag", {"--fps", "--1", "--profile-frames"},
         [](StartupOptions& o) { o.profile_frames = true; },
         {"'--fps' expects frames per second, got '--1'. using the display refresh rate."}},
        {"render offline then a dashed word", {"--render-offline", "--no-such"},
         [](StartupOptions& o) {
             // `--no-such` is no known option, so it is consumed as the value and refused, and no
             // unknown-argument line follows. The warnings stay empty because the refusal is kept
             // in the record. The run remains marked as enabled and offline, so that the refusal
             // is not mistaken for an ordinary start.
             o.benchmark.enabled = true;
             o.benchmark.offline = true;
             o.benchmark.refusal = "'--render-offline' expects a project folder, got '--no-such'. nothing is rendered.";
         },
         {}},
        // an optional value may be left out: what follows is an argument of its own
        {"osc then a dashed word", {"--osc", "--no-such"},
         [](StartupOptions& o) {
             // `--osc` is complete without a value, so the dashed word is not its refused value:
             // OSC is switched on and the word gets its own unknown-argument line. Compare `--fps
             // --1` above, where a value is required and the word is used up.
             o.osc_option_given = true;
             o.osc_option_on    = true;
         },
         {unknown("--no-such")}},
        // blanks alone are no value, as an empty one is
        {"midi clock out of blanks", {"--midi-clock-out", "   "}, [](StartupOptions&) {},
         {"'--midi-clock-out' expects a port or `off`, got '   '. using the remembered setting."}},
        {"resource path of a blank", {"--resource-path", " "}, [](StartupOptions&) {},
         {"'--resource-path' expects a folder, got ' '. using the default folder."}},
        {"osc host of blanks after =", {"--osc-host=  "}, [](StartupOptions&) {},
         {"'--osc-host' expects an address, got '  '. using the remembered one."}},
        {"theme of a line feed", {"--theme", "\n"}, [](StartupOptions&) {},
         {"'--theme' expects a name, got '\\x0A'. using the built-in theme."}},
        {"buffer of blanks", {"--buffer", " "}, [](StartupOptions&) {},
         {"'--buffer' expects a number of frames, got ' '. using the device's default."}},
        {"render offline with an out of blanks", {"--render-offline", "p.tarnwick", "--out", " "},
         [](StartupOptions& o) {
             // Blanks given to `--out` refuse the whole render although the project is fine. The
             // project stays in the record and `out` keeps its default, so a caller must look at
             // `refusal` before using the other fields.
             o.benchmark.enabled = true;
             o.benchmark.offline = true;
             o.benchmark.project = "p.tarnwick";
             o.benchmark.refusal = "'--out' expects a file, got ' '. nothing is rendered.";
         },
         {}},
        {"background without #", {"--background-color=ff0000"},
         [](StartupOptions& o) {
             // The digits are read in pairs as red, green and blue: `ff0000` is 255, 0, 0. Six
             // digits carry no alpha, so it is always 255 here. The second field records that the
             // colour came from the command line, and it must stay unset when the colour is
             // refused, as in the row of eight digits.
             o.scene_background       = velumo::color_pack_bytes(255, 0, 0, 255);
             o.background_from_option = true;
         },
         {}},
        {"foreground with #", {"--foreground-color=#00Ff80"},
         [](StartupOptions& o) {
             // The `#` is optional and the case of the digits does not matter: `00`, `Ff`, `80`
             // give 0, 255, 128.
             o.scene_foreground       = velumo::color_pack_bytes(0, 255, 128, 255);
             o.foreground_from_option = true;
         },
         {}},
        {"background of eight digits", {"--background-color=#ff0000aa"}, [](StartupOptions&) {},
         {"'--background-color' expects '#RRGGBB', got '#ff0000aa'. using the theme's."}},
        {"invalid second window size still enables it", {"--second-window-size=big"},
         [](StartupOptions& o) { o.second_window_enabled = true; },
         {"'--second-window-size' expects 'WIDTHxHEIGHT', got 'big'. using 960x540."}},
        {"second window size", {"--second-window-size=640x480"},
         [](StartupOptions& o) {
             // Giving a size is enough to switch the second window on. The row above shows that
             // this holds even for a size that cannot be read, where only the fallback 960x540 is
             // announced.
             o.second_window_enabled = true;
             o.second_window_width   = 640;
             o.second_window_height  = 480;
         },
         {}},
        {"second window fullscreen alone", {"--second-window-fullscreen"},
         [](StartupOptions& o) {
             // The display number is optional, and 1 stands in for it. The option also enables the
             // window, so `--second-window` need not be given as well.
             o.second_window_enabled = true;
             o.second_window_display = 1;
         },
         {}},
        {"second window fullscreen on display 2", {"--second-window-fullscreen", "2"},
         [](StartupOptions& o) {
             o.second_window_enabled = true;
             o.second_window_display = 2;
         },
         {}},
        {"second window fullscreen then a word", {"--second-window-fullscreen", "left"},
         [](StartupOptions& o) {
             // A plain word is taken as the display number and refused, so it is not reported
             // again as an unknown argument. Unlike a refused `--osc` value, which leaves every
             // OSC field alone, the option still takes effect, with display 1.
             o.second_window_enabled = true;
             o.second_window_display = 1;
         },
         {"'--second-window-fullscreen' expects a display number ( 0 … 99 ), got 'left'. using display 1."}},
        {"second window display out of range", {"--second-window-fullscreen", "1234567890"},
         [](StartupOptions& o) {
             // A number too large for a display is not cut to 99 but handled like a word, with
             // display 1 as the fallback. A cut would pick a display nobody asked for.
             o.second_window_enabled = true;
             o.second_window_display = 1;
         },
         {"'--second-window-fullscreen' expects a display number ( 0 … 99 ), got '1234567890'. using display 1."}},
        {"theme and project", {"--theme", "night", "--project", tone},
         [](StartupOptions& o) {
             // The theme's name is stored as typed, and the full path of the project is stored
             // unchanged. Neither option reports anything when its value is accepted.
             o.theme_name      = "night";
             o.startup_project = tone;
         },
         {}},
        {"project before an option names no project", {"--project", "--fullscreen"},
         [](StartupOptions& o) { o.start_fullscreen = true; },
         {"'--project' expects a project folder, got the option '--fullscreen'. starting untitled."},
         {"starting in fullscreen mode"}},
        {"project of an empty name", {"--project", ""}, [](StartupOptions&) {},
         {"'--project' expects a project folder, got ''. starting untitled."}},
        // a project that is not there leaves the one named before it, which opens
        {"project given again, not a project", {"--project", tone, "--project", "/no/such.tarnwick"},
         [](StartupOptions& o) { o.startup_project = tone; },
         {"'--project' expects a project folder, got '/no/such.tarnwick'. opening '" + tone + "'."}},
        {"theme without a name", {"--theme"}, [](StartupOptions&) {},
         {"'--theme' expects a name. using the built-in theme."}},
        {"project without a folder", {"--project"}, [](StartupOptions&) {},
         {"'--project' expects a project folder. starting untitled."}},
        {"quit after 0 frames is off, taken silently", {"--quit-after-frames", "0"}, [](StartupOptions&) {}, {}},
        {"quit after 120 frames", {"--quit-after-frames", "120"},
         [](StartupOptions& o) { o.quit_after_frames = 120; }, {}},
        {"quit after a ten-digit number", {"--quit-after-frames", "1234567890"},
         [](StartupOptions& o) { o.quit_after_frames = 999999999; },
         {"'--quit-after-frames' 1234567890 is out of range ( 0 … 999999999 ). using 999999999."}},
        {"quit after 1e2 frames", {"--quit-after-frames", "1e2"}, [](StartupOptions& o) { o.quit_after_frames = 100; },
         {}},
        // a negative count is refused, not cut to 0, which would mean never
        {"quit after -5 frames is refused", {"--quit-after-frames", "-5"}, [](StartupOptions&) {},
         {"'--quit-after-frames' expects a number of frames ( 0 is off ), got '-5'. the run does not quit by itself."}},
        {"quit after -5 frames keeps an earlier count", {"--quit-after-frames", "120", "--quit-after-frames", "-5"},
         [](StartupOptions& o) { o.quit_after_frames = 120; },
         {"'--quit-after-frames' expects a number of frames ( 0 is off ), got '-5'. quitting after 120 frames."}},
        {"quit after 2.5 frames", {"--quit-after-frames", "2.5"}, [](StartupOptions&) {},
         {"'--quit-after-frames' expects a number of frames ( 0 is off ), got '2.5'. the run does not quit by itself."}},
        {"quit after frames then an option", {"--quit-after-frames", "--swap-stereo"},
         [](StartupOptions& o) { o.swap_stereo = true; },
         {"'--quit-after-frames' expects a number of frames ( 0 is off ), got the option '--swap-stereo'. the run does "
          "not quit by itself."},
         {"swapping left and right output channels"}},
        {"benchmark", {"--benchmark", "p.tarnwick", "--seconds", "3", "--report", "r.json"},
         [](StartupOptions& o) {
             // `offline` is not set here: it is the one field that tells a measured run from a
             // render, since both use the same `benchmark` record and both set `enabled`.
             o.benchmark.enabled = true;
             o.benchmark.project = "p.tarnwick";
             o.benchmark.seconds = 3.0f;
             o.benchmark.report  = "r.json";
         },
         {}},
        {"render offline", {"--render-offline", "p.tarnwick", "--out", "o.wav"},
         [](StartupOptions& o) {
             // `--render-offline` sets `enabled` as well as `offline`. Code that asks only for
             // `enabled` therefore sees both kinds of run.
             o.benchmark.enabled = true;
             o.benchmark.offline = true;
             o.benchmark.project = "p.tarnwick";
             o.benchmark.out     = "o.wav";
         },
         {}},
        // A benchmark or render that cannot do its work is refused: its one
        // line is kept for the arguments hook, which ends the run with it.
        {"benchmark without a project", {"--benchmark"},
         [](StartupOptions& o) {
             // `enabled` is set although no project was named. Without it the mistake would look
             // like a normal start and the window would have no reason to stay closed.
             o.benchmark.enabled = true;
             o.benchmark.refusal = "'--benchmark' expects a project folder. nothing is measured.";
         },
         {}},
        {"benchmark before an option names no project", {"--benchmark", "--seconds", "5"},
         [](StartupOptions& o) {
             // A known option keeps its own meaning when it follows one that lacks its value:
             // `--seconds` is named in the refusal but is still read, and its 5 arrives in the
             // record. An unknown dashed word in the same place would have been consumed, as in
             // the row with `--no-such`.
             o.benchmark.enabled = true;
             o.benchmark.seconds = 5.0f;
             o.benchmark.refusal = "'--benchmark' expects a project folder, got the option '--seconds'. nothing is "
                                   "measured.";
         },
         {}},
        {"an empty benchmark, then a render of a project", {"--benchmark", "", "--render-offline", "p.tarnwick"},
         [](StartupOptions& o) {
             // The missing project of `--benchmark` is no longer a fault once `--render-offline`
             // names one, so `refusal` must be empty at the end. `offline` is set by the second
             // option, and the project serves the run as a whole.
             o.benchmark.enabled = true;
             o.benchmark.offline = true;
             o.benchmark.project = "p.tarnwick";
         },
         {}},
        {"benchmark of an empty name", {"--benchmark", ""},
         [](StartupOptions& o) {
             o.benchmark.enabled = true;
             o.benchmark.refusal = "'--benchmark' expects a project folder, got ''. nothing is measured.";
         },
         {}},
        {"render offline at the end", {"--seconds", "2", "--render-offline"},
         [](StartupOptions& o) {
             // `--render-offline` stands last with nothing after it, so the refusal names no
             // received text. The seconds read before it remain in the record: a refusal does not
             // reset what was already taken.
             o.benchmark.enabled = true;
             o.benchmark.offline = true;
             o.benchmark.seconds = 2.0f;
             o.benchmark.refusal = "'--render-offline' expects a project folder. nothing is rendered.";
         },
         {}},
        {"render offline with an empty out", {"--render-offline", "p.tarnwick", "--out", ""},
         [](StartupOptions& o) {
             // An empty text and a missing one are both refused, but worded differently: here the
             // line says `got ''`, while in the next row, where `--out` is the last argument, it
             // ends after `expects a file`.
             o.benchmark.enabled = true;
             o.benchmark.offline = true;
             o.benchmark.project = "p.tarnwick";
             o.benchmark.refusal = "'--out' expects a file, got ''. nothing is rendered.";
         },
         {}},
        {"render offline with an out at the end", {"--render-offline", "p.tarnwick", "--out"},
         [](StartupOptions& o) {
             o.benchmark.enabled = true;
             o.benchmark.offline = true;
             o.benchmark.project = "p.tarnwick";
             o.benchmark.refusal = "'--out' expects a file. nothing is rendered.";
         },
         {}},
        {"render offline with an empty report", {"--report", "", "--render-offline", "p.tarnwick"},
         [](StartupOptions& o) {
             // The empty `--report` comes before the option that makes the run a render, yet its
             // line ends with `nothing is rendered`. The wording depends on the kind of run, which
             // is known only after later arguments have been read, so it cannot be settled when
             // `--report` is met.
             o.benchmark.enabled = true;
             o.benchmark.offline = true;
             o.benchmark.project = "p.tarnwick";
             o.benchmark.refusal = "'--report' expects a file, got ''. nothing is rendered.";
         },
         {}},
        {"benchmark with an empty report", {"--benchmark", "p.tarnwick", "--report", ""},
         [](StartupOptions& o) {
             // The same fault as in the row above, but in a measured run: only the ending changes,
             // to `nothing is measured`.
             o.benchmark.enabled = true;
             o.benchmark.project = "p.tarnwick";
             o.benchmark.refusal = "'--report' expects a file, got ''. nothing is measured.";
         },
         {}},
        {"an empty report given again names the file", {"--benchmark", "p.tarnwick", "--report", "", "--report", "r.json"},
         [](StartupOptions& o) {
             // A later usable value clears the earlier fault, so neither a refusal nor a warning
             // is left. The fault of a file option must therefore be held back until the whole
             // command line has been read.
             o.benchmark.enabled = true;
             o.benchmark.project = "p.tarnwick";
             o.benchmark.report  = "r.json";
         },
         {}},
        // a benchmark writes no WAV, and a run without either has no use for the files
        {"benchmark with an empty out", {"--benchmark", "p.tarnwick", "--out", ""},
         [](StartupOptions& o) {
             // The bad value concerns a file this run would not write, so the benchmark goes
             // ahead: the line is a warning, and `refusal` stays empty.
             o.benchmark.enabled = true;
             o.benchmark.project = "p.tarnwick";
         },
         {"'--out' expects a file, got ''. ignoring it."}},
        {"benchmark with an out", {"--out", "o.wav", "--benchmark", "p.tarnwick"},
         [](StartupOptions& o) {
             // `--out` was given a usable name, but `out` must still be at its default in the
             // result. As `--out` comes first here, the name can be discarded only once
             // `--benchmark` has been seen.
             o.benchmark.enabled = true;
             o.benchmark.project = "p.tarnwick";
         },
         {"'--out' 'o.wav' is not used by a benchmark, which writes no sound. ignoring it."}},
        // `-` is no shorthand for standard output to the system, which would make a file named `-`:
        // every option that names an output refuses it, as a value it cannot use
        {"render offline to -", {"--render-offline", "p.tarnwick", "--out", "-"},
         [](StartupOptions& o) {
             // The dash follows after a blank and is still the value of `--out`: a single `-` is
             // not taken for an option. The next row gives it after `=` and must end in the same
             // record.
             o.benchmark.enabled = true;
             o.benchmark.offline = true;
             o.benchmark.project = "p.tarnwick";
             o.benchmark.refusal = dash_line("--out") + ". nothing is rendered.";
         },
         {}},
        {"render offline to --out=-", {"--render-offline", "p.tarnwick", "--out=-"},
         [](StartupOptions& o) {
             o.benchmark.enabled = true;
             o.benchmark.offline = true;
             o.benchmark.project = "p.tarnwick";
             o.benchmark.refusal = dash_line("--out") + ". nothing is rendered.";
         },
         {}},
        {"render offline with its report to -", {"--render-offline", "p.tarnwick", "--out", "o.wav", "--report", "-"},
         [](StartupOptions& o) {
             // `out` keeps its valid name although the report is refused. The two files are judged
             // separately, and one fault is enough to stop the render.
             o.benchmark.enabled = true;
             o.benchmark.offline = true;
             o.benchmark.project = "p.tarnwick";
             o.benchmark.out     = "o.wav";
             o.benchmark.refusal = dash_line("--report") + ". nothing is rendered.";
         },
         {}},
        {"benchmark with its report to -", {"--benchmark", "p.tarnwick", "--report", "-"},
         [](StartupOptions& o) {
             o.benchmark.enabled = true;
             o.benchmark.project = "p.tarnwick";
             o.benchmark.refusal = dash_line("--report") + ". nothing is measured.";
         },
         {}},
        {"a report to - after a file keeps the file", {"--benchmark", "p.tarnwick", "--report", "r.json", "--report", "-"},
         [](StartupOptions& o) {
             // The second value is refused but the first is still usable, so the benchmark can do
             // its work. That makes this a warning that names the file in force, where the row
             // above, with no earlier file, refuses the run.
             o.benchmark.enabled = true;
             o.benchmark.project = "p.tarnwick";
             o.benchmark.report  = "r.json";
         },
         {dash_line("--report") + ". using 'r.json'."}},
        {"a benchmark's out to -", {"--benchmark", "p.tarnwick", "--out", "-"},
         [](StartupOptions& o) {
             // Same outcome as an empty `--out` in a benchmark: the dash would matter only to a
             // render, so it costs a warning and not the run.
             o.benchmark.enabled = true;
             o.benchmark.project = "p.tarnwick";
         },
         {dash_line("--out") + ". ignoring it."}},
        {"out and report to - without a run", {"--out", "-", "--report", "-"}, [](StartupOptions&) {},
         {dash_line("--out") + ". ignoring it.", dash_line("--report") + ". ignoring it."}},
        {"a file named - in the current folder", {"--render-offline", "p.tarnwick", "--out", "./-", "--report", "./-.json"},
         [](StartupOptions& o) {
             // Only the bare `-` is refused. A name that merely contains one passes, and it is
             // stored with its `./`, not shortened; shortening it would turn `./-` back into the
             // refused form.
             o.benchmark.enabled = true;
             o.benchmark.offline = true;
             o.benchmark.project = "p.tarnwick";
             o.benchmark.out     = "./-";
             o.benchmark.report  = "./-.json";
         },
         {}},
        {"out without a file", {"--out"}, [](StartupOptions&) {}, {"'--out' expects a file. ignoring it."}},
        {"an empty report without a benchmark", {"--report", ""}, [](StartupOptions&) {},
         {"'--report' expects a file, got ''. ignoring it."}},
        {"seconds 0", {"--seconds", "0"}, [](StartupOptions& o) { o.benchmark.seconds = 0.001f; },
         {"'--seconds' 0 is out of range ( 0.001 … 86400 ). using 0.001."}},
        {"seconds above a day", {"--seconds", "100000"},
         [](StartupOptions& o) { o.benchmark.seconds = 86400.0f; },
         {"'--seconds' 100000 is out of range ( 0.001 … 86400 ). using 86400."}},
        {"seconds 0.001, the least", {"--seconds", "0.001"}, [](StartupOptions& o) { o.benchmark.seconds = 0.001f; },
         {}},
        {"seconds 0.1", {"--seconds", "0.1"}, [](StartupOptions& o) { o.benchmark.seconds = 0.1f; }, {}},
        {"seconds 2.", {"--seconds", "2."}, [](StartupOptions& o) { o.benchmark.seconds = 2.0f; }, {}},
        {"seconds below a millisecond", {"--seconds", "0.0001"},
         [](StartupOptions& o) { o.benchmark.seconds = 0.001f; },
         {"'--seconds' 0.0001 is out of range ( 0.001 … 86400 ). using 0.001."}},
        {"seconds negative", {"--seconds", "-1"}, [](StartupOptions& o) { o.benchmark.seconds = 0.001f; },
         {"'--seconds' -1 is out of range ( 0.001 … 86400 ). using 0.001."}},
        {"seconds with an exponent", {"--seconds", "1e3"}, [](StartupOptions& o) { o.benchmark.seconds = 1000.0f; },
         {}},
        {"seconds 1e-1", {"--seconds", "1e-1"}, [](StartupOptions& o) { o.benchmark.seconds = 0.1f; }, {}},
        {"seconds as a word", {"--seconds", "ten"}, [](StartupOptions&) {},
         {"'--seconds' expects a number of seconds, got 'ten'. using 10."}},
        {"buffer then a word", {"--buffer", "big"}, [](StartupOptions&) {},
         {"'--buffer' expects a number of frames, got 'big'. using the device's default."}},
        {"buffer -1", {"--buffer", "-1"}, [](StartupOptions& o) { o.audio_buffer_size = 32; },
         {"'--buffer' -1 is out of range ( 32 … 8192 ). using 32."}},
        {"buffer then an option", {"--buffer", "--swap-stereo"}, [](StartupOptions& o) { o.swap_stereo = true; },
         {"'--buffer' expects a number of frames, got the option '--swap-stereo'. using the device's default."},
         {"swapping left and right output channels"}},
        {"buffer 0 is cut and warned once", {"--buffer", "0"}, [](StartupOptions& o) { o.audio_buffer_size = 32; },
         {"'--buffer' 0 is out of range ( 32 … 8192 ). using 32."}},
        {"buffer too small", {"--buffer", "4"}, [](StartupOptions& o) { o.audio_buffer_size = 32; },
         {"'--buffer' 4 is out of range ( 32 … 8192 ). using 32."}},
        {"buffer of twenty digits", {"--buffer", "99999999999999999999"},
         [](StartupOptions& o) { o.audio_buffer_size = 8192; },
         {"'--buffer' 99999999999999999999 is out of range ( 32 … 8192 ). using 8192."}},
        {"buffer 16384, above what the device runs", {"--buffer", "16384"},
         [](StartupOptions& o) { o.audio_buffer_size = 8192; },
         {"'--buffer' 16384 is out of range ( 32 … 8192 ). using 8192."}},
        {"buffer 2.5e2", {"--buffer", "2.5e2"}, [](StartupOptions& o) { o.audio_buffer_size = 250; }, {}},
        {"buffer 64.5", {"--buffer", "64.5"}, [](StartupOptions&) {},
         {"'--buffer' expects a number of frames, got '64.5'. using the device's default."}},
        {"buffer 256", {"--buffer", "256"}, [](StartupOptions& o) { o.audio_buffer_size = 256; }, {}},
        {"buffer without a value", {"--buffer"}, [](StartupOptions&) {},
         {"'--buffer' expects a number of frames. using the device's default."}},
        {"sample rate 48000", {"--sample-rate", "48000"}, [](StartupOptions& o) { o.audio_sample_rate = 48000; }, {}},
        {"sample rate too high", {"--sample-rate", "999999999"},
         [](StartupOptions& o) { o.audio_sample_rate = 192000; },
         {"'--sample-rate' 999999999 is out of range ( 11025 … 192000 ). using 192000."}},
        {"sample rate of ten digits", {"--sample-rate", "1000000000"},
         [](StartupOptions& o) { o.audio_sample_rate = 192000; },
         {"'--sample-rate' 1000000000 is out of range ( 11025 … 192000 ). using 192000."}},
        {"sample rate of thirty digits", {"--sample-rate", "123456789012345678901234567890"},
         [](StartupOptions& o) { o.audio_sample_rate = 192000; },
         {"'--sample-rate' 123456789012345678901234567890 is out of range ( 11025 … 192000 ). using 192000."}},
        {"sample rate 1e99", {"--sample-rate", "1e99"}, [](StartupOptions& o) { o.audio_sample_rate = 192000; },
         {"'--sample-rate' 1e99 is out of range ( 11025 … 192000 ). using 192000."}},
        {"sample rate 384000, above what the device runs", {"--sample-rate", "384000"},
         [](StartupOptions& o) { o.audio_sample_rate = 192000; },
         {"'--sample-rate' 384000 is out of range ( 11025 … 192000 ). using 192000."}},
        {"sample rate too low", {"--sample-rate", "1"}, [](StartupOptions& o) { o.audio_sample_rate = 11025; },
         {"'--sample-rate' 1 is out of range ( 11025 … 192000 ). using 11025."}},
        {"sample rate 8000, below what the device runs", {"--sample-rate", "8000"},
         [](StartupOptions& o) { o.audio_sample_rate = 11025; },
         {"'--sample-rate' 8000 is out of range ( 11025 … 192000 ). using 11025."}},
        {"sample rate -5", {"--sample-rate", "-5"}, [](StartupOptions& o) { o.audio_sample_rate = 11025; },
         {"'--sample-rate' -5 is out of range ( 11025 … 192000 ). using 11025."}},
        {"sample rate 4.8e4", {"--sample-rate", "4.8e4"}, [](StartupOptions& o) { o.audio_sample_rate = 48000; },
         {}},
        {"sample rate 1e999, beyond any number", {"--sample-rate", "1e999"}, [](StartupOptions&) {},
         {"'--sample-rate' expects a rate in Hz, got '1e999'. using the default ( the device's, 44100 offline )."}},
        {"fps 30", {"--fps", "30"}, [](StartupOptions& o) { o.frame_rate_cap = 30; }, {}},
        {"fps 0", {"--fps", "0"}, [](StartupOptions& o) { o.frame_rate_cap = 1; },
         {"'--fps' 0 is out of range ( 1 … 1000 ). using 1."}},
        {"fps 1e10", {"--fps", "1e10"}, [](StartupOptions& o) { o.frame_rate_cap = 1000; },
         {"'--fps' 1e10 is out of range ( 1 … 1000 ). using 1000."}},
        {"fps inf", {"--fps", "inf"}, [](StartupOptions&) {},
         {"'--fps' expects frames per second, got 'inf'. using the display refresh rate."}},
        {"scene density 2", {"--scene-density", "2"}, [](StartupOptions& o) { o.scene_density = 2; }, {}},
        {"scene density 64", {"--scene-density", "64"}, [](StartupOptions& o) { o.scene_density = 8; },
         {"'--scene-density' 64 is out of range ( 1 … 8 ). using 8."}},
        {"scene density 1.5", {"--scene-density", "1.5"}, [](StartupOptions&) {},
         {"'--scene-density' expects a pixel density, got '1.5'. using native."}},
        {"scene density 1e30", {"--scene-density", "1e30"}, [](StartupOptions& o) { o.scene_density = 8; },
         {"'--scene-density' 1e30 is out of range ( 1 … 8 ). using 8."}},
        {"scene density -5", {"--scene-density", "-5"}, [](StartupOptions& o) { o.scene_density = 1; },
         {"'--scene-density' -5 is out of range ( 1 … 8 ). using 1."}},
        {"midi clock out then fullscreen", {"--midi-clock-out", "--fullscreen"},
         [](StartupOptions& o) {
             // An empty text in this field means that the option was given without a port. An
             // empty port typed as an argument is something else: a row further down refuses it
             // and leaves the default, so the two must not be merged. `--fullscreen` is not
             // consumed as a port and takes effect.
             o.midi_clock_out_option = "";
             o.start_fullscreen      = true;
         },
         {},
         {"starting in fullscreen mode"}},
        {"midi clock out off", {"--midi-clock-out", "off"},
         [](StartupOptions& o) { o.midi_clock_out_option = "off"; }, {}},
        {"midi clock out twice: the last wins", {"--midi-clock-out", "Synth 1", "--midi-clock-out"},
         [](StartupOptions& o) { o.midi_clock_out_option = ""; }, {}},
        {"midi offset 250", {"--midi-offset", "250"}, [](StartupOptions& o) { o.midi_offset_option = 100.0f; },
         {"'--midi-offset' 250 is out of range ( -100 … 100 ). using 100."}},
        {"midi offset 1e10", {"--midi-offset", "1e10"}, [](StartupOptions& o) { o.midi_offset_option = 100.0f; },
         {"'--midi-offset' 1e10 is out of range ( -100 … 100 ). using 100."}},
        {"midi offset -1e10", {"--midi-offset", "-1e10"},
         [](StartupOptions& o) { o.midi_offset_option = -100.0f; },
         {"'--midi-offset' -1e10 is out of range ( -100 … 100 ). using -100."}},
        {"midi offset -12.5", {"--midi-offset", "-12.5"}, [](StartupOptions& o) { o.midi_offset_option = -12.5f; },
         {}},
        {"midi offset 5ms", {"--midi-offset", "5ms"}, [](StartupOptions&) {},
         {"'--midi-offset' expects milliseconds, got '5ms'. using the remembered offset."}},
        {"midi offset inf", {"--midi-offset", "inf"}, [](StartupOptions&) {},
         {"'--midi-offset' expects milliseconds, got 'inf'. using the remembered offset."}},
        {"midi offset then an option", {"--midi-offset", "--fullscreen"},
         [](StartupOptions& o) { o.start_fullscreen = true; },
         {"'--midi-offset' expects milliseconds, got the option '--fullscreen'. using the remembered offset."},
         {"starting in fullscreen mode"}},
        {"midi offset at the end", {"--midi-offset"}, [](StartupOptions&) {},
         {"'--midi-offset' expects milliseconds. using the remembered offset."}},
        {"osc alone", {"--osc"},
         [](StartupOptions& o) {
             // Two fields are needed because `--osc off` is also an answer: that row sets only the
             // first. With a single flag, `off` could not be told from a command line without
             // `--osc`. The port keeps its default, as none was named.
             o.osc_option_given = true;
             o.osc_option_on    = true;
         },
         {}},
        {"osc off", {"--osc", "off"}, [](StartupOptions& o) { o.osc_option_given = true; }, {}},
        {"osc 9000", {"--osc", "9000"},
         [](StartupOptions& o) {
             // A port also switches OSC on, so all three fields change together. A port outside 1
             // … 65535 changes none of them, not even the first.
             o.osc_option_given = true;
             o.osc_option_on    = true;
             o.osc_port_option  = 9000;
         },
         {}},
        {"osc 70000", {"--osc", "70000"}, [](StartupOptions&) {},
         {"'--osc' expects a port ( 1 … 65535 ) or `off`, got '70000'. using the remembered setting."}},
        {"osc 9e3", {"--osc", "9e3"},
         [](StartupOptions& o) {
             // The port goes by the number's value and not by its spelling: 9e3 is 9000, a whole
             // number within the range.
             o.osc_option_given = true;
             o.osc_option_on    = true;
             o.osc_port_option  = 9000;
         },
         {}},
        {"osc 0", {"--osc", "0"}, [](StartupOptions&) {},
         {"'--osc' expects a port ( 1 … 65535 ) or `off`, got '0'. using the remembered setting."}},
        {"osc -1", {"--osc", "-1"}, [](StartupOptions&) {},
         {"'--osc' expects a port ( 1 … 65535 ) or `off`, got '-1'. using the remembered setting."}},
        {"osc then an option", {"--osc", "--swap-stereo"},
         [](StartupOptions& o) {
             // The known option after `--osc` is not taken for a port. OSC is switched on without
             // one, and the flag is handled as if it stood alone.
             o.osc_option_given = true;
             o.osc_option_on    = true;
             o.swap_stereo      = true;
         },
         {},
         {"swapping left and right output channels"}},
        {"osc host", {"--osc-host", "0.0.0.0"}, [](StartupOptions& o) { o.osc_host_option = "0.0.0.0"; }, {}},
        {"osc host missing", {"--osc-host"}, [](StartupOptions&) {},
         {"'--osc-host' expects an address. using the remembered one."}},
        {"osc host longer than a host name", {"--osc-host", std::string(100000, 'h')}, [](StartupOptions&) {},
         {"'--osc-host' '" + std::string(120, 'h') +
          "… ( 100000 bytes )' is longer than a name can be ( 253 bytes ). using the remembered one."}},
        {"osc host of 253 bytes", {"--osc-host", std::string(253, 'h')},
         [](StartupOptions& o) { o.osc_host_option = std::string(253, 'h'); }, {}},
        {"theme longer than a file name", {"--theme", std::string(100000, 't')}, [](StartupOptions&) {},
         {"'--theme' '" + std::string(120, 't') +
          "… ( 100000 bytes )' is longer than a name can be ( 250 bytes ). using the built-in theme."}},
        {"a huge unknown argument", {std::string(100000, 'u')}, [](StartupOptions&) {},
         {unknown(std::string(120, 'u') + "… ( 100000 bytes )")}},
        {"a long number", {"--buffer", "1" + std::string(299, '0')},
         [](StartupOptions& o) { o.audio_buffer_size = 8192; },
         {"'--buffer' 1" + std::string(119, '0') + "… ( 300 bytes ) is out of range ( 32 … 8192 ). using 8192."}},
        {"a number beyond a double", {"--buffer", std::string(100000, '9')}, [](StartupOptions&) {},
         {"'--buffer' expects a number of frames, got '" + std::string(120, '9') +
          "… ( 100000 bytes )'. using the device's default."}},
        {"a huge size", {"--window-size=" + std::string(100000, 'x')}, [](StartupOptions&) {},
         {"'--window-size' expects 'WIDTHxHEIGHT', got '" + std::string(120, 'x') +
          "… ( 100000 bytes )'. using 1920x1080."}},
        {"midi clock out with a port", {"--midi-clock-out", "Synth 1"},
         [](StartupOptions& o) { o.midi_clock_out_option = "Synth 1"; }, {}},
        // an empty port is no port: it does not switch the clock on
        {"midi clock out of an empty port", {"--midi-clock-out", ""}, [](StartupOptions&) {},
         {"'--midi-clock-out' expects a port or `off`, got ''. using the remembered setting."}},
        {"resource path", {"--resource-path", "/tmp/r"}, [](StartupOptions& o) { o.resource_folder = "/tmp/r"; }, {}},
        {"resource path missing", {"--resource-path"}, [](StartupOptions&) {},
         {"'--resource-path' expects a folder. using the default folder."}},
        {"list midi ports after an invalid size stops there",
         {"--window-size=5", "--list-midi-ports", "--fullscreen", "--nonsense"},
         [](StartupOptions& o) { o.list_midi_ports = true; },
         {"'--window-size' expects 'WIDTHxHEIGHT', got '5'. using 1920x1080."}},
        // A value refused after a valid one leaves the valid one, and the line says so.
        {"window size given again, invalid", {"--window-size=1280x720", "--window-size=bad"},
         [](StartupOptions& o) {
             // The fallback named in the warning is the size in force, 1280x720, and not the
             // built-in 1920x1080 that the same mistake names when no valid size came before it.
             o.window_width  = 1280;
             o.window_height = 720;
         },
         {"'--window-size' expects 'WIDTHxHEIGHT', got 'bad'. using 1280x720."}},
        {"second window size given again, invalid", {"--second-window-size=640x480", "--second-window-size=0x0"},
         [](StartupOptions& o) {
             // Here the refused value is `0x0`: it has the right form, but a side of 0 is no size.
             // It is not cut up to a least size, as a buffer of 0 is.
             o.second_window_enabled = true;
             o.second_window_width   = 640;
             o.second_window_height  = 480;
         },
         {"'--second-window-size' expects 'WIDTHxHEIGHT', got '0x0'. using 640x480."}},
        {"background given again, invalid", {"--background-color=#FF0080", "--background-color=nope"},
         [](StartupOptions& o) {
             // The warning shows the kept colour in small letters with a `#`, although `#FF0080`
             // was typed. The source flag stays set, because the colour in force still comes from
             // the command line.
             o.scene_background       = velumo::color_pack_bytes(255, 0, 128, 255);
             o.background_from_option = true;
         },
         {"'--background-color' expects '#RRGGBB', got 'nope'. using #ff0080."}},
        {"foreground given again, invalid", {"--foreground-color=000000", "--foreground-color="},
         [](StartupOptions& o) {
             // Black given as an option is a real choice even though its red, green and blue are
             // all 0: the flag tells it apart, and the warning names it as `#000000`, with the `#`
             // that was not typed.
             o.scene_foreground       = velumo::color_pack_bytes(0, 0, 0, 255);
             o.foreground_from_option = true;
         },
         {"'--foreground-color' expects '#RRGGBB', got ''. using #000000."}},
        {"theme given again, too long", {"--theme", "night", "--theme", std::string(300, 't')},
         [](StartupOptions& o) { o.theme_name = "night"; },
         {"'--theme' '" + std::string(120, 't') +
          "… ( 300 bytes )' is longer than a name can be ( 250 bytes ). using 'night'."}},
        {"project given again, missing", {"--project", tone, "--project"},
         [](StartupOptions& o) { o.startup_project = tone; },
         {"'--project' expects a project folder. opening '" + tone + "'."}},
        {"seconds given again, invalid", {"--seconds", "3", "--seconds", "x"},
         [](StartupOptions& o) { o.benchmark.seconds = 3.0f; },
         {"'--seconds' expects a number of seconds, got 'x'. using 3."}},
        {"buffer given again, invalid", {"--buffer", "256", "--buffer", "x"},
         [](StartupOptions& o) { o.audio_buffer_size = 256; },
         {"'--buffer' expects a number of frames, got 'x'. using 256."}},
        {"sample rate given again, missing", {"--sample-rate", "48000", "--sample-rate"},
         [](StartupOptions& o) { o.audio_sample_rate = 48000; },
         {"'--sample-rate' expects a rate in Hz. using 48000."}},
        {"fps given again, invalid", {"--fps", "30", "--fps", "fast"}, [](StartupOptions& o) { o.frame_rate_cap = 30; },
         {"'--fps' expects frames per second, got 'fast'. using 30."}},
        {"scene density given again, invalid", {"--scene-density", "2", "--scene-density", "2.5"},
         [](StartupOptions& o) { o.scene_density = 2; },
         {"'--scene-density' expects a pixel density, got '2.5'. using 2."}},
        {"midi offset given again, invalid", {"--midi-offset", "-12.5", "--midi-offset", "soon"},
         [](StartupOptions& o) { o.midi_offset_option = -12.5f; },
         {"'--midi-offset' expects milliseconds, got 'soon'. using -12.5."}},
        {"osc port given again, invalid", {"--osc", "9000", "--osc", "70000"},
         [](StartupOptions& o) {
             // The refused port undoes nothing: OSC stays on with port 9000, and the line names
             // that port where it otherwise speaks of the remembered setting.
             o.osc_option_given = true;
             o.osc_option_on    = true;
             o.osc_port_option  = 9000;
         },
         {"'--osc' expects a port ( 1 … 65535 ) or `off`, got '70000'. using port 9000."}},
        {"osc host given again, missing", {"--osc-host", "0.0.0.0", "--osc-host"},
         [](StartupOptions& o) { o.osc_host_option = "0.0.0.0"; },
         {"'--osc-host' expects an address. using '0.0.0.0'."}},
        {"resource path given again, missing", {"--resource-path", "/tmp/r", "--resource-path"},
         [](StartupOptions& o) { o.resource_folder = "/tmp/r"; },
         {"'--resource-path' expects a folder. using '/tmp/r'."}},
        // a typed text is shown on the line it is named in, its control bytes escaped
        {"unknown, empty and odd arguments", {"--nonsense", "", "x\n\x01y"}, [](StartupOptions&) {},
         {unknown("--nonsense"), unknown(""), unknown("x\\x0A\\x01y")}},
        {"values with a line feed", {"--fps", "3\n0", "--fullscreen=\n", "--fps=0\n"}, [](StartupOptions&) {},
         {"'--fps' expects frames per second, got '3\\x0A0'. using the display refresh rate.",
          "'--fullscreen' takes no value, got '\\x0A'. ignoring '--fullscreen=\\x0A'.",
          "'--fps' expects frames per second, got '0\\x0A'. using the display refresh rate."}},
    };
    // Returned by reference to the static table, so looping over it copies no rows.
    return table;
}

} // namespace

// Runs every row through the parser in one test. The checks are of the EXPECT kind and carry the
// row's name, so one failing row is identified and the rows after it still run.
TEST(CommandLineTest, TableOfCommandLines) {
    for (const Case& c : cases()) {
        // A new capture for each row, created before the parser runs: created later it would miss
        // the lines, and shared between rows it would carry the warnings of one into the next.
        velumo_test::LogCapture log;
        const StartupOptions    got = parse_command_line(c.args);
        // Starts from the same defaults the parser is expected to start from, so changing a
        // default in StartupOptions needs no change in the rows, except where a warning spells the
        // default out, such as 1920x1080.
        StartupOptions          want;
        c.expect(want);
        // Compares the records field by field through a shared helper and passes the row's name
        // along for its failure text.
        expect_same(got, want, c.name);
        EXPECT_EQ(messages(log.warnings()), c.warnings) << c.name;
        EXPECT_EQ(messages(log.console()), c.console) << c.name;
        // No row expects an error, so this is checked for all of them: a mistake on the command
        // line is at most a warning here, and even a refused benchmark logs nothing as an error.
        EXPECT_TRUE(log.errors().empty()) << c.name;
    }
}

// The request for help is a separate search through all arguments, independent of
// parse_command_line.
TEST(CommandLineTest, HelpIsFoundAnywhere) {
    EXPECT_TRUE(help_requested({"-h"}));
    // `--help` is found even where an option is waiting for its value, here the name for
    // `--theme`, and after an argument that is itself invalid. Asking for help must not depend on
    // the rest being correct.
    EXPECT_TRUE(help_requested({"--window-size=bad", "--theme", "--help"}));
    EXPECT_TRUE(help_requested({"--project", "-h"}));
    // The match is exact: a longer word, a capital letter or a missing dash does not count.
    EXPECT_FALSE(help_requested({"--helpme", "-H", "help"}));
    EXPECT_FALSE(help_requested({}));
}

// Pins the size of the help as well as its beginning and end, so adding or removing a line means
// updating the count in the code and in the test's name.
TEST(CommandLineTest, HelpTextHasTheHeaderAnd47Lines) {
    const std::string text = help_text();
    // Calling rfind with position 0 tries only the start of the text, so this asks whether the
    // text begins with the header. It is an ASSERT because the counts below mean little for
    // another text.
    ASSERT_EQ(text.rfind("Tarnwick 0.5.1\n\nusage: tarnwick [options]\n", 0), 0u);
    size_t lines = 0;
    // The comparison counts as 1 or 0. Line feeds are counted, so the last line is included only
    // if it ends with one.
    for (char c : text) lines += c == '\n';
    // The 2 covers the name line and the blank line after it; the 47 starts with the usage line.
    EXPECT_EQ(lines, 2u + 47u);
    // 56 is the length in bytes of the expected last line, counting its two leading blanks and the
    // line feed. If the example changes, this number must change with it.
    EXPECT_EQ(text.substr(text.size() - 56), "  scripts/run --fullscreen --project data/demo.tarnwick\n");
}

// The arguments hook remembers a loopback address alone; another one serves
// the run it was given to (StartupHooksTest): the help says the same.
TEST(CommandLineTest, TheHelpSaysWhichOscHostIsRemembered) {
    // Cuts the entry for `--osc-host` out of the help and looks for the sentence there alone, so
    // the same words in another entry would not satisfy the test.
    const std::string text  = help_text();
    // The line feed, the two blanks and the blank after the name select the place where the option
    // is listed, not a mention of it inside other text.
    const size_t      start = text.find("\n  --osc-host ");
    ASSERT_NE(start, std::string::npos);
    // The piece runs to the next blank line. Should there be none, `end` is npos and substr stops
    // at the end of the text, so the last entry would work too.
    const size_t      end   = text.find("\n\n", start);
    const std::string entry = text.substr(start, end - start);
    // The sentence must stand on one line of the help: a line break inside it would make the
    // search fail. The piece is printed on failure to show what was searched.
    EXPECT_NE(entry.find("for this run only: only a loopback address is remembered"), std::string::npos) << entry;
}

namespace {

// What the help names as a path: every `quoted` name with a slash in it,
// except a lone folder name (`samples/` names a part of the resource folder,
// not a path), and every argument of the example that is not an option.
std::vector<std::string> paths_in_help(const std::string& text) {
    std::vector<std::string> paths;
    // Each round handles one pair of quotes. The body moves `open` to the closing quote, and the
    // loop's step then searches after it. Without that move the closing quote would count as an
    // opening one, and the text between two names would be read as a name.
    for (size_t open = text.find('`'); open != std::string::npos; open = text.find('`', open + 1)) {
        const size_t close = text.find('`', open + 1);
        // A quote without a partner ends the search: what follows it cannot be told apart from
        // ordinary text.
        if (close == std::string::npos) break;
        const std::string name  = text.substr(open + 1, close - open - 1);
        const size_t      slash = name.find('/');
        // A name counts when something follows its first slash. In `samples/` the slash is at 7
        // and the size is 8, so 8 < 8 fails and it is left out; `a/b` has its slash at 1 and size
        // 3, and 2 < 3 keeps it. Names without a slash, such as `off`, are no paths.
        if (slash != std::string::npos && slash + 1 < name.size()) paths.push_back(name);
        open = close;
    }
    // Must match the help to the letter, with the blank line and the two blanks before the
    // command. The same text stands in the test of the example's program below; change both
    // together.
    const std::string lead    = "example, from the source folder:\n\n  ";
    const size_t      example = text.find(lead);
    // A missing example is passed over here, since this function only collects. The test of the
    // example's program fails when the text is not found.
    if (example != std::string::npos) {
        const size_t       start = example + lead.size();
        // Only the first line after the heading is split into words.
        std::istringstream words(text.substr(start, text.find('\n', start) - start));
        std::string        command; // a program, checked on its own
        // Reads the first word and leaves it out of the list, so the loop below starts with the
        // arguments.
        words >> command;
        // For `scripts/run --fullscreen --project data/demo.tarnwick` this adds
        // `data/demo.tarnwick` alone. Every word without a leading dash is taken for a path, so an
        // example that gives an option a plain number or name would add that as well. Reading with
        // >> yields no empty word, so its first character exists.
        for (std::string word; words >> word;)
            if (word[0] != '-') paths.push_back(word);
    }
    return paths;
}

// `path` below the source folder or the program's data folder (a copy of
// data/); a `<placeholder>` stands for any name, so its folder must hold a
// file of the suffix that follows it.
bool help_path_exists(const std::string& path) {
    namespace fs = std::filesystem;
    // The folders are tried in turn and the first hit is enough: `data/demo.tarnwick` is looked up
    // from the source folder, while a name given relative to the data folder is found on the
    // second pass.
    for (const fs::path& base : {velumo_test::source_dir(), velumo_test::source_dir() / "data"}) {
        const size_t placeholder = path.find('<');
        if (placeholder == std::string::npos) {
            // A path without a placeholder must exist exactly as written. If it does not, the loop
            // goes on to the next base folder and skips the search by suffix.
            if (fs::exists(base / path)) return true;
            continue;
        }
        // Everything before the `<` is the folder: `a/<name>.x` is split into the folder `a/` and
        // the suffix `.x`.
        const fs::path    folder = base / path.substr(0, placeholder);
        const std::string suffix = path.substr(path.find('>', placeholder) + 1);
        // The forms that take an error code are used because the folder need not exist below both
        // bases. A folder that cannot be opened sets `ec` and ends the loop before its first
        // round, where the other constructor would throw and stop the test.
        std::error_code   ec;
        // The step uses increment( ec ) for the same reason: ++ throws when reading the folder
        // fails midway.
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
            const std::string name = it->path().filename().string();
            // The name must be longer than the suffix, so a file called just `.x` does not stand
            // for `<name>.x`. The same test comes first because it keeps the subtraction, done on
            // unsigned sizes, from wrapping round for a short name.
            if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
                return true;
        }
    }
    return false;
}

} // namespace

// Ties the help to the source tree: renaming or moving a file that the help mentions fails here,
// with the path in the message.
TEST(CommandLineTest, EveryPathTheHelpNamesExists) {
    const std::vector<std::string> paths = paths_in_help(help_text());
    // Guards against an empty pass: if the help changed its quotes or its example's heading, the
    // list would shrink and the loop below would have little or nothing to check.
    EXPECT_GE(paths.size(), 4u); // the themes, the two design notes, the example's project
    for (const std::string& path : paths) EXPECT_TRUE(help_path_exists(path)) << path;
}

// The example is typed as printed, in the source folder: what it runs is a
// program there, not a name the shell looks up on the PATH.
TEST(CommandLineTest, TheHelpsExampleRunsAProgramOfTheSourceFolder) {
    namespace fs           = std::filesystem;
    const std::string text = help_text();
    const std::string lead = "example, from the source folder:\n\n  ";
    const size_t      at   = text.find(lead);
    // Must stop here when the heading is missing: adding the length to npos would wrap round to a
    // small position, and the checks would run on some other part of the help.
    ASSERT_NE(at, std::string::npos) << text;
    const size_t      start   = at + lead.size();
    // The command is the text up to the first blank, `scripts/run` in the present example.
    const std::string command = text.substr(start, text.find(' ', start) - start);
    const fs::path    program = velumo_test::source_dir() / command;
    EXPECT_NE(command.find('/'), std::string::npos) << command; // else the shell looks on the PATH
    // Checked before the permission because a folder can carry the execute bit too and would pass
    // access() on its own.
    EXPECT_TRUE(fs::is_regular_file(program)) << program;
    // access() returns 0 when the user running the test may execute the file. A script that lost
    // its execute bit fails here even though it exists.
    EXPECT_EQ(::access(program.c_str(), X_OK), 0) << program;
}

// Covers parse_number on its own. A sign, a leading point and an exponent are accepted; blanks at
// either end, a unit, a comma, a hexadecimal form and anything that is not finite are refused.
TEST(CommandLineTest, NumbersAreWholeFiniteDecimalTexts) {
    struct {
        const char* text;
        bool        ok;
        // Held as a double because the comparison is exact. Values such as -12.5f are the same in
        // both types, but 0.1f is not 0.1, so that row is written without the suffix. Twenty nines
        // are nearer to 1e20 than to any other double, which is why that row expects 1e20.
        double      value;
    } cases[] = {{"0", true, 0.0f},      {"-12.5", true, -12.5f}, {"+3", true, 3.0f},   {"1e2", true, 100.0f},
                 {"", false, 0},         {" 3", false, 0},        {"3 ", false, 0},     {"5ms", false, 0},
                 {"nan", false, 0},      {"-inf", false, 0},      {"1e999", false, 0}, {"++1", false, 0},
                 {"0x10", false, 0},     {"3,5", false, 0},       {"+-3", false, 0},   {".5", true, 0.5},
                 {"1e-1", true, 0.1},    {"99999999999999999999", true, 1e20}};
    for (const auto& c : cases) {
        // 42 is the result of none of the texts, so finding it afterwards shows that a refused
        // text left the variable untouched. Callers can keep an earlier value in it across a
        // failed parse.
        double value = 42.0;
        EXPECT_EQ(parse_number(c.text, value), c.ok) << c.text;
        EXPECT_EQ(value, c.ok ? c.value : 42.0) << c.text;
    }
}
