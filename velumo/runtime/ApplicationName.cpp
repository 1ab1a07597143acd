// The application's name: see ApplicationName.h.
#include "velumo/runtime/ApplicationName.h"

namespace velumo {

// Derives a program name from its path, as the fallback for an empty or placeholder title; both
// slash kinds count as separators on every platform.
std::string executable_name(std::string_view executable_path) {
    std::string_view name      = executable_path;
    const size_t     separator = name.find_last_of("/\\");
    if (separator != std::string_view::npos) name.remove_prefix(separator + 1);
    // A file called just ".exe" has size 4, fails the test and keeps its name.
    if (name.size() > 4 && name.substr(name.size() - 4) == ".exe") name.remove_suffix(4);
    return std::string(name);
}

std::string application_name(std::string_view executable_path, std::string_view title) {
    if (!title.empty() && title != "velumo-lib" && title != "Velumo") return std::string(title);
    std::string name = executable_name(executable_path);
    return name.empty() ? "Velumo" : name;
}

} // namespace velumo
