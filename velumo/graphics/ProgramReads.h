#pragma once
// ProgramReads: the custom shader programs that the shapes waiting in a
// batching renderer's batch will draw with when it is flushed, and the door
// through which a change of any such program's uniforms passes first.
//
// A uniform set on a program holds for every later draw with it, and a
// batch draws its shapes only when it is flushed: a uniform set after a
// shape was drawn with the program would reach back over it. PShader's
// set_uniform calls program_will_change first, which draws every batch that
// waits with shapes of that program, so each shape shows the uniforms its
// program had when it was drawn. The set and its registry are
// TextureReadSet's, keyed by the program's name. Main thread only.
#include <cstdint>
#include <functional>

#include "velumo/graphics/TextureReadSet.h"

namespace velumo {

class ProgramReads : public TextureReadSet {
public:
    // `flush` draws the waiting batch; it is called only through program_will_change
    explicit ProgramReads(std::function<void()> flush);
};

// Draws every batch whose waiting shapes draw with `program`; nothing for 0.
void program_will_change(uint32_t program);

} // namespace velumo
