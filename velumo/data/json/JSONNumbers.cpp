// Locale-independent number text for JSON.
#include "JSONNumbers.h"

#include <bit>
#include <charconv>
#include <cstring>
#include <cmath>
#include <limits>

namespace velumo {

int json_low_32_bits(int64_t value) {
    return static_cast<int>(static_cast<uint32_t>(static_cast<uint64_t>(value)));
}

int json_truncate_to_int(double value) {
    if (std::isnan(value)) return 0;
    if (value >= 2147483647.0) return std::numeric_limits<int>::max();
    if (value <= -2147483648.0) return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}

namespace {

// Appends ".0" when the number text has neither a point nor an exponent.
char* mark_as_float(char* begin, char* end) {
    for (const char* c = begin; c != end; ++c) {
        if (*c == '.' || *c == 'e') return end;
    }
    end[0] = '.';
    end[1] = '0';
    return end + 2;
}

// "%.15g" through the general conversion: always right, but slow.
char* write_general_15(char* out, double value) {
    return std::to_chars(out, out + json_number_room, value, std::chars_format::general, 15).ptr;
}

// "%.15g" laid out from significant digits and the decimal exponent of the first one.
char* lay_out_general(char* out, bool negative, const char* digits, int count, int exponent) {
    char* at = out;
    if (negative) *at++ = '-';
    if (exponent < -4 || exponent >= 15) {
        *at++ = digits[0];
        if (count > 1) {
            *at++ = '.';
            for (int i = 1; i < count; ++i) *at++ = digits[i];
        }
        *at++ = 'e';
        *at++ = exponent < 0 ? '-' : '+';
        const int magnitude = exponent < 0 ? -exponent : exponent;
        if (magnitude >= 100) *at++ = static_cast<char>('0' + magnitude / 100);
        *at++ = static_cast<char>('0' + magnitude / 10 % 10);
        *at++ = static_cast<char>('0' + magnitude % 10);
        return at;
    }
    if (exponent < 0) {
        *at++ = '0';
        *at++ = '.';
        for (int i = -1; i > exponent; --i) *at++ = '0';
        std::memcpy(at, digits, static_cast<size_t>(count));
        return at + count;
    }
    if (count <= exponent + 1) {
        std::memcpy(at, digits, static_cast<size_t>(count));
        at += count;
        for (int i = count; i <= exponent; ++i) *at++ = '0';
        return at;
    }
    const int whole_digits = exponent + 1;
    std::memcpy(at, digits, static_cast<size_t>(whole_digits));
    at += whole_digits;
    *at++ = '.';
    std::memcpy(at, digits + whole_digits, static_cast<size_t>(count - whole_digits));
    return at + (count - whole_digits);
}

// "%.15g" from the shortest round-trip digits, which the fast shortest
// conversion gives. With 15 digits or fewer they are exactly what "%.15g"
// shows. With 16 or 17 they are rounded to 15, unless the dropped part lies
// so near one half that the true value (within half an ulp, under 12 units
// of the 17th digit) might round the other way: then the general conversion
// decides. Subnormal numbers carry fewer bits than their shortest digits
// suggest, so they are declined too. Returns null when it declines.
char* write_general_15_from_shortest(char* out, double value) {
    if (!std::isfinite(value)) return nullptr;
    if (value != 0.0 && std::abs(value) < std::numeric_limits<double>::min()) return nullptr;
    char       shortest[32];
    const auto end = std::to_chars(shortest, shortest + sizeof(shortest), value, std::chars_format::scientific).ptr;
    const char* at       = shortest;
    const bool  negative = *at == '-';
    if (negative) ++at;
    char digits[20];
    int  count = 0;
    for (; at != end && *at != 'e'; ++at) {
        if (*at != '.') digits[count++] = *at;
    }
    int exponent = 0;
    std::from_chars(at + 1 + (at[1] == '+' ? 1 : 0), end, exponent);
    if (count > 15) {
        const int dropped = (digits[15] - '0') * 10 + (count > 16 ? digits[16] - '0' : 0);
        if (dropped >= 38 && dropped <= 62) return nullptr;
        count = 15;
        if (dropped > 50) {
            int i = 14;
            while (i >= 0 && digits[i] == '9') digits[i--] = '0';
            if (i >= 0) {
                ++digits[i];
            } else {
                digits[0] = '1';
                ++exponent;
            }
        }
        while (count > 1 && digits[count - 1] == '0') --count;
    }
    return lay_out_general(out, negative, digits, count, exponent);
}

constexpr double exact_scales[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                  1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The value times 10^shift (|shift| <= 22) with a single rounding: the power is exact.
double scaled_by_power_of_ten(double value, int shift) {
    return shift >= 0 ? value * exact_scales[shift] : value / exact_scales[-shift];
}

// The true product magnitude * 10^shift rounded to the nearest integer, ties
// to even, given `scaled`, its double with one rounding (below 2^50, where
// doubles are 1/8 apart, so within 1/16 of the product). Away from one half
// the double's own fraction decides; near it, the exact residual of that one
// rounding (which fma gives) settles which side of one half the product lies.
uint64_t round_scaled_product(double magnitude, int shift, double scaled) {
    const auto   whole = static_cast<uint64_t>(scaled); // truncation is floor here: positive
    const double above_half = (scaled - static_cast<double>(whole)) - 0.5; // exact
    if (above_half > 0.125) return whole + 1;
    if (above_half < -0.125) return whole;
    double side = 0.0; // the sign of (true product - whole - 1/2)
    if (shift >= 0) {
        const double residual = std::fma(magnitude, exact_scales[shift], -scaled); // product - scaled, exactly
        side                  = above_half + residual;
    } else {
        const double power    = exact_scales[-shift];
        const double residual = std::fma(-scaled, power, magnitude); // magnitude - scaled * power, exactly
        side                  = std::fma(above_half, power, residual);
    }
    if (side > 0.0) return whole + 1;
    if (side < 0.0) return whole;
    return whole + (whole & 1); // an exact tie
}

// Exactly 15 decimal digits of a number below 10^15, two at a time.
void write_15_digits(char* out, uint64_t number) {
    static constexpr char pairs[] = "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
                                    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
                                    "8081828384858687888990919293949596979899";
    for (int i = 13; i >= 1; i -= 2) {
        const auto pair = static_cast<size_t>(number % 100) * 2;
        number /= 100;
        out[i]     = pairs[pair];
        out[i + 1] = pairs[pair + 1];
    }
    out[0] = static_cast<char>('0' + number);
}

// "%.15g" from the value scaled to a 15-digit integer, rounded as above.
// It declines outside decimal exponents -8..36 (where the power of ten would
// not be exact), for zero and subnormal values, and when the scaled value
// sits exactly on 10^14 (the exponent is then in doubt). Returns null when it
// declines.
char* write_general_15_by_scaling(char* out, double value) {
    const double magnitude = std::abs(value);
    if (!(magnitude >= std::numeric_limits<double>::min()) || !std::isfinite(magnitude)) return nullptr;
    const int binary_exponent = static_cast<int>((std::bit_cast<uint64_t>(magnitude) >> 52) & 0x7FF) - 1023;
    // floor(binary_exponent * log10(2)), at most one below the decimal exponent
    int    exponent = (binary_exponent * 78913) >> 18;
    double scaled   = 0.0;
    for (int attempt = 0;; ++attempt) {
        if (attempt == 3 || exponent < -8 || exponent > 36) return nullptr;
        scaled = scaled_by_power_of_ten(magnitude, 14 - exponent);
        if (scaled < 1e14) {
            --exponent;
        } else if (scaled >= 1e15) {
            ++exponent;
        } else {
            break;
        }
    }
    if (scaled == 1e14) return nullptr;
    uint64_t digits_value = round_scaled_product(magnitude, 14 - exponent, scaled);
    if (digits_value == 1000000000000000u) { // 9.99...95 rounded up to the next power of ten
        digits_value = 100000000000000u;
        ++exponent;
    }
    char digits[16];
    write_15_digits(digits, digits_value);
    int count = 15;
    while (count > 1 && digits[count - 1] == '0') --count;
    return lay_out_general(out, value < 0, digits, count, exponent);
}

// The largest doubles round, at 15 digits, up to 1.79769313486232e+308, past
// every double: a reader takes that for an overflow and refuses the whole
// file. Above the largest 15-digit number that still reads, that number is
// written instead, the 15-digit text rounded toward zero. Every value at or
// below it has a 15-digit text that reads, and keeps it.
constexpr double           largest_readable_15_digits      = 1.79769313486231e308;
constexpr std::string_view largest_readable_15_digits_text = "1.79769313486231e+308";

char* write_largest_readable(char* out, bool negative) {
    if (negative) *out++ = '-';
    std::memcpy(out, largest_readable_15_digits_text.data(), largest_readable_15_digits_text.size());
    return out + largest_readable_15_digits_text.size();
}

} // namespace

char* write_json_float(char* out, double value) {
    if (std::abs(value) > largest_readable_15_digits && std::isfinite(value)) {
        return write_largest_readable(out, value < 0);
    }
    char* end = write_general_15_by_scaling(out, value);
    if (end == nullptr) end = write_general_15_from_shortest(out, value);
    if (end == nullptr) end = write_general_15(out, value);
    return mark_as_float(out, end);
}

char* write_json_integer(char* out, int64_t value) { return std::to_chars(out, out + json_number_room, value).ptr; }

void append_json_float(std::string& out, double value) {
    char buffer[json_number_room];
    out.append(buffer, write_json_float(buffer, value));
}

void append_json_integer(std::string& out, int64_t value) {
    char buffer[json_number_room];
    out.append(buffer, write_json_integer(buffer, value));
}

namespace {

bool has_nonzero_digit_before_exponent(std::string_view text) {
    for (const char c : text) {
        if (c == 'e' || c == 'E') return false;
        if (c >= '1' && c <= '9') return true;
    }
    return false;
}

constexpr double exact_powers_of_ten[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                         1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The common short decimal read exactly without the general conversion: a
// mantissa below 2^53 and a power of ten up to 10^22 are both exact doubles,
// so one IEEE multiplication or division rounds correctly (Clinger's fast
// path). `digits` counts the mantissa's digits, `exponent` is the power of
// ten that scales it. Anything else answers nothing and goes the general way.
std::optional<double> exact_short_decimal(bool negative, uint64_t mantissa, int digits, int exponent) {
    if (digits == 0 || digits > 19 || mantissa > (uint64_t(1) << 53)) return std::nullopt;
    if (exponent < -22 || exponent > 22) return std::nullopt;
    double value = static_cast<double>(mantissa);
    value        = exponent >= 0 ? value * exact_powers_of_ten[exponent] : value / exact_powers_of_ten[-exponent];
    return negative ? -value : value;
}

// Reads digits from `at` into `mantissa`, counting them in `digits`; the
// mantissa is only meaningful while the count stays at 19 or below.
// Eight digits at a time where eight bytes remain (a little-endian load).
// Works on locals and stores once: the compiler cannot keep referenced
// counters in registers across the byte stores it cannot see through.
const char* read_digits(const char* at, const char* end, uint64_t& mantissa_out, int& digits_out) {
    uint64_t mantissa = mantissa_out;
    int      digits   = digits_out;
    if constexpr (std::endian::native == std::endian::little) {
        while (end - at >= 8) {
            uint64_t chunk = 0;
            std::memcpy(&chunk, at, 8);
            const bool all_digits = ((chunk & 0xF0F0F0F0F0F0F0F0u) |
                                     (((chunk + 0x0606060606060606u) & 0xF0F0F0F0F0F0F0F0u) >> 4)) ==
                                    0x3333333333333333u;
            if (!all_digits) break;
            // pairs, then quads, then all eight: each step joins neighbours
            chunk -= 0x3030303030303030u;
            chunk = (chunk * 10) + (chunk >> 8);
            chunk = (((chunk & 0x000000FF000000FFu) * (100 + (1000000ull << 32))) +
                     (((chunk >> 16) & 0x000000FF000000FFu) * (1 + (10000ull << 32)))) >>
                    32;
            mantissa = mantissa * 100000000u + chunk;
            digits += 8;
            at += 8;
        }
    }
    for (; at != end && static_cast<unsigned char>(*at - '0') <= 9; ++at, ++digits) {
        mantissa = mantissa * 10 + static_cast<uint64_t>(*at - '0');
    }
    mantissa_out = mantissa;
    digits_out   = digits;
    return at;
}

std::optional<double> parse_short_decimal(std::string_view text) {
    size_t i        = 0;
    bool   negative = false;
    if (i < text.size() && text[i] == '-') {
        negative = true;
        ++i;
    }
    uint64_t mantissa        = 0;
    int      digits          = 0;
    int      fraction_digits = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++digits) mantissa = mantissa * 10 + (text[i] - '0');
    if (i < text.size() && text[i] == '.') {
        for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++digits, ++fraction_digits) {
            mantissa = mantissa * 10 + (text[i] - '0');
        }
    }
    if (digits == 0 || digits > 19) return std::nullopt;
    int exponent = 0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        bool negative_exponent = false;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative_exponent = text[i++] == '-';
        for (int exponent_digits = 0; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++exponent_digits) {
            if (exponent_digits == 4) return std::nullopt; // far outside the quick range anyway
            exponent = exponent * 10 + (text[i] - '0');
        }
        if (negative_exponent) exponent = -exponent;
    }
    if (i != text.size()) return std::nullopt;
    return exact_short_decimal(negative, mantissa, digits, exponent - fraction_digits);
}

} // namespace

std::optional<double> parse_json_float(std::string_view text) {
    if (const auto quick = parse_short_decimal(text)) return quick;
    double     value  = 0.0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
    if (result.ec != std::errc()) return std::nullopt;
    if (std::isinf(value)) return std::nullopt;
    // a non-zero number that came out as zero lost everything it said
    if (value == 0.0 && has_nonzero_digit_before_exponent(text)) return std::nullopt;
    return value;
}

std::optional<int64_t> parse_json_integer(std::string_view text) {
    // up to 18 digits cannot overflow: add them up directly, the common case
    const bool negative = !text.empty() && text[0] == '-';
    const size_t digits = text.size() - (negative ? 1 : 0);
    if (digits >= 1 && digits <= 18) {
        int64_t sum = 0;
        bool    all_digits = true;
        for (size_t i = negative ? 1 : 0; i < text.size() && all_digits; ++i) {
            all_digits = text[i] >= '0' && text[i] <= '9';
            sum        = sum * 10 + (text[i] - '0');
        }
        if (all_digits) return negative ? -sum : sum;
    }
    int64_t    value  = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value, 10);
    if (result.ec != std::errc()) return std::nullopt;
    return value;
}

JSONNumberText scan_json_number(const char* begin, const char* end) {
    JSONNumberText result;
    const char*    at       = begin;
    const bool     negative = at != end && *at == '-';
    if (negative) ++at;
    uint64_t mantissa = 0;
    int      digits   = 0;
    at                = read_digits(at, end, mantissa, digits);
    const int integer_digits = digits;
    if (at != end && *at == '.') {
        result.is_float = true;
        at              = read_digits(at + 1, end, mantissa, digits);
    }
    const int fraction_digits = digits - integer_digits;
    int       exponent        = 0;
    bool      exponent_quick  = true;
    if (at != end && (*at == 'e' || *at == 'E')) {
        result.is_float = true;
        ++at;
        bool negative_exponent = false;
        if (at != end && (*at == '+' || *at == '-')) negative_exponent = *at++ == '-';
        for (int exponent_digits = 0; at != end && *at >= '0' && *at <= '9'; ++at, ++exponent_digits) {
            // far outside the quick range anyway; the digits are still passed over
            if (exponent_digits >= 4) exponent_quick = false;
            if (exponent_quick) exponent = exponent * 10 + (*at - '0');
        }
        if (negative_exponent) exponent = -exponent;
    }
    result.end = at;
    if (!result.is_float) {
        // up to 18 digits cannot overflow, the rest goes to the general reader
        if (digits >= 1 && digits <= 18) {
            const auto magnitude = static_cast<int64_t>(mantissa);
            result.integer       = negative ? -magnitude : magnitude;
            result.has_value     = true;
        }
        return result;
    }
    if (!exponent_quick) return result;
    if (const auto quick = exact_short_decimal(negative, mantissa, digits, exponent - fraction_digits)) {
        result.floating  = *quick;
        result.has_value = true;
    }
    return result;
}

} // namespace velumo
