#pragma once
// The engine reaches up into the editor: refused as well.
#include "tarnwick/editor/Editor.h"
