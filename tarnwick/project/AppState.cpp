// The one remembered-settings record.
#include "tarnwick/project/AppState.h"

namespace tarnwick {

AppState app_state;

} // namespace tarnwick
