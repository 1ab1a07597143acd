// Whole-file reads: see LoadFile.h.
#include "velumo/runtime/LoadFile.h"

#include <SDL2/SDL.h>

#include "velumo/runtime/Logging.h"

namespace velumo {

// Reads a whole file through SDL and copies it into a vector, so that SDL's buffer can be freed
// before returning.
std::vector<uint8_t> load_file(const std::string& path) {
    size_t size = 0;
    void*  data = SDL_LoadFile(path.c_str(), &size);
    if (data == nullptr) {
        warning("load_file: failed to read '", path, "' (", SDL_GetError(), ")");
        return {};
    }
    std::vector<uint8_t> bytes;
    // An empty file arrives as a non-null buffer of size 0, which still has to be freed.
    if (size > 0) {
        const auto* first = static_cast<const uint8_t*>(data);
        bytes.assign(first, first + size);
    }
    SDL_free(data);
    return bytes;
}

} // namespace velumo
