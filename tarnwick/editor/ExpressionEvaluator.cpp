// The typed parameter value: see ExpressionEvaluator.h.
//
// Precedence without recursion: the expression loop keeps the sum of the
// finished terms and the term being multiplied out; a '+' or '-' closes the
// term, a '*' or '/' extends it. Left-to-right order within each level
// follows from applying each operator as soon as its right operand is read.
#include "tarnwick/editor/ExpressionEvaluator.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

#include "tarnwick/scene/TweakParameter.h"

namespace tarnwick {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

void skip_blanks(ExpressionParser& p) {
    while (p.pos < p.text.size() && p.text[p.pos] == ' ') ++p.pos;
}

// digits [ '.' digits ] with at least one digit in all, converted from exactly those characters
bool parse_unsigned_number(ExpressionParser& p, double& value) {
    const size_t start  = p.pos;
    size_t       i      = start;
    size_t       digits = 0;
    while (i < p.text.size() && is_digit(p.text[i])) ++i, ++digits;
    if (i < p.text.size() && p.text[i] == '.') {
        ++i;
        while (i < p.text.size() && is_digit(p.text[i])) ++i, ++digits;
    }
    if (digits == 0) {
        p.pos = i;
        return false;
    }
    const char* first = p.text.data() + start;
    const char* last  = p.text.data() + i;
    double      out   = 0.0;
    const auto  res   = std::from_chars(first, last, out, std::chars_format::fixed);
    p.pos             = i;
    if (res.ec != std::errc() || res.ptr != last) return false; // out of the double range, or unparsable
    value = out;
    return true;
}

// a binary operator of the given pair after optional blanks; the position moves past it only when found
bool take_operator(ExpressionParser& p, char a, char b, char& op) {
    size_t i = p.pos;
    while (i < p.text.size() && p.text[i] == ' ') ++i;
    if (i < p.text.size() && (p.text[i] == a || p.text[i] == b)) {
        op    = p.text[i];
        p.pos = i + 1;
        return true;
    }
    return false;
}

} // namespace

bool parse_signed_number(ExpressionParser& parser, double& value) {
    bool negative = false;
    for (;;) {
        skip_blanks(parser);
        if (parser.pos >= parser.text.size()) return false;
        const char c = parser.text[parser.pos];
        if (c == '-') {
            negative = !negative;
            ++parser.pos;
        } else if (c == '+') {
            ++parser.pos;
        } else {
            break;
        }
    }
    double number = 0.0;
    if (!parse_unsigned_number(parser, number)) return false;
    value = negative ? -number : number;
    return true;
}

bool evaluate_expression(std::string_view text, double& value) {
    ExpressionParser p{text, 0};
    double           sum  = 0.0;
    double           term = 0.0;
    if (!parse_signed_number(p, term)) return false;
    for (;;) {
        char op = 0;
        if (take_operator(p, '*', '/', op)) {
            double factor = 0.0;
            if (!parse_signed_number(p, factor)) return false;
            term = op == '*' ? term * factor : term / factor;
        } else if (take_operator(p, '+', '-', op)) {
            double next = 0.0;
            if (!parse_signed_number(p, next)) return false;
            sum += term;
            term = op == '+' ? next : -next;
        } else {
            break;
        }
    }
    skip_blanks(p);
    if (p.pos != text.size()) return false;
    value = sum + term;
    return true;
}

bool accepts_typed_value(const TweakParameter& parameter) {
    return parameter.kind == TweakParameter::NUMBER && parameter.typed_entry && parameter.get && parameter.set;
}

TweakEntryResult apply_tweak_entry_text(const TweakParameter& parameter, const std::string& text) {
    if (text.find_first_not_of(' ') == std::string::npos) return tweak_entry_empty;
    if (!parameter.set) return tweak_entry_invalid;
    double value = 0.0;
    if (!evaluate_expression(text, value)) return tweak_entry_invalid;
    // Doubles that round to the largest float are still finite floats; the
    // bound is FLT_MAX plus half its last place (exactly representable).
    const double float_limit = static_cast<double>(std::numeric_limits<float>::max()) + std::ldexp(1.0, 103);
    if (!(std::fabs(value) < float_limit)) return tweak_entry_invalid;
    float v = static_cast<float>(value) / parameter.input_scale;
    if (std::isnan(v)) return tweak_entry_invalid; // an input scale of 0 or NaN
    if (parameter.min > v) {
        v = parameter.min;
    } else {
        v = std::min(parameter.max, v);
    }
    parameter.set(v);
    return tweak_entry_applied;
}

} // namespace tarnwick
