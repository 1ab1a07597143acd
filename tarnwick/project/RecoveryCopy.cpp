// The recovery copy (see RecoveryCopy.h).
#include "tarnwick/project/RecoveryCopy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <system_error>
#include <vector>

#include "tarnwick/project/LeftoverTemporaries.h"
#include "tarnwick/project/ProjectNames.h"
#include "tarnwick/project/ProjectSave.h"
#include "tarnwick/project/ResourcePaths.h"
#include "velumo/core/AtomicWrite.h"
#include "velumo/core/StopSignals.h"
#include "velumo/core/TextUtils.h"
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

} // namespace

// the open project's name, cut at a character boundary to leave room for the rest
std::string recovery_copy_project_name() {
    std::string name = project_path.empty() ? std::string("untitled") : project_name_from_path(project_path);
    if (name.empty()) name = "untitled";
    if (name.size() > max_name_bytes) {
        size_t end = max_name_bytes;
        while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) --end; // not inside a UTF-8 character
        name.resize(end);
    }
    return name;
}

namespace {

// Renames the finished copy `building` to its name inside `parent`, never
// over an existing one: the first free of the name, "-2", "-3" ...
std::string place_copy(TemporaryFolder& building, const fs::path& parent, int& reason) {
    const std::string base = recovery_copy_project_name() + "-" + time_stamp();
    for (int n = 1; n < 1000; ++n) {
        std::string name = base;
        if (n > 1) {
            name += '-';
            name += std::to_string(n);
        }
        const std::string folder = project_folder_path(parent.string(), name);
        reason                   = building.place(folder);
        if (reason == 0) return folder;
        if (reason != EEXIST) return "";
    }
    return "";
}

// What the copy could not be given of the open project's samples.
struct MissingSamples {
    size_t                   found = 0; // sample files met
    std::vector<std::string> names;     // those not kept, relative to the samples folder
    std::string              reason;    // why the first that failed was not kept
    std::string              unlisted;  // why the folder could not be walked to its end
};

std::string failure_text(int failure) {
    // only a second stop ends the copy: the first, which asked for it, is held
    if (failure == EINTR && velumo::stop_signal_unless_held() != 0) return "a second stop ended the copy";
    return std::strerror(failure);
}

// "without 2 of its 3 samples ( 'a.wav', 'b.wav': ... ), which are still in '...'"
std::string describe(const MissingSamples& missing, const fs::path& samples) {
    constexpr size_t named = 5; // the first few, enough to tell what to fetch
    std::string      text  = "without ";
    if (!missing.names.empty()) {
        text += std::to_string(missing.names.size()) + " of its " + std::to_string(missing.found) + " samples ( ";
        for (size_t i = 0; i < missing.names.size() && i < named; ++i) {
            if (i > 0) text += ", ";
            text += "'" + velumo::one_line_name(missing.names[i]) + "'";
        }
        if (missing.names.size() > named) text += " and " + std::to_string(missing.names.size() - named) + " more";
        text += ": " + missing.reason + " )";
    }
    if (!missing.unlisted.empty()) {
        if (!missing.names.empty()) text += " and ";
        text += "the samples it could not list ( " + missing.unlisted + " )";
    }
    return text + ", which are still in '" + velumo::one_line_name(samples.string()) + "'";
}

// Each file below the open project's samples folder, put into
// `copy`/samples as a hard link where the file system allows and as a copy
// otherwise: never a symbolic link, which a later SAVE of the copy would
// carry along and which goes silent once the project moves. A hard link is
// safe even into a shipped project: no write opens a sample in place, every
// save writes a new file and renames it over. A file that cannot be kept
// does not end the walk: the copy is for the edits, and what it lacks is
// said. "" when every sample is kept, else what is missing.
std::string keep_project_samples(const fs::path& copy) {
    if (project_path.empty()) return "";
    const fs::path  samples = fs::path(project_path) / project_samples_folder;
    std::error_code ec;
    if (!fs::is_directory(samples, ec)) return "";
    MissingSamples missing;
    const auto     not_kept = [&](const fs::path& file, const std::string& reason) {
        if (missing.names.empty()) missing.reason = reason;
        missing.names.push_back(file.lexically_relative(samples).string());
    };
    fs::recursive_directory_iterator it(samples, fs::directory_options::skip_permission_denied, ec);
    for (const fs::recursive_directory_iterator end; !ec && it != end; it.increment(ec)) {
        std::error_code type_ec;
        if (!it->is_regular_file(type_ec)) continue; // links followed: a linked sample is a sample
        ++missing.found;
        const fs::path  kept = copy / project_samples_folder / it->path().lexically_relative(samples);
        std::error_code file_ec;
        fs::create_directories(kept.parent_path(), file_ec);
        // the file itself, not a link to it: link() would link the link
        const fs::path file = file_ec ? fs::path() : fs::canonical(it->path(), file_ec);
        if (file_ec) {
            not_kept(it->path(), file_ec.message());
            continue;
        }
        if (::link(file.c_str(), kept.c_str()) == 0) continue;
        if (const int failure = velumo::copy_file_atomically(file.string(), kept.string()); failure != 0)
            not_kept(it->path(), failure_text(failure));
    }
    if (ec) missing.unlisted = ec.message();
    std::sort(missing.names.begin(), missing.names.end()); // the folder's order is no order
    return missing.names.empty() && missing.unlisted.empty() ? "" : describe(missing, samples);
}

// Syncs each folder below `copy`/samples and then `copy` itself, so that the
// names linked and copied into them last through a power cut once the copy
// is named. "" or what may not last.
std::string sync_kept_samples(const fs::path& copy) {
    const fs::path  samples = copy / project_samples_folder;
    std::error_code ec;
    if (!fs::is_directory(samples, ec)) return "";
    std::vector<fs::path> folders{samples};
    for (fs::recursive_directory_iterator it(samples, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code type_ec;
        if (it->is_directory(type_ec)) folders.push_back(it->path()); // made here: no links to follow
    }
    int failure = ec ? ec.value() : 0;
    folders.push_back(copy);
    for (const fs::path& folder : folders)
        if (failure == 0) failure = velumo::sync_folder(AT_FDCWD, folder.string());
    return failure == 0 ? "" : std::string("whose samples could not be synced ( ") + std::strerror(failure) +
                                   " ): they may not outlast a power cut";
}

} // namespace

std::string write_recovery_copy(std::string& why, std::string& missing) {
    missing.clear();
    // The stop that asked for this copy does not end it, or a project on
    // another file system would keep none of its samples; a second stop does.
    const velumo::HeldStop stop_that_asked;
    const fs::path parent = resource_path(recovered_folder_name);
    if (const int reason = velumo::create_folders_synced(parent.string()); reason != 0) {
        why = "could not create '" + velumo::one_line_name(parent.string()) + "': " + std::strerror(reason);
        return "";
    }
    // built under a hidden name and renamed whole: a process that dies on
    // the way leaves no half copy that looks like a project
    TemporaryFolder building(parent.string(), recovery_temporary_prefix);
    if (building.path().empty()) {
        why = "could not create a folder in '" + velumo::one_line_name(parent.string()) +
              "': " + std::strerror(building.reason());
        return "";
    }
    velumo::JSONObject state;
    running_project_json(state);
    const std::string file = (fs::path(building.path()) / project_file_name).string();
    if (!velumo::saveJSONObject(&state, file, 2)) {
        why = "could not write '" + velumo::one_line_name(file) + "'";
        return "";
    }
    std::string lacking = keep_project_samples(building.path());
    if (std::string unsynced = sync_kept_samples(building.path()); !unsynced.empty())
        lacking += (lacking.empty() ? "" : ", ") + unsynced;
    int               reason = 0;
    const std::string folder = place_copy(building, parent, reason);
    if (folder.empty()) {
        why = "could not name the copy in '" + velumo::one_line_name(parent.string()) + "': " + std::strerror(reason);
        return "";
    }
    // the copy's own name lives in the "recovered" folder
    if (const int unsynced = velumo::sync_folder(AT_FDCWD, parent.string()); unsynced != 0) {
        why = "could not sync '" + velumo::one_line_name(parent.string()) + "': " + std::strerror(unsynced);
        std::error_code ec;
        fs::remove_all(folder, ec); // made by this copy alone
        return "";
    }
    missing = std::move(lacking);
    return folder;
}

} // namespace tarnwick
