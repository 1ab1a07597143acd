#pragma once
// What the frames tell the rule of unsaved work (tarnwick/project/
// UnsavedChanges.h) about the warning they draw: where its own lines lie,
// and whether the user could see them once the frame's picture was on the
// screen, as the window system reports it.
//
// The place judged is the warning's own lines as the presented frame drew
// them: a note said under it after a request too soon goes on lines of its
// own (InfoOverlay.h) and neither grows nor moves them, while a change that
// does move them (OPS or INFO shown or hidden, the window resized, which
// wrap it anew) moves what the user is asked to have read with them. A
// frame's sight is asked and noted only once its picture has been
// presented (the post hook, after the buffer swap): on a loaded machine a
// frame spends seconds between drawing the warning and showing it, and
// that time showed the user nothing. Main thread.
#include <vector>

#include "tarnwick/view/OnScreenDisplay.h"

namespace tarnwick {

// The frame has drawn its overlays: `own_lines` is where the waiting
// warning's own lines lie (none when it drew none), `under_splash` whether
// the fading start-up splash lies over them.
void note_warning_drawn(const std::vector<OverlayArea>& own_lines, bool under_splash);

// The frame's picture has been presented: a frame that drew the warning
// while it waited to be read notes now whether the user sees its lines.
// Nothing for a present no drawn frame went before (the set-up's).
void note_frame_presented();

// No frame drawn, as in a fresh process.
void forget_warning_frames();

} // namespace tarnwick
