// The framework's `main`: a sketch defines only its callbacks and links this
// (library `velumo_main`). It is kept out of the framework library so that
// programs with a `main` of their own link with the framework unchanged.
// A sketch's run is watched for stops that nothing takes (StopWatchdog.h): a
// sketch stuck in its own code still ends on a stop.
#include "velumo/core/StopWatchdog.h"
#include "velumo/runtime/Lifecycle.h"

int main(int argc, char** argv) {
    velumo::watch_for_untaken_stops();
    return velumo::run_sketch(argc, argv);
}
