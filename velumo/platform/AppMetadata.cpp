// The application's metadata: see AppMetadata.h.
#include "velumo/platform/AppMetadata.h"

#include <SDL2/SDL.h>

namespace velumo::platform {

namespace {
// Keeps one process-wide set of application texts, built on first use; set_app_metadata overwrites
// it and get_app_metadata returns a reference to it, so a reference already held shows later
// changes.
AppMetadata& metadata() {
    static AppMetadata instance;
    return instance;
}
} // namespace

bool set_app_metadata(const char* name, const char* version, const char* identifier) {
    AppMetadata& m = metadata();
    m.name       = name ? name : "";
    m.version    = version ? version : "";
    m.identifier = identifier ? identifier : "";
    if (!m.name.empty()) SDL_SetHint(SDL_HINT_APP_NAME, m.name.c_str());
    return true;
}

const AppMetadata& get_app_metadata() {
    return metadata();
}

} // namespace velumo::platform
