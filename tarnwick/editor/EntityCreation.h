#pragma once
// The creation commands: every variant of the four "( + NUMBER )" create
// keys puts a new entity into the current room at the snapped mouse point,
// paths grow by one handle per click while CREATE PATH is held, and
// `end_pending_operations` finishes whatever a structural change must not cut
// in half.
//
// New entities land on `mouse_scene_snapped` (on the grid while SNAP is on),
// never on the raw mouse point. A creation neither selects the new entity nor
// records an undo step: the key hook does that around it. The caches that
// size per-generator state are always prepared from the root scene, also
// when the entity went into a room.
//
// Main thread, with `scene_mutex` held by the caller.
#include <string>
#include <vector>

namespace tarnwick {

class SceneManipulator;

// CREATE PATH: where the next point of `creating_path` goes. The point goes
// after the handle at `creating_path_handle_index` (SceneMarks.h), or in
// front of it while this is set (extending an open path at its first point).
extern bool path_insert_front;

void create_listener(bool stereo);
void create_oscillator_generator();
void create_sampler_generator();
void create_speech_generator();
void create_pitch_manipulator();
void create_radius_manipulator();
void create_cutoff_manipulator();
void create_volume_manipulator();
void create_trigger_manipulator();
void create_q_manipulator();
void create_circle_transporter();
void create_ab_transporter();

// appends a new manipulator to the current room at the mouse with radius 100
void add_manipulator(SceneManipulator* manipulator);

// Runs variant `variant` (0-based) of create command `command` (a table
// index). False when the pair names no variant.
bool create_variant(unsigned command, int variant);

// One CREATE PATH click: the first click of a new path creates it, every
// later one (or every click while extending) adds a handle.
void add_path_point();

// Ends an audition, finishes (or, below two points, aborts) the path being
// built, closes a running text edit and clears the editor's pointers,
// pending create, selection and rectangle.
void end_pending_operations();

// The MIDI note a new oscillator plays for the draw k (1..9) in the scale
// `scale_index` of `named_scales` above `root`: degree k of the scale counted
// from the root two octaves up; the root itself (k = 0) is never drawn.
int oscillator_note(int k, int scale_index, int root);

// The distance from handle A to handle B of a new AB transporter: 200, or
// the multiple of the grid nearest to 200 (at least one cell) while snapping.
float ab_handle_offset(bool snap, float grid);

} // namespace tarnwick
