#pragma once
// StrokeStencil: lets the shape renderer draw a stroke whose triangles
// overlap (the 2-D stroker's outline path: round joins and caps, square caps,
// segments shorter than the weight) so that each sample it covers is written
// once, whatever the colour's alpha and the blend mode, while separate
// strokes still blend over each other.
//
// Each such stroke gets a stencil value of its own: it draws only where the
// stencil does not hold that value yet, and leaves it there, so its second
// piece over a sample is discarded and the next stroke, with another value,
// draws over it again. The values run from 1 to the largest the stencil
// holds; the stencil is cleared before the first stroke of a flush and again
// whenever the values run out, so a value never meets a sample that an earlier
// stroke of the same value left. The cost is one draw call per such stroke and
// a stencil clear per 255 of them; triangles are not drawn twice. A
// framebuffer without stencil bits gets the strokes' triangles as they come
// (overlaps covered twice).
//
// The stencil state it sets is not in OGL_state_cache; end() switches the
// test off and puts GL's default stencil function and operations back. Main
// thread, inside a flush, with the canvas's framebuffer bound.
#include <utility>
#include <vector>

namespace velumo {

class StrokeStencil {
public:
    // the next stroke starts from a cleared stencil
    void begin_flush();
    // what is drawn next belongs to `stroke` (any pointer that is the same for all of one stroke's draws and
    // differs between strokes); null: drawn without the stencil
    void select(const void* stroke);
    // the strokes given so far are gone (their records may be reused for others): the next ones take new
    // values, the stencil is not cleared for that
    void forget_strokes();
    // the stencil test off
    void end();

private:
    const void* current    = nullptr;
    int         next_value = 0;  // the value the next stroke takes; 0: the stencil is to be cleared first
    int         largest    = -1; // the largest value the bound framebuffer's stencil holds; -1: not asked yet
    bool        enabled    = false;
    // the strokes that have a value since the last clear (at most 255), with it
    std::vector<std::pair<const void*, int>> given;

    int stencil_bits() const;
};

} // namespace velumo
