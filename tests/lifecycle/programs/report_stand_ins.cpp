// Start-up report with graphics and audio subsystems made by the sketch's
// creation callbacks: the whole report, video capabilities included.
#include "StandInSubsystems.h"
#include "velumo/runtime/RunState.h"
#include "velumo/runtime/SketchCallbacks.h"
#include "velumo/runtime/SketchSettings.h"

void settings() {
    stand_in::install();
    velumo::size(320, 240);
    velumo::audio(0, 2, 48000, 512, velumo::DEFAULT, velumo::DEFAULT, true);
}

void setup() {
    velumo::exit();
}
