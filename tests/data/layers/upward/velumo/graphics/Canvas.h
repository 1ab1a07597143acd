#pragma once
// Graphics may include the core below it, by its short name too.
#include "core/Core.h"
#include <core/Core.h>
