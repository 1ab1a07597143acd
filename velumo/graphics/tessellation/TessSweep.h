#pragma once
// The sweep that computes the interior of the contours held in the
// tessellator's mesh (the projected s, t of every vertex must be set).
//
// Invariants of the edge dictionary, checked at every event: the regions are
// ordered from bottom to top by edge_leq at the current event; every upper edge
// runs right to left (its destination is processed before its origin) and
// points back to its region; a region with fix_upper_edge holds the only
// right-going edge of its left vertex, a temporary edge to be replaced; the
// lowest and highest regions are the sentinels, with winding number 0.
// When the sweep ends every face is marked inside or outside and every inside
// face is monotone in s.
#include "velumo/graphics/tessellation/TesselatorState.h"

namespace velumo {

struct ActiveRegion {
    MeshHalfEdge* e_up           = nullptr;
    DictNode*     node_up        = nullptr;
    int32_t       winding_number = 0;
    bool          inside         = false;
    bool          sentinel       = false;
    bool          dirty          = false;
    bool          fix_upper_edge = false;
};

// Whether the tessellator's winding rule counts winding number n as inside.
bool is_winding_inside(int32_t winding_rule, int32_t n);

// Order of two regions at the current event.
bool edge_leq(TESStesselator* tess, ActiveRegion* reg1, ActiveRegion* reg2);

// False when the event queue cannot be built or a degenerate face cannot be
// removed; any other failure throws TessAbort (with the queue and dictionary
// still attached to tess for the caller to release).
bool compute_interior(TESStesselator* tess);

} // namespace velumo
