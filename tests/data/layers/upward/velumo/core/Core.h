#pragma once
// The core reaches up into graphics through the framework's own include
// folder (velumo/ is one): refused.
#include "graphics/Canvas.h"
