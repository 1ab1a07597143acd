#pragma once
// The built-in "Client Libraries" subsystem: relays the frame's lifecycle
// to every registered LibraryListener (secondary windows, library modules).
//
// Each relay walks a snapshot of the list taken when it begins, so a
// listener may unregister itself (a secondary window closing) or others
// during a relay: the walk goes on over the snapshot, and a listener
// removed mid-walk may still receive that one call. A listener registered
// twice is called twice. Its shutdown is two walks: the modules' listeners,
// then those that take down windows (LibraryListener.h), each its own slot
// as well, since the run's end runs them apart.
#include <vector>

#include "velumo/runtime/LibraryListener.h"
#include "velumo/runtime/Subsystem.h"

namespace velumo {

extern std::vector<LibraryListener*> library_listeners;

// A new record, owned by the caller (delete it).
SubsystemLibraries* create_subsystem_libraries();

// Through `subsystem_libraries`; without one they warn and change nothing.
void register_library_listener(LibraryListener* listener);
void unregister_library_listener(LibraryListener* listener);

} // namespace velumo
