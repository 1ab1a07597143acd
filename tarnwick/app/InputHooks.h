#pragma once
// The application's settings hook and three of its input hooks: key release
// (CTRL state, end of an audition, the held-operation label), mouse motion
// (panning while VIEW is held) and the wheel (zooming about the mouse while
// VIEW is held). The application's sketch callbacks of the same names
// forward here. Main thread only.
namespace tarnwick {

// window size, key repeat off, the fullscreen request, stereo output at the
// requested rate and buffer size, and ESC left to the ABORT command
void settings();
void keyReleased();
void mouseMoved();
void mouseWheel(float x, float y);

} // namespace tarnwick
