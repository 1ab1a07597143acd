#pragma once
// Runs pieces of a test one after another in a forked child and measures
// the memory each took: how far the child's resident set rose at its
// highest above where it stood when the piece began (the kernel's
// high-water mark is reset then, through /proc/self/clear_refs). Under
// AddressSanitizer the figure includes the shadow of what was touched and
// the freed blocks held in quarantine, so it is an upper bound of what the
// piece needs. One child serves the pieces in turn, as a fork of a process
// under the sanitizers costs a tenth of a second.
//
// The parent watches the child's resident set and ends the child once the
// piece running has taken more than the cap or more than the time limit,
// so a piece that would take gigabytes fails in a moment instead of
// crowding the machine. The time limit counts the processor time the
// child spent on the piece, which a busy machine does not stretch (a
// piece that waits instead ends by the clock, at ten times the limit). That piece is not completed, nor is one that
// crashes or whose sanitizer report halts the child; it says how the child
// ended, and a new child takes the pieces after it. In the child only the
// pieces' reports cross back: log lines and other effects stay there.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace velumo_test {

struct PieceMemory {
    bool        completed   = false; // the piece returned and its report arrived
    std::string report;              // what the piece returned
    int64_t     peak_growth = 0;     // bytes
    double      seconds     = 0;
    std::string ending;              // when not completed: how the child ended
};

// One result for each piece, in order; the time limit (processor seconds) holds for each piece.
std::vector<PieceMemory> measure_in_child(const std::vector<std::function<std::string()>>& pieces, int64_t cap_bytes,
                                          double time_limit_seconds);

} // namespace velumo_test
