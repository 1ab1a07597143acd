// poll_file_dialogs (declared in FrameLoop.h): the frame loop's slot for
// finished file dialogs. There are no file dialogs yet, so nothing is ever
// waiting; the dialogs replace this file.
#include "velumo/runtime/FrameLoop.h"

namespace velumo {

void poll_file_dialogs() {}

} // namespace velumo
