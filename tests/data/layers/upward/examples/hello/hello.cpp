// A sketch takes the framework through its one header; a header behind it,
// in angle brackets or not, is refused.
#include <vector>

#include "velumo/Velumo.h"
#include <velumo/core/Core.h>
