#pragma once
// SDL's own log lines, passed on by the platform as SDL prints them, but for
// the notices SDL's disk audio driver gives each time it opens a device: "You
// are using the SDL disk i/o audio driver!" and " Writing to file [...]." (or
// " Reading from file [...]." when it records), at the
// priority of a critical error. They are no errors: the user who chose that
// driver named the file (SDL_DISKAUDIOFILE), and a headless run that keeps
// the sound under a name of its own and renames it afterwards would print a
// CRITICAL line naming a file that is gone. Every other line, of the disk
// driver too, passes unchanged.

namespace velumo::platform {

// Puts the filter in front of SDL's log output (the output that was set
// before stays the one lines go to); once per process, later calls do nothing.
void filter_sdl_log_notices();

// Whether SDL's line `message` of `category` and `priority` (SDL's numbering)
// reaches the output.
bool sdl_log_line_passes(int category, int priority, const char* message);

} // namespace velumo::platform
