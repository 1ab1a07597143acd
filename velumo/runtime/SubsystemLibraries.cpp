// The "Client Libraries" subsystem: see SubsystemLibraries.h.
#include "velumo/runtime/SubsystemLibraries.h"

#include <algorithm>

#include "velumo/core/Logging.h"
#include "velumo/runtime/SubsystemRegistry.h"

namespace velumo {

// Passes lifecycle calls and events on to the listeners in this list, in the order they were
// registered. Each slot function gives `relay` the one listener call it stands for. The public
// register and unregister functions go through the record in `subsystem_libraries`, so a record
// with other functions may keep its listeners elsewhere. The list holds plain pointers and deletes
// none, so a listener must outlive its registration.
std::vector<LibraryListener*> library_listeners;

namespace {

template <typename Call>
void relay(Call call) {
    // Walking the list itself would break as soon as a listener registers or unregisters, since
    // that can invalidate the iterators. The copy still holds a listener removed during the walk,
    // so that object must not be deleted before its turn has passed. One added during the walk
    // gets its first call from the next relay.
    const std::vector<LibraryListener*> snapshot = library_listeners;
    for (LibraryListener* listener : snapshot) {
        if (listener) call(*listener);
    }
}

SubsystemFlags events_only() {
    SubsystemFlags flags;
    flags.events = 1;
    return flags;
}

void libraries_setup_pre() {
    relay([](LibraryListener& l) { l.setup_pre(); });
}
void libraries_setup_post() {
    relay([](LibraryListener& l) { l.setup_post(); });
}
void libraries_update_loop() {
    relay([](LibraryListener& l) { l.update(); });
}
void libraries_draw_pre() {
    relay([](LibraryListener& l) { l.draw_pre(); });
}
void libraries_draw_post() {
    relay([](LibraryListener& l) { l.draw_post(); });
}
void libraries_shutdown_modules() {
    relay([](LibraryListener& l) {
        // Asked again in each of the two walks, so a listener must give the same answer both
        // times; otherwise it is shut down twice or not at all.
        if (!l.tears_down_windows()) l.shutdown();
    });
}
void libraries_shutdown_windows() {
    relay([](LibraryListener& l) {
        if (l.tears_down_windows()) l.shutdown();
    });
}
// the modules first: what they keep may live in a window's GPU resources
void libraries_shutdown() {
    // Listeners stay registered after their shutdown, so running the two parts separately and then
    // this slot as well would shut each one down twice.
    libraries_shutdown_modules();
    libraries_shutdown_windows();
}
void libraries_event(const FrameworkEvent& event) {
    relay([&event](LibraryListener& l) { l.event(event); });
}
void libraries_event_in_update_loop(FrameworkEvent& event) {
    // The listeners share one mutable event, so a change made by one is seen by those after it.
    relay([&event](LibraryListener& l) { l.event_in_update_loop(event); });
}
const char* libraries_name() {
    return "Client Libraries";
}

void libraries_register(LibraryListener* listener) {
    if (listener) library_listeners.push_back(listener);
}

void libraries_unregister(LibraryListener* listener) {
    if (listener == nullptr) return;
    auto found = std::find(library_listeners.begin(), library_listeners.end(), listener);
    // Removes the first match only: a listener registered twice needs two calls to be gone. An
    // unknown one is ignored without a warning.
    if (found != library_listeners.end()) library_listeners.erase(found);
}

void warn_no_libraries_subsystem() {
    warning("no library subsystem available (yet). make sure to NOT call this function in 'settings()'");
}

} // namespace

SubsystemLibraries* create_subsystem_libraries() {
    auto* subsystem                 = new SubsystemLibraries{};
    subsystem->get_flags            = events_only;
    subsystem->setup_pre            = libraries_setup_pre;
    subsystem->setup_post           = libraries_setup_post;
    subsystem->update_loop          = libraries_update_loop;
    subsystem->draw_pre             = libraries_draw_pre;
    subsystem->draw_post            = libraries_draw_post;
    subsystem->shutdown             = libraries_shutdown;
    subsystem->shutdown_modules     = libraries_shutdown_modules;
    subsystem->shutdown_windows     = libraries_shutdown_windows;
    subsystem->event                = libraries_event;
    subsystem->event_in_update_loop = libraries_event_in_update_loop;
    subsystem->name                 = libraries_name;
    subsystem->register_listener    = libraries_register;
    subsystem->unregister_listener  = libraries_unregister;
    return subsystem;
}

void register_library_listener(LibraryListener* listener) {
    // The pointer is null until a record is created or placed, and a sketch's own record may leave
    // this slot empty, so both are tested.
    if (subsystem_libraries == nullptr || subsystem_libraries->register_listener == nullptr) {
        warn_no_libraries_subsystem();
        return;
    }
    subsystem_libraries->register_listener(listener);
}

void unregister_library_listener(LibraryListener* listener) {
    if (subsystem_libraries == nullptr || subsystem_libraries->unregister_listener == nullptr) {
        warn_no_libraries_subsystem();
        return;
    }
    subsystem_libraries->unregister_listener(listener);
}

} // namespace velumo
