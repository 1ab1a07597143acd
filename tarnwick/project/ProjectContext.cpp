// The one project context of the process, empty until start-up fills it.
#include "tarnwick/project/ProjectContext.h"

namespace tarnwick {

ProjectContext project_context;

} // namespace tarnwick
