#pragma once
// The editor may include the model and the engine below it, written either way.
#include "tarnwick/engine/Engine.h"
#include "tarnwick/scene/Model.h"
#include "../scene/Model.h"
#include <tarnwick/engine/Engine.h>
