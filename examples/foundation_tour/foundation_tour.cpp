// A tour of the framework's foundation: logging in its three levels.
// Stands in for the application until the runtime and Tarnwick exist.
#include "velumo/runtime/Logging.h"

int main() {
    velumo::console("Velumo foundation tour");
    velumo::warning("a warning looks like this");
    velumo::error("an error looks like this");
    return 0;
}
