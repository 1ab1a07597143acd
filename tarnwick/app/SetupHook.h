#pragma once
// The application's set-up hook: runs once in the first frame, after the
// window, `g` and the audio device exist, and turns the command line and the
// remembered settings into the running application in fixed steps (fonts,
// theme, colours, splash, icon atlas, cursor, command table, frame rate,
// second window, resource folders, reverb, audio buffers, remembered
// settings, project or sample library, caches and title and the line naming
// the recovery copies it finds, MIDI clock out and OSC, or the benchmark's
// sizing).
//
// Two steps end the program with status 1 on a clear error line instead of
// going on half-working: a UI font that cannot be loaded (every overlay
// draws with it) and an icon atlas that is missing or not 1024 x 1024.
// Main thread only; the audio device starts only after it returns.
#include <array>
#include <string>

namespace velumo {
class PFont;
class PGraphics;
class PShader;
} // namespace velumo

namespace tarnwick {

extern velumo::PFont* ui_font;        // JetBrainsMono-Thin, 24 px, pixel-snapped
extern velumo::PFont* ui_font_italic; // JetBrainsMono-ThinItalic, 24 px, pixel-snapped

// the start-up splash; all null (no splash) in a benchmark or without the blur shader
extern velumo::PShader*                   splash_blur_shader;
extern std::array<velumo::PGraphics*, 2> splash_buffers;
extern float                              splash_width, splash_height, splash_blur_radius;

// the default character set of loadFont followed by "CTRL", "⇧" and "ALT"
std::string ui_character_set();

void setup_hook();

// Deletes everything set-up and the frame hook made on the GPU (fonts, icons,
// splash, scene canvas). The framework runs it at quit while the window's
// context still exists; the application's shutdown hook runs after it is gone.
void release_window_resources();

// Opens the second window at its configured size; fullscreen on the chosen
// display when there is one; forgets it when it is asked to close.
void open_second_window();

// Connects what opening projects and loading samples need of the running
// program (folders, device rate, editor reset, messages). Set-up calls it;
// so does the offline render, which runs without set-up.
void connect_project_contexts();

} // namespace tarnwick
