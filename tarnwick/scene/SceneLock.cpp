// The process-wide scene mutex.
#include "tarnwick/scene/SceneLock.h"

namespace tarnwick {

std::mutex scene_mutex;

} // namespace tarnwick
