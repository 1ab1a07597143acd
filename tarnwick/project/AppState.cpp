// The one remembered-settings record and the live overlay switches.
#include "tarnwick/project/AppState.h"

namespace tarnwick {

AppState app_state;

bool show_ops  = true;
bool show_info = true;

} // namespace tarnwick
