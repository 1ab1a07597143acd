// Fuzz target for the JSON parser and writer. Any input must parse or fail
// cleanly; what parses must be a fixpoint of write-then-read: writing the
// tree, reading it back and writing again gives the same text (floats are
// written with 15 digits, so the first write may round, the second may not).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "velumo/data/json/JSON.h"
#include "velumo/runtime/Logging.h"

namespace {

template <typename Container, typename Parse>
void check_fixpoint(const Container& tree, int indent, Parse parse) {
    const std::string first = tree.serialize(indent);
    const auto        again = parse(first);
    if (!again) std::abort(); // the writer produced text the parser refuses
    if (again->serialize(indent) != first) std::abort();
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

    if (auto object = velumo::parse_json_object(text, "fuzz")) {
        check_fixpoint(*object, indent, [](const std::string& t) { return velumo::parse_json_object(t, "again"); });
    }
    if (auto array = velumo::parse_json_array(text, "fuzz")) {
        check_fixpoint(*array, indent, [](const std::string& t) { return velumo::parse_json_array(t, "again"); });
    }
    return 0;
}
