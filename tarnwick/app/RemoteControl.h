#pragma once
// The set-up step that opens what the outside world talks to: MIDI clock out
// and OSC when the remembered settings ask for them, and the audio hook's
// feed of the recorder. A benchmark opens none of them, so its timing never
// depends on a port or a peer. Main thread, before the first audio buffer
// is rendered with the scene.
namespace tarnwick {

void open_remote_control();

} // namespace tarnwick
