#pragma once
// The application's name, version and identifier, kept for the process.
//
// SDL2 has no metadata store of its own: the adapter keeps the three texts
// and passes the name on as SDL2's app-name hint, which is what names the
// application to the desktop (and to audio servers) on SDL2.
#include <string>

namespace velumo::platform {

struct AppMetadata {
    std::string name;
    std::string version;
    std::string identifier;
};

// A null text is kept as empty. Returns true (the texts are always kept).
bool set_app_metadata(const char* name, const char* version, const char* identifier);
const AppMetadata& get_app_metadata();

} // namespace velumo::platform
