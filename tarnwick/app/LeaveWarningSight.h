#pragma once
// What the frames tell the rule of unsaved work (tarnwick/project/
// UnsavedChanges.h) about the warning they draw: where its own lines lie,
// and whether the user could see them once the frame's picture was on the
// screen, as the window system reports it.
//
// The place judged is the warning's own lines as the frame that first drew
// that warning drew them, fixed for as long as it waits: a note said under
// it later (a request too soon) neither grows nor moves what the user is
// asked to have read. A frame's sight is asked and noted only once its
// picture has been presented (the post hook, after the buffer swap): on a
// loaded machine a frame spends seconds between drawing the warning and
// showing it, and that time showed the user nothing. Main thread.
#include "tarnwick/view/OnScreenDisplay.h"

namespace tarnwick {

// The frame has drawn its overlays: `own_lines` is where the waiting
// warning's own lines lie (empty when it drew none), `under_splash` whether
// the fading start-up splash lies over them. Returns the place the frame's
// sight is judged at: the warning's own lines as the first frame that drew
// this warning drew them.
OverlayArea note_warning_drawn(const OverlayArea& own_lines, bool under_splash);

// The frame's picture has been presented: a frame that drew the warning
// while it waited to be read notes now whether the user sees its place.
// Nothing for a present no drawn frame went before (the set-up's).
void note_frame_presented();

// No frame drawn and no place kept, as in a fresh process.
void forget_warning_frames();

} // namespace tarnwick
