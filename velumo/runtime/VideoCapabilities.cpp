// print_video_capabilities (declared in StartupReport.h): the video and
// render drivers the platform offers and the one it runs on.
//
// These lines are printed whatever `verbose` says: when a window fails to
// open on some machine, they are what tells why. The driver lists are built
// piece by piece on one console line.
#include <string>
#include <vector>

#include "velumo/core/ReportFormat.h"
#include "velumo/platform/PlatformInit.h"
#include "velumo/platform/VideoDrivers.h"
#include "velumo/runtime/StartupReport.h"

namespace velumo {

namespace {

void print_driver_list(const char* label, const std::vector<std::string>& names) {
    console_begin(format_label(label));
    for (size_t i = 0; i < names.size(); ++i) console_append(names[i], i + 1 < names.size() ? ", " : "");
    console_append("\n");
}

} // namespace

void print_video_capabilities() {
    print_driver_list("available video drivers", platform::video_driver_names());
    const std::string current = platform::current_video_driver();
    if (!current.empty()) {
        console(format_label("video driver"), current);
    } else {
        console(format_label("video driver"), "SDL: \"", platform::platform_error(), "\" or is not used");
    }
    print_driver_list("available render drivers", platform::render_driver_names());
}

} // namespace velumo
