#pragma once
// The switches the key commands flip: solo, play, the two overlays,
// fullscreen, the mute flag of the current entity and keyboard selection;
// the end of an audition. The mute flag of any entity by its family is
// EntityMute.h's.
//
// Each toggle logs one console line with the new state and keeps off the
// on-screen message lines. The key hook calls solo, mute and keyboard
// selection while it holds `scene_mutex`, fullscreen without it. Main thread only.
#include "tarnwick/project/EntityMute.h"

namespace tarnwick {

class TarnwickEntity;

void toggle_solo(); // heard only inside a room
void toggle_play();
void toggle_info();
void toggle_ops();
void toggle_fullscreen();
// The size leaving fullscreen restores: the windowed size saved on the way in,
// or the configured window size when none was saved (the program started in fullscreen).
void windowed_size_to_restore(int& width, int& height);
void toggle_mute();
void toggle_keyboard_select();

// Releases the auditioned generator when it is still in the current scene and
// TRIGGERED, and forgets it either way. The caller holds `scene_mutex`.
void end_audition();


// The SELECT_NEXT step (the selection module's cycle forward from the
// current entity); keyboard selection calls it when it starts without a
// current entity; set-up installs it. Null: keyboard selection starts with
// none.
extern void (*select_next_entity)();

} // namespace tarnwick
