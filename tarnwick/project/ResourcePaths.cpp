// Paths inside the resource folder.
#include "tarnwick/project/ResourcePaths.h"

#include <filesystem>

namespace tarnwick {

// Joins names onto one shared folder string at each call, so a changed folder shows in the next
// path asked for.
std::string resource_folder;

std::string resource_path(const std::string& name) {
    return (std::filesystem::path(resource_folder) / std::filesystem::path(name)).string();
}

std::string projects_path() { return resource_path("projects"); }
std::string samples_path() { return resource_path("samples"); }

} // namespace tarnwick
