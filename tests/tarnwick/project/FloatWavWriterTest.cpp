// The float WAV writer: what a finished file holds, and that no failure
// (a folder as target, a missing folder, a file-size limit hit midway)
// leaves a file under the target's name or reports success.
#include <gtest/gtest.h>

#include <signal.h>
#include <sndfile.h>
#include <sys/resource.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/LogCapture.h"
#include "support/SyncLog.h"
#include "support/TestPaths.h"
#include "support/WavFile.h"
#include "support/WriteFaults.h"
#include "tarnwick/project/FloatWavWriter.h"
#include "tarnwick/support/LogLines.h"

namespace fs = std::filesystem;
using tarnwick::FloatWavWriter;
using velumo_test::LogCapture;
using velumo_test::TempDir;

namespace {

std::vector<float> stereo_ramp(int frames) {
    std::vector<float> v(static_cast<size_t>(frames) * 2);
    for (int i = 0; i < frames; ++i) {
        v[2 * i]     = static_cast<float>(i) / frames;
        v[2 * i + 1] = -static_cast<float>(i) / frames;
    }
    return v;
}

size_t entries_in(const fs::path& folder) {
    size_t n = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(folder)) ++n;
    return n;
}

// makes every write past `bytes` fail with EFBIG for the object's lifetime
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        old_handler_ = signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        signal(SIGXFSZ, old_handler_);
    }

private:
    rlimit saved_{};
    void (*old_handler_)(int) = nullptr;
};

} // namespace

TEST(FloatWavWriter, WritesAPlainFloatWavWithEveryFrame) {
    TempDir dir;
    const fs::path out = dir / "a.wav";
    const auto     data = stereo_ramp(1000);
    LogCapture     log;
    FloatWavWriter w;
    ASSERT_TRUE(w.open(out.string(), 2, 48000));
    EXPECT_FALSE(fs::exists(out)); // only a temporary name until finished
    ASSERT_TRUE(w.write(data.data(), 600));
    ASSERT_TRUE(w.write(data.data() + 1200, 400));
    ASSERT_TRUE(w.finish());
    EXPECT_TRUE(log.problems().empty());
    EXPECT_EQ(entries_in(dir.path()), 1u);

    // downgraded from RF64: a RIFF file (libsndfile's extensible header, IEEE float)
    const std::string bytes = velumo_test::read_file(out);
    ASSERT_GT(bytes.size(), 44u);
    EXPECT_EQ(bytes.substr(0, 4), "RIFF");
    SF_INFO  info{};
    SNDFILE* f = sf_open(out.string().c_str(), SFM_READ, &info);
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE((info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_WAV || (info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_WAVEX);
    EXPECT_EQ(info.format & SF_FORMAT_SUBMASK, SF_FORMAT_FLOAT);
    EXPECT_EQ(info.channels, 2);
    EXPECT_EQ(info.samplerate, 48000);
    ASSERT_EQ(info.frames, 1000);
    std::vector<float> back(2000);
    EXPECT_EQ(sf_readf_float(f, back.data(), 1000), 1000);
    sf_close(f);
    EXPECT_EQ(back, data);
}

TEST(FloatWavWriter, RefusesAFolderAndAMissingFolder) {
    TempDir dir;
    fs::create_directory(dir / "taken");
    for (const fs::path& target : {dir / "taken", dir / "missing/out.wav"}) {
        SCOPED_TRACE(target.string());
        LogCapture     log;
        FloatWavWriter w;
        EXPECT_FALSE(w.open(target.string(), 2, 48000));
        EXPECT_FALSE(w.write(stereo_ramp(4).data(), 4));
        EXPECT_FALSE(w.finish());
        EXPECT_EQ(log.errors().size(), 1u);
        EXPECT_TRUE(log.contains("cannot write '" + target.string() + "'"));
    }
    EXPECT_TRUE(fs::is_directory(dir / "taken"));
    EXPECT_TRUE(fs::is_empty(dir / "taken"));
    EXPECT_EQ(entries_in(dir.path()), 1u);
}

TEST(FloatWavWriter, AWriteThatFailsMidwayKeepsTheOldFileAndFails) {
    TempDir        dir;
    const fs::path out = dir / "old.wav";
    velumo_test::write_file(out, "previous render");
    const auto     data = stereo_ramp(4096);
    LogCapture     log;
    FloatWavWriter w;
    bool           all_written = true;
    {
        FileSizeLimit limit(16 * 1024); // the data needs 32 KiB
        ASSERT_TRUE(w.open(out.string(), 2, 48000));
        for (int i = 0; i < 8; ++i) all_written = w.write(data.data() + i * 1024, 512) && all_written;
    }
    EXPECT_FALSE(all_written);
    EXPECT_FALSE(w.finish());
    EXPECT_EQ(log.errors().size(), 1u);
    EXPECT_EQ(velumo_test::read_file(out), "previous render");
    EXPECT_EQ(entries_in(dir.path()), 1u);
}

TEST(FloatWavWriter, AnUnfinishedWriterLeavesNothing) {
    TempDir dir;
    {
        FloatWavWriter w;
        ASSERT_TRUE(w.open((dir / "x.wav").string(), 2, 44100));
        ASSERT_TRUE(w.write(stereo_ramp(8).data(), 8));
    }
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

// A take replaces nothing: only a new name or the empty file reserved for
// it is written; anything else is refused on one line and left as it was.
TEST(FloatWavWriter, ATakeWritesOnlyANewNameOrAnEmptyFile) {
    struct Row {
        const char* what;
        void        (*make)(const fs::path& take);
        bool        opens;
    };
    const Row rows[] = {
        {"a new name", [](const fs::path&) {}, true},
        {"an empty reservation", [](const fs::path& t) { velumo_test::write_file(t, ""); }, true},
        {"a file with sound in it", [](const fs::path& t) { velumo_test::write_file(t, "an earlier take"); }, false},
        {"a link to an empty file",
         [](const fs::path& t) {
             velumo_test::write_file(t.parent_path() / "elsewhere", "");
             fs::create_symlink("elsewhere", t);
         },
         false},
        {"a folder", [](const fs::path& t) { fs::create_directory(t); }, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        TempDir        dir;
        const fs::path take = dir / "take.wav";
        row.make(take);
        const std::string before = fs::is_regular_file(fs::symlink_status(take)) ? velumo_test::read_file(take) : "";
        LogCapture        log;
        FloatWavWriter    w;
        EXPECT_EQ(w.open_take(take.string(), 2, 48000), row.opens);
        if (row.opens) {
            ASSERT_TRUE(w.write(stereo_ramp(480).data(), 480));
            ASSERT_TRUE(w.finish());
            SF_INFO  info{};
            SNDFILE* back = sf_open(take.c_str(), SFM_READ, &info);
            ASSERT_NE(back, nullptr);
            sf_close(back);
            EXPECT_EQ(info.frames, 480);
            EXPECT_EQ(log.problems().size(), 0u);
        } else {
            EXPECT_EQ(log.problems().size(), 1u);
            EXPECT_EQ(fs::is_regular_file(fs::symlink_status(take)) ? velumo_test::read_file(take) : "", before);
            EXPECT_TRUE(fs::exists(fs::symlink_status(take)));
        }
    }
}

// A failed write says why on one line, and says it once: the reason the
// system gave is not repeated in the library's words.
TEST(FloatWavWriter, AFailedWriteNamesItsReasonOnce) {
    TempDir        dir;
    const fs::path out  = dir / "a.wav";
    const auto     data = stereo_ramp(4096);
    LogCapture     log;
    FloatWavWriter w;
    {
        FileSizeLimit limit(16 * 1024);
        ASSERT_TRUE(w.open(out.string(), 2, 48000));
        for (int i = 0; i < 8 && w.write(data.data() + i * 1024, 512); ++i) {
        }
    }
    ASSERT_EQ(log.errors().size(), 1u);
    EXPECT_TRUE(tarnwick_test::line_ends_with(log.errors().front(), " : cannot write '" + out.string() + "': File too large"))
        << log.errors().front();
    w.discard();
}

// A finished file lasts through a power cut only when its folder is synced
// after the rename: the sync must succeed and come after the rename, when
// the target's name already holds the finished file. Both ways of finishing.
TEST(FloatWavWriter, SyncsTheFolderAfterTheRename) {
    for (const bool kept : {false, true}) {
        SCOPED_TRACE(kept ? "finish_kept" : "finish");
        TempDir        dir;
        const fs::path out  = dir / "a.wav";
        const auto     data = stereo_ramp(4096);
        LogCapture     log;
        FloatWavWriter w;
        ASSERT_TRUE(w.open(out.string(), 2, 48000));
        if (kept) {
            FileSizeLimit limit(16 * 1024);
            for (int i = 0; i < 8 && w.write(data.data() + i * 1024, 512); ++i) {
            }
        } else {
            ASSERT_TRUE(w.write(data.data(), 4096));
        }
        velumo_test::SyncLog synced([&] {
            std::error_code ec;
            return fs::exists(out, ec) ? std::to_string(fs::file_size(out, ec)) : std::string("(none)");
        });
        if (kept) {
            ASSERT_GT(w.finish_kept(), 0);
        } else {
            ASSERT_TRUE(w.finish());
        }
        const std::vector<velumo_test::SyncCall> folder = synced.folder_syncs(dir.path().string());
        ASSERT_FALSE(folder.empty()) << "the folder was not synced";
        EXPECT_EQ(folder.back().seen, std::to_string(fs::file_size(out)))
            << "synced before the rename";
        for (const velumo_test::SyncCall& call : synced.calls()) EXPECT_EQ(call.result, 0) << "a sync failed";
    }
}

// A take's header follows every write, so that whatever ends the program
// the take plays to its last write: read from the disk between writes,
// before any finish, its own header gives the frames written so far. A
// refresh that fails fails its write on one line, and what reached the disk
// can still be kept whole.
TEST(FloatWavWriter, ATakesHeaderFollowsEveryWrite) {
    TempDir        dir;
    const fs::path take = dir / "take.wav";
    const auto     data = stereo_ramp(480);
    LogCapture     log;
    FloatWavWriter w;
    ASSERT_TRUE(w.open_take(take.string(), 2, 48000));
    EXPECT_EQ(velumo_test::frames_by_header(take), 0);
    for (int n = 1; n <= 3; ++n) {
        ASSERT_TRUE(w.write(data.data(), 480));
        EXPECT_EQ(velumo_test::frames_by_header(take), 480 * n) << "after write " << n;
    }
    EXPECT_TRUE(log.problems().empty());
    {
        velumo_test::WriteFaults faults(2, EIO); // the frames' write, then the header's
        EXPECT_FALSE(w.write(data.data(), 480));
        EXPECT_EQ(faults.failed(), "pwrite");
    }
    ASSERT_EQ(log.errors().size(), 1u);
    EXPECT_TRUE(tarnwick_test::line_ends_with(log.errors().front(), "cannot write '" + take.string() + "': Input/output error"))
        << log.errors().front();
    EXPECT_EQ(w.finish_kept(), 4 * 480);
    EXPECT_EQ(velumo_test::frames_by_header(take), 4 * 480);
}

// A take whose size disagrees with its own header (another writer grew it
// under this one) fails its finish, and the line names the file's size.
TEST(FloatWavWriter, ATakeOfAnotherSizeThanItsHeaderSaysNamesItsSize) {
    TempDir        dir;
    const fs::path out = dir / "take.wav";
    LogCapture     log;
    FloatWavWriter w;
    ASSERT_TRUE(w.open_take(out.string(), 2, 48000));
    ASSERT_TRUE(w.write(stereo_ramp(480).data(), 480));
    {
        std::ofstream grow(out, std::ios::binary | std::ios::app);
        grow << std::string(4096, 'x');
    }
    const auto grown = fs::file_size(out);
    EXPECT_FALSE(w.finish());
    ASSERT_EQ(log.errors().size(), 1u);
    EXPECT_NE(log.errors().front().find("is " + std::to_string(grown) + " bytes long where its header gives "),
              std::string::npos)
        << log.errors().front();
    w.discard();
}
