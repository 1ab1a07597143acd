// The current case run again in a fresh process: see FreshProcess.h.
#include "tarnwick/support/FreshProcess.h"

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/ChildSpawn.h"
#include "support/TestPaths.h"

// Starts the running test binary a second time with a filter naming the current case, waits for it
// to end, and turns its exit status and captured output into one assertion result. A marker
// variable in the child's environment tells the two sides apart. A case therefore has to ask
// in_fresh_process() first, or the child would start a child of its own.
extern char** environ;

namespace tarnwick_test {

bool in_fresh_process() { return std::getenv(fresh_process_variable) != nullptr; }

testing::AssertionResult passes_in_fresh_process() {
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    if (info == nullptr) return testing::AssertionFailure() << "no test case is running";
    const std::string case_name = std::string(info->test_suite_name()) + "." + info->name();

    // the runner's own settings (an XML report, a shard, a filter) stay with the parent
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        if (!entry.starts_with("GTEST_")) env.push_back(entry);
    }
    env.push_back(std::string(fresh_process_variable) + "=1");

    velumo_test::TempDir folder;
    velumo_test::write_file(folder / "in.txt", "");
    velumo_test::ChildSetup setup;
    setup.stdin_file  = folder / "in.txt";
    setup.stdout_file = folder / "out.txt";
    setup.stderr_file = folder / "err.txt";
    // Linux resolves this link to the running binary, whatever argv[0] or the working directory
    // is.
    const std::string program = std::filesystem::read_symlink("/proc/self/exe").string();
    const pid_t       pid     = velumo_test::spawn_child({program, "--gtest_filter=" + case_name}, env, setup);
    if (pid == 0) return testing::AssertionFailure() << "could not start '" << program << "'";
    int status = 0;
    // The output files are read only after this wait, when the child has finished writing them.
    if (::waitpid(pid, &status, 0) != pid) return testing::AssertionFailure() << "lost the child '" << program << "'";

    const std::string out = velumo_test::read_file(folder / "out.txt");
    const std::string err = velumo_test::read_file(folder / "err.txt");
    // Exit status 0 is not enough, since a filter that matches nothing also ends with 0.
    const bool        ran = out.find("[  PASSED  ] 1 test.") != std::string::npos;
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0 && ran) return testing::AssertionSuccess();
    return testing::AssertionFailure() << case_name << " in a fresh process:\n" << out << err;
}

} // namespace tarnwick_test
