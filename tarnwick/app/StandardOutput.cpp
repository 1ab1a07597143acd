// Outputs on the standard streams (see StandardOutput.h).
#include "tarnwick/app/StandardOutput.h"

#include <unistd.h>

#include "tarnwick/app/OutputIdentity.h"
#include "velumo/core/Logging.h"

namespace tarnwick {

std::optional<std::string> route_console_for_outputs(const BenchmarkRequest& request) {
    if (!request.enabled) return std::nullopt;
    const std::optional<FileIdentity> out    = request.offline ? output_identity(request.out) : std::nullopt;
    const std::optional<FileIdentity> report = output_identity(request.report);
    const std::optional<FileIdentity> standard_output = descriptor_identity(STDOUT_FILENO);
    const std::optional<FileIdentity> standard_error  = descriptor_identity(STDERR_FILENO);
    const auto carries = [&](const std::optional<FileIdentity>& stream) {
        return stream && ((out && *out == *stream) || (report && *report == *stream));
    };
    if (!out || !report || !(*out == *report)) {
        velumo::keep_lines_off_standard_streams(carries(standard_output), carries(standard_error));
        return std::nullopt;
    }
    // a refused run writes no output: its lines go where errors go, also where that stream was named
    velumo::keep_lines_off_standard_streams(true, false);
    const std::string both = "'--out' '" + request.out + "' and '--report' '" + request.report + "' ";
    if (standard_output && *out == *standard_output) {
        return both + "both name standard output, which carries one file. nothing is rendered.";
    }
    return both + "are one file, which holds only one of them. nothing is rendered.";
}

} // namespace tarnwick
