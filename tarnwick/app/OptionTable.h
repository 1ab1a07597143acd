#pragma once
// The table of the command line's options: one row per option, naming what
// its value is, the range of a number, whether the state file remembers it
// and what the option uses while no value of its own is taken. The option
// loop (CommandLine.cpp) has one reader for every row, so no option reads
// its value a way of its own: a value follows its option after a blank or an
// `=` (`--buffer 256`, `--buffer=256`); after a blank, an argument that
// begins with "--" is the next option and no value, so only the `=` form can
// name a value that looks like an option. An empty value, or one of blanks alone, is no value.
//
// A row's `store` is the only place a value reaches `StartupOptions`, and it
// is called only with a value the reader took: a refused value leaves every
// field as it was, so a remembered setting never changes for one.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "tarnwick/app/CommandLine.h"
#include "velumo/core/Color.h"

namespace tarnwick {

enum class OptionForm {
    flag,           // no value
    value,          // a value, always
    optional_value, // a value or none (the option alone, at the end or before another option)
};

enum class ValueKind { text, number, size, color };

enum class OutOfRange { cut, refuse };

// A number's range, in the option's own type: a float option (`single`)
// compares and prints its bounds as floats, an integer one (`whole`) refuses
// a fraction.
struct NumberRange {
    double     lo     = 0.0;
    double     hi     = 0.0;
    bool       whole  = true;
    bool       single = false;
    OutOfRange below  = OutOfRange::cut;
    OutOfRange above  = OutOfRange::cut;
};

// A value as its row's kind read it.
struct OptionValue {
    bool                given = false; // false: an optional value left out
    bool                word  = false; // the row's word ("off")
    std::string         text;          // as typed
    double              number = 0.0;  // a number, within its range
    int                 width  = 0;
    int                 height = 0;
    velumo::PackedColor color  = 0;
};

struct OptionRow {
    const char* name;
    OptionForm  form;
    ValueKind   kind     = ValueKind::text;
    const char* expects  = "";      // "a number of frames", for the refusal line
    NumberRange range    = {};      // ValueKind::number
    size_t      longest  = 0;       // ValueKind::text: the most bytes a value may have, 0: any
    const char* word     = nullptr; // a word the value may be instead of its kind ("off")
    bool (*valid)(const std::string& text) = nullptr; // a text's check beyond being there
    // why `valid` refuses a text, when it is not that the text is no `expects`
    // ("leads into a folder that ships ..."): the line says it instead
    const char* refused_for = nullptr;
    bool remembered                       = false;   // the state file keeps it between runs
    // what a benchmark or render needs to run: without a value of its own it
    // refuses the run (the arguments hook ends it); other runs ignore it
    bool (*needed)(const BenchmarkRequest& request) = nullptr;
    // what meeting the option does whatever its value (`--benchmark` makes the run a benchmark)
    void (*met)(StartupOptions& options)                            = nullptr;
    void (*store)(StartupOptions& options, const OptionValue& value) = nullptr;
    // What the option uses now, as a line ends: "using 256", "starting
    // untitled". Empty for an option a run needs while it has no value.
    std::string (*in_use)(const StartupOptions& options) = nullptr;
};

// every option, in the order of the help
const std::vector<OptionRow>& option_table();

// the row of `--name`, or null
const OptionRow* find_option(std::string_view name);

// a typed text in a line: quoted, cut as every outside text is, its control
// bytes escaped so that it stays on that line
std::string quoted_value(const std::string& text);

// a number as an option of `range` holds it: "0.001", "256"
std::string range_number_text(const NumberRange& range, double value);

} // namespace tarnwick
