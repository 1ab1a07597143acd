// TarnwickRecorder (see Recorder.h).
#include "tarnwick/project/Recorder.h"

#include <time.h>

#include <cerrno>

#include "velumo/core/Logging.h"

namespace tarnwick {

// Moves audio from the ring into a WAV file on a writer thread. `start` opens the file, then
// launches the thread, then lets the ring be fed; `stop` closes the feed first, joins the thread
// after its last drain, and only then finishes the file, so the two threads do not use `wav` at
// once.
TarnwickRecorder recorder;

namespace {

void sleep_twenty_milliseconds() {
    timespec wait{0, 20000000};
    timespec left{};
    while (nanosleep(&wait, &left) != 0 && errno == EINTR) wait = left;
}

} // namespace

TarnwickRecorder::~TarnwickRecorder() {
    const StopResult result = stop();
    if (result.frames_dropped > 0) {
        velumo::warning("recording dropped ", result.frames_dropped, " frames, the disk did not keep up");
    }
}

bool TarnwickRecorder::start(const std::string& file, uint32_t rate) {
    // A thread not yet joined also refuses the start: assigning over a joinable std::thread ends
    // the program.
    if (is_recording() || thread.joinable()) return false;
    if (!wav.open_take(file, 2, static_cast<int>(rate))) return false;
    path        = file;
    sample_rate = rate;
    ring.reset();
    write_failed.store(false);
    // Set before the thread exists, or `run` could leave its loop at once.
    running.store(true);
    thread = std::thread(&TarnwickRecorder::run, this);
    ring.start_feeding();
    return true;
}

void TarnwickRecorder::drain_into_file() {
    if (write_failed.load()) return;
    ring.drain([this](const float* samples, uint64_t count) {
        if (write_failed.load()) return;
        // Samples are interleaved stereo, so 960 of them make 480 frames.
        if (!wav.write(samples, static_cast<int64_t>(count / 2))) write_failed.store(true);
    });
}

void TarnwickRecorder::run() {
    while (running.load()) {
        if (!writer_paused.load()) drain_into_file();
        sleep_twenty_milliseconds();
    }
    drain_into_file(); // everything fed before the stop
}

TarnwickRecorder::StopResult TarnwickRecorder::stop() {
    StopResult result;
    if (!ring.stop_feeding() && !thread.joinable()) return result;
    result.stopped = true;
    writer_paused.store(false);
    running.store(false);
    if (thread.joinable()) thread.join();
    if (write_failed.load()) {
        const int64_t kept = wav.finish_kept();
        result.frames_kept = kept > 0 ? static_cast<uint64_t>(kept) : 0;
    } else {
        result.file_ok = wav.finish();
    }
    // in place though its folder's sync failed: what the file holds, whole
    result.unsynced = wav.unsynced();
    if (result.unsynced != 0) result.frames_kept = static_cast<uint64_t>(wav.frames_written());
    // Needs frames_kept filled in above, or a take whose folder sync alone failed would be
    // discarded.
    if (!result.file_ok && result.frames_kept == 0) wav.discard();
    path                  = wav.path();
    result.frames_written = ring.written_frames();
    result.frames_dropped = ring.dropped_frames();
    return result;
}

} // namespace tarnwick
