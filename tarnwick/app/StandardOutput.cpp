// Outputs on standard output (see StandardOutput.h).
#include "tarnwick/app/StandardOutput.h"

#include <sys/stat.h>
#include <unistd.h>

#include "velumo/core/Logging.h"

namespace tarnwick {

bool names_standard_output(const std::string& path) {
    if (path.empty()) return false;
    struct stat console{}, target{};
    if (::fstat(STDOUT_FILENO, &console) != 0 || ::stat(path.c_str(), &target) != 0) return false;
    return console.st_dev == target.st_dev && console.st_ino == target.st_ino;
}

std::optional<std::string> route_console_for_outputs(const BenchmarkRequest& request) {
    if (!request.enabled) return std::nullopt;
    const bool out    = request.offline && names_standard_output(request.out);
    const bool report = names_standard_output(request.report);
    if (out && report) {
        velumo::console_to_standard_error();
        return "'--out' '" + request.out + "' and '--report' '" + request.report +
               "' both name standard output, which carries one file. nothing is rendered.";
    }
    if (out || report) velumo::console_to_standard_error();
    return std::nullopt;
}

} // namespace tarnwick
