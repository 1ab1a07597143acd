#pragma once
// Where regular expressions are compiled and matched: on a short-lived
// thread with a deep stack, and only against texts of bounded length.
//
// Decision: libstdc++'s std::regex matches by recursion, one chain of calls
// per character a repeat consumes (about 300 to 1200 bytes of stack per
// character for ordinary patterns with GCC 12, four times that under
// AddressSanitizer), so about 100,000 characters of "(a|b)*c" overflow an
// 8 MB thread stack and kill the process. No stack is deep enough for every
// text, so two bounds work together: the matching runs on a thread whose
// stack reserves 1 GiB of address space (4 GiB in sanitizer builds; pages are
// committed only as the recursion reaches them and returned when the thread
// ends), and a text longer than kMaxPatternTextBytes is not matched at all
// but warned about. That leaves about 10 KB of stack per character, enough
// for repeats over alternations of dozens of branches.
#include <cstddef>
#include <functional>
#include <string>

namespace velumo {

inline constexpr size_t kMaxPatternTextBytes = 100000;

// True when the text may be matched; otherwise warns
// "'" + operation + "' :: text of " + size + " bytes is longer than the "
// + kMaxPatternTextBytes + " bytes a pattern is matched against; not matched".
bool pattern_text_fits(const std::string& text, const char* operation);

// Runs `work` on a deep-stack thread and waits for it. Returns false, after a
// warning naming `operation`, when no such thread could be started or when
// `work` threw (a regular-expression or memory error while matching); the
// caller then gives its neutral result.
bool run_on_pattern_stack(const char* operation, const std::function<void()>& work);

} // namespace velumo
