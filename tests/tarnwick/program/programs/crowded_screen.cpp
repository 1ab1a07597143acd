// The tarnwick program with a crowded screen: its own callbacks, and after
// set-up the on-screen message lines filled with long messages (each given by
// the environment variable CROWDED_SCREEN_MESSAGE_<n>, n from 1) and the
// global parameter list opened when CROWDED_SCREEN_GLOBAL_PARAMETERS is set.
// It skips the start-up splash. WindowedProgramTest.cpp runs it with
// `--quit-after-frames` and TARNWICK_SCREENSHOT and looks at the last frame.
// Built beside the program, so it finds the program's data folder.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tarnwick/app/DrawHook.h"
#include "tarnwick/app/InputHooks.h"
#include "tarnwick/app/SeamWiring.h"
#include "tarnwick/app/SetupHook.h"
#include "tarnwick/app/StartupHooks.h"
#include "tarnwick/editor/OnScreenText.h"
#include "tarnwick/editor/ParameterEditor.h"
#include "velumo/Velumo.h"

void arguments(const std::vector<std::string>& args) {
    tarnwick::connect_lifecycle_seams();
    if (const auto status = tarnwick::arguments_hook(args)) {
        std::fflush(stdout);
        std::exit(*status);
    }
}

void settings() { tarnwick::settings(); }

void setup() {
    tarnwick::setup_hook();
    // no start-up splash: the picture is taken after a few frames
    for (velumo::PGraphics*& buffer : tarnwick::splash_buffers) {
        delete buffer;
        buffer = nullptr;
    }
    for (int n = 1;; ++n) {
        const char* message = std::getenv(("CROWDED_SCREEN_MESSAGE_" + std::to_string(n)).c_str());
        if (message == nullptr) break;
        tarnwick::osd_message(message);
    }
    if (std::getenv("CROWDED_SCREEN_GLOBAL_PARAMETERS") != nullptr) tarnwick::toggle_global_parameter_mode();
}

void draw() { tarnwick::draw_hook(); }
void shutdown() { tarnwick::shutdown_hook(); }
