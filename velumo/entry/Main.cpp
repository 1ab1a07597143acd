// The framework's `main`: a sketch defines only its callbacks and links this
// (library `velumo_main`). It is kept out of the framework library so that
// programs with a `main` of their own link with the framework unchanged.
// A sketch's run is watched for stops that nothing takes (StopWatchdog.h): a
// sketch stuck in its own code still ends on a stop.
//
// A run a stop ended waits for no reader on its way out: exit()'s flush of
// the C streams would wait for ever on a stream into a pipe or FIFO whose
// reader stopped reading (a `popen()` of a program that stopped), so they
// are flushed first as an end without exit handlers flushes them
// (ProcessEnd.h), and where that flush was cut short the process ends as
// such an end does. A run that no stop ended goes out through exit() as
// any program does, and a stop that comes while exit() waits for a reader
// ends it (StopWatchdog.h: note_way_out).
#include <cstdlib>

#include "velumo/core/ProcessEnd.h"
#include "velumo/core/StopSignals.h"
#include "velumo/core/StopWatchdog.h"
#include "velumo/runtime/Lifecycle.h"

int main(int argc, char** argv) {
    velumo::watch_for_untaken_stops();
    const int status = velumo::run_sketch(argc, argv);
    if (velumo::stop_signal() != 0 && !velumo::flush_c_streams_at_end()) std::_Exit(status);
    velumo::note_way_out();
    return status;
}
