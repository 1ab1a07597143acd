#pragma once
// The locked half of the frame hook: everything `draw` does to the scene and
// the editor while it holds `scene_mutex` (OSC requests, the visible list, the
// hover pick, the held operations, the frame snapshot and the texts and marks
// the drawing reads), kept apart from the drawing so that it runs with a
// scene and no window.
//
// Held operations live only while their key is the last key pressed and is
// still down: `drag_active`, `view_held` and `attach_active` are cleared at the
// start of every frame's step and set again while the key is held, so another
// key stops an operation's effect at once. An operation's undo step is opened
// once when it starts and committed when no key is down any more.
//
// Picking and rectangles use the unsnapped mouse (`mouse_scene`), placing
// (DRAG, COPY, ATTACH) the snapped one (`mouse_scene_snapped`).
//
// Main thread only; every function here expects `scene_mutex` held.
#include <functional>
#include <string>
#include <vector>

#include "tarnwick/scene/TarnwickEntity.h"

namespace tarnwick {

// the keys the frame looks at: a key is down, and which held command the last key event means
struct HeldKeys {
    bool key_down    = false;
    bool drag        = false;
    bool copy        = false;
    bool attach      = false;
    bool view        = false;
    bool create_path = false;
};
// from the framework's key state and the command table
HeldKeys current_held_keys();

extern bool drag_active;   // a DRAG, COPY or ATTACH moved something this frame
extern bool attach_active; // ATTACH is held this frame
extern Vec3 drag_last_position; // snapped mouse of the previous frame of a selection drag
// how the rectangle in progress changes the selection (set with rect_select_active by the key hook)
extern bool rect_select_add;
extern bool rect_select_subtract;
// the selection with the rectangle in progress applied: what is shown as selected
extern std::vector<TarnwickEntity*> highlighted_entities;

// What the frame calls in parts that live elsewhere; an empty slot is
// skipped. Set-up fills them (the program's SeamWiring.h), tests what they need.
struct FrameUpdateSeams {
    std::function<void()> apply_osc_requests; // OSC control's own
    std::function<void(const std::vector<TarnwickEntity*>&)> update_stack_explosion;
    std::function<void(const std::vector<TarnwickEntity*>&)> update_stack_markers;
    std::function<void()> refresh_parameter_editor;
    // opens an undo step of the kind (1: held operation) under the label
    std::function<void(int, const std::string&)> begin_undo_step;
};
extern FrameUpdateSeams frame_update_seams;

// The project state now, with the rooms entered, the selection and the
// current entity, as the pending undo step of the kind under the label.
void open_undo_step(int kind, const std::string& label);

// Without a selection and unless a drag, keyboard selection or suspended
// hover keeps it: the nearest pickable entity to the point (the earlier one
// of equally near ones) becomes current_entity, or null. With a selection
// current_entity is null.
void hover_pick(const std::vector<TarnwickEntity*>& visible, const Vec3& point);

// One frame of the held operations with the given keys: while a key is down
// the operation it means runs; once none is down the running ones finish.
// `visible` is collected again when an aborted path was deleted.
void run_held_operations(const HeldKeys& keys, std::vector<TarnwickEntity*>& visible);

// Steps 4 to 15 of the frame: the locked work, with the keys of this frame.
// Fills `visible` with the current scene's entities.
void update_frame_locked(const HeldKeys& keys, std::vector<TarnwickEntity*>& visible);

// "3 ENTITIES", "1 ENTITY", the current entity's label and position, or "-"
std::string selection_text();

// back to the start state (tests)
void reset_frame_update_state();

} // namespace tarnwick
