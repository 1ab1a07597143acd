// print_video_capabilities (declared in StartupReport.h): the video and
// render drivers the platform offers and the one it runs on.
//
// These lines are printed whatever `verbose` says: when a window fails to
// open on some machine, they are what tells why. The driver lists are built
// piece by piece on one console line.
#include <SDL2/SDL.h>

#include <vector>

#include "velumo/runtime/ReportFormat.h"
#include "velumo/runtime/StartupReport.h"

namespace velumo {

namespace {

template <typename NameAt>
void print_driver_list(const char* label, int count, NameAt name_at) {
    std::vector<const char*> names;
    for (int index = 0; index < count; ++index) {
        if (const char* name = name_at(index)) names.push_back(name);
    }
    console_begin(format_label(label));
    for (size_t i = 0; i < names.size(); ++i) console_append(names[i], i + 1 < names.size() ? ", " : "");
    console_append("\n");
}

const char* render_driver_name(int index) {
    SDL_RendererInfo info{};
    if (SDL_GetRenderDriverInfo(index, &info) != 0) return nullptr;
    return info.name;
}

} // namespace

void print_video_capabilities() {
    print_driver_list("available video drivers", SDL_GetNumVideoDrivers(),
                      [](int index) { return SDL_GetVideoDriver(index); });
    const char* current = SDL_GetCurrentVideoDriver();
    if (current != nullptr) {
        console(format_label("video driver"), current);
    } else {
        console(format_label("video driver"), "SDL: \"", SDL_GetError(), "\" or is not used");
    }
    print_driver_list("available render drivers", SDL_GetNumRenderDrivers(), render_driver_name);
}

} // namespace velumo
