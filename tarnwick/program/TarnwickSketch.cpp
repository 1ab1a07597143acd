// The tarnwick program: the application's sketch callbacks, started through
// the framework's `main` (velumo_main) like any sketch. Each callback only
// hands over to tarnwick/app/, where the work is testable in-process.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tarnwick/app/DrawHook.h"
#include "tarnwick/app/InputHooks.h"
#include "tarnwick/app/SeamWiring.h"
#include "tarnwick/app/SetupHook.h"
#include "tarnwick/app/StartupHooks.h"
#include "tarnwick/editor/KeyCommands.h"
#include "tarnwick/engine/AudioEvent.h"
#include "velumo/Velumo.h"
#include "velumo/core/StopWatchdog.h"

namespace {

// Every stop is the application's: its long commands look at the stop
// themselves, and its way out keeps the user's work (the recovery copy)
// however long that takes, so no watch may end it by the signal. Said
// before `main`, so before the framework could start one.
struct OwnsEveryStop {
    OwnsEveryStop() { velumo::own_every_stop(); }
};
[[maybe_unused]] const OwnsEveryStop owns_every_stop;

} // namespace

void arguments(const std::vector<std::string>& args) {
    tarnwick::connect_lifecycle_seams();
    if (const auto status = tarnwick::arguments_hook(args)) {
        std::fflush(stdout);
        std::exit(*status);
    }
}

void settings() { tarnwick::settings(); }
void setup() { tarnwick::setup_hook(); }
void draw() { tarnwick::draw_hook(); }
void post() { tarnwick::post_hook(); }
void keyPressed() { tarnwick::keyPressed(); }
void keyReleased() { tarnwick::keyReleased(); }
void mousePressed() { tarnwick::mousePressed(); }
void mouseMoved() { tarnwick::mouseMoved(); }
void mouseWheel(float x, float y) { tarnwick::mouseWheel(x, y); }
void audioEvent(velumo::PAudio& device) { tarnwick::audio_event(device, tarnwick::swap_stereo); }
void shutdown() { tarnwick::shutdown_hook(); }
