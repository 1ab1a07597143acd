#pragma once
// Text from pieces, appended left to right into one string.
//
// Tests build names and descriptions this way rather than as
// `"literal" + temporary`: for that form GCC 12's optimiser reports an
// overlapping copy inside the inlined string insert (-Wrestrict, a false
// alarm), and the Release build treats warnings as errors.
#include <string>
#include <string_view>

namespace velumo_test {

template <typename... Pieces>
std::string joined(const Pieces&... pieces) {
    std::string text;
    text.reserve((std::string_view(pieces).size() + ... + 0));
    (text.append(std::string_view(pieces)), ...);
    return text;
}

} // namespace velumo_test
