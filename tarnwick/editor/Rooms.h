#pragma once
// Rooms: creating one (the ROOM variant of CREATE GENERATOR), entering the
// room under the mouse and leaving the current one, and the label messages
// show for a room.
//
// Each scene keeps the view it was last shown with: leaving a scene stores
// the live pan and zoom into it, arriving in one loads its stored view, so
// returning to a room shows it as it was left. SOLO is switched off on every
// enter and leave: it means "the room being edited", and that just changed.
//
// Main thread, with `scene_mutex` held by the caller: the audio thread reads
// `current_scene` and `solo`.
#include <string>

namespace tarnwick {

class TarnwickGeneratorRoom;

// its name when it has one, else "ROOM[" + id zero-padded to three digits + "]"
std::string room_label(const TarnwickGeneratorRoom& room);

// Whether a new room in the current scene, holding `levels_inside` levels of
// rooms itself, stays within what a project file keeps
// (max_loaded_room_depth). When not, "<command> refused ..." on the console
// and "<command> REFUSED ( ... )" on screen.
bool new_room_fits(int levels_inside, const std::string& command);

// a room under the snapped mouse, unless it would nest too deep
void create_room();
// into the current entity when it is a room; nothing otherwise
void enter_room();
// one level up; nothing in the root scene
void leave_room();

} // namespace tarnwick
