// The subsystem registry: see SubsystemRegistry.h.
#include "velumo/runtime/SubsystemRegistry.h"

#include <algorithm>
#include <string>

#include "velumo/core/Logging.h"
#include "velumo/core/ReportFormat.h"
#include "velumo/runtime/Settings.h"

namespace velumo {

// Keeps the built-in subsystem pointers and, apart from them, the list of registered subsystems.
// Registering or removing a record leaves these pointers untouched, and nothing here deletes a
// record. The counter behind the ids is not turned back by removal or clearing.
SubsystemGraphics*  subsystem_graphics   = nullptr;
SubsystemAudio*     subsystem_audio      = nullptr;
SubsystemLibraries* subsystem_libraries  = nullptr;
Subsystem*          subsystem_hid_events = nullptr;

namespace {

uint16_t registration_counter = 0;

// Pads the digits, not the sign: 7 gives "07", -5 gives "-05" and 123 stays "123".
std::string two_digits(int value) {
    std::string digits = std::to_string(value < 0 ? -value : value);
    if (digits.size() < 2) digits.insert(0, 2 - digits.size(), '0');
    return value < 0 ? "-" + digits : digits;
}

const char* name_or_unknown(const Subsystem* subsystem) {
    const char* name = subsystem->name ? subsystem->name() : nullptr;
    return name ? name : "(unknown)";
}

} // namespace

std::vector<Subsystem*>& registered_subsystems() {
    // Built on the first call, so registration works even during another file's static
    // initialisation.
    static std::vector<Subsystem*> list;
    return list;
}

bool is_client_side(const Subsystem* subsystem) {
    return subsystem != subsystem_graphics && subsystem != subsystem_audio && subsystem != subsystem_hid_events;
}

uint16_t subsystem_registration_count() {
    return registration_counter;
}

void add_subsystem(Subsystem* subsystem) {
    if (subsystem == nullptr) return;
    registered_subsystems().push_back(subsystem);
    // Keeps the low eight bits as a signed byte: counter 127 gives 127, 128 gives -128 and 256
    // gives 0 again.
    subsystem->id = static_cast<int8_t>(registration_counter & 0xFF);
    if (verbose) {
        console(format_label("added subsystem"), "SUBSYS(", two_digits(subsystem->id), ") ", name_or_unknown(subsystem));
    }
    ++registration_counter;
}

bool remove_subsystem(Subsystem* subsystem) {
    auto& list  = registered_subsystems();
    auto  found = std::find(list.begin(), list.end(), subsystem);
    if (found == list.end()) return false;
    list.erase(found);
    return true;
}

void clear_subsystems() {
    registered_subsystems().clear();
}

} // namespace velumo
