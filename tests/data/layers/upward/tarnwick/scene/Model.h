#pragma once
// A model header that reaches up into the editor: the checker must refuse it,
// whichever way the include is written.
#include "tarnwick/editor/Editor.h"
#include <tarnwick/editor/Editor.h>
#include "../editor/Editor.h"
#include "../scene/../editor/Editor.h"
