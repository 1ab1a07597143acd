// Start-up report with `verbose` off: only the video-driver lines remain.
#include "StandInSubsystems.h"
#include "velumo/runtime/RunState.h"
#include "velumo/runtime/Settings.h"
#include "velumo/runtime/SketchCallbacks.h"
#include "velumo/runtime/SketchSettings.h"

void settings() {
    velumo::verbose = false;
    stand_in::install();
    velumo::size(320, 240);
    velumo::audio(0, 2, 48000, 512, velumo::DEFAULT, velumo::DEFAULT, true);
}

void setup() {
    velumo::exit();
}
