/*
 * Both functions use the registry of TextureReads, so a texture change reaches the sets
 * constructed here.
 */
#include "velumo/graphics/opengl/TextureReads.h"

#include <utility>

namespace velumo {

TextureReads::TextureReads(std::function<void()> flush)
    : TextureReadSet(registry_of<TextureReads>(), std::move(flush)) {}

void OGL_texture_will_change(uint32_t texture) { TextureReadSet::registry_of<TextureReads>().will_change(texture); }

} // namespace velumo
