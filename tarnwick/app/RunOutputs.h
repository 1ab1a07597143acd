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
#include <utility>
#include <vector>

#include "tarnwick/app/CommandLine.h"
#include "tarnwick/app/OutputIdentity.h"

namespace tarnwick {

// What a run must not write into, by identity: every file it reads (the
// project's project.json, each sample the loader lists in the library and
// the project, the program's own executable) with the name it reads it by,
// and every folder and file of the program's data, where its projects ship.
struct RunInputs {
    std::vector<std::pair<FileIdentity, std::string>> files;
    std::vector<FileIdentity>                         shipped_folders;
    std::vector<FileIdentity>                         shipped_files;

    // the name by which the run reads the file `identity` (an existing
    // file's), "" when it reads no such file
    std::string read_as(const FileIdentity& identity) const;
    bool        ships(const FileIdentity& identity) const;
};

// the inputs of a run of the project `project` ("" for none) with its
// sample library in `library_folder`
RunInputs run_inputs(const std::string& project, const std::string& library_folder);

// The refusal's one line when an output of `request` falls on an input of
// the run (its project, the samples it loads, the program itself) or inside
// a shipped project, by a shipped file's own identity too (a hard link
// elsewhere); else nullopt. `inputs` are the run's (run_inputs).
std::optional<std::string> refuse_outputs_over_inputs(const BenchmarkRequest& request, const RunInputs& inputs);

// `folder` is a folder that ships, or lies inside or leads by a link into
// one: marked (ShippedProjects.h), or the program's data folder told by
// identity. The resource folder is refused for it, since the run writes its
// projects, library and recovered edits there.
bool leads_among_shipped(const std::string& folder);

} // namespace tarnwick
