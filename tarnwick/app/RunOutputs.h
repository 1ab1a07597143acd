#pragma once
// The outputs of a benchmark or render (`--out`, `--report`) never land on
// what the run reads, nor where no command writes: an output that is the
// project being rendered or benchmarked or lies inside its folder, that is
// one of the files the run reads (its project.json, a sample it loads from
// the library or the project, by any name), or that lies inside a shipped
// project is refused before anything is written. Outputs and inputs are told by identity
// (OutputIdentity.h), so a link or a hard link is what it leads to.
#include <optional>
#include <string>

#include "tarnwick/app/CommandLine.h"

namespace tarnwick {

// The refusal's one line when an output of `request` falls on an input of
// the run (its project, the samples it loads, those below `library_folder`
// among them) or inside a shipped project; else nullopt.
std::optional<std::string> refuse_outputs_over_inputs(const BenchmarkRequest& request,
                                                      const std::string&      library_folder);

// `folder` is a folder that ships, or lies inside or leads by a link into
// one: marked (ShippedProjects.h), or the program's data folder told by
// identity. The resource folder is refused for it, since the run writes its
// projects, library and recovered edits there.
bool leads_among_shipped(const std::string& folder);

} // namespace tarnwick
