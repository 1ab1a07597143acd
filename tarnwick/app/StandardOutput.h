#pragma once
// An output named as one of the program's standard streams (`--out
// /dev/stdout | player`, `--report /proc/self/fd/2`, the very file or pipe
// that fd 1 or fd 2 is, both at once after `2>&1`) carries only its data: no
// console line, warning, error or report printout goes into it for the whole
// run, decided before its first line. They go to the other standard stream,
// or nowhere when both carry data. Two outputs that are one file (the same
// name, a link, a hard link, standard output by two names) would mix two
// files in one: such a run is refused before anything is written, its lines
// on standard error as every refusal's. A standard stream that is a file
// the run reads or one that ships (`>> song.tarnwick/project.json`, `2>>` a
// sample) gets no line either, in every kind of run.
#include <optional>
#include <string>

#include "tarnwick/app/CommandLine.h"
#include "tarnwick/app/RunOutputs.h"

namespace tarnwick {

// Keeps the lines off the standard streams that the benchmark or render of
// `request` writes an output into, and off those that are among `inputs`.
// The refusal's one line when its WAV and its report are one file, else
// nullopt.
std::optional<std::string> route_console_for_outputs(const BenchmarkRequest& request, const RunInputs& inputs);

} // namespace tarnwick
