#pragma once
// The run ended from inside a call that cannot return to it: the display
// lost under any call that reaches it (LostDisplay.h), a window destroyed
// while SDL waits for it to be shown (DestroyedWindow.h). What a stop does
// on its way out runs here, on the thread that met the end: the stop is
// recorded, the update thread joined, the file dialogs closed, the audio
// devices closed (their thread reads what the sketch's shutdown frees), and
// the sketch's shutdown says in one line what the stop left. Nothing here
// calls the display: the window, its GL context and SDL's video are left to
// the process's end, which the caller brings without exit handlers.
//
// After the sketch's shutdown has run (a quit already on its way out) it
// only gives the status that quit would have had.
namespace velumo {

// `record_stop` records the stop (once, whatever calls it). Gives the
// process's exit status.
int end_run_in_place(void (*record_stop)());

} // namespace velumo
