#pragma once
// The editor's modes and references: what the next command acts on, the
// parameter editor's target, keyboard selection, the selection, the held
// operation shown by INFO and the typed-entry text (the project-name text is
// the project's: ProjectPath.h).
//
// Main thread only. The pointers refer to entities of the live scene tree;
// whoever deletes an entity or replaces the scene clears them first (entity
// deletion does that for the one entity it deletes).
#include <string>
#include <string_view>
#include <vector>

#include "tarnwick/editor/ExpressionText.h"
#include "tarnwick/scene/TextEditable.h"

namespace tarnwick {

class TarnwickEntity;
class TarnwickGenerator;
class TarnwickTransporterPath;

struct ScreenPoint {
    float x = 0.0f, y = 0.0f;
};

extern TarnwickEntity* current_entity;   // what the next command acts on (hover or keyboard choice)
extern TarnwickEntity* parameter_target; // whose parameters are open (PARAM)
extern bool            global_parameter_mode; // PARAM_GLOBAL: the project's settings and name
extern bool            keyboard_select;       // UP/DOWN choose current_entity
extern bool            hover_suspended;       // hover picking paused until the mouse leaves...
extern ScreenPoint     hover_suspend_position; // ...this point
extern std::vector<TarnwickEntity*> selection;
extern TarnwickGenerator* audition_generator;  // triggered by AUDITION until its key is released
extern std::string_view   held_operation_label; // a fixed text; "-" when no held operation runs
extern bool               view_held;            // VIEW is active this frame
extern TarnwickExpressionText value_entry;      // a typed parameter value
extern TarnwickEntity*        value_entry_owner; // parameter_target when the entry opened
extern bool                   value_entry_owner_global; // global_parameter_mode when it opened

// the entity under the mouse when DRAG or COPY began; null otherwise
extern TarnwickEntity* grabbed_entity;
// the path that CREATE PATH is building; null otherwise
extern TarnwickTransporterPath* creating_path;

} // namespace tarnwick
