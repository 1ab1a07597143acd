// Installs the stand-in subsystems when the program loads, so that a sketch
// linked with velumo_stand_ins_at_load runs on them without naming them: the
// sketch stays a plain sketch that includes velumo/Velumo.h only, and the
// build decides what it runs on. Start-up reads the creation callbacks after
// `settings()`, long after this has run.
#include "StandInSubsystems.h"

namespace {

const bool installed = (stand_in::install(), true);

} // namespace
