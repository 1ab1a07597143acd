// Writes one console, one warning and one error line with the framework's
// logger, so tests can check what reaches real streams and terminals.
#include <string>

#include "velumo/core/Logging.h"

int main(int argc, char** argv) {
    const std::string message = argc > 1 ? argv[1] : "probe";
    velumo::console(message);
    velumo::warning(message);
    velumo::error(message);
    return 0;
}
