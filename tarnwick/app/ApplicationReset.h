#pragma once
// One reset of the application's process-wide state, for programs that run
// many independent cases in one process (the test programs): every case
// starts from the state a fresh process has before `arguments`.
//
// What it covers: the audio loop's record (pointing at the root scene again,
// playing, no reverb), the root scene emptied with every editor pointer into
// it, the sample list freed, the next entity id back at 1, the rooms
// entered, the project path and name, nothing unsaved and no quit warned
// (nor any frame's note of the warning), the view, the editor's modes,
// typed texts and undo slot, the parameter editor, the frame update's held
// state, the start-up globals of the command
// line (with the app state and the benchmark record), the project's global
// settings, and every seam empty (SeamWiring.h), as before set-up connects
// them. It takes the scene lock; no audio thread may be running.
//
// What it keeps, because a fresh process has it too or the case owns it: a
// reverb or a lock a case installed (the case frees or uninstalls its own),
// the framework's state (window, `g`, the audio device), the command table
// and loaded fonts and icons (built once, the same for every case), and the
// threads of OSC, MIDI clock out and recording (each case closes what it
// opened).
namespace tarnwick {

void reset_application_state();

} // namespace tarnwick
