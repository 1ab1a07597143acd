#pragma once
// One reset of the application's process-wide state, for programs that run
// many independent cases in one process (the test programs): every case
// starts from the state a fresh process has before `arguments`.
//
// What it covers: the audio loop's record (pointing at the root scene again,
// playing, no reverb), the root scene emptied with every editor pointer into
// it, the rooms entered, the project path and name, the view, the editor's
// modes, typed texts and undo slot, the parameter editor, the frame update's held state, the start-up
// globals of the command line (with the app state and the benchmark record)
// and the project's global settings. It takes the scene lock; no audio
// thread may be running.
namespace tarnwick {

void reset_application_state();

} // namespace tarnwick
