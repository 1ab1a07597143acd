// ProgramReads: see the header.
#include "velumo/graphics/ProgramReads.h"

#include <utility>

namespace velumo {

// Constructor and program_will_change name the same per-type registry, so a change is announced
// where these sets belong.
ProgramReads::ProgramReads(std::function<void()> flush)
    : TextureReadSet(registry_of<ProgramReads>(), std::move(flush)) {}

void program_will_change(uint32_t program) { TextureReadSet::registry_of<ProgramReads>().will_change(program); }

} // namespace velumo
