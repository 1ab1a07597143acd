#pragma once
// The commands that change what the current room holds or how its entities
// hang together: COPY, DELETE, DELETE_ALL, DETACH, GROUP, UNGROUP, and
// AUDITION, which records nothing. Each of the others is one undo step:
// snapshot first, edit, then commit under its label.
//
// The decision a reader would not guess: a room is a wall for transporters.
// GROUP takes every passenger of a grouped transporter into the room along
// with it, and both GROUP and UNGROUP then cut any passenger link that would
// still cross the room's boundary (a transporter on one plane carrying an
// entity of another), with a note on screen. The audio tick moves passengers
// by pointer, so a crossing link would outlive a deletion on the other plane.
//
// Main thread. Each command takes the scene lock itself for its whole run
// (the lock nests, so the key hook may already hold it).
namespace tarnwick {

class TarnwickEntity;
class TarnwickScene;

// COPY: a duplicate of the current entity (its owner for a handle) with fresh
// ids, without passengers, following the mouse while the key is held
void duplicate_current_entity();
// DELETE: the selection when there is one, else the current entity
void delete_command();
void delete_current_entity();
void delete_selection();
// one entity (a handle stands for its transporter) out of the current room,
// with every reference to it cleared; no undo step, no cache preparation
void delete_room_entity(TarnwickEntity* entity);
void delete_all_entities();
void detach_current_entity();
void group_selection();
void ungroup_room();
void audition_current_entity();

// The entity, then its children, then its nested entities get consecutive
// ids from the id counter, which ends one past the last.
void assign_fresh_ids(TarnwickEntity& entity);

// Links of transporters of `scene` (and of every plane nested in it) to
// passengers that plane does not list are cut; the number cut.
int detach_crossing_links(TarnwickScene& scene);

// Puts the actions of COPY, DETACH, DELETE, DELETE_ALL, AUDITION, GROUP,
// UNGROUP, UNDO, CREATE(COMMENT), PARAM and PARAM_GLOBAL into their command
// slots, and the parameter keys (UP/DOWN/LEFT/RIGHT forms in parameter mode)
// and the five text keys into theirs; each of those reads the present key
// event. A typed character resolves to no entry: the key hook hands it to
// `handle_text_entry_key` itself.
void register_editing_commands();

} // namespace tarnwick
