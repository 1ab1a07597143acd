// Fuzz target for the JSON parser and writer. Any input must parse or fail
// cleanly; what parses must be a fixpoint of write-then-read: writing the
// tree, reading it back and writing again gives the same text (floats are
// written with 15 digits, so the first write may round, the second may not).
// An object rebuilt by setting its keys in reverse order (every key then lands
// at the front, the path setters take) must equal the parsed one.
// The first nine bytes, taken as doubles, also check the writer's own
// 15-digit rounding against the C library's "%.15g", and its one exception:
// where "%.15g" rounds past the largest double, the digits rounded toward zero.
#include <bit>
#include <cfenv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "velumo/core/Logging.h"
#include "velumo/data/json/JSON.h"
#include "velumo/data/json/JSONNumbers.h"

namespace {

template <typename Container, typename Parse>
void check_fixpoint(const Container& tree, int indent, Parse parse) {
    const std::string first = tree.serialize(indent);
    const auto        again = parse(first);
    if (!again) std::abort(); // the writer produced text the parser refuses
    if (again->serialize(indent) != first) std::abort();
}

// The fuzzer runs in the "C" locale, so the C library's text is the reference.
// Where that text reads back as an overflow (the largest doubles round up to
// 1.79769313486232e+308), the writer rounds the 15 digits toward zero
// instead, so that the file reads back: the C library's text in that
// rounding mode, which must read back.
void check_float_text(double value) {
    if (!std::isfinite(value)) return;
    char reference[64];
    std::snprintf(reference, sizeof(reference), "%.15g", value);
    if (std::isinf(std::strtod(reference, nullptr))) {
        std::fesetround(FE_TOWARDZERO);
        std::snprintf(reference, sizeof(reference), "%.15g", value);
        std::fesetround(FE_TONEAREST);
        if (std::isinf(std::strtod(reference, nullptr))) std::abort();
    }
    std::string expected = reference;
    if (expected.find_first_of(".e") == std::string::npos) expected += ".0";
    std::string written;
    velumo::append_json_float(written, value);
    if (written != expected) std::abort();
}

// The bits as a double, and as a 53-bit integer scaled into the everyday
// magnitudes where the writer rounds by itself.
void check_float_texts(const uint8_t* data, size_t size) {
    if (size < 9) return;
    uint64_t bits = 0;
    std::memcpy(&bits, data, 8);
    check_float_text(std::bit_cast<double>(bits));
    check_float_text(std::ldexp(static_cast<double>(bits >> 11), static_cast<int>(data[8] % 200) - 150));
}

void check_rebuilt_in_reverse(const velumo::JSONObject& parsed) {
    std::vector<const velumo::JSONObjectEntry*> entries;
    for (const velumo::JSONObjectEntry& entry : parsed.entries()) entries.push_back(&entry);
    velumo::JSONObject rebuilt;
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) rebuilt.put(std::string((*it)->first), (*it)->second);
    if (!(rebuilt == parsed)) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        velumo::set_warning_sink([](const std::string&) {});
        velumo::set_error_sink([](const std::string&) {});
        return true;
    }();
    (void)quiet;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    // the first byte picks the indent, so both layouts get exercised
    const int indent = size > 0 ? (data[0] % 3) : 0;
    check_float_texts(data, size);

    if (auto object = velumo::parse_json_object(text, "fuzz")) {
        check_rebuilt_in_reverse(*object);
        check_fixpoint(*object, indent, [](const std::string& t) { return velumo::parse_json_object(t, "again"); });
    }
    if (auto array = velumo::parse_json_array(text, "fuzz")) {
        check_fixpoint(*array, indent, [](const std::string& t) { return velumo::parse_json_array(t, "again"); });
    }
    return 0;
}
