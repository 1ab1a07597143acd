// Video and render drivers: see VideoDrivers.h.
#include "velumo/platform/VideoDrivers.h"

#include <SDL2/SDL.h>

namespace velumo::platform {

std::vector<std::string> video_driver_names() {
    std::vector<std::string> names;
    const int                count = SDL_GetNumVideoDrivers();
    for (int index = 0; index < count; ++index) {
        // A null name is skipped, as a std::string cannot be built from null; positions in the
        // result may therefore differ from SDL's indices.
        if (const char* name = SDL_GetVideoDriver(index)) names.emplace_back(name);
    }
    return names;
}

std::vector<std::string> render_driver_names() {
    std::vector<std::string> names;
    const int                count = SDL_GetNumRenderDrivers();
    for (int index = 0; index < count; ++index) {
        SDL_RendererInfo info{};
        // A driver whose query fails is left out, so the list can be shorter than count.
        if (SDL_GetRenderDriverInfo(index, &info) == 0 && info.name != nullptr) names.emplace_back(info.name);
    }
    return names;
}

std::string current_video_driver() {
    // SDL answers null until video is initialised, which becomes the empty string here.
    const char* current = SDL_GetCurrentVideoDriver();
    return current ? current : "";
}

} // namespace velumo::platform
