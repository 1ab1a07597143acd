// Platform folders: see PlatformPaths.h.
#include "velumo/platform/PlatformPaths.h"

#include <SDL2/SDL.h>

#include <cstdlib>
#include <sstream>

#include "velumo/core/LoadFile.h"

namespace velumo::platform {

// Finds the program's own folder and the user's standard folders, as text that is empty when no
// answer can be given. A user folder is looked up in the user-dirs.dirs file of the config folder
// first, and a missing or unusable entry falls back to a usual name under $HOME. Nothing is cached
// and no folder is checked for existence: each request reads the environment, and the file if
// needed, again.
std::string get_base_path() {
    char* path = SDL_GetBasePath();
    if (path == nullptr) return {};
    std::string result = path;
    SDL_free(path);
    return result;
}

namespace {

std::string with_trailing_slash(std::string path) {
    if (!path.empty() && path.back() != '/') path += '/';
    return path;
}

std::string env_or_empty(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

struct FolderNames {
    const char* xdg_key;
    const char* fallback;
};

FolderNames names_of(UserFolder folder) {
    switch (folder) {
    case UserFolder::Desktop: return {"DESKTOP", "Desktop"};
    case UserFolder::Documents: return {"DOCUMENTS", "Documents"};
    case UserFolder::Downloads: return {"DOWNLOAD", "Downloads"};
    case UserFolder::Music: return {"MUSIC", "Music"};
    case UserFolder::Pictures: return {"PICTURES", "Pictures"};
    case UserFolder::Videos: return {"VIDEOS", "Videos"};
    // Home has no entry to look up: get_user_folder answers it from $HOME before it asks this
    // table.
    case UserFolder::Home: break;
    }
    return {"", ""};
}

// A missing user-dirs file is normal: the defaults under $HOME apply.
std::string read_text(const std::string& path) {
    std::string text;
    std::string reason;
    return read_file(path, text, reason) ? text : std::string();
}

} // namespace

std::string parse_user_dirs_entry(const std::string& file_text, const std::string& key,
                                  const std::string& home) {
    const std::string prefix = "XDG_" + key + "_DIR=";
    std::istringstream lines(file_text);
    std::string        line;
    // The first line with the key decides: a malformed value there ends the search with "" and no
    // later line is tried. A line starting with '#' cannot match, since the prefix must be its
    // first text.
    while (std::getline(lines, line)) {
        size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line.compare(start, prefix.size(), prefix) != 0) continue;
        std::string value = line.substr(start + prefix.size());
        // the value must be quoted; anything else is a malformed entry
        if (value.size() < 2 || value.front() != '"') return {};
        size_t close = value.find('"', 1);
        if (close == std::string::npos) return {};
        value = value.substr(1, close - 1);
        if (value.rfind("$HOME", 0) == 0) {
            if (home.empty()) return {};
            // "$HOME" is five characters, so "$HOME/Music" with home "/home/u" keeps "/Music" and
            // becomes "/home/u/Music".
            value = home + value.substr(5);
        }
        // Only absolute paths pass; a relative one would depend on the program's working
        // directory.
        if (value.empty() || value.front() != '/') return {};
        return value;
    }
    return {};
}

std::string get_user_folder(UserFolder folder) {
    const std::string home = env_or_empty("HOME");
    if (folder == UserFolder::Home) return home.empty() ? std::string{} : with_trailing_slash(home);

    std::string config = env_or_empty("XDG_CONFIG_HOME");
    // An empty XDG_CONFIG_HOME counts as unset. With HOME empty too, config stays empty and the
    // file is not looked for.
    if (config.empty() && !home.empty()) config = home + "/.config";
    const FolderNames names = names_of(folder);
    if (!config.empty()) {
        std::string entry = parse_user_dirs_entry(read_text(config + "/user-dirs.dirs"), names.xdg_key, home);
        if (!entry.empty()) return with_trailing_slash(entry);
    }
    if (home.empty()) return {};
    return with_trailing_slash(home + "/" + names.fallback);
}

} // namespace velumo::platform
