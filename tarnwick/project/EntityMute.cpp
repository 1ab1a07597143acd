// The mute flag of any entity by its family: see EntityMute.h.
#include "tarnwick/project/EntityMute.h"

#include "tarnwick/project/UnsavedChanges.h"
#include "tarnwick/scene/Generator.h"
#include "tarnwick/scene/Listener.h"
#include "tarnwick/scene/Manipulator.h"
#include "tarnwick/scene/Transporter.h"

namespace tarnwick {

// The first cast that matches supplies the flag. A null entity or one of another family fails all
// four casts, which returns false and leaves `muted` untouched.
bool entity_mute(TarnwickEntity* entity, bool& muted) {
    if (auto* g = dynamic_cast<TarnwickGenerator*>(entity)) {
        muted = g->mute;
    } else if (auto* m = dynamic_cast<TarnwickManipulator*>(entity)) {
        muted = m->mute;
    } else if (auto* l = dynamic_cast<TarnwickListener*>(entity)) {
        muted = l->mute;
    } else if (auto* t = dynamic_cast<TarnwickTransporter*>(entity)) {
        muted = t->mute;
    } else {
        return false;
    }
    return true;
}

// Reading the flag first means that an entity without one, or one already in the wanted state,
// returns before note_project_change is called.
void entity_set_mute(TarnwickEntity* entity, bool muted) {
    bool now = false;
    if (!entity_mute(entity, now) || now == muted) return;
    note_project_change();
    if (auto* g = dynamic_cast<TarnwickGenerator*>(entity)) {
        g->mute = muted;
    } else if (auto* m = dynamic_cast<TarnwickManipulator*>(entity)) {
        m->mute = muted;
    } else if (auto* l = dynamic_cast<TarnwickListener*>(entity)) {
        l->mute = muted;
    } else if (auto* t = dynamic_cast<TarnwickTransporter*>(entity)) {
        // This family changes its flag through set_mute, not by a plain assignment as the other
        // three do.
        t->set_mute(muted);
    }
}

} // namespace tarnwick
