// The paint sketch as its authors write it: white from setup(), a draw()
// that draws nothing, and the marks drawn in an input callback between
// frames. The sketch puts the user's input into SDL's queue itself, one
// event a frame, which the run hands to the callbacks as it hands a user's;
// then it shows a few more empty frames, saves the picture with
// saveFrame() into the file its first argument names ("saved: yes"), says
// "painted" and stops drawing (noLoop()) while the test reads the screen;
// the test ends it. The environment says how:
//   SKETCH_RENDERER  "sdl2d" for the SDL 2-D canvas, else OpenGL
//   SKETCH_SMOOTH    "no": no anti-aliasing (antialiasing = 1), the canvas
//                    without a multisampled picture
//   SKETCH_CALLBACK  dragged, pressed, released, moved, wheel, key_pressed or
//                    key_released: the callback that draws
//   SKETCH_CLEAR     "yes": every draw() clears to white first
// The marks are black: lines of weight 6 in mouseDragged() and
// mouseMoved(), a disc for a button or the wheel, a square for a key.
#include <SDL2/SDL.h>

#include <cstdlib>
#include <string>

#include "KeepDriverLoaded.h"
#include "velumo/Velumo.h"
#include "velumo/runtime/PlatformWrappers.h"
#include "velumo/runtime/SubsystemRegistry.h"

using namespace velumo;

namespace {

constexpr int FIRST_EVENT_FRAME = 5;
constexpr int EVENTS            = 20;

std::string saved_to;
std::string callback;

std::string setting(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

void push_button(uint32_t type, int x, int y) {
    SDL_Event event{};
    event.type            = type;
    event.button.windowID = sdl_get_window_id();
    event.button.button   = SDL_BUTTON_LEFT;
    event.button.state    = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.button.clicks   = 1;
    event.button.x        = x;
    event.button.y        = y;
    SDL_PushEvent(&event);
}

void push_motion(int x, int y, uint32_t buttons) {
    SDL_Event event{};
    event.type            = SDL_MOUSEMOTION;
    event.motion.windowID = sdl_get_window_id();
    event.motion.state    = buttons;
    event.motion.x        = x;
    event.motion.y        = y;
    SDL_PushEvent(&event);
}

// step 0 .. EVENTS-1 of the gesture the row's callback hears
void push_gesture_step(int step) {
    const int x = 40 + step * 16;
    const int y = 60 + step * 8;
    if (callback == "dragged" || callback == "moved") {
        if (callback == "dragged" && step == 0) push_button(SDL_MOUSEBUTTONDOWN, x, y);
        push_motion(x + 16, y + 8, callback == "dragged" ? SDL_BUTTON_LMASK : 0);
        return;
    }
    if (callback == "pressed" || callback == "released") {
        // a click somewhere on the canvas: the motion there, then the button down and up
        push_motion(x, y, 0);
        push_button(SDL_MOUSEBUTTONDOWN, x, y);
        push_button(SDL_MOUSEBUTTONUP, x, y);
        return;
    }
    SDL_Event event{};
    if (callback == "wheel") {
        push_motion(x, y, 0);
        event.type           = SDL_MOUSEWHEEL;
        event.wheel.windowID = sdl_get_window_id();
        event.wheel.y        = 1;
        SDL_PushEvent(&event);
        return;
    }
    // a key: its press and, for keyReleased(), its release
    for (const uint32_t type : {SDL_KEYDOWN, SDL_KEYUP}) {
        event                     = SDL_Event{};
        event.type                = type;
        event.key.windowID        = sdl_get_window_id();
        event.key.state           = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        event.key.keysym.scancode = SDL_SCANCODE_A;
        event.key.keysym.sym      = SDLK_a;
        SDL_PushEvent(&event);
    }
}

// the key's square at a place of its own each time
int key_marks = 0;

void key_square() {
    noStroke();
    fill(0);
    rect(20.0f + static_cast<float>(key_marks % 10) * 36.0f, 40.0f + static_cast<float>(key_marks / 10) * 60.0f,
         24.0f, 24.0f);
    ++key_marks;
}

void disc() {
    noStroke();
    fill(0);
    circle(mouseX, mouseY, 14.0f);
}

void stroke_line() {
    stroke(0);
    strokeWeight(6);
    line(pmouseX, pmouseY, mouseX, mouseY);
}

} // namespace

void arguments(const std::vector<std::string>& args) {
    if (!args.empty()) saved_to = args.front();
}

void settings() {
    size(400, 300, setting("SKETCH_RENDERER") == "sdl2d" ? RENDERER_SDL_2D : RENDERER_OPENGL_3_3_CORE);
    if (setting("SKETCH_SMOOTH") == "no") antialiasing = 1;
}

void setup() {
    if (subsystem_graphics->get_renderer_type() != RENDERER_SDL_2D) keep_gl_driver_loaded();
    callback = setting("SKETCH_CALLBACK");
    background(255);
}

void draw() {
    if (setting("SKETCH_CLEAR") == "yes") background(255);
    const int step = frameCount - FIRST_EVENT_FRAME;
    if (step >= 0 && step < EVENTS) push_gesture_step(step);
    if (step == EVENTS + 5) {
        console("saved: ", saveFrame(saved_to) ? "yes" : "no");
        console("painted");
        // the picture stays as it is for the test to read off the screen
        noLoop();
    }
}

void mouseDragged() {
    if (callback == "dragged") stroke_line();
}

void mouseMoved() {
    // the first motion only says where the line starts
    static int motions = 0;
    if (callback == "moved" && ++motions > 1) stroke_line();
}

void mousePressed() {
    if (callback == "pressed") disc();
}

void mouseReleased() {
    if (callback == "released") disc();
}

void mouseWheel(float, float) {
    if (callback == "wheel") disc();
}

void keyPressed() {
    if (callback == "key_pressed") key_square();
}

void keyReleased() {
    if (callback == "key_released") key_square();
}
