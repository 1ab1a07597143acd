#pragma once
// The name a project folder shows: its last path component without the
// project extension.
#include <string>

namespace tarnwick {

inline constexpr const char* project_extension = ".tarnwick";

// Empty for an empty path and for a path that ends in a separator; ".tarnwick"
// is removed only from a longer name ending in it (byte comparison), so a
// folder named exactly ".tarnwick" keeps its name.
std::string project_name_from_path(const std::string& folder);

} // namespace tarnwick
