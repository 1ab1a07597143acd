#pragma once
// Reading and writing `app-state.json` (the record itself is AppState.h).
//
// The file is outside input: a missing one is silent, a broken or oversized
// one is set aside as `app-state.json.bad` when the new one is written (so a
// hand-edited file is never lost without trace), out-of-range numbers are
// clamped. OSC listens on a loopback address unless this run's command line
// asks for another one; such a host is kept for the run only (`osc_run_host`)
// and never written, so one run cannot open later ones to the network. A
// remembered host that is not loopback is refused when read, for the same
// reason.
//
// Main thread only, while no other application thread runs.
#include <string>

#include "tarnwick/project/AppState.h"

namespace tarnwick {

// The host OSC listens on in this run: a non-loopback `--osc-host`, else
// empty and `app_state.osc_host` applies (see `osc_listen_host`).
extern std::string osc_run_host;
std::string        osc_listen_host();

// The largest app-state file that is read; anything bigger is not a state file.
inline constexpr long long max_app_state_bytes = 1 << 20;

// resource_path("app-state.json")
std::string app_state_path();

// Reads the file into `app_state` (keys that are missing keep their values).
void load_app_state();

// Takes snap and grid from the global settings and the two overlay switches,
// then writes `app_state` to the file, after setting aside an unreadable one
// that `load_app_state` met. False (with a warning) when it could not be
// written, or when the file, its links followed, lies in a folder that ships
// with the program (ShippedProjects.h), which nothing writes into.
bool save_app_state();

// true for 127.0.0.0/8, ::1 and "localhost" (any case)
bool is_loopback_host(const std::string& host);

// Test support: the built-in defaults and no memory of an unreadable file.
void reset_app_state();

} // namespace tarnwick
