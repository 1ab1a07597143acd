// The editor's state, with its values at start.
#include "tarnwick/editor/EditorState.h"

#include "tarnwick/scene/EmptyPlaceholder.h"

namespace tarnwick {

// Defines the globals that the editor's commands share, all starting idle: no entity is
// referenced, no mode is on and the selection is empty. The pointers own nothing, so they have to
// be cleared before the entities they refer to are destroyed.
TarnwickEntity*              current_entity           = nullptr;
TarnwickEntity*              parameter_target         = nullptr;
bool                         global_parameter_mode    = false;
bool                         keyboard_select          = false;
bool                         hover_suspended          = false;
ScreenPoint                  hover_suspend_position;
std::vector<TarnwickEntity*> selection;
TarnwickGenerator*           audition_generator   = nullptr;
// This is a view and not a copy, so the characters it points at must outlive it.
std::string_view             held_operation_label = empty_placeholder;
bool                         view_held            = false;
TarnwickExpressionText       value_entry;
TarnwickEntity*              value_entry_owner        = nullptr;
bool                         value_entry_owner_global = false;
TarnwickEntity*              grabbed_entity = nullptr;
TarnwickTransporterPath*     creating_path  = nullptr;

} // namespace tarnwick
