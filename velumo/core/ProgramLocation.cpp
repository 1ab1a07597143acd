// The folder of the running code (see ProgramLocation.h).
//
// The failure goes straight to stderr rather than through the log functions:
// it is a diagnostic about the process itself, useful before logging is set up.
#include "velumo/core/ProgramLocation.h"

#include <dlfcn.h>

#include <cstdio>
#include <filesystem>

namespace velumo {

std::string library_location() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&library_location), &info) == 0 || info.dli_fname == nullptr) {
        std::fputs("Could not retrieve library location (dladdr)\n", stderr);
        std::fflush(stderr);
        return {};
    }
    return std::filesystem::path(info.dli_fname).parent_path().string() + "/";
}

} // namespace velumo
