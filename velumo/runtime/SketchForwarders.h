#pragma once
// Thin sketch-facing functions that only hand over to another part of the
// framework: the cursor, fullscreen, whole-file reads, offscreen graphics
// with a colour-buffer format, audio devices and frame statistics. Each is safe to call when the part
// it forwards to is absent: it does nothing or answers a neutral value.
#include <cstdint>
#include <string>
#include <vector>

#include "velumo/graphics/UShapeRenderer.h"

namespace velumo {

class PGraphics;
class PAudio;
struct AudioSettings;

void cursor();   // shows the mouse cursor
void noCursor(); // hides it

// Switches the main window to the display's fullscreen mode closest to
// width x height, which becomes the sketch size once granted; a refused
// switch leaves the sketch at the window's size (Fullscreen.h).
void enterFullscreen(int width, int height, int display);
void leaveFullscreen();

// The whole file at exactly that path (no name resolution); empty on failure.
std::vector<uint8_t> loadBytes(const std::string& path);

// An offscreen graphics object whose colour buffer has the given format
// (0 eight-bit RGBA, 1 half-float RGBA, 2 float RGBA); null without a graphics
// subsystem. The caller owns it.
PGraphics* createGraphicsWithFormat(int width, int height, int format);

// Audio devices through the audio subsystem; null / nothing without one.
// A null device means the main device `a`.
PAudio* createAudio(const AudioSettings& settings);
void    startAudio(PAudio* device = nullptr);
void    stopAudio(PAudio* device = nullptr);

// The main graphics' per-frame statistics, all zero without `g`.
FrameStats get_frame_stats();

} // namespace velumo
