#pragma once
// An output named as the program's own standard output (`--out /dev/stdout
// | player`, `--report /proc/self/fd/1`, or the very file or pipe that fd 1
// is) carries only its data: the console goes to standard error for the
// whole run, decided before its first line, and the report's printout goes
// with it. A WAV and a report both into standard output would mix two files
// in one stream: such a render is refused.
#include <optional>
#include <string>

#include "tarnwick/app/CommandLine.h"

namespace tarnwick {

// Whether `path` names the file, pipe or terminal that this process's
// standard output is (the same device and inode once links are followed).
bool names_standard_output(const std::string& path);

// Moves the console to standard error when the benchmark or render of
// `request` writes an output into standard output. The refusal's one line
// when both its WAV and its report would go there, else nullopt.
std::optional<std::string> route_console_for_outputs(const BenchmarkRequest& request);

} // namespace tarnwick
