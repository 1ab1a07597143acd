// A sketch whose playback device is unplugged while it plays: once the
// audio thread has delivered some blocks, the sketch queues the platform's
// "device removed" event for the main device's output; the subsystem moves
// the stream to the default device, and the sketch ends the run once blocks
// flow again, printing how many arrived after the move.
#include <atomic>

#include "velumo/Velumo.h"
#include "velumo/audio/sdl/AudioDeviceStreams.h"
#include "velumo/platform/PlatformAudio.h"

namespace {

constexpr long BLOCKS_BEFORE_REMOVAL = 10;
constexpr long BLOCKS_AFTER_REBIND   = 20;

std::atomic<long>       blocks{0};
long                    blocks_at_removal = -1;
velumo::platform::AudioDeviceID removed_device = 0;

} // namespace

void settings() {
    velumo::audio(0, 2, 48000, 512, velumo::DEFAULT, velumo::DEFAULT, true);
}

void audioEvent(velumo::PAudio&) {
    blocks.fetch_add(1);
}

void draw() {
    const velumo::AudioDeviceStreams* record = velumo::find_audio_device_streams(velumo::a);
    if (record == nullptr) {
        velumo::console("device removed: the main device is not registered");
        velumo::exit();
        return;
    }
    if (blocks_at_removal < 0 && blocks.load() >= BLOCKS_BEFORE_REMOVAL) {
        removed_device    = record->output_device;
        blocks_at_removal = blocks.load();
        velumo::console("device removed: unplugging output device ", removed_device);
        velumo::platform::push_audio_device_removed_event(removed_device);
        return;
    }
    if (blocks_at_removal >= 0 && record->output_device != removed_device &&
        blocks.load() - blocks_at_removal >= BLOCKS_AFTER_REBIND) {
        velumo::console("device removed: blocks after rebinding: ", blocks.load() - blocks_at_removal,
                        ", now on device ", record->output_device);
        velumo::exit();
    }
}
