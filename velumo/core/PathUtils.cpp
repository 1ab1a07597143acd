// Base path, name resolution and existence tests (see PathUtils.h).
//
// Without a stored base path the program's own folder is used, read from
// /proc/self/exe: the same answer the platform layer gives on Linux, without
// reaching up into it from the foundation.
#include "velumo/core/PathUtils.h"

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <system_error>

namespace velumo {

namespace {

std::mutex  base_path_mutex;
std::string stored_base_path;

bool is_absolute_name(const std::string& name) { return !name.empty() && name.front() == '/'; }

// The folder of the executable with a trailing "/", or "" when the platform
// cannot tell.
std::string platform_base_path() {
    std::error_code             ec;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec || !program.has_parent_path()) return "";
    std::string folder = program.parent_path().string();
    if (folder.empty() || folder.back() != '/') folder += '/';
    return folder;
}

// One ".." after `folder`, which reaches what the kernel reaches: a real
// folder's ".." is the folder that holds its name, a link's is the parent
// of where it leads. False where the kernel's step fails.
bool step_up(std::filesystem::path& folder) {
    namespace fs = std::filesystem;
    if (folder.empty() || folder.filename() == "..") { // the working folder's parents: real folders
        folder /= "..";
        return true;
    }
    std::error_code ec;
    const auto      entry = fs::symlink_status(folder, ec);
    if (entry.type() == fs::file_type::not_found) {
        folder = folder.parent_path();
        return true;
    }
    if (fs::is_directory(entry)) {
        folder = folder.parent_path(); // "/" stays "/"
        return true;
    }
    if (!fs::is_symlink(entry)) return false;
    fs::path led_to = fs::canonical(folder, ec);
    if (ec || !fs::is_directory(led_to, ec)) return false;
    folder = led_to.parent_path();
    return true;
}

} // namespace

void set_base_path(const std::string& path) {
    const std::lock_guard<std::mutex> lock(base_path_mutex);
    stored_base_path = path;
}

std::string get_base_path() {
    {
        const std::lock_guard<std::mutex> lock(base_path_mutex);
        if (!stored_base_path.empty()) return stored_base_path;
    }
    return platform_base_path();
}

std::string resolve_path(const std::string& name) {
    if (name.empty()) return get_base_path();
    if (is_absolute_name(name)) return name;
    return get_base_path() + name;
}

std::string resolve_save_path(const std::string& name) {
    std::string resolved = resolve_path(name);
    const std::filesystem::path parent = std::filesystem::path(resolved).parent_path();
    std::error_code ec;
    // a folder that cannot be made shows up when the caller opens the file
    if (!parent.empty() && !std::filesystem::exists(parent, ec)) std::filesystem::create_directories(parent, ec);
    return resolved;
}

std::string dataPath(const std::string& name) {
    if (is_absolute_name(name)) return name;
    return get_base_path() + (std::filesystem::path("data/") / name).string();
}

std::string data_path(const std::string& name) { return dataPath(name); }

bool file_exists(const std::string& path) {
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    return !ec && std::filesystem::is_regular_file(status);
}

bool directory_exists(const std::string& path) {
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    return !ec && std::filesystem::is_directory(status);
}

bool data_file_exists(const std::string& name) { return file_exists(dataPath(name)); }

std::string kernel_normal_path(const std::string& path) {
    namespace fs = std::filesystem;
    const fs::path given(path);
    if (std::none_of(given.begin(), given.end(), [](const fs::path& part) { return part == ".."; }))
        return given.lexically_normal().string();
    fs::path resolved;
    auto     part = given.begin();
    for (; part != given.end(); ++part) {
        if (part->empty() || *part == ".") continue;
        if (*part != "..") {
            resolved /= *part;
        } else if (!step_up(resolved)) {
            break;
        }
    }
    for (; part != given.end(); ++part) {
        if (!part->empty() && *part != ".") resolved /= *part;
    }
    if (resolved.empty()) return ".";
    // a trailing separator still asks for a folder
    if (!given.has_filename() && resolved.has_filename()) resolved /= "";
    return resolved.string();
}

} // namespace velumo
