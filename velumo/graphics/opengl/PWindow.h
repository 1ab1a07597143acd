#pragma once
// Secondary windows: further windows beside the main one, each with an
// offscreen canvas that the sketch draws into like any createGraphics
// canvas, presented in its window at the end of every frame.
//
// A window's canvas belongs to the main context, so the sketch can draw into
// it, or draw it as an image, anywhere. The window gets a context of its own
// that shares objects with the main one and only blits the canvas's finished
// texture into its window; when no shared context can be made the window is
// presented through the main context instead (slower). Windows are closed at
// the end of the frame in which closing was asked for, so a pointer stays
// valid through the frame that closes it. Main thread only.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "velumo/platform/PlatformHandles.h"

namespace velumo {

class PGraphics;

struct PWindow {
    int32_t           id     = 0;
    platform::Window* window = nullptr;
    PGraphics*        canvas = nullptr; // owned
    int32_t           width = 0, height = 0;             // points
    int32_t           pixel_width = 0, pixel_height = 0; // drawable pixels
    int32_t           pixel_density = 1;
    int32_t           mouse_x = 0, mouse_y = 0;
    int32_t           pmouse_x = 0, pmouse_y = 0;
    int32_t           mouse_button  = -1;
    bool              mouse_pressed = false;
    int32_t           key           = 0;
    int32_t           scancode      = 0;
    bool              key_pressed   = false;

    std::function<void(PWindow&)>                   mousePressed;
    std::function<void(PWindow&)>                   mouseReleased;
    std::function<void(PWindow&)>                   mouseMoved;
    std::function<void(PWindow&)>                   mouseDragged;
    std::function<void(PWindow&)>                   keyPressed;
    std::function<void(PWindow&)>                   keyReleased;
    std::function<void(PWindow&)>                   windowClosed;
    std::function<void(PWindow&, float, float)>     mouseWheel;
    std::function<void(PWindow&, int, int)>         windowResized;

    bool     close_on_request = true;
    bool     drawing          = true;
    bool     close_requested  = false;
    uint32_t window_id        = 0;
    void*    context          = nullptr; // own GL context; null: presented through the main one
    uint32_t framebuffer      = 0;       // read framebuffer in the own context

    // These do nothing once the window is gone.
    void setTitle(const std::string& title);
    void setPosition(int x, int y);
    void setFullscreen(bool on);
    void setResizable(bool on);
    void setBorderless(bool on);
    // centres the window on display `index` (0 the first); out of range: a warning, the window stays
    void setDisplay(int index);
    void setCloseOnRequest(bool on) { close_on_request = on; }
    // destroyed at the end of the current frame's presentation
    void close() { close_requested = true; }
};

// A new window of width x height points, titled `title` (the framework's
// name when empty); null with a warning when the size is invalid, the
// renderer is not OpenGL, or the main window does not exist (yet or any
// more). Call from setup() onward.
PWindow* createWindow(int width, int height, const std::string& title = "");
void     closeWindow(PWindow* window); // null is fine
std::vector<PWindow*> getWindows();
bool     secondaryWindowsAvailable();

} // namespace velumo
