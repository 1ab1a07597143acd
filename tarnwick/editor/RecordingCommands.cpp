// The RECORD command (see RecordingCommands.h).
#include "tarnwick/editor/RecordingCommands.h"
#include "tarnwick/project/ProjectPath.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "tarnwick/editor/OnScreenText.h"
#include "tarnwick/editor/RecordingReport.h"
#include "tarnwick/project/Recorder.h"
#include "tarnwick/project/ResourcePaths.h"
#include "tarnwick/project/ShippedProjects.h"
#include "velumo/core/AtomicWrite.h"
#include "velumo/core/Logging.h"
#include "velumo/core/PathUtils.h"
#include "velumo/core/TextUtils.h"
#include "velumo/runtime/AudioQueries.h"

namespace fs = std::filesystem;

namespace tarnwick {

namespace {

// Starts and stops the one shared `recorder` and turns each outcome into log lines and on-screen
// messages. A start picks the folder from the project's state, reserves an empty file under a time
// stamp and hands its path to the recorder. A stop reads the recorder's result and chooses between
// a normal report and three kinds of failure. The frame hook's poll takes the same stop path when
// a write has failed.
constexpr int max_name_suffix = 100000;

// strftime returns the number of characters written, so the string gets exactly those; the usual
// 19 fit the buffer easily. If the local time can't be worked out the stamp is empty, and the
// reserved names are then ".wav", "-2.wav" and so on.
std::string time_stamp(std::time_t when) {
    char    buffer[32];
    std::tm local{};
    if (localtime_r(&when, &local) == nullptr) return "";
    return std::string(buffer, std::strftime(buffer, sizeof buffer, "%Y-%m-%d_%H-%M-%S", &local));
}

// The first free name of stamp.wav, stamp-2.wav, ... created empty and
// exclusively; empty (with a warning) when none could be made.
std::string reserve_file(const fs::path& folder, const std::string& stamp) {
    for (int n = 1; n <= max_name_suffix; ++n) {
        std::string name = stamp;
        // appended, not `"-" + string`, which GCC 12 takes for an overlapping copy
        if (n > 1) {
            name += '-';
            name += std::to_string(n);
        }
        name += ".wav";
        const fs::path candidate = folder / name;
        // O_EXCL makes the test for an existing name and the creation one step, so no other
        // program can take the name in between. O_CLOEXEC keeps the descriptor out of programs
        // started meanwhile.
        const int      fd        = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0) {
            ::close(fd);
            return candidate.string();
        }
        // Only a taken name is worth another number. Other errors, such as a missing folder or a
        // denied permission, end the search at once rather than repeat for up to max_name_suffix
        // names.
        if (errno != EEXIST) {
            velumo::warning("could not open recording '", candidate.string(), "': ", std::strerror(errno));
            return "";
        }
    }
    velumo::warning("could not open recording in '", velumo::quoted_name(folder.string()), "': every name is taken");
    return "";
}

// the folders a failed start made, innermost first, each only while empty
void remove_made_folders(const std::vector<std::string>& made) {
    std::error_code ec;
    // fs::remove deletes a directory only when it is empty, so a parent can go only after its
    // child, and a folder that has gained other content stays. Errors land in `ec` and don't stop
    // the loop.
    for (auto it = made.rbegin(); it != made.rend(); ++it) fs::remove(*it, ec);
}

// removes the empty reservation of a recording that left no file
void remove_reservation(const std::string& path) {
    std::error_code ec;
    // The size test protects audio already written. When the size can't be read, file_size returns
    // the largest value instead of 0, so the file is left alone.
    if (fs::is_regular_file(path, ec) && fs::file_size(path, ec) == 0) fs::remove(path, ec);
}

} // namespace

bool start_recording_in(const std::string& folder_text, uint32_t sample_rate, std::time_t when,
                        const std::string& message) {
    // a new folder's name lives in its parent: synced, the takes in it outlast a power cut
    std::vector<std::string> made;
    // `made` is filled even when the call fails partway, which is why the folders are removed from
    // that list and not from folder_text.
    if (const int unmade = velumo::create_folders_synced(folder_text, &made); unmade != 0) {
        velumo::warning("could not create folder '", velumo::quoted_name(folder_text), "': ", std::strerror(unmade));
        remove_made_folders(made);
        osd_message("RECORD FAILED");
        return false;
    }
    if (sample_rate == 0) {
        velumo::warning("no audio device, nothing to record");
        return false;
    }
    if (recorder.is_recording()) return false;
    std::error_code ec;
    fs::path        folder = fs::absolute(folder_text, ec);
    // Without a usable absolute path the text is used as given, so it stays relative to the
    // working directory.
    if (ec) folder = folder_text;
    folder = velumo::kernel_normal_path(folder.string());

    const std::string path = reserve_file(folder, time_stamp(when));
    if (path.empty()) {
        osd_message("RECORD FAILED");
        return false;
    }
    if (!recorder.start(path, sample_rate)) {
        // The reservation already exists on disk here; left behind, it would look like an empty
        // take.
        remove_reservation(path);
        velumo::warning("could not open recording '", velumo::one_line_name(path), "'");
        osd_message("RECORD FAILED");
        return false;
    }
    velumo::console("RECORD on: '", velumo::one_line_name(path), "'");
    osd_message(message);
    return true;
}

void start_recording_at(uint32_t sample_rate, std::time_t when) {
    if (project_path.empty()) {
        start_recording_in(resource_path("recordings"), sample_rate, when);
        return;
    }
    if (!is_shipped_project(project_path)) {
        start_recording_in((fs::path(project_path) / "recordings").string(), sample_rate, when);
        return;
    }
    // nothing is written into a shipped project: its takes go where an untitled project's go
    const std::string folder = resource_path("recordings");
    // Asked here as well as in start_recording_in, because the console line below would otherwise
    // announce a recording that is then refused.
    if (recorder.is_recording()) return;
    velumo::console("'", velumo::quoted_name(project_path), "' ships with the program: recording into '",
                    velumo::quoted_name(folder), "'");
    start_recording_in(folder, sample_rate, when, "RECORD ON: INTO '" + folder + "'");
}

void start_recording() {
    const int rate = velumo::get_audio_sample_rate();
    // A rate of zero or less becomes 0, which start_recording_in turns down. A bare cast would
    // make 4294967295 out of -1.
    start_recording_at(rate > 0 ? static_cast<uint32_t>(rate) : 0, std::time(nullptr));
}

void stop_recording() {
    const TarnwickRecorder::StopResult result = recorder.stop();
    // Nothing was running, so a call while idle, for example at shutdown, reports nothing.
    if (!result.stopped) return;
    // Has to come before the frames_kept test: a take with a failed folder sync can hold frames
    // too and would be reported there as a refused write only.
    if (!result.file_ok && result.unsynced != 0) {
        // the take is whole where it should be; only its name may not outlast a power cut
        const std::string kept = recording_duration_text(result.frames_kept, recorder.sample_rate);
        velumo::warning("recording '", velumo::one_line_name(recorder.path), "' stopped: ",
                        recorder.has_failed() ? "the disk refused a write; " : "", "kept ", result.frames_kept,
                        " frames ( ", kept, " ) in the file, but its folder could not be synced: ",
                        std::strerror(result.unsynced), ". it may not last a power cut");
        osd_message("RECORD FAILED ( " + kept + " kept, its folder not synced )");
        return;
    }
    if (!result.file_ok && result.frames_kept > 0) {
        const std::string kept = recording_duration_text(result.frames_kept, recorder.sample_rate);
        velumo::warning("recording '", velumo::one_line_name(recorder.path), "' stopped: the disk refused a write; kept ",
                        result.frames_kept, " frames ( ", kept, " )");
        osd_message("RECORD FAILED ( " + kept + " kept )");
        return;
    }
    if (!result.file_ok) {
        // No frame was kept, so the file goes as well, but only if it is still empty.
        remove_reservation(recorder.path);
        velumo::warning("recording '", velumo::one_line_name(recorder.path), "' stopped: the file could not be written");
        osd_message("RECORD FAILED");
        return;
    }
    // `path` and `sample_rate` are read from the recorder after stop(), so they must keep their
    // values until the next start.
    report_recording_stopped(recorder.path, result.frames_written, result.frames_dropped, recorder.sample_rate);
}

void record_command() {
    if (recorder.is_recording()) {
        stop_recording();
    } else {
        start_recording();
    }
}

void poll_recording() {
    // The failure flag is still read after stop() in stop_recording, so on its own it doesn't show
    // that a take is running.
    if (recorder.is_recording() && recorder.has_failed()) stop_recording();
}

} // namespace tarnwick
