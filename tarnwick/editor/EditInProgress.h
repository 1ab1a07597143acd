#pragma once
// The edit the user is still making: begun, changing what the screen shows,
// and not yet recorded (its end records it: RETURN, the key's release). It
// is unsaved work for every command that leaves the project and for the
// recovery copy (tarnwick/project/UnsavedChanges.h): a comment being typed or
// edited, an entity held in DRAG, COPY or ATTACH, a path being built with its
// key held, a parameter value being typed.
//
// What its end would not record is none: a text whose edit has not changed
// it, a path of one point (its release drops it), a typed value still as it
// opened, a create waiting for its number, the project name being typed (the
// name of the next save, no part of the project). Main thread.
#include <string>

namespace tarnwick {

bool edit_in_progress();

// The edit in progress as it stands, "" when none: two marks differ when an
// edit began, ended or changed between them (a key typed into its text, a
// point added to its path, an entity held in DRAG, COPY or ATTACH moved),
// and are the same while it stands still, for the rule that a confirmation
// covers only the work its warning named (tarnwick/project/UnsavedChanges.h).
std::string edit_in_progress_mark();

// What of the edit in progress lives only in the editor and not in the
// project, so a recovery copy cannot hold it: a typed parameter value not yet
// applied ("the value typed for FREQUENCY Oscillator[001] ( '4407' ) is not
// in it"), else "".
std::string edit_left_out_of_a_copy();

} // namespace tarnwick
