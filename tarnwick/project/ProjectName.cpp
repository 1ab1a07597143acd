// The name a project folder shows: see ProjectName.h.
#include "tarnwick/project/ProjectName.h"

#include <filesystem>
#include <string_view>

namespace tarnwick {

// Cuts the extension once, and only when something remains before it: "/music/a.tarnwick" gives
// "a", and "a.tarnwick.tarnwick" gives "a.tarnwick". The folder need not exist, as only the text
// is examined.
std::string project_name_from_path(const std::string& folder) {
    if (folder.empty()) return "";
    std::string             name = std::filesystem::path(folder).filename().string();
    const std::string_view  ext  = project_extension;
    if (name.size() > ext.size() && name.compare(name.size() - ext.size(), ext.size(), ext) == 0) {
        name.resize(name.size() - ext.size());
    }
    return name;
}

} // namespace tarnwick
