#pragma once
// The platform parts a subsystem needs started: five bytes, each 0 or 1.
// What `Subsystem::get_flags` answers; a record asking for nothing needs no
// platform part at all.
#include <cstdint>

namespace velumo {

struct SubsystemFlags {
    uint8_t video   = 0;
    uint8_t audio   = 0;
    uint8_t events  = 0;
    uint8_t gamepad = 0;
    uint8_t camera  = 0;
};

// The union of the platform init flags of the fields that are 1
// (video 0x20, audio 0x10, events 0x4000, gamepad 0x2000, camera 0x10000).
uint32_t map_subsystem_flags(const SubsystemFlags& flags);

} // namespace velumo
