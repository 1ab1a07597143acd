#pragma once
// A model header that reaches up into the editor: the checker must refuse it.
#include "tarnwick/editor/Editor.h"
