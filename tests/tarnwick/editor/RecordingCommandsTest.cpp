// The RECORD command's halves: dated names with suffixes, taken exclusively
// (a file or folder already there is never reused), the lines and on-screen
// messages of start and stop, the dropped-frames warning, the folder and
// device failures, and a write that fails part-way (a file size limit or a
// small tmpfs of the test's own stands in for a full disk) stopping the
// recording with a message and keeping what reached the disk, and a take in a
// deep folder named whole in its lines and in the warning of each way it fails.
#include <gtest/gtest.h>

#include <signal.h>
#include <sndfile.h>
#include <sys/mount.h>
#include <sys/resource.h>

#include <cerrno>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <thread>
#include <vector>

#include "support/LogCapture.h"
#include "support/SyncLog.h"
#include "support/TestPaths.h"
#include "tarnwick/editor/OnScreenText.h"
#include "tarnwick/editor/RecordingCommands.h"
#include "tarnwick/editor/RecordingReport.h"
#include "tarnwick/project/Recorder.h"
#include "tarnwick/support/LogLines.h"
#include "tarnwick/view/OnScreenDisplay.h"

namespace fs = std::filesystem;
using namespace tarnwick;
using tarnwick_test::has_line;

namespace {

// 2026-03-04 05:06:07 local time
std::time_t fixed_time() {
    std::tm t{};
    t.tm_year  = 126;
    t.tm_mon   = 2;
    t.tm_mday  = 4;
    t.tm_hour  = 5;
    t.tm_min   = 6;
    t.tm_sec   = 7;
    t.tm_isdst = -1;
    return std::mktime(&t);
}

std::vector<std::string> names_in(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class RecordCommand : public ::testing::Test {
protected:
    velumo_test::TempDir dir;
    fs::path             folder = dir.path() / "recordings";
    void SetUp() override { osd_lines.clear(); }
    void TearDown() override {
        recorder.writer_paused = false;
        stop_recording();
        osd_lines.clear();
    }
};

} // namespace

TEST_F(RecordCommand, RecordingsInOneSecondGetSuffixesAndNeverReuseAName) {
    const std::string stamp = "2026-03-04_05-06-07";
    std::vector<float> samples(64, 0.5f);
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(start_recording_in(folder.string(), 48000, fixed_time()));
        recorder.write(samples.data(), samples.data(), 64);
        stop_recording();
    }
    // someone else's file and a folder take the next names: both are skipped
    std::ofstream(folder / (stamp + "-4.wav")) << "not ours";
    fs::create_directory(folder / (stamp + "-5.wav"));
    ASSERT_TRUE(start_recording_in(folder.string(), 48000, fixed_time()));
    EXPECT_EQ(recorder.path, (fs::absolute(folder).lexically_normal() / (stamp + "-6.wav")).string());
    EXPECT_FALSE(start_recording_in(folder.string(), 48000, fixed_time())); // one at a time, silently
    stop_recording();

    EXPECT_EQ(names_in(folder), (std::vector<std::string>{stamp + "-2.wav", stamp + "-3.wav", stamp + "-4.wav",
                                                          stamp + "-5.wav", stamp + "-6.wav", stamp + ".wav"}));
    EXPECT_EQ(fs::file_size(folder / (stamp + "-4.wav")), 8u);
    EXPECT_GT(fs::file_size(folder / (stamp + "-2.wav")), 64u * 8u);
}

TEST_F(RecordCommand, StartAndStopReportWithLinesAndMessages) {
    velumo_test::LogCapture log;
    ASSERT_TRUE(start_recording_in(folder.string(), 48000, fixed_time()));
    const std::string path = recorder.path;
    EXPECT_TRUE(has_line(log.console(), "RECORD on: '" + path + "'"));
    EXPECT_EQ(osd_lines.back(), "RECORD ON");

    // a stalled disk: what does not fit is dropped whole and warned about at stop
    recorder.writer_paused = true;
    std::vector<float> left(48000, 0.1f), right(48000, 0.2f);
    for (int i = 0; i < 12; ++i) recorder.write(left.data(), right.data(), 48000);
    stop_recording();
    EXPECT_TRUE(has_line(log.warnings(), "recording dropped 96000 frames, the disk did not keep up"));
    EXPECT_TRUE(has_line(log.console(), "RECORD off: '" + path + "' ( 00:00:10 )"));
    EXPECT_EQ(osd_lines.back(), "RECORD OFF");
    EXPECT_FALSE(recorder.is_recording());
}

TEST_F(RecordCommand, AFolderThatCannotBeMadeOrNoDeviceStartsNothing) {
    velumo_test::LogCapture log;
    std::ofstream(dir.path() / "file") << "x";
    const std::string bad = (dir.path() / "file" / "recordings").string();
    EXPECT_FALSE(start_recording_in(bad, 48000, fixed_time()));
    ASSERT_EQ(log.warnings().size(), 1u);
    EXPECT_NE(log.warnings()[0].find("could not create folder '" + bad + "': "), std::string::npos);
    EXPECT_EQ(std::vector<std::string>(osd_lines.begin(), osd_lines.end()), std::vector<std::string>{"RECORD FAILED"});

    log.clear();
    osd_lines.clear();
    EXPECT_FALSE(start_recording_in(folder.string(), 0, fixed_time()));
    EXPECT_TRUE(has_line(log.warnings(), "no audio device, nothing to record"));
    EXPECT_TRUE(fs::is_directory(folder)); // the folder comes first
    EXPECT_TRUE(names_in(folder).empty());
    EXPECT_TRUE(osd_lines.empty());
}

namespace {

// a write past `bytes` fails as on a full disk (EFBIG instead of ENOSPC)
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        struct sigaction ignore{};
        ignore.sa_handler = SIG_IGN;
        sigaction(SIGXFSZ, &ignore, &previous_);
        getrlimit(RLIMIT_FSIZE, &old_);
        rlimit small   = old_;
        small.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &small);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &old_);
        sigaction(SIGXFSZ, &previous_, nullptr);
    }

private:
    struct sigaction previous_{};
    rlimit           old_{};
};

// a small tmpfs of our own in `folder`; `mounted` is false where we may not mount
class SmallTmpfs {
public:
    SmallTmpfs(const fs::path& folder, const char* size) : folder_(folder) {
        fs::create_directories(folder);
        mounted = ::mount("tmpfs", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, (std::string("size=") + size).c_str()) == 0;
    }
    ~SmallTmpfs() {
        if (mounted) ::umount2(folder_.c_str(), MNT_DETACH);
    }
    bool mounted = false;

private:
    fs::path folder_;
};

// feeds buffers of 0.1 and 0.2 until the writer reports a failed write
void record_until_the_write_fails() {
    std::vector<float> left(4800, 0.1f), right(4800, 0.2f);
    for (int i = 0; i < 1000 && !recorder.has_failed(); ++i) {
        recorder.write(left.data(), right.data(), 4800);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

} // namespace

// A write that fails part-way (a full disk) stops the recording with a
// message, and what reached the disk is kept: a complete WAV of the whole
// frames written, under the recording's own name, with nothing else left.
TEST_F(RecordCommand, AFailedWriteKeepsTheTakeAsFarAsItReachedTheDisk) {
    struct Case {
        const char* what;
        bool        tmpfs;
    };
    for (const Case& c : {Case{"file size limit", false}, Case{"full tmpfs", true}}) {
        SCOPED_TRACE(c.what);
        const fs::path target = dir.path() / (c.tmpfs ? "tmpfs" : "plain");
        SmallTmpfs     disk(target, "1m");
        if (c.tmpfs && !disk.mounted) {
            std::cout << "no tmpfs can be mounted here: the full-disk case is left out\n";
            continue;
        }
        const fs::path takes = target / "recordings";
        osd_lines.clear();
        ASSERT_TRUE(start_recording_in(takes.string(), 48000, fixed_time()));
        const std::string path = recorder.path;
        if (c.tmpfs) {
            record_until_the_write_fails();
        } else {
            FileSizeLimit limit(1024 * 1024);
            record_until_the_write_fails();
        }
        ASSERT_TRUE(recorder.has_failed());

        velumo_test::LogCapture log;
        poll_recording();
        EXPECT_FALSE(recorder.is_recording());
        SF_INFO  info{};
        SNDFILE* wav = sf_open(path.c_str(), SFM_READ, &info);
        ASSERT_NE(wav, nullptr) << sf_strerror(nullptr);
        std::vector<float> frames(static_cast<size_t>(info.frames) * 2);
        EXPECT_EQ(sf_readf_float(wav, frames.data(), info.frames), info.frames);
        sf_close(wav);
        EXPECT_EQ(info.channels, 2);
        EXPECT_GT(info.frames, 100000); // most of the megabyte
        EXPECT_LE(fs::file_size(path), 1024u * 1024u);
        for (size_t i = 0; i < frames.size(); i += 2) {
            ASSERT_EQ(frames[i], 0.1f) << i;
            ASSERT_EQ(frames[i + 1], 0.2f) << i;
        }
        const std::string kept = recording_duration_text(static_cast<uint64_t>(info.frames), 48000);
        EXPECT_EQ(osd_lines.back(), "RECORD FAILED ( " + kept + " kept )");
        EXPECT_TRUE(has_line(log.warnings(), "recording '" + path + "' stopped: the disk refused a write; kept " +
                                                 std::to_string(info.frames) + " frames ( " + kept + " )"));
        EXPECT_EQ(names_in(takes), std::vector<std::string>{fs::path(path).filename().string()});
        poll_recording(); // nothing more to stop
        EXPECT_EQ(log.warnings().size(), 1u);
    }
}

// When no whole frame reached the disk there is nothing to keep: no file is left.
TEST_F(RecordCommand, AFailedWriteThatKeptNothingLeavesNoFile) {
    ASSERT_TRUE(start_recording_in(folder.string(), 48000, fixed_time()));
    {
        FileSizeLimit limit(1); // below the header already written: every write fails
        record_until_the_write_fails();
    }
    ASSERT_TRUE(recorder.has_failed());
    velumo_test::LogCapture log;
    poll_recording();
    EXPECT_FALSE(recorder.is_recording());
    EXPECT_EQ(osd_lines.back(), "RECORD FAILED");
    EXPECT_TRUE(has_line(log.warnings(), "recording '" + recorder.path + "' stopped: the file could not be written"));
    EXPECT_TRUE(names_in(folder).empty()); // neither the reservation nor a temporary file is left
}

// A take's lines name its path whole, as the stop's line does, however deep
// the project lies: the user finds the take by them.
TEST_F(RecordCommand, ALongTakePathIsNamedWholeAtStartAndStop) {
    velumo_test::LogCapture log;
    const fs::path          deep = dir.path() / std::string(150, 'p') / "recordings";
    ASSERT_TRUE(start_recording_in(deep.string(), 48000, fixed_time()));
    const std::string path = recorder.path;
    ASSERT_GT(path.size(), 200u);
    stop_recording();
    const std::vector<std::string> lines = log.console();
    EXPECT_TRUE(has_line(lines, "RECORD on: '" + path + "'")) << (lines.empty() ? "" : lines.front());
    EXPECT_TRUE(has_line(lines, "RECORD off: '" + path + "' ( 00:00:00 )")) << (lines.empty() ? "" : lines.back());
}

// The warning of every way a take fails names its path whole too: a
// path far longer than a log line's excerpt of a name is found by it.
TEST_F(RecordCommand, ALongTakePathIsNamedWholeInEveryWarning) {
    const fs::path    deep = dir.path() / std::string(150, 'p') / "recordings";
    const std::string take = (fs::absolute(deep).lexically_normal() / "2026-03-04_05-06-07.wav").string();
    ASSERT_GT(take.size(), 200u);
    const auto start = [&] { return start_recording_in(deep.string(), 48000, fixed_time()); };
    struct Row {
        const char*           what;
        std::function<void()> record; // a take that fails as `what` says
        std::string           before; // the warning up to the path
        std::string           after;  // how it goes on after the path
    };
    const Row rows[] = {
        {"the file cannot take its header",
         [&] {
             FileSizeLimit limit(1);
             EXPECT_FALSE(start());
         },
         "could not open recording '", "'"},
        {"the disk refuses a write part-way",
         [&] {
             ASSERT_TRUE(start());
             {
                 FileSizeLimit limit(64 * 1024);
                 record_until_the_write_fails();
             }
             poll_recording();
         },
         "recording '", "' stopped: the disk refused a write; kept "},
        {"no frame reaches the disk",
         [&] {
             ASSERT_TRUE(start());
             {
                 FileSizeLimit limit(1);
                 record_until_the_write_fails();
             }
             poll_recording();
         },
         "recording '", "' stopped: the file could not be written"},
        {"the folder cannot be synced after the take",
         [&] {
             ASSERT_TRUE(start());
             std::vector<float> left(4800, 0.1f), right(4800, 0.2f);
             recorder.write(left.data(), right.data(), 4800);
             velumo_test::SyncLog syncs({}, [](const velumo_test::SyncCall& call) {
                 return call.folder ? EIO : 0; // only the take's folder is synced at the stop
             });
             stop_recording();
         },
         "recording '", "' stopped: kept 4800 frames ( 00:00:00 ) in the file, but its folder could not be synced: "},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        fs::remove_all(dir.path() / std::string(150, 'p'));
        velumo_test::LogCapture log;
        row.record();
        EXPECT_FALSE(recorder.is_recording());
        const std::string named = " : " + row.before + take + row.after;
        bool              found = false;
        for (const std::string& line : log.warnings()) found = found || line.find(named) != std::string::npos;
        EXPECT_TRUE(found) << ::testing::PrintToString(log.warnings());
    }
}
