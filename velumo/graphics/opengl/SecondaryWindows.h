#pragma once
// What the OpenGL subsystem needs of the secondary windows beyond PWindow.h:
// closing them all while the main context still exists.
//
// When the main window closes while the run goes on, the subsystem calls
// this before it deletes `g` and destroys the main context, so every
// window's canvas is deleted with its GL objects instead of being abandoned
// in a dead context. Afterwards createWindow refuses, as the main window is
// gone, until the libraries subsystem shuts down.
namespace velumo {

void close_secondary_windows_before_main_context();

} // namespace velumo
