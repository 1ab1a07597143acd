// Reading and writing `app-state.json`. Reading goes through the framework's
// JSON loader, so its own message comes before ours; writing goes through
// saveJSONObject and so through the atomic write: a failed save leaves the
// old file whole.
#include "tarnwick/project/AppState.h"
#include "tarnwick/project/AppStateFile.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <new>
#include <system_error>

#include "tarnwick/project/OSCControl.h"
#include "tarnwick/project/ResourceFolder.h"
#include "tarnwick/project/ShippedProjects.h"
#include "tarnwick/scene/GlobalSettings.h"
#include "tarnwick/scene/TransportClock.h"
#include "velumo/core/LoadFile.h"
#include "velumo/core/Logging.h"
#include "velumo/core/PathUtils.h"
#include "velumo/core/TextUtils.h"
#include "velumo/core/WriteTarget.h"
#include "velumo/data/json/JSONLoad.h"
#include "velumo/data/json/JSONSave.h"
#include "velumo/data/json/JSONWriter.h"

namespace tarnwick {

std::string osc_run_host;

namespace {

// set by load_app_state when the file was there but could not be used
bool unreadable_file_seen = false;

float clamped(float value, float lo, float hi, float if_not_finite) {
    if (std::isnan(value)) return if_not_finite;
    return std::clamp(value, lo, hi);
}

void read_keys(const velumo::JSONObject& json, AppState& state) {
    if (json.hasKey("snap")) state.snap = json.getBoolean("snap");
    if (json.hasKey("grid")) state.grid = clamped(json.getFloat("grid"), 1.0f, 1000.0f, 32.0f);
    if (json.hasKey("show_info")) state.show_info = json.getBoolean("show_info");
    if (json.hasKey("show_ops")) state.show_ops = json.getBoolean("show_ops");
    if (json.hasKey("fullscreen")) state.fullscreen = json.getBoolean("fullscreen");
    if (json.hasKey("midi_clock_out")) state.midi_clock_out = json.getBoolean("midi_clock_out");
    if (json.hasKey("midi_port")) {
        // blanks alone name no port, as on the command line: left as read, every
        // start would look for a port of that name and not find it
        const std::string port = json.getString("midi_port");
        if (!port.empty() && port.find_first_not_of(" \t\n\r\v\f") == std::string::npos) {
            velumo::warning("ignoring the remembered MIDI port '", velumo::one_line_name(port),
                            "': blanks name no port. using the virtual output.");
            state.midi_port.clear();
        } else {
            state.midi_port = port;
        }
    }
    if (json.hasKey("midi_offset")) state.midi_offset = clamped(json.getFloat("midi_offset"), -100.0f, 100.0f, 0.0f);
    if (json.hasKey("osc")) state.osc = json.getBoolean("osc");
    if (json.hasKey("osc_port")) {
        // read as a number first: the integer getter keeps only the low 32 bits
        // of a huge value, which would land on an arbitrary port
        state.osc_port = static_cast<int>(clamped(json.getFloat("osc_port"), 1.0f, 65535.0f, 7000.0f));
    }
    if (json.hasKey("osc_host")) {
        const std::string host = json.getString("osc_host");
        std::string why;
        if (!is_loopback_host(host)) {
            velumo::warning("ignoring the remembered OSC host '", host,
                            "': only a loopback address is remembered. using 127.0.0.1.");
            state.osc_host = "127.0.0.1";
        } else if (!TarnwickOSC::can_listen_on(host, &why)) {
            velumo::warning("ignoring the remembered OSC host '", host, "': it cannot be listened on ( ", why,
                            " ). using 127.0.0.1.");
            state.osc_host = "127.0.0.1";
        } else {
            state.osc_host = host;
        }
    }
}

// the file at `path` is the one `json` writes, byte for byte
bool holds(const std::string& path, const velumo::JSONObject& json) {
    std::string on_disk, reason;
    if (!velumo::read_file(path, on_disk, reason)) return false;
    try {
        return on_disk == velumo::write_json_object(json, 2, 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool too_large(const std::string& path) {
    std::error_code error;
    const auto      size = std::filesystem::file_size(path, error);
    if (error || size <= static_cast<std::uintmax_t>(max_app_state_bytes)) return false;
    velumo::warning("'load_app_state' :: '", velumo::quoted_name(path), "' holds ",
                    static_cast<unsigned long long>(size),
                    " bytes, more than an app state file ever holds ( ", max_app_state_bytes, " )");
    return true;
}

// the unreadable file stays beside the new one instead of being overwritten
void set_aside_unreadable_file(const std::string& path) {
    if (!unreadable_file_seen) return;
    unreadable_file_seen   = false;
    const std::string kept = path + ".bad";
    std::error_code   error;
    // the one rule of every save: a rename never replaces what is not a file
    if (!velumo::may_replace(kept)) {
        velumo::warning("could not keep the unreadable app state as '", velumo::quoted_name(kept),
                        "': it is not a file");
        return;
    }
    std::filesystem::rename(path, kept, error);
    if (error) {
        velumo::warning("could not keep the unreadable app state as '", velumo::quoted_name(kept), "': ",
                        error.message());
    } else {
        velumo::warning("kept the unreadable app state as '", velumo::quoted_name(kept), "'");
    }
}

} // namespace

std::string osc_listen_host() { return osc_run_host.empty() ? app_state.osc_host : osc_run_host; }

std::string app_state_path() { return resource_path("app-state.json"); }

bool is_loopback_host(const std::string& host) {
    std::string lower = host;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    if (lower == "localhost") return true;
    in_addr v4{};
    if (inet_pton(AF_INET, host.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    if (inet_pton(AF_INET6, host.c_str(), &v6) == 1) return IN6_IS_ADDR_LOOPBACK(&v6);
    return false;
}

void load_app_state() {
    const std::string path = app_state_path();
    if (!velumo::file_exists(path)) return;
    std::unique_ptr<velumo::JSONObject> json;
    if (!too_large(path)) json = velumo::loadJSONObject(path);
    if (!json) {
        velumo::warning("could not read app state from '", velumo::quoted_name(path), "'. using defaults.");
        unreadable_file_seen = true;
        return;
    }
    read_keys(*json, app_state);
    velumo::console("loaded app state from '", velumo::quoted_name(path), "'");
}

bool save_app_state() {
    const TarnwickGlobalSettings& settings = global_settings();
    app_state.snap      = settings.snap;
    app_state.grid      = settings.grid;
    app_state.show_info = show_info;
    app_state.show_ops  = show_ops;

    const std::string path = app_state_path();
    // judged where the file really is: a link into the demo's folder is no place for it
    if (lies_in_shipped_folder(path)) {
        velumo::warning("could not save app state to '", velumo::quoted_name(path),
                        "': it leads into a folder that ships with the program");
        return false;
    }
    velumo::JSONObject json;
    json.setBoolean("snap", app_state.snap);
    json.setFloat("grid", app_state.grid);
    json.setBoolean("show_info", app_state.show_info);
    json.setBoolean("show_ops", app_state.show_ops);
    json.setBoolean("fullscreen", app_state.fullscreen);
    json.setBoolean("midi_clock_out", app_state.midi_clock_out);
    json.setString("midi_port", app_state.midi_port);
    json.setFloat("midi_offset", app_state.midi_offset);
    json.setBoolean("osc", app_state.osc);
    json.setInt("osc_port", app_state.osc_port);
    json.setString("osc_host", app_state.osc_host);
    set_aside_unreadable_file(path);
    const bool had_file = std::filesystem::exists(path);
    if (!velumo::saveJSONObject(&json, path, 2)) {
        // no rename undoes itself: say what the folder holds now
        if (holds(path, json)) {
            velumo::warning("could not save app state to '", velumo::quoted_name(path),
                            "': it is written, but its folder is not synced, ",
                            "so it may not last a power cut", had_file ? "; the previous file is replaced" : "");
        } else {
            velumo::warning("could not save app state to '", velumo::quoted_name(path), "'");
        }
        return false;
    }
    return true;
}

void reset_app_state() {
    app_state            = AppState{};
    osc_run_host.clear();
    unreadable_file_seen = false;
}

} // namespace tarnwick
