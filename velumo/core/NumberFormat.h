#pragma once
// Number formatting for sketches and reports: nf and its relatives, hex.
//
// Every form writes the value widened to double in fixed notation, correctly
// rounded (ties to even: nf(2.5, 0) is "2"), in the classic "C" locale
// whatever the process locale is; only nfLocale uses the user's locale.
// Zero padding goes after a minus sign, never in front of it
// (nf(-1.5, 4, 2) is "-001.50", nf(-5, 3) is "-05"); the sign still counts
// toward the width. NaN and infinities are written bare, without padding.
// A negative decimal count means 6.
#include <cstdint>
#include <string>

namespace velumo {

std::string nf(float value, int decimals);
std::string nf(double value, int decimals);      // narrowed to float first
std::string nf(long double value, int decimals); // narrowed to float first
// `right` decimals, the integer part (sign included) zero-padded to `left` characters
std::string nf(float value, int left, int right);
// `right` decimals, zero-padded to left + right + 1 characters in all
std::string nfWidth(float value, int left, int right);
// "+" in front of values >= 0 (not counted in the width), then nf / nfWidth
std::string nfSigned(float value, int decimals);
std::string nfSigned(float value, int left, int right);

// In the user's locale (LC_ALL, LC_NUMERIC, LANG): its decimal point and digit grouping.
std::string nfLocale(int value);
std::string nfLocale(float value); // 6 decimals
std::string nfLocale(float value, int decimals);

// The integer zero-padded (after its sign) to `digits` characters; never truncated.
std::string nf(int value, int digits);
std::string nf(int64_t value, int digits);
std::string nf(uint64_t value, int digits);

// "0x" and the value's bits as lowercase hex digits: 8, 4 or 2 of them.
std::string hex(int32_t value);
std::string hex(uint32_t value);
std::string hex(int16_t value);
std::string hex(uint16_t value);
std::string hex(int8_t value);
std::string hex(uint8_t value);

} // namespace velumo
