// The scene mutex's single definition (see SceneLock.h).
#include "tarnwick/scene/SceneLock.h"

namespace tarnwick {

std::mutex scene_mutex;

} // namespace tarnwick
