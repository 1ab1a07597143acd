// The smallest sketch: no size(), so no window and no graphics. The runtime
// still creates its libraries and input-events subsystems, lists them at
// start-up, runs setup() and draw(), and ends the run on exit().
#include "velumo/Velumo.h"

void setup() {
    velumo::console("empty sketch: setup");
}

void draw() {
    velumo::console("empty sketch: drew frame ", velumo::frameCount, ", exiting");
    velumo::exit();
}
