// The outputs of a run kept off its inputs (see RunOutputs.h).
#include "tarnwick/app/RunOutputs.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

#include "tarnwick/app/OutputIdentity.h"
#include "tarnwick/project/ProjectNames.h"
#include "tarnwick/project/SampleLibrary.h"
#include "tarnwick/project/ShippedProjects.h"
#include "velumo/core/PathUtils.h"
#include "velumo/core/TextUtils.h"

namespace fs = std::filesystem;

namespace tarnwick {

namespace {

// Every file the run reads, by identity, each link followed to its file: the
// project's project.json and each sample file the loader finds in the
// library and in the project's samples/, wherever a link leads it. Listed
// as the loader lists them (SampleLibrary.h), which follows no folder's
// link below the folder itself: a link loop cannot hold the list up, and a
// file the run never opens is no input. The program's own file is one too:
// a render written over it would leave no program.
std::vector<std::pair<FileIdentity, std::string>> files_the_run_reads(const std::string& project,
                                                                      const std::string& library) {
    // listed from the folders as they store their names, so that every file is named as stored
    const std::string        stored_project = project.empty() ? project : stored_path(project);
    const std::string        stored_library = library.empty() ? library : stored_path(library);
    std::vector<std::string> files;
    if (!project.empty()) files.push_back((fs::path(stored_project) / project_file_name).string());
    for (const std::string& folder :
         {stored_library,
          project.empty() ? std::string() : stored_path((fs::path(project) / project_samples_folder).string())}) {
        std::error_code                ec; // what cannot be listed is not read either
        const std::vector<std::string> below = sample_files_below(folder, ec);
        files.insert(files.end(), below.begin(), below.end());
    }
    std::error_code ec;
    const fs::path  program = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) files.push_back(program.string());
    std::vector<std::pair<FileIdentity, std::string>> all;
    for (const std::string& file : files) {
        struct stat about{};
        if (::stat(file.c_str(), &about) == 0 && S_ISREG(about.st_mode))
            all.push_back({{about.st_dev, about.st_ino, {}}, file});
    }
    return all;
}

// every folder and file of the program's data, where its projects ship: an
// output into one of the folders by any name (a bind mount of the demo has
// no marker above it and no path the program knows) is found by the
// folders' identities, and one onto a file by any name (a hard link from a
// folder of the user's) by the file's
void add_shipped_identities(RunInputs& inputs) {
    const std::string data = velumo::dataPath("");
    struct stat       about{};
    if (::stat(data.c_str(), &about) != 0 || !S_ISDIR(about.st_mode)) return;
    inputs.shipped_folders.push_back({about.st_dev, about.st_ino, {}});
    std::error_code ec;
    for (fs::recursive_directory_iterator it(data, fs::directory_options::skip_permission_denied, ec), end;
         !ec && it != end; it.increment(ec)) {
        if (::lstat(it->path().c_str(), &about) != 0) continue;
        if (S_ISDIR(about.st_mode)) inputs.shipped_folders.push_back({about.st_dev, about.st_ino, {}});
        if (S_ISREG(about.st_mode)) inputs.shipped_files.push_back({about.st_dev, about.st_ino, {}});
    }
}

} // namespace

bool leads_among_shipped(const std::string& folder) {
    RunInputs shipped;
    add_shipped_identities(shipped);
    return is_or_lies_in_shipped_folder(folder) || lies_inside_any(folder, shipped.shipped_folders);
}

std::string RunInputs::read_as(const FileIdentity& identity) const {
    for (const auto& [input, file] : files) {
        if (input == identity) return file;
    }
    return "";
}

bool RunInputs::ships(const FileIdentity& identity) const {
    return std::find(shipped_files.begin(), shipped_files.end(), identity) != shipped_files.end();
}

RunInputs run_inputs(const std::string& project, const std::string& library_folder) {
    RunInputs inputs;
    inputs.files = files_the_run_reads(resolve_project_folder(project), library_folder);
    add_shipped_identities(inputs);
    return inputs;
}

std::optional<std::string> refuse_outputs_over_inputs(const BenchmarkRequest& request, const RunInputs& inputs) {
    if (!request.enabled) return std::nullopt;
    std::vector<std::pair<const char*, std::string>> outputs;
    if (request.offline && !request.out.empty()) outputs.emplace_back("--out", request.out);
    if (!request.report.empty()) outputs.emplace_back("--report", request.report);

    const std::string refused = request.offline ? ". nothing is rendered." : ". nothing is measured.";
    const std::string project = resolve_project_folder(request.project);
    // what the run reads or records for the project is its own wherever a link takes it
    std::vector<std::string> project_folders;
    if (!project.empty()) {
        project_folders = {project, (fs::path(project) / project_samples_folder).string(),
                           (fs::path(project) / project_recordings_folder).string()};
    }
    for (const auto& [option, path] : outputs) {
        // begun as a std::string: GCC 12 at -O2 and above warns of an overlap
        // (-Wrestrict) in "literal" + std::string, where there is none
        std::string named = std::string("'") + option + "' '";
        named += velumo::one_line_name(path);
        named += "' ";
        for (const std::string& folder : project_folders) {
            if (lies_inside(path, folder)) {
                return named + "lies inside the project '" + velumo::one_line_name(request.project) + "' (in '" +
                       velumo::one_line_name(folder) +
                       "'), which the run reads" + refused;
            }
        }
        const std::optional<FileIdentity> output   = output_identity(path);
        const bool                        existing = output && output->name.empty(); // a new file is no input
        if (lies_in_shipped_folder(path) || lies_inside_any(path, inputs.shipped_folders) ||
            (existing && inputs.ships(*output))) {
            return named + "lies among what ships with the program, which nothing writes into" + refused;
        }
        if (!existing) continue;
        if (const std::string file = inputs.read_as(*output); !file.empty()) {
            return named + "is '" + velumo::one_line_name(file) + "', which the run reads" + refused;
        }
    }
    return std::nullopt;
}

} // namespace tarnwick
