#pragma once
// A shell command run to its end, for the tests that start a sketch as a
// child: its standard output and error together, and its exit status.
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

namespace velumo_test {

struct CommandRun {
    int         exit_code = -1; // -1 when it could not start or did not exit
    std::string output;         // standard output and error together (the command says 2>&1)
    bool has(const std::string& text) const { return output.find(text) != std::string::npos; }
};

inline CommandRun run_command(const std::string& command) {
    CommandRun run;
    FILE*      pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return run;
    std::array<char, 4096> buffer{};
    size_t                 n = 0;
    while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) run.output.append(buffer.data(), n);
    const int status = pclose(pipe);
    run.exit_code    = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

} // namespace velumo_test
