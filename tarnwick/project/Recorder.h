#pragma once
// TarnwickRecorder: the application's output into a 32-bit float stereo WAV
// file while the audio plays on. The audio hook feeds the recording ring; a
// writer thread wakes every 20 ms and moves what it finds into the file, so
// the audio thread never touches the disk.
//
// Every write is checked: the first failure ends the writer thread's work
// (the ring then fills and the rest is counted as dropped) and raises
// `write_failed`, which the frame hook notices through `poll_recording` and
// answers by stopping the recording with a message. A stop after a failed
// write keeps the take as far as it reached the disk: the file is cut to its
// whole frames and its header completed. The take is written under its own
// name from the start, its header true after every write, so that whatever
// ends the program it plays up to about its last 20 ms. The file lives on
// through a rename of its folder (SAVE renaming an untitled project); `path`
// then follows it.
#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

#include "tarnwick/engine/RecordingRing.h"
#include "tarnwick/project/FloatWavWriter.h"

namespace tarnwick {

class TarnwickRecorder {
public:
    TarnwickRecorder() = default;
    ~TarnwickRecorder(); // stops a running recording (dropped frames warned, no "RECORD off" line)
    TarnwickRecorder(const TarnwickRecorder&)            = delete;
    TarnwickRecorder& operator=(const TarnwickRecorder&) = delete;

    // Opens the file and starts the writer thread, then the feed. False when
    // the file cannot be started (nothing else changes).
    bool start(const std::string& path, uint32_t sample_rate);

    struct StopResult {
        bool     stopped = false; // a recording was running
        bool     file_ok = false; // every write and the finish succeeded
        // when something failed with the file in place all the same (a failed
        // write shortened it, or its folder's sync failed): the frames it holds
        uint64_t frames_kept    = 0;
        int      unsynced       = 0; // errno of the folder sync that failed after the file took its name
        uint64_t frames_written = 0;
        uint64_t frames_dropped = 0;
    };
    // Safe when nothing records. Stops the feed, drains the ring into the
    // file and finishes it.
    StopResult stop();

    // Audio thread, once per device buffer, the unswapped channels.
    void write(const float* left, const float* right, uint32_t frames) noexcept { ring.write(left, right, frames); }

    bool     is_recording() const { return ring.is_recording(); }
    bool     has_failed() const { return write_failed.load(); }
    uint64_t frames_written() const { return ring.written_frames(); }
    uint64_t frames_dropped() const { return ring.dropped_frames(); }
    // the file a running recording will end as, wherever its folder has moved; main thread
    std::string file_path_now() const { return wav.current_path(); }

    TarnwickRecordingRing ring;
    std::string           path;            // current or last recording (where it was finished)
    uint32_t              sample_rate = 0; // current or last recording

    // Test seam standing in for a stalled disk: while true the writer thread
    // takes nothing out of the ring.
    std::atomic<bool> writer_paused{false};

private:
    void run();
    void drain_into_file();

    FloatWavWriter    wav;
    std::thread       thread;
    std::atomic<bool> running{false};
    std::atomic<bool> write_failed{false};
};

// the application's one recorder
extern TarnwickRecorder recorder;

} // namespace tarnwick
