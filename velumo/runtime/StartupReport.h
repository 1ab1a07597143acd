#pragma once
// The informational lines start-up prints while it brings the framework up
// (version, created subsystems, platform initialisation, video, vertex size,
// the final listing). Every line here but the three video-driver lines is
// printed only while `verbose` is true; warnings and errors of start-up are
// not report lines and are always printed.
#include <string>

#include "velumo/core/Logging.h"
#include "velumo/runtime/Settings.h"
#include "velumo/runtime/Subsystem.h"

namespace velumo {

// One report line (console level), only while `verbose` is true.
template <typename... Args>
void report(const Args&... args) {
    if (verbose) console(args...);
}

// The name as creation and initialisation lines show it: "( no name
// specified )" for a record without a name function.
const char* name_or_unspecified(const Subsystem& subsystem);
// The name as the registry shows it: "(unknown)" without a name function or
// for a null name.
const char* name_or_unknown(const Subsystem& subsystem);

void report_version_block();
void report_created_subsystem(const std::string& kind, const Subsystem& subsystem);
void report_initialized_subsystem(const Subsystem& subsystem);
void report_video_header();
void report_display_resolution(int width, int height);
void report_vertex_size();
void report_registered_subsystems();

// The three video-driver lines; printed whatever `verbose` says.
void print_video_capabilities();

} // namespace velumo

