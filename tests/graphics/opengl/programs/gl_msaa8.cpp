// Eight samples asked of a driver that offers four: the window is still
// made, with fewer samples and a warning.
#include "KeepDriverLoaded.h"
#include "velumo/Velumo.h"

using namespace velumo;

void settings() {
    size(64, 48);
    antialiasing = 8;
}

void setup() {
    keep_gl_driver_loaded();
    console("msaa: window open, graphics ", width, " x ", height);
    exit();
}
