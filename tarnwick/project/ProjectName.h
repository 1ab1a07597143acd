#pragma once
// The name a project folder shows: kept with the other project-folder names.
#include "tarnwick/project/ProjectNames.h"
