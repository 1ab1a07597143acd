// The recovery copy (see RecoveryCopy.h).
#include "tarnwick/project/RecoveryCopy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "tarnwick/project/ProjectNames.h"
#include "tarnwick/project/ProjectSave.h"
#include "tarnwick/project/ResourcePaths.h"
#include "velumo/core/AtomicWrite.h"
#include "velumo/core/WriteTarget.h"
#include "velumo/data/json/JSONObject.h"
#include "velumo/data/json/JSONSave.h"

namespace fs = std::filesystem;

namespace tarnwick {

namespace {

// room for the time stamp, a "-n" suffix and the extension within a folder name
constexpr size_t max_name_bytes = 200;

std::string time_stamp() {
    char        buffer[32];
    std::time_t now = std::time(nullptr);
    std::tm     local{};
    if (localtime_r(&now, &local) == nullptr) return "";
    return std::string(buffer, std::strftime(buffer, sizeof buffer, "%Y-%m-%d_%H-%M-%S", &local));
}

// the open project's name, cut at a character boundary to leave room for the rest
std::string project_name() {
    std::string name = project_path.empty() ? std::string("untitled") : project_name_from_path(project_path);
    if (name.empty()) name = "untitled";
    if (name.size() > max_name_bytes) {
        size_t end = max_name_bytes;
        while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) --end; // not inside a UTF-8 character
        name.resize(end);
    }
    return name;
}

// Makes the copy's folder exclusively inside `parent`: never an existing one.
std::string make_copy_folder(const fs::path& parent, int& reason) {
    const std::string base = project_name() + "-" + time_stamp();
    for (int n = 1; n < 1000; ++n) {
        std::string name = base;
        if (n > 1) {
            name += '-';
            name += std::to_string(n);
        }
        const std::string folder = project_folder_path(parent.string(), name);
        if (::mkdir(folder.c_str(), 0777) == 0) return folder;
        if (errno != EEXIST) {
            reason = errno;
            return "";
        }
    }
    reason = EEXIST;
    return "";
}

// Each file below the open project's samples folder, put into
// `copy`/samples as a hard link where the file system allows and as a copy
// otherwise: never a symbolic link, which a later SAVE of the copy would
// carry along and which goes silent once the project moves. A hard link is
// safe even into a shipped project: no write opens a sample in place, every
// save writes a new file and renames it over. "" or the reason it failed.
std::string keep_project_samples(const fs::path& copy) {
    if (project_path.empty()) return "";
    const fs::path  samples = fs::path(project_path) / project_samples_folder;
    std::error_code ec;
    if (!fs::is_directory(samples, ec)) return "";
    fs::recursive_directory_iterator it(samples, fs::directory_options::skip_permission_denied, ec);
    for (const fs::recursive_directory_iterator end; !ec && it != end; it.increment(ec)) {
        std::error_code type_ec;
        if (!it->is_regular_file(type_ec)) continue; // links followed: a linked sample is a sample
        const fs::path kept = copy / project_samples_folder / it->path().lexically_relative(samples);
        fs::create_directories(kept.parent_path(), ec);
        if (ec) break;
        // the file itself, not a link to it: link() would link the link
        const fs::path file = fs::canonical(it->path(), ec);
        if (ec) break;
        if (::link(file.c_str(), kept.c_str()) == 0) continue;
        if (const int failure = velumo::copy_file_atomically(file.string(), kept.string()); failure != 0)
            ec = std::error_code(failure, std::generic_category());
    }
    return ec ? "could not keep the project's samples: " + ec.message() : "";
}

} // namespace

std::string write_recovery_copy(std::string& why) {
    const fs::path parent = resource_path(recovered_folder_name);
    if (const int reason = velumo::create_folders_synced(parent.string()); reason != 0) {
        why = "could not create '" + parent.string() + "': " + std::strerror(reason);
        return "";
    }
    int               reason = 0;
    const std::string folder = make_copy_folder(parent, reason);
    if (folder.empty()) {
        why = "could not create a folder in '" + parent.string() + "': " + std::strerror(reason);
        return "";
    }
    const auto give_up = [&](const std::string& reason_text) {
        why = reason_text;
        std::error_code ec;
        fs::remove_all(folder, ec); // made by this copy alone
        return std::string();
    };
    velumo::JSONObject state;
    running_project_json(state);
    const std::string  file  = (fs::path(folder) / project_file_name).string();
    if (!velumo::saveJSONObject(&state, file, 2)) return give_up("could not write '" + file + "'");
    if (const std::string failed = keep_project_samples(folder); !failed.empty()) return give_up(failed);
    // the copy's own name lives in the "recovered" folder
    if (const int unsynced = velumo::sync_folder(AT_FDCWD, parent.string()); unsynced != 0)
        return give_up("could not sync '" + parent.string() + "': " + std::strerror(unsynced));
    return folder;
}

} // namespace tarnwick
