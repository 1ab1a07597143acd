// Outputs on the standard streams (see StandardOutput.h).
#include "tarnwick/app/StandardOutput.h"

#include <sys/stat.h>
#include <unistd.h>

#include "tarnwick/app/OutputIdentity.h"
#include "velumo/core/Logging.h"
#include "velumo/core/TextUtils.h"

namespace tarnwick {

namespace {

// a standard stream open on a file the run reads or on one that ships: a
// pipe or terminal is neither, whatever inode numbers it shares
bool is_an_input(int fd, const RunInputs& inputs) {
    struct stat about{};
    if (::fstat(fd, &about) != 0 || !S_ISREG(about.st_mode)) return false;
    const std::optional<FileIdentity> identity = descriptor_identity(fd);
    return identity && (!inputs.read_as(*identity).empty() || inputs.ships(*identity));
}

} // namespace

std::optional<std::string> route_console_for_outputs(const BenchmarkRequest& request, const RunInputs& inputs) {
    const bool output_is_input = is_an_input(STDOUT_FILENO, inputs);
    const bool error_is_input  = is_an_input(STDERR_FILENO, inputs);
    if (!request.enabled) {
        velumo::keep_lines_off_standard_streams(output_is_input, error_is_input);
        return std::nullopt;
    }
    const std::optional<FileIdentity> out    = request.offline ? output_identity(request.out) : std::nullopt;
    const std::optional<FileIdentity> report = output_identity(request.report);
    const std::optional<FileIdentity> standard_output = descriptor_identity(STDOUT_FILENO);
    const std::optional<FileIdentity> standard_error  = descriptor_identity(STDERR_FILENO);
    const auto carries = [&](const std::optional<FileIdentity>& stream, bool is_input) {
        return is_input || (stream && ((out && *out == *stream) || (report && *report == *stream)));
    };
    if (!out || !report || !one_output(request.out, request.report)) {
        velumo::keep_lines_off_standard_streams(carries(standard_output, output_is_input),
                                                carries(standard_error, error_is_input));
        return std::nullopt;
    }
    // a refused run writes no output: its lines go where errors go, also where that stream was named,
    // unless that is an input
    velumo::keep_lines_off_standard_streams(!error_is_input || output_is_input, error_is_input);
    const std::string both = "'--out' '" + velumo::one_line_name(request.out) + "' and '--report' '" +
                             velumo::one_line_name(request.report) + "' ";
    if (standard_output && *out == *standard_output) {
        return both + "both name standard output, which carries one file. nothing is rendered.";
    }
    return both + "are one file, which holds only one of them. nothing is rendered.";
}

} // namespace tarnwick
