#pragma once
// The editor's questions about transporters: does an entity ride one, and
// which transporter would it attach to under the ATTACH operation.
//
// The loop guard looks one carrier deep on purpose: it skips every target
// that rides the dragged entity's transporter (directly, through a handle, or
// through transporters that carry it), so the preview never offers a link
// that `TarnwickTransporter::attach` would refuse for closing a loop.
//
// Main thread only, under `scene_mutex`. The forms without a scene read the
// current scene of the audio loop state.
#include "tarnwick/scene/TarnwickEntity.h"

namespace tarnwick {

class TarnwickScene;
class TarnwickTransporter;

// whether a transporter of the scene has e as a passenger; null rides nothing
bool rides_transporter(const TarnwickScene& scene, TarnwickEntity* e);
bool rides_transporter(TarnwickEntity* e);

// four icon sizes (clamp_icon_size of 48) in scene units at the current zoom
float attach_reach();

// The transporter of the scene nearest to e (by its nearest anchor to e's
// position) within attach_reach, skipping e itself, e's owner and every
// transporter riding e's transporter; the first on equal distance. Null when
// none counts or e is null.
TarnwickTransporter* find_attach_target(const TarnwickScene& scene, TarnwickEntity* e);
TarnwickTransporter* find_attach_target(TarnwickEntity* e);

} // namespace tarnwick
