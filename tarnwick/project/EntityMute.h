#pragma once
// The mute flag of any entity by its family, as the MUTE command and OSC
// control read and set it. Setting it is an edit of the project (it marks the
// project unsaved) when it changes the flag; set to what it is, it changes
// and marks nothing (a controller sends its whole state again and again).
// Main thread, under `scene_mutex`.
namespace tarnwick {

class TarnwickEntity;

// The mute flag of a generator, manipulator, listener or transporter (tried in
// that order); false (and no flag) for comment boxes and handles.
bool entity_mute(TarnwickEntity* entity, bool& muted);
// Unmuting a transporter that follows the beat makes its passengers jump to it.
void entity_set_mute(TarnwickEntity* entity, bool muted);

} // namespace tarnwick
