#pragma once
// The ordered list of registered subsystems and the registration counter
// (the hint broadcast that walks it is in Hint.h).
//
// The counter only ever grows: removing a record never frees its number, so
// ids stay unique for the life of the process. Null entries are allowed and
// skipped by every walk. Main thread only.
#include <cstdint>
#include <vector>

#include "velumo/runtime/Subsystem.h"

namespace velumo {

// The subsystems start-up created (or the sketch installed before start-up);
// null when there is none.
extern SubsystemGraphics*  subsystem_graphics;
extern SubsystemAudio*     subsystem_audio;
extern SubsystemLibraries* subsystem_libraries;
extern Subsystem*          subsystem_hid_events;

std::vector<Subsystem*>& registered_subsystems();

// Neither the graphics, the audio nor the input-events subsystem: the
// libraries and those the sketch registered, which run its modules' code.
bool is_client_side(const Subsystem* subsystem);
uint16_t                 subsystem_registration_count();

// Appends the record and writes its id (the low byte of the counter); null
// does nothing and counts nothing.
void add_subsystem(Subsystem* subsystem);
// Takes out the first occurrence; false when it was not registered.
bool remove_subsystem(Subsystem* subsystem);
// Empties the registry; the counter keeps counting.
void clear_subsystems();

} // namespace velumo
