// Every valued option of the table, read the ways a value can go wrong:
// missing at the end, an option in its place, empty, given again with a bad
// value, out of range, and written with a blank instead of `=`. The cases
// come from the table itself, so an option added to it is checked too.
// A refused value gives one line that names what was typed and what is used,
// leaves the options as they were without it (so no remembered setting
// changes), and a benchmark or render left without what it needs ends with
// status 1.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "SameStartupOptions.h"
#include "support/LogCapture.h"
#include "support/TestPaths.h"
#include "tarnwick/app/OptionTable.h"
#include "tarnwick/app/StartupHooks.h"
#include "tarnwick/project/AppState.h"
#include "tarnwick/project/AppStateFile.h"
#include "tarnwick/project/OSCControl.h"
#include "velumo/core/TextUtils.h"

using namespace tarnwick;
namespace fs = std::filesystem;

namespace {

using Args = std::vector<std::string>;

Args operator+(Args a, const Args& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::string tone_project() {
    return (velumo_test::source_dir() / "tests" / "data" / "tarnwick-projects" / "tone.tarnwick").string();
}

// the log lines without their time stamp and level tag
std::string message(const std::string& line) {
    const size_t tag = line.find(" : ");
    return tag == std::string::npos ? line : line.substr(tag + 3);
}

// What the loop made of the arguments, and its lines: the warnings, then
// the refusal the arguments hook would end the run with.
struct Parsed {
    StartupOptions           options;
    std::vector<std::string> lines;
};

Parsed parse(const Args& args) {
    velumo_test::LogCapture log;
    Parsed                  parsed{parse_command_line(args), {}};
    for (const std::string& line : log.warnings()) parsed.lines.push_back(message(line));
    if (!parsed.options.benchmark.refusal.empty()) parsed.lines.push_back(parsed.options.benchmark.refusal);
    return parsed;
}

// a value the row takes as it is
std::string good_value(const OptionRow& row) {
    switch (row.kind) {
    case ValueKind::number: return range_number_text(row.range, row.range.hi);
    case ValueKind::size: return "640x480";
    case ValueKind::color: return "#102030";
    case ValueKind::text: break;
    }
    const std::string name = row.name;
    if (row.valid != nullptr || name == "--benchmark" || name == "--render-offline") return tone_project();
    if (name == "--osc-host") return "127.0.0.1"; // a name would be looked up
    return "taken-" + name.substr(2);
}

// a value the row refuses, not empty when the row can refuse one
std::string bad_value(const OptionRow& row) {
    switch (row.kind) {
    case ValueKind::number: return "x1";
    case ValueKind::size: return "big";
    case ValueKind::color: return "nope";
    case ValueKind::text: break;
    }
    // an output's `-`, which would be a file of that name and not standard output
    if (row.refused_for != nullptr && !row.valid("-")) return "-";
    // the repository's demo ships (its data folder carries the marker): refused for where it lies
    if (row.refused_for != nullptr) return (velumo_test::source_dir() / "data" / "demo.tarnwick").string();
    if (row.valid != nullptr) return "/no/such/project.tarnwick";
    if (row.longest > 0) return std::string(row.longest + 1, 'n');
    return "";
}

// What a run around the option needs: a render for its file options.
Args context(const OptionRow& row) {
    if (row.needed == nullptr || std::string(row.name) == "--benchmark" || std::string(row.name) == "--render-offline")
        return {};
    return {"--render-offline", tone_project()};
}

struct Variant {
    std::string what;
    Args        args;
    Args        same_as;       // the arguments that give the same options
    std::string named;          // how the line names the typed value; empty: no line
    bool        refused = true; // false: taken (cut to a bound, or the form changed)
    std::string used    = {};   // how the line names the value used; empty: the option's `in_use`
};

std::vector<Variant> variants(const OptionRow& row) {
    const Args        start = context(row);
    const std::string name  = row.name;
    std::vector<Variant> out;
    const bool optional = row.form == OptionForm::optional_value;
    out.push_back({"missing at the end", start + Args{name}, start + (optional ? Args{name} : Args{}),
                   optional ? "" : "'" + name + "' expects ", !optional});
    out.push_back({"an option in its place", start + Args{name, "--swap-stereo"},
                   start + (optional ? Args{name} : Args{}) + Args{"--swap-stereo"},
                   optional ? "" : "got the option '--swap-stereo'", !optional});
    out.push_back({"empty", start + Args{name, ""}, start, "got ''"});
    out.push_back({"empty after =", start + Args{name + "="}, start, "got ''"});
    const std::string good = good_value(row);
    const std::string bad  = bad_value(row);
    out.push_back({"given again with a bad value", start + Args{name, good, name, bad}, start + Args{name, good},
                   bad.empty() ? "got ''" : quoted_value(bad)});
    if (row.kind == ValueKind::number) {
        const NumberRange& r = row.range;
        for (const bool above : {false, true}) {
            const double      beyond = above ? (r.hi > 0 ? r.hi * 10 : r.hi + 1) : r.lo - 1;
            const std::string typed  = range_number_text(r, beyond);
            const bool        refuse = (above ? r.above : r.below) == OutOfRange::refuse;
            const Args        bound  = {name, range_number_text(r, above ? r.hi : r.lo)};
            out.push_back({above ? "above its range" : "below its range", start + Args{name, typed},
                           refuse ? start : start + bound, refuse ? quoted_value(typed) : " " + typed + " ", refuse,
                           refuse ? "" : "using " + bound[1]});
        }
    }
    out.push_back({"written with a blank", start + Args{name, good}, start + Args{name + "=" + good}, "", false});
    return out;
}

// What the arguments hook makes of the arguments: its status, and the
// remembered settings as the state file will keep them.
struct Hooked {
    std::optional<int> status;
    AppState           state;
    std::string        osc_host;
};

Hooked hook(const Args& args, const fs::path& folder) {
    reset_startup_globals();
    lifecycle_seams                = default_lifecycle_seams();
    lifecycle_seams.render_offline = [] { return 0; };
    velumo_test::write_file(folder / "app-state.json",
                            R"({"osc": true, "osc_port": 9000, "osc_host": "127.0.0.2", "midi_clock_out": false,
                                "midi_offset": 5, "fullscreen": false})");
    velumo_test::LogCapture quiet;
    Hooked                  hooked;
    hooked.status   = arguments_hook(Args{"--resource-path", folder.string()} + args);
    hooked.state    = app_state;
    hooked.osc_host = osc_listen_host();
    reset_startup_globals();
    return hooked;
}

void expect_same_state(const AppState& got, const AppState& want) {
    EXPECT_EQ(got.osc, want.osc);
    EXPECT_EQ(got.osc_port, want.osc_port);
    EXPECT_EQ(got.osc_host, want.osc_host);
    EXPECT_EQ(got.midi_clock_out, want.midi_clock_out);
    EXPECT_EQ(got.midi_port, want.midi_port);
    EXPECT_EQ(got.midi_offset, want.midi_offset);
    EXPECT_EQ(got.fullscreen, want.fullscreen);
}

std::string shown(const Args& args) {
    std::string text;
    // appended piece by piece: `"'" + excerpt(...)` makes GCC 12's optimiser
    // report an overlapping copy inside operator+ (-Wrestrict, a false report)
    for (const std::string& a : args) text.append("'").append(velumo::excerpt(a, 40)).append("' ");
    return text;
}

} // namespace

TEST(OptionTableTest, EveryWayAValueGoesWrongIsOneTrueLineAndChangesNothing) {
    velumo_test::TempDir folder;
    size_t               valued = 0;
    for (const OptionRow& row : option_table()) {
        if (row.form == OptionForm::flag) continue;
        ++valued;
        for (const Variant& v : variants(row)) {
            SCOPED_TRACE(std::string(row.name) + ", " + v.what + ": " + shown(v.args));
            const Parsed got  = parse(v.args);
            Parsed       want = parse(v.same_as);
            if (row.met != nullptr) row.met(want.options);
            // the refusal is the line, checked below
            want.options.benchmark.refusal = got.options.benchmark.refusal;
            expect_same(got.options, want.options, row.name);

            std::vector<std::string> added;
            for (const std::string& line : got.lines)
                if (std::find(want.lines.begin(), want.lines.end(), line) == want.lines.end()) added.push_back(line);
            if (v.named.empty()) {
                EXPECT_TRUE(added.empty()) << added.front();
                continue;
            }
            EXPECT_EQ(added.size(), 1u) << (added.empty() ? "no line" : added.back());
            if (added.size() != 1) continue;
            const std::string& line = added.front();
            EXPECT_EQ(line.rfind("'" + std::string(row.name) + "' ", 0), 0u) << line;
            EXPECT_NE(line.find(v.named), std::string::npos) << line;
            // what is used: what the option holds without the refused value,
            // or, for what a run needs and lacks, that the run does no work
            const std::string in_use = v.used.empty() ? row.in_use(want.options) : v.used;
            if (!in_use.empty()) {
                EXPECT_TRUE(line.ends_with(". " + in_use + ".")) << line << "\nnot ending with: " << in_use;
            } else {
                EXPECT_TRUE(line.ends_with(". nothing is rendered.") || line.ends_with(". nothing is measured."))
                    << line;
            }
            if (!v.refused) continue;

            // the refused value reaches no remembered setting, and a run
            // left without what it needs ends with status 1
            // (a refused run reads no state at all)
            const Hooked after       = hook(v.args, folder.path());
            const bool   run_refused = in_use.empty() && row.needed != nullptr;
            if (run_refused) {
                EXPECT_EQ(after.status, std::optional<int>(1));
                continue;
            }
            const Hooked before = hook(v.same_as, folder.path());
            expect_same_state(after.state, before.state);
            EXPECT_EQ(after.osc_host, before.osc_host);
            EXPECT_EQ(after.status, before.status);
        }
    }
    EXPECT_GE(valued, 20u);
}

// The help lists every option of the table and no other (but itself).
TEST(OptionTableTest, TheHelpListsEveryOptionOfTheTable) {
    std::vector<std::string> listed;
    const std::string        help = help_text();
    for (size_t at = help.find("\n  --"); at != std::string::npos; at = help.find("\n  --", at + 1)) {
        const size_t end = help.find_first_of(" =,\n", at + 3);
        listed.push_back(help.substr(at + 3, end - at - 3));
    }
    std::vector<std::string> table{"--help"};
    for (const OptionRow& row : option_table()) table.push_back(row.name);
    std::sort(listed.begin(), listed.end());
    std::sort(table.begin(), table.end());
    EXPECT_EQ(listed, table);
}
