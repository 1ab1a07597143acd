#pragma once
// StrokeStencil: lets the shape renderer draw strokes whose triangles
// overlap (inner corners, round pieces, caps, crossings, segments shorter than
// the weight) so that each sample a stroke covers is written once, whatever
// the colour's alpha and the blend mode, while separate strokes still blend
// over each other.
//
// Each group of strokes (strokes that never meet, OverlapLayers) gets a stencil
// value of its own: it draws only where the stencil does not hold that value
// yet, and leaves it there, so a stroke's second piece over a sample is
// discarded and the next group, with another value, draws over it again. The
// values run from 1 to the largest the stencil holds; the stencil is cleared
// before the first group of a flush and again whenever the values run out, so
// a value never meets a sample that an earlier group of the same value left.
// The cost is one draw call per group and a stencil clear per 255 of them;
// triangles are not drawn twice. A framebuffer without stencil bits gets the
// strokes' triangles as they come (overlaps covered twice).
//
// The stencil state it sets is not in OGL_state_cache; end() switches the
// test off and puts GL's default stencil function and operations back. Main
// thread, inside a flush, with the canvas's framebuffer bound.
#include <cstdint>
#include <utility>
#include <vector>

namespace velumo {

class StrokeStencil {
public:
    // the next stroke starts from a cleared stencil
    void begin_flush();
    // what is drawn next belongs to `group` (a number of the flush's own, the same for all draws of one group
    // and different between groups); 0: drawn without the stencil
    void select(uint32_t group);
    // the stencil test off
    void end();

private:
    uint32_t    current    = 0;
    int         next_value = 0;  // the value the next stroke takes; 0: the stencil is to be cleared first
    int         largest    = -1; // the largest value the bound framebuffer's stencil holds; -1: not asked yet
    bool        enabled    = false;
    // the groups that have a value since the last clear (at most 255), with it
    std::vector<std::pair<uint32_t, int>> given;

    int stencil_bits() const;
};

} // namespace velumo
