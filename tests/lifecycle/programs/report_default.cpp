// Start-up report of the default configuration: a window from size() and
// audio from audio(), with no subsystems of the sketch's own, so start-up
// asks for the framework's default graphics and audio subsystems.
#include "velumo/runtime/RunState.h"
#include "velumo/runtime/SketchCallbacks.h"
#include "velumo/runtime/SketchSettings.h"

void settings() {
    velumo::size(320, 240);
    velumo::audio(0, 2, 48000, 512, velumo::DEFAULT, velumo::DEFAULT, true);
}

void setup() {
    velumo::exit();
}
