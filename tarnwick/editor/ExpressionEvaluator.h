#pragma once
// The typed parameter value: the little arithmetic language the user types in
// place of stepping a number parameter (+ - * / on decimal numbers, unary
// signs, no parentheses), and the step that stores its result.
//
// The parser is iterative, so a text of thousands of unary signs cannot
// exhaust the stack, and it converts numbers with std::from_chars, so the
// process locale never changes what "0.5" means. A number beyond the range
// of a double is an invalid text, like any other that does not parse.
#include <cstddef>
#include <string>
#include <string_view>

namespace tarnwick {

class TweakParameter;

struct ExpressionParser {
    std::string_view text;
    size_t           pos = 0;
};

// Skips blanks, then reads a factor: any number of '-' (each negates) and
// '+' (no effect), each optionally after blanks, then an unsigned decimal
// number (digits with at most one point, at least one digit). True with the
// position after the number; false when no number is there (the position then
// stays where the scan stopped).
bool parse_signed_number(ExpressionParser& parser, double& value);

// The whole text as an expression (blanks allowed before every token and at
// the end, never inside a number). False when anything is left over or does
// not parse; the value is then unspecified.
bool evaluate_expression(std::string_view text, double& value);

enum TweakEntryResult : int {
    tweak_entry_applied = 0, // the setter was called once
    tweak_entry_empty   = 1, // blank text: nothing to do, nothing to show
    tweak_entry_invalid = 2, // the caller shows "INVALID: " + text
};

// Whether a parameter takes a typed value at all: a NUMBER with typed entry
// on and both a getter and a setter.
bool accepts_typed_value(const TweakParameter& parameter);

// The apply step of a finished value entry: evaluates the text, turns the
// result from display units into the parameter's own (input_scale), clamps
// it to the parameter's range and hands it to the setter.
TweakEntryResult apply_tweak_entry_text(const TweakParameter& parameter, const std::string& text);

} // namespace tarnwick
