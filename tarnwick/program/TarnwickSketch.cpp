// The tarnwick program: the application's sketch callbacks, started through
// the framework's `main` (velumo_main) like any sketch. Each callback only
// hands over to the shell, where the work is testable in-process.
//
// The window shell (settings, set-up and frame hooks) is not wired in yet:
// until it is, `setup` and `draw` are the seams below. Without a window there is nothing
// to run, so it ends the run after the frames --quit-after-frames asks for,
// or after the first frame, rather than idle unseen.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tarnwick/project/OSCControl.h"
#include "tarnwick/scene/SceneLock.h"
#include "tarnwick/shell/InputHooks.h"
#include "tarnwick/shell/KeyCommands.h"
#include "tarnwick/shell/RecordingCommands.h"
#include "tarnwick/shell/RemoteControl.h"
#include "tarnwick/shell/StartupHooks.h"
#include "velumo/Velumo.h"

void arguments(const std::vector<std::string>& args) {
    if (const auto status = tarnwick::arguments_hook(args)) {
        std::fflush(stdout);
        std::exit(*status);
    }
}

// Set-up hook seam: replaced by the application's set-up hook.
void setup() {
    tarnwick::install_key_commands();
    tarnwick::open_remote_control();
}

// Frame hook seam: replaced by the application's frame hook.
void draw() {
    {
        tarnwick::SceneLockHold hold;
        tarnwick::apply_osc_requests();
    }
    tarnwick::poll_recording();
    const int frames = tarnwick::quit_after_frames;
    if (frames > 0 && velumo::frameCount >= frames) {
        velumo::console("rendered ", frames, " frames, quitting ( `--quit-after-frames` )");
        velumo::exit();
    } else if (frames == 0) {
        velumo::console("this build of tarnwick has no window yet; quitting");
        velumo::exit();
    }
}

void shutdown() { tarnwick::shutdown_hook(); }

void keyPressed() { tarnwick::keyPressed(); }
void keyReleased() { tarnwick::keyReleased(); }
void mousePressed() { tarnwick::mousePressed(); }
void mouseMoved() { tarnwick::mouseMoved(); }
void mouseWheel(float x, float y) { tarnwick::mouseWheel(x, y); }
