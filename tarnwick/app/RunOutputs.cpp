// The outputs of a run kept off its inputs (see RunOutputs.h).
#include "tarnwick/app/RunOutputs.h"

#include <sys/stat.h>

#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

#include "tarnwick/app/OutputIdentity.h"
#include "tarnwick/project/ProjectNames.h"
#include "tarnwick/project/ShippedProjects.h"

namespace fs = std::filesystem;

namespace tarnwick {

namespace {

// `output` is one of the files below `folder` (a file's link followed, a
// folder's not): the project's samples may lead anywhere
bool is_a_file_below(const FileIdentity& output, const std::string& folder) {
    std::error_code ec;
    for (fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec), end;
         !ec && it != end; it.increment(ec)) {
        struct stat about{};
        if (::stat(it->path().c_str(), &about) == 0 && S_ISREG(about.st_mode) && about.st_dev == output.device &&
            about.st_ino == output.inode) {
            return true;
        }
    }
    return false;
}

} // namespace

std::optional<std::string> refuse_outputs_over_inputs(const BenchmarkRequest& request,
                                                      const std::string&      library_folder) {
    if (!request.enabled) return std::nullopt;
    std::vector<std::pair<const char*, std::string>> outputs;
    if (request.offline && !request.out.empty()) outputs.emplace_back("--out", request.out);
    if (!request.report.empty()) outputs.emplace_back("--report", request.report);

    const std::string project = resolve_project_folder(request.project);
    for (const auto& [option, path] : outputs) {
        const std::string named = "'" + std::string(option) + "' '" + path + "' ";
        if (!project.empty() && lies_inside(path, project)) {
            return named + "lies inside the project '" + request.project + "', which the run reads. nothing is rendered.";
        }
        if (lies_in_shipped_folder(path)) {
            return named + "lies among what ships with the program, which nothing writes into. nothing is rendered.";
        }
        const std::optional<FileIdentity> output = output_identity(path);
        if (!output || !output->name.empty()) continue; // a new file is no input
        for (const std::string& inputs : {project, library_folder}) {
            if (!inputs.empty() && is_a_file_below(*output, inputs)) {
                return named + "is a file that the run reads, in '" + inputs + "'. nothing is rendered.";
            }
        }
    }
    return std::nullopt;
}

} // namespace tarnwick
