// Start-up's report lines: see StartupReport.h.
#include "velumo/runtime/StartupReport.h"

#include <string>

#include "velumo/core/NumberFormat.h"
#include "velumo/core/ReportFormat.h"
#include "velumo/graphics/Vertex.h"
#include "velumo/runtime/SubsystemRegistry.h"

namespace velumo {

namespace {

// Builds the start-up listing as label-and-value lines and hands each one to `report`, which drops
// it while `verbose` is false. The functions keep no state of their own, so the lines appear in
// the order start-up calls them. Arguments are evaluated before `report` looks at `verbose`, so a
// subsystem's name function runs even when nothing is printed.
constexpr int VERSION_MAJOR = 2;
constexpr int VERSION_MINOR = 8;
constexpr int VERSION_PATCH = 2;

constexpr size_t SEPARATOR_LENGTH = 78;

} // namespace

const char* name_or_unspecified(const Subsystem& subsystem) {
    // a name function that answers null ends the line early, as the log
    // functions do with a null text
    return subsystem.name ? subsystem.name() : "( no name specified )";
}

// A missing function and a null answer meet in the same test, so the result is never null.
const char* name_or_unknown(const Subsystem& subsystem) {
    const char* name = subsystem.name ? subsystem.name() : nullptr;
    return name ? name : "(unknown)";
}

void report_version_block() {
    report(separator_line(true, SEPARATOR_LENGTH));
    report(format_label("Velumo version"), "v", VERSION_MAJOR, ".", VERSION_MINOR, ".", VERSION_PATCH);
    report(separator_line(false, SEPARATOR_LENGTH));
}

void report_created_subsystem(const std::string& kind, const Subsystem& subsystem) {
    report(format_label("created subsystem " + kind), name_or_unspecified(subsystem));
}

void report_initialized_subsystem(const Subsystem& subsystem) {
    report(format_label(""), "- ", name_or_unspecified(subsystem));
}

void report_video_header() {
    report(separator_line(true, SEPARATOR_LENGTH));
    report("VIDEO CAPABILITIES");
    report(separator_line(true, SEPARATOR_LENGTH));
}

void report_display_resolution(int width, int height) {
    report(format_label("display resolution"), width, " x ", height, " px");
}

void report_vertex_size() {
    // `sizeof` includes padding, so this is the distance between neighbours in a `Vertex` array.
    report(format_label("'Vertex' struct size"), static_cast<unsigned>(sizeof(Vertex)), " bytes");
}

void report_registered_subsystems() {
    report(format_label("registered subsystems"));
    for (const Subsystem* subsystem : registered_subsystems()) {
        // `add_subsystem` refuses null, but the list is handed out by mutable reference, so an
        // entry placed directly may be null.
        if (subsystem == nullptr) {
            report("    (null subsystem)");
        } else {
            report("    SUBSYS(", nf(static_cast<int>(subsystem->id), 2), ") ", name_or_unknown(*subsystem));
        }
    }
}

} // namespace velumo
