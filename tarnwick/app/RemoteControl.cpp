// Opening MIDI clock out, OSC and the recorder feed (see RemoteControl.h).
#include "tarnwick/app/RemoteControl.h"

#include "tarnwick/engine/AudioEvent.h"
#include "tarnwick/engine/Benchmark.h"
#include "tarnwick/project/AppStateFile.h"
#include "tarnwick/project/MIDIClockOut.h"
#include "tarnwick/project/OSCControl.h"
#include "tarnwick/project/Recorder.h"

namespace tarnwick {

void open_remote_control() {
    if (benchmark.enabled) return;
    connect_recording_ring(&recorder.ring);
    if (app_state.midi_clock_out) clock_out.open(app_state.midi_port, app_state.midi_offset);
    if (app_state.osc) osc_control.open(app_state.osc_port, osc_listen_host());
}

} // namespace tarnwick
