#pragma once
// A case that checks what a fresh process holds (the state before `main`,
// with no reset and no case before it) runs again as a child: the test
// program started anew with only that case selected and
// `fresh_process_variable` set, under which the test `main` puts no reset
// before the case. In the parent the case asks for the child's verdict; in
// the child it checks.
#include <gtest/gtest.h>

namespace tarnwick_test {

inline constexpr const char* fresh_process_variable = "TARNWICK_TEST_FRESH_PROCESS";

// true in the child that `passes_in_fresh_process` started
bool in_fresh_process();

// Runs the current case in a child as above. Success when the child ran
// exactly that case and it passed; otherwise the child's output.
testing::AssertionResult passes_in_fresh_process();

} // namespace tarnwick_test
