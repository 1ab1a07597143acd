// The program's temporaries and their removal at start-up (see LeftoverTemporaries.h).
#include "tarnwick/project/LeftoverTemporaries.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>
#include <vector>

#include "tarnwick/project/ProjectNames.h"
#include "tarnwick/project/RecoveryCopy.h"
#include "tarnwick/project/ShippedProjects.h"
#include "velumo/core/AtomicWrite.h"
#include "velumo/core/Logging.h"
#include "velumo/core/WriteTarget.h"

namespace fs = std::filesystem;

namespace tarnwick {

TemporaryFolder::TemporaryFolder(const std::string& parent, const char* prefix) {
    std::string name = (fs::path(parent) / (std::string(prefix) + std::to_string(::getpid()) + "-XXXXXX")).string();
    if (::mkdtemp(name.data()) == nullptr) {
        reason_ = errno;
        return;
    }
    path_ = name;
    // mkdtemp's 0700 would be the project's: a folder of its own gets the usual 0777 & ~umask
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::chmod(path_.c_str(), 0777 & ~mask);
    lock_ = ::open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (lock_ >= 0) ::flock(lock_, LOCK_EX | LOCK_NB);
}

TemporaryFolder::~TemporaryFolder() {
    if (!path_.empty()) {
        std::error_code ec;
        fs::remove_all(path_, ec);
        if (ec) velumo::warning("could not remove the unfinished folder '", path_, "': ", ec.message());
    }
    if (lock_ >= 0) ::close(lock_);
}

int TemporaryFolder::place(const std::string& target) {
    if (path_.empty()) return reason_ != 0 ? reason_ : ENOENT;
    const int failure = velumo::rename_without_replacing(path_, target);
    if (failure == 0) path_.clear(); // the new name's now: nothing left to remove
    return failure;
}

namespace {

// the process that made `name`, a temporary of one of the program's own kinds; 0 for any other name
pid_t owner_of(const std::string& name, bool folder) {
    const char* prefixes[] = {new_project_temporary_prefix, recovery_temporary_prefix, wav_temporary_prefix};
    for (size_t i = 0; i < 3; ++i) {
        // the first two are folders, a WAV a file
        if (folder != (i < 2)) continue;
        if (const pid_t pid = velumo::temporary_owner(name, prefixes[i]); pid != 0) return pid;
    }
    return 0;
}

int remove_in(const fs::path& folder) {
    std::error_code ec;
    if (!fs::is_directory(fs::symlink_status(folder, ec))) return 0; // not followed out of the folder
    int removed = velumo::remove_dead_temporaries(folder.string());
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code type_ec;
        const auto      status = it->symlink_status(type_ec);
        const bool      dir    = fs::is_directory(status);
        if (!dir && !fs::is_regular_file(status)) continue;
        const pid_t owner = owner_of(it->path().filename().string(), dir);
        if (!velumo::process_gone(owner) || !velumo::lock_free(it->path())) continue;
        std::error_code gone;
        if (dir) {
            fs::remove_all(it->path(), gone);
        } else {
            fs::remove(it->path(), gone);
        }
        if (gone) {
            velumo::warning("could not remove '", it->path().string(), "' that an ended process left: ", gone.message());
        } else {
            ++removed;
        }
    }
    return removed;
}

} // namespace

int remove_leftover_temporaries(const std::string& resource_folder, const std::string& project_folder) {
    std::vector<fs::path> folders;
    if (!resource_folder.empty()) {
        const fs::path resource = resource_folder;
        folders = {resource, resource / "projects", resource / recovered_folder_name, resource / "samples"};
    }
    if (!project_folder.empty()) {
        const fs::path project = fs::path(project_folder).lexically_normal();
        folders.insert(folders.end(),
                       {project, project / project_samples_folder, project / project_recordings_folder});
        // where SAVE under a new name builds the project's copy
        if (!project.parent_path().empty() && !lies_in_shipped_folder(project.parent_path().string()))
            folders.push_back(project.parent_path());
    }
    int removed = 0;
    for (const fs::path& folder : folders) removed += remove_in(folder);
    if (removed > 0) velumo::console("removed ", removed, " unfinished temporaries that ended processes left");
    return removed;
}

} // namespace tarnwick
