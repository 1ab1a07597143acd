// Project names and folders (see ProjectNames.h). Every file-system call
// here takes an error code: a failed status query counts as "nothing
// there", never as an exception out of a key command.
#include "tarnwick/project/ProjectNames.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <ctime>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "tarnwick/project/LeftoverTemporaries.h"
#include "tarnwick/project/ProjectContext.h"
#include "tarnwick/project/Recorder.h"
#include "velumo/core/AtomicWrite.h"
#include "velumo/core/FolderCase.h"
#include "velumo/core/Logging.h"
#include "velumo/core/PathUtils.h"
#include "velumo/core/StopSignals.h"
#include "velumo/core/TextUtils.h"
#include "velumo/core/WriteTarget.h"

namespace fs = std::filesystem;

namespace tarnwick {

namespace {

// a folder name holds at most this many bytes on the usual Linux file systems
constexpr size_t max_folder_name_bytes = NAME_MAX;

// a temporary of this program's, under way or left by an interrupted write: never part of a copy
bool is_leftover_temporary(const fs::path& entry) {
    return temporary_owner(entry.string(), TemporaryPlace::elsewhere) != 0;
}

// the file a running recording writes: a copy would hold only part of the take
bool is_running_recording(const fs::path& source, const fs::file_status& status) {
    if (!fs::is_regular_file(status) || !recorder.is_recording()) return false;
    std::error_code ec;
    return fs::equivalent(source, recorder.file_path_now(), ec);
}

std::string local_time_stamp() {
    char        buffer[32];
    std::time_t now = std::time(nullptr);
    std::tm     local{};
    if (localtime_r(&now, &local) == nullptr) return "";
    const size_t n = std::strftime(buffer, sizeof buffer, "%Y-%m-%d_%H-%M-%S", &local);
    return std::string(buffer, n);
}

} // namespace

bool is_untitled_project(const std::string& folder) {
    return folder.empty() || project_name_from_path(folder).starts_with(untitled_prefix);
}

std::string project_folder_path(const std::string& parent, const std::string& name) {
    return (fs::path(velumo::kernel_normal_path(parent)) / (name + project_extension)).string();
}

std::string take_untitled_folder(const std::string& parent, const std::function<int(const std::string&)>& take,
                                 int& reason) {
    const std::string base      = untitled_prefix + local_time_stamp();
    std::string       candidate = project_folder_path(parent, base);
    for (int n = 2; n < 100000; ++n) {
        reason = take(candidate);
        if (reason != EEXIST) return candidate;
        candidate = project_folder_path(parent, base + "-" + std::to_string(n));
    }
    return candidate;
}

std::string unique_untitled_folder(const std::string& parent) {
    if (!parent.empty()) velumo::create_folders_synced(parent);
    int reason = 0;
    // its parent is synced by the save; one not made for another reason is reported by the save
    return take_untitled_folder(
        parent, [](const std::string& folder) { return ::mkdir(folder.c_str(), 0777) == 0 ? 0 : errno; }, reason);
}

std::optional<std::string> project_name_for_folder(const std::string& typed) {
    std::string name = typed;
    for (char& c : name) {
        if (c == '/' || c == ':' || c == '\\' || c == '\0') c = '-';
    }
    const size_t first = name.find_first_not_of(' ');
    if (first == std::string::npos) return std::nullopt;
    name = name.substr(first, name.find_last_not_of(' ') - first + 1);
    if (name == "." || name == "..") return std::nullopt;
    if (name.size() + std::string(project_extension).size() > max_folder_name_bytes) {
        velumo::warning("project name is too long for a folder name ( ", name.size(), " bytes ). saving in place.");
        return std::nullopt;
    }
    return name;
}

std::string resolve_project_folder(const std::string& path) {
    if (path.empty()) return "";
    // absolute, so that the samples beside it are found whatever folder a
    // later loader resolves relative names against
    std::error_code ec;
    fs::path        p = fs::absolute(path, ec);
    if (ec) p = path;
    // a ".." after a link is the link's target's parent, as for every other program
    p = velumo::kernel_normal_path(p.string());
    if (!p.has_filename()) p = p.parent_path();
    if (fs::is_directory(p, ec) && fs::is_regular_file(p / project_file_name, ec)) return p.string();
    if (fs::is_regular_file(p, ec) && p.filename().string() == project_file_name) return p.parent_path().string();
    return "";
}

namespace {

// links to folders inside linked folders, at most this deep: a link that
// leads back above itself ends the copy instead of the stack
constexpr int max_followed_links = 40;

// Copies what the folder `from` holds into the folder `to`, adding every
// entry it makes to `made`; the first failure ends it. `target` is where the
// whole copy goes, never copied into itself.
std::error_code copy_entries(const fs::path& from, const fs::path& to, const fs::path& target,
                             std::vector<fs::path>& made, std::string& clash, int links_followed) {
    std::error_code                  ec;
    fs::recursive_directory_iterator it(from, ec);
    for (const fs::recursive_directory_iterator end; !ec && it != end; it.increment(ec)) {
        if (velumo::stop_signal_unless_held() != 0) return std::make_error_code(std::errc::interrupted);
        const fs::path    source = it->path();
        std::error_code   type_ec;
        const auto        status = it->symlink_status(type_ec);
        const bool        folder = fs::is_directory(status);
        if (is_leftover_temporary(source) || is_running_recording(source, status) ||
            (folder && fs::weakly_canonical(source, type_ec) == target)) {
            if (folder) it.disable_recursion_pending();
            continue;
        }
        const fs::path destination = to / source.lexically_relative(from);
        const bool     taken       = fs::exists(fs::symlink_status(destination, type_ec));
        // A folder that does not tell upper from lower case holds two names
        // of the source as one: the copy would lose one of them.
        if (taken) {
            if (const std::optional<std::string> other =
                    velumo::other_spelling_in(destination.parent_path().string(), destination.filename().string())) {
                const fs::path inside = source.lexically_relative(from);
                clash = "'" + velumo::one_line_name(inside.string()) + "' and '" +
                        velumo::one_line_name((inside.parent_path() / *other).string()) + "'";
                return std::make_error_code(std::errc::file_exists);
            }
        }
        // A link becomes what it leads to: a copy that kept it would lose its
        // sample once the original moves, and its saves and recordings would
        // write through it into another project, a shipped one among them.
        // One that leads nowhere (or to no file or folder) is left out.
        const bool     linked      = fs::is_symlink(status);
        const auto     led_to      = linked ? fs::status(source, type_ec) : fs::file_status{};
        if (linked && !fs::is_regular_file(led_to) && !fs::is_directory(led_to)) continue;
        if (linked && fs::is_directory(led_to)) {
            if (links_followed >= max_followed_links) {
                ec = std::make_error_code(std::errc::too_many_symbolic_link_levels);
            } else if (!taken && fs::create_directory(destination, ec)) {
                made.push_back(destination);
                ec = copy_entries(source, destination, target, made, clash, links_followed + 1);
            }
        } else if (folder) {
            fs::create_directory(destination, ec);
        } else if ((linked || fs::is_regular_file(status)) && !taken) {
            // synced before it takes its name: a power cut never leaves a cut-short file
            if (const int failure = velumo::copy_file_atomically(source.string(), destination.string()); failure != 0)
                ec = std::error_code(failure, std::generic_category());
        }
        if (!taken && !(linked && fs::is_directory(led_to)) && fs::exists(fs::symlink_status(destination, type_ec)))
            made.push_back(destination);
        if (ec) return ec;
    }
    return ec;
}

} // namespace

bool copy_project_folder(const std::string& from, const std::string& to, const std::string& named) {
    // What this copy made, removed again when it fails part-way (a full disk,
    // a file-size limit): a cut-short project.json would look like a project.
    std::vector<fs::path> made;
    std::string           clash; // two names of the source that the copy's folder holds as one
    const std::string&    shown = named.empty() ? to : named;
    const auto            fail  = [&](const std::error_code& ec) {
        if (velumo::stop_signal_unless_held() == 0 && !clash.empty()) {
            velumo::warning("could not copy project '", velumo::quoted_name(from), "' to '", velumo::quoted_name(shown),
                            "': ", clash,
                            " are one name there, where upper and lower case are not told apart");
        } else if (velumo::stop_signal_unless_held() == 0) {
            velumo::warning("could not copy project '", velumo::quoted_name(from), "' to '", velumo::quoted_name(shown),
                            "': ", ec.message());
        }
        std::error_code ignored;
        for (auto it = made.rbegin(); it != made.rend(); ++it) fs::remove(*it, ignored); // a folder only when empty
        return false;
    };
    std::error_code ec;
    if (!fs::is_directory(from, ec)) return fail(ec ? ec : std::make_error_code(std::errc::not_a_directory));
    if (fs::create_directory(to, ec)) made.push_back(to);
    if (ec) return fail(ec);
    // a target inside the source must not be copied into itself
    const fs::path target = fs::weakly_canonical(to, ec);

    if (const std::error_code failed = copy_entries(from, to, target, made, clash, 0)) return fail(failed);
    // The new names live in the folders that hold them: each one that gained
    // an entry is synced, innermost first, before the copy counts.
    std::set<fs::path> changed;
    for (const fs::path& entry : made) changed.insert(entry.parent_path());
    for (auto folder = changed.rbegin(); folder != changed.rend(); ++folder) {
        if (const int unsynced = velumo::sync_folder(AT_FDCWD, folder->string()); unsynced != 0)
            return fail(std::error_code(unsynced, std::generic_category()));
    }
    return true;
}

} // namespace tarnwick
