#pragma once
// FloatWavWriter: interleaved 32-bit float frames into a WAV file, for the
// offline render and the recorder.
//
// A render (`open`) is written as RF64 with libsndfile's automatic
// downgrade, so it ends up a plain RIFF WAV unless it passes 4 GiB, where a
// RIFF header's sizes would overflow. Its data goes into a file without a
// name in the target's folder (velumo/core/UnnamedFile.h), which takes the
// target's name only in a `finish` that checked every write, the header
// and the sync, and the folder is synced after that so that the file
// survives a power cut: whatever ends the process before, even SIGKILL,
// leaves nothing beside the target. Where the file system makes no unnamed
// file, a hidden ".wav-write-velumo-<pid>-XXXXXX" beside the target, locked
// while it is written, takes its place (LeftoverTemporaries.h). A failure at any
// point logs one error line, drops the file and reports false, so no
// truncated file is ever left under the target's name. Only a regular file
// is ever replaced: a FIFO or character device the user named (`--out
// /dev/stdout`) is written directly (its header's sizes say "unknown", as a
// stream cannot be sought back to), and a folder or other node is refused
// (the rule of velumo/core/WriteTarget.h).
//
// A take (`open_take`) replaces nothing: it is written straight into the
// empty file reserved for it, and its header's sizes are rewritten after
// every write (RIFF, RF64 past 4 GiB), so that whatever ends the program
// the take plays up to its last write. Its `finish` syncs it and its folder.
//
// The folder is held open from `open` to `finish`, and the file is named
// through it, so a file being written survives a rename of its folder (or
// of a folder above it): it is finished where the folder now is, and `path`
// then names that place.
//
// A write that fails (a full disk) keeps the file open: `finish_kept` can
// then complete the header over the whole frames that reached the disk and
// put that shorter file in place; anything else drops it.
//
// A stream whose reader stops reading (a paused player) is waited for
// until a stop signal arrives (StopSignals.h); the wait for a FIFO's reader
// ends the same way. Such a stop fails the open or write without a line:
// the work that owns the file says that it was stopped.
//
// Threads: one thread at a time (the recorder opens and finishes it on the
// main thread and writes from its writer thread, never concurrently).
#include <cstdint>
#include <string>

#include "velumo/core/WriteTarget.h"

struct sf_private_tag;

namespace tarnwick {

class FloatWavWriter {
public:
    FloatWavWriter() = default;
    ~FloatWavWriter(); // an unfinished file is discarded
    FloatWavWriter(const FloatWavWriter&)            = delete;
    FloatWavWriter& operator=(const FloatWavWriter&) = delete;

    // Starts a file for `path`; refuses a folder or other node that is not a
    // file, FIFO or character device, a bad format and a folder where no
    // temporary file can be made. False with an error line. A FIFO no one
    // reads yet is refused, or waited for when `fifo` says so.
    bool open(const std::string& path, int channels, int sample_rate,
              velumo::FifoReader fifo = velumo::FifoReader::refuse);

    // Starts a take in `path`, a new name or an empty regular file (the
    // reservation of the RECORD command; a link is not followed); anything
    // else is refused and left alone. False with an error line. A take
    // dropped by a failure takes its name with it.
    bool open_take(const std::string& path, int channels, int sample_rate);

    // Appends `frames` interleaved frames. After the first failure every
    // later call returns false without another line.
    bool write(const float* interleaved, int64_t frames);

    // Completes the header, closes, checks the result and renames it into
    // place. False (with an error line, the target untouched) on any failure
    // now or before, but for a failed sync of the folder after the rename
    // (`unsynced`), where the file is in place already.
    bool finish();

    // After a failed write: the file cut to the whole frames on disk, its
    // header completed, checked and renamed into place. The number of frames
    // kept; 0 (the file dropped, with an error line) when none were kept or
    // the file cannot be finished. Without a failed write it does nothing and answers 0.
    int64_t finish_kept();

    // After a `finish` or `finish_kept` that failed only in syncing the
    // folder: the errno of that sync, else 0. The file then lies under
    // `path`, holding `frames_written` frames, checked; only its name may
    // not outlast a power cut.
    int unsynced() const { return unsynced_; }

    // Drops the file being written (nothing is left behind).
    void discard();

    bool        is_open() const { return file_ != nullptr || ((stream_ || take_) && fd_ >= 0); }
    bool        failed() const { return failed_; }
    bool        is_stream() const { return stream_; } // a FIFO or device written directly
    int64_t     frames_written() const { return frames_written_; }
    const std::string& path() const { return path_; }
    // Where the open file will be finished: `path` as moved with its folder
    // since `open`. Main thread, like open and finish.
    std::string current_path() const;

private:
    bool start(const std::string& path, int channels, int sample_rate); // resets, checks the format
    void fail(const std::string& reason);
    // true (the file dropped, no line) when `reason` is a stop's EINTR
    bool ended_by_stop(int reason);
    void release(); // closes everything and drops an unfinished file
    void drop_take(); // removes an unfinished take's name while it is still the take's
    // reads the finished file back: true when it holds `frames` frames of our format
    bool holds_frames(int64_t frames);
    // gives the file the target's name inside the folder, wherever the folder now is
    bool move_into_place();
    // syncs the folder that now names the file, and lets go of it
    bool settle_in_folder();
    bool    write_take(const float* interleaved, int64_t frames);
    bool    complete_take(); // the header over `frames_written_`, synced, read back, the folder synced
    int64_t keep_whole_take_frames(); // finish_kept of a take

    sf_private_tag* file_           = nullptr;
    int             fd_             = -1;
    int             folder_fd_      = -1;
    std::string     path_;
    std::string     temp_name_; // inside the folder; empty while the file has no name
    std::string     target_name_; // `path_` with its links followed, inside the folder
    bool            stream_         = false; // a FIFO or device, written directly
    bool            take_           = false; // an unfinished take, written under its own name
    int             channels_       = 0;
    int             sample_rate_    = 0;
    int64_t         frames_written_ = 0;
    bool            failed_         = false;
    bool            write_failed_   = false; // a write failed with the file still open
    int             unsynced_       = 0;     // errno of a folder sync that failed after the rename
};

} // namespace tarnwick
