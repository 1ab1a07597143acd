#pragma once
// The editor may include the model and the engine below it.
#include "tarnwick/engine/Engine.h"
#include "tarnwick/scene/Model.h"
