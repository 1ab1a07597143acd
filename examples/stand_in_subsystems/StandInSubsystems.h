#pragma once
// Stand-in graphics and audio subsystems for sketches that exercise the
// runtime's lifecycle while the real subsystems are not built yet.
//
// The graphics stand-in opens a plain window (no renderer, no context) and
// makes a main graphics that draws nothing; its buffer swap never paces the
// frames. The audio stand-in opens no device: its update_loop pumps the
// sketch's `audioEvent` once per frame-loop turn on the main thread, which
// is enough to show that audio goes on.
//
// A sketch installs them in `settings()` through the runtime's creation
// callbacks. With the environment variable VELUMO_LIFECYCLE_GRAPHICS set to
// "opengl" the real OpenGL subsystem is created instead, so the same
// sketches and checks run against it; its init then also keeps the GL
// driver's libraries loaded to the end, so that the leak check can still
// match the driver's lasting allocations to their suppressions.
#include "velumo/runtime/Subsystem.h"

namespace stand_in {

velumo::SubsystemGraphics* create_graphics();
velumo::SubsystemAudio*    create_audio();

// Sets both creation callbacks.
void install();

// Blocks the stand-in audio has pumped so far.
long audio_blocks_pumped();

} // namespace stand_in
