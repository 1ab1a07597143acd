// A sketch with a window: size() asks for graphics, the runtime opens the
// window through the graphics subsystem, draws five frames and quits.
#include "velumo/Velumo.h"

void settings() {
    velumo::size(320, 240);
}

void setup() {
    velumo::console("open window: sketch size ", velumo::width, " x ", velumo::height);
}

void draw() {
    if (velumo::frameCount == 4) {
        velumo::console("open window: drew 5 frames");
        velumo::exit();
    }
}
