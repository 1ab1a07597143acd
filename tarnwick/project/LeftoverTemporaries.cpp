// The program's temporaries and their removal at start-up (see LeftoverTemporaries.h).
#include "tarnwick/project/LeftoverTemporaries.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

#include "tarnwick/project/ProjectNames.h"
#include "tarnwick/project/RecoveryCopy.h"
#include "tarnwick/project/ShippedProjects.h"
#include "velumo/core/AtomicWrite.h"
#include "velumo/core/Logging.h"
#include "velumo/core/PathUtils.h"
#include "velumo/core/TemporaryNames.h"
#include "velumo/core/TextUtils.h"
#include "velumo/core/WriteTarget.h"

namespace fs = std::filesystem;

namespace tarnwick {

TemporaryFolder::TemporaryFolder(const std::string& parent, const char* prefix) {
    std::string name = (fs::path(parent) / (velumo::temporary_name_start(prefix) + "XXXXXX")).string();
    if (::mkdtemp(name.data()) == nullptr) {
        reason_ = errno;
        return;
    }
    // locked before anything else, a sweep at another start taking an
    // unlocked one for an ended process's; the owner's to read for that
    // (mkdtemp's 0700 less a umask that may deny even the owner reading)
    ::chmod(name.c_str(), 0700);
    lock_ = ::open(name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (lock_ < 0 || ::flock(lock_, LOCK_EX | LOCK_NB) != 0) {
        reason_ = errno;
        if (lock_ >= 0) ::close(lock_);
        lock_ = -1;
        ::rmdir(name.c_str());
        return;
    }
    path_ = name;
    // mkdtemp's 0700 would be the project's: a folder of its own gets the usual 0777 & ~umask
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::chmod(path_.c_str(), 0777 & ~mask);
}

TemporaryFolder::~TemporaryFolder() {
    if (!path_.empty()) {
        std::error_code ec;
        fs::remove_all(path_, ec);
        if (ec) velumo::warning("could not remove the unfinished folder '", velumo::quoted_name(path_), "': ",
                                ec.message());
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

enum class Made { file, folder };

// Every kind of temporary the program makes: its prefix (null for
// ".<file>.tmp-", of any file), what it is made as, and whether it is made
// in the resource folder's "recovered" only.
struct Kind {
    const char* prefix;
    Made        made;
    bool        in_recovered_only;
};

constexpr Kind kinds[] = {
    {nullptr, Made::file, false},                      // AtomicWrite's replacement or copy
    {new_project_temporary_prefix, Made::folder, false}, // a TemporaryFolder beside the new project
    {recovery_temporary_prefix, Made::folder, true},   // a TemporaryFolder in "recovered"
    {wav_temporary_prefix, Made::file, false},         // FloatWavWriter's named file
    {name_probe_temporary_prefix, Made::folder, false}, // one_name_in's probe in a render's output folder
};

const Kind* kind_of(const std::string& prefix) {
    for (const Kind& kind : kinds) {
        if (kind.prefix == nullptr ? velumo::is_replacement_prefix(prefix) : prefix == kind.prefix) return &kind;
    }
    return nullptr;
}

// the kind `prefix` names, or every kind when null
bool of_kind(const std::string& name, const char* prefix) {
    if (prefix == nullptr) return true;
    const std::optional<velumo::TemporaryName> read = velumo::read_temporary_name(name);
    return read && read->prefix == prefix;
}

int remove_in(const fs::path& folder, TemporaryPlace place, const char* only = nullptr) {
    int             removed = 0;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (!of_kind(it->path().filename().string(), only)) continue;
        if (!velumo::process_gone(temporary_owner(it->path().string(), place))) continue;
        std::error_code gone;
        if (velumo::remove_unless_locked(it->path(), gone)) {
            ++removed;
        } else if (gone) {
            velumo::warning("could not remove '", velumo::quoted_name(it->path().string()),
                            "' that an ended process left: ", gone.message());
        }
    }
    return removed;
}

// a folder itself, reached through no link at any step of its path: its
// real path is the one it is named by (a ".." taken as the kernel takes it,
// so "link/.." names the folder above the link's target, not the link's holder)
bool is_own_folder(const fs::path& folder) {
    std::error_code ec;
    fs::path        named = velumo::kernel_normal_path(fs::absolute(folder, ec).string());
    if (ec) return false;
    if (!named.has_filename() && named.has_relative_path()) named = named.parent_path(); // "a/b/" is "a/b"
    const fs::path real = fs::canonical(named, ec);
    return !ec && real == named && fs::is_directory(fs::symlink_status(named, ec));
}

} // namespace

pid_t temporary_owner(const std::string& path, TemporaryPlace place) {
    const std::optional<velumo::TemporaryName> read = velumo::read_temporary_name(fs::path(path).filename().string());
    if (!read) return 0;
    const Kind* kind = kind_of(read->prefix);
    if (kind == nullptr || (kind->in_recovered_only && place != TemporaryPlace::recovered)) return 0;
    struct stat entry{};
    if (::lstat(path.c_str(), &entry) != 0) return 0;
    const bool made_so = kind->made == Made::file ? S_ISREG(entry.st_mode) : S_ISDIR(entry.st_mode);
    return made_so ? read->owner : 0;
}

int remove_leftover_temporaries(const std::string& resource_folder, const std::string& project_folder) {
    std::vector<std::pair<fs::path, TemporaryPlace>> swept;
    // a folder reached through a link is another's, whatever the name of the link
    const auto add_with = [&swept](const fs::path& top, std::initializer_list<fs::path> below) {
        if (!is_own_folder(top)) return;
        swept.emplace_back(top, TemporaryPlace::elsewhere);
        for (const fs::path& name : below) {
            if (is_own_folder(top / name)) swept.emplace_back(top / name, TemporaryPlace::elsewhere);
        }
    };
    if (!resource_folder.empty()) {
        add_with(resource_folder, {"projects", recovered_folder_name, "samples"});
        // only the resource folder's own "recovered" holds recovery copies under way
        const fs::path recovered = fs::path(resource_folder) / recovered_folder_name;
        for (auto& [folder, place] : swept) {
            if (folder == recovered) place = TemporaryPlace::recovered;
        }
    }
    if (!project_folder.empty()) {
        const fs::path project = velumo::kernel_normal_path(project_folder);
        add_with(project, {project_samples_folder, project_recordings_folder});
        // where SAVE under a new name builds the project's copy
        if (!project.parent_path().empty() && !lies_in_shipped_folder(project.parent_path().string()))
            add_with(project.parent_path(), {});
    }
    int removed = 0;
    for (const auto& [folder, place] : swept) removed += remove_in(folder, place);
    if (removed > 0) velumo::console("removed ", removed, " unfinished temporaries that ended processes left");
    return removed;
}

int remove_leftover_temporaries_of_kind(const std::string& folder, const char* prefix) {
    return prefix == nullptr || kind_of(prefix) == nullptr ? 0 : remove_in(folder, TemporaryPlace::elsewhere, prefix);
}

} // namespace tarnwick
