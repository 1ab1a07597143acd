// Each sample a save names stands whole in the saved project (see SavedSamples.h).
#include "tarnwick/project/SavedSamples.h"

#include <filesystem>
#include <map>
#include <system_error>
#include <vector>

#include "tarnwick/project/ProjectNames.h"
#include "tarnwick/project/SampleLibrary.h"
#include "velumo/core/Logging.h"
#include "velumo/core/TextUtils.h"

namespace fs = std::filesystem;

namespace tarnwick {

namespace {

// name -> file as the loader picks it (the path that sorts first wins a
// name), the project's samples over the library's; quiet, the loader
// itself says what it finds twice
std::map<std::string, fs::path> played_from(const std::string& project, const std::string& library) {
    std::map<std::string, fs::path> index;
    // Each folder is gathered in a map of its own first, so two files of one name inside it are
    // settled by emplace, which keeps the first, before the folders compete with each other.
    const auto add = [&](const std::string& folder, bool over) {
        std::map<std::string, fs::path> here;
        std::error_code                 ec;
        for (const std::string& file : sample_files_below(folder, ec)) here.emplace(fs::path(file).stem().string(), file);
        for (auto& [name, file] : here) {
            // The library comes with over false and fills only free names; the project comes with
            // over true and replaces a library file of the same name.
            if (over || index.count(name) == 0) index[name] = file;
        }
    };
    add(library, false);
    // An empty project must be skipped: joined to an empty path, the samples folder would be
    // looked up relative to the working directory.
    if (!project.empty()) add((fs::path(project) / project_samples_folder).string(), true);
    return index;
}

} // namespace

bool saved_samples_stand_whole(const std::string& saved_project, const std::string& session_project,
                               const std::string& library_folder, const std::set<std::string>& used_names,
                               const std::string& named) {
    const std::string&                    shown  = named.empty() ? saved_project : named;
    // Both indexes fall back to the same library, so a sample that only the library holds resolves
    // to one path on both sides and matches itself.
    const std::map<std::string, fs::path> played = played_from(session_project, library_folder);
    const std::map<std::string, fs::path> saved  = played_from(saved_project, library_folder);
    for (const std::string& name : used_names) {
        const auto source = played.find(name);
        if (source == played.end()) continue; // missing before the save: nothing to keep
        const auto copy = saved.find(name);
        if (copy == saved.end()) {
            velumo::warning("sample '", velumo::one_line_name(name), "' has no file of its own in '",
                            velumo::one_line_name(shown),
                            "': its folder may not tell upper and lower case apart, and another sample took its name");
            return false;
        }
        std::error_code ec;
        // A file_size call that succeeds clears ec, so after a failure on the source the copy is
        // not asked: have takes want's value and ec keeps the reason for the warning. Only sizes
        // are compared: a source of 1000 bytes with a copy of 400 is reported as "400 of 1000
        // bytes".
        const auto      want = fs::file_size(source->second, ec);
        const auto      have = ec ? want : fs::file_size(copy->second, ec);
        if (ec || have != want) {
            velumo::warning("sample '", velumo::one_line_name(name), "' in '", velumo::one_line_name(shown),
                            "' is not the file it plays from ( ", ec ? ec.message() : std::to_string(have) + " of " +
                            std::to_string(want) + " bytes", " )");
            return false;
        }
    }
    return true;
}

} // namespace tarnwick
