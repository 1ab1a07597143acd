// The offline render: the WAV holds exactly what the block renderer makes of
// the same scene, the block count and format, the report, no allocations in
// the loop, and every failure (project, --out, --report, a write cut short)
// ends with status 1 and no file under the output's name.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sndfile.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/LogCapture.h"
#include "support/PrivateNodes.h"
#include "support/TestPaths.h"
#include "support/WavFile.h"
#include "support/WriteFaults.h"
#include "tarnwick/support/LogLines.h"
#include "tarnwick/engine/AudioBlock.h"
#include "tarnwick/engine/Benchmark.h"
#include "tarnwick/engine/ReverbEffect.h"
#include "tarnwick/engine/SceneTree.h"
#include "tarnwick/project/OfflineRender.h"
#include "tarnwick/project/ProjectNames.h"
#include "tarnwick/project/ProjectOpen.h"
#include "tarnwick/project/ProjectSave.h"
#include "tarnwick/scene/GeneratorOscillator.h"
#include "tarnwick/scene/GlobalSettings.h"
#include "tarnwick/scene/ListenerStereo.h"
#include "tarnwick/scene/Scene.h"
#include "tarnwick/scene/TransportClock.h"
#include "velumo/data/json/JSONLoad.h"
#include "velumo/data/json/JSONObject.h"

namespace fs = std::filesystem;
using namespace tarnwick;
using velumo_test::LogCapture;
using velumo_test::TempDir;

namespace {

// two oscillators heard by a stereo listener, as a freshly opened project would stand
bool install_test_scene(const std::string&) {
    root_scene.clear();
    for (float x : {-30.0f, 40.0f}) {
        auto g   = std::make_unique<TarnwickGeneratorOscillator>(48000.0f);
        g->place = {x, 0.0f, 0.0f};
        root_scene.generators.push_back(std::move(g));
    }
    root_scene.listeners.push_back(std::make_unique<TarnwickListenerStereo>());
    root_scene.prepare_caches();
    playing = true;
    transport_clock().restart_for_new_project();
    return true;
}

std::vector<float> read_wav(const fs::path& path, SF_INFO& info) {
    info          = SF_INFO{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr) return {};
    std::vector<float> frames(static_cast<size_t>(info.frames * info.channels));
    sf_readf_float(file, frames.data(), info.frames);
    sf_close(file);
    return frames;
}

class OfflineRender : public ::testing::Test {
protected:
    TempDir dir;
    int     rate  = 48000;
    int     block = 256;

    void SetUp() override {
        benchmark.reset();
        benchmark.project = "fixture";
        benchmark.seconds = 0.1f;
        global_settings() = TarnwickGlobalSettings{};
    }
    void TearDown() override {
        root_scene.clear();
        benchmark.reset();
    }

    // render_offline with stdout (the printed report) kept out of the test log
    int render(const ProjectOpener& open = install_test_scene) {
        // the options as the command line leaves them for every render
        const float       seconds = benchmark.seconds;
        const std::string project = benchmark.project, out = benchmark.out, report = benchmark.report;
        benchmark.reset();
        benchmark.seconds = seconds;
        benchmark.project = project;
        benchmark.out     = out;
        benchmark.report  = report;
        testing::internal::CaptureStdout();
        const int status = render_offline(rate, block, open);
        printed          = testing::internal::GetCapturedStdout();
        return status;
    }
    std::string printed;
};

} // namespace

TEST(OfflineRenderBlocks, CountTable) {
    struct Case {
        uint32_t rate;
        float    seconds;
        uint32_t block;
        uint64_t blocks;
    };
    const Case cases[] = {
        {44100, 1.0f, 1024, 44}, {48000, 2.0f, 64, 1500}, {48000, 1.0f, 1024, 47},
        {48000, 0.0f, 1024, 0},  {48000, -1.0f, 64, 0},   {48000, NAN, 64, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(offline_block_count(c.rate, c.seconds, c.block), c.blocks) << c.rate;
}

TEST_F(OfflineRender, TheWavHoldsWhatTheBlockRendererMakesOfTheScene) {
    benchmark.out = (dir / "a.wav").string();
    LogCapture log;
    ASSERT_EQ(render(), 0);
    EXPECT_TRUE(log.problems().empty());

    SF_INFO                  info;
    const std::vector<float> wav = read_wav(benchmark.out, info);
    EXPECT_EQ(info.channels, 2);
    EXPECT_EQ(info.samplerate, 48000);
    // RF64 downgraded to RIFF by libsndfile, which writes the extensible header
    EXPECT_TRUE((info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_WAV ||
                (info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_WAVEX);
    EXPECT_EQ(info.format & SF_FORMAT_SUBMASK, SF_FORMAT_FLOAT);
    const uint64_t blocks = offline_block_count(48000, 0.1f, 256); // 19 blocks cover 0.1 s
    ASSERT_EQ(static_cast<uint64_t>(info.frames), blocks * 256);

    // the same scene once more, straight through the block renderer with a fresh reverb
    install_test_scene("");
    ReverbEffect reverb;
    audio_loop_state().master_reverb = &reverb;
    std::vector<float> left(256), right(256);
    float              peak = 0.0f;
    for (uint64_t b = 0; b < blocks; ++b) {
        begin_audio_buffer();
        render_audio_block(left.data(), right.data(), 256, 48000, nullptr);
        for (size_t i = 0; i < 256; ++i) {
            const size_t frame = b * 256 + i;
            ASSERT_EQ(wav[2 * frame], left[i]) << frame;
            ASSERT_EQ(wav[2 * frame + 1], right[i]) << frame;
            peak = std::max({peak, std::fabs(left[i]), std::fabs(right[i])});
        }
    }
    audio_loop_state().master_reverb = nullptr;
    EXPECT_GT(peak, 0.01f); // the scene is heard
    EXPECT_LE(peak, 1.0f);
    EXPECT_EQ(block, 256);
}

TEST_F(OfflineRender, DefaultsReportAndNoOutputFile) {
    rate  = -1;
    block = -1;
    benchmark.report = (dir / "r.json").string();
    LogCapture log;
    ASSERT_EQ(render(), 0);
    EXPECT_EQ(rate, 44100); // written back for the loaders
    EXPECT_EQ(block, 1024);
    EXPECT_EQ(fs::directory_iterator(dir.path())->path().filename(), "r.json"); // no WAV
    for (const std::string& line : log.console()) EXPECT_EQ(line.find("wrote '"), std::string::npos) << line;
    bool rendered = false;
    for (const std::string& line : log.console()) rendered |= line.find("rendered 0.1 s in ") != std::string::npos;
    EXPECT_TRUE(rendered);

    auto json = velumo::parse_json_object(velumo_test::read_file(dir / "r.json"), "report");
    ASSERT_NE(json, nullptr);
    EXPECT_EQ(printed, velumo_test::read_file(dir / "r.json"));
    EXPECT_EQ(json->getString("mode"), "offline");
    EXPECT_EQ(json->getJSONObject("audio_config")->getInt("sample_rate"), 44100);
    // ceil(44100 x 0.1 / 1024) = 5 blocks, each recorded
    EXPECT_EQ(json->getJSONObject("audio")->getJSONObject("compute")->getInt("count"), 5);
    EXPECT_EQ(json->getJSONObject("frames")->getJSONObject("draw")->getInt("count"), 0);
    EXPECT_EQ(json->getJSONObject("allocations")->getInt("audio_thread"), 0);
    EXPECT_TRUE(root_scene.generators.empty()); // the render leaves no scene behind
}

TEST_F(OfflineRender, FailuresEndWithStatusOneAndNoFile) {
    struct Case {
        const char* what;
        std::string out, report;
        bool        project_opens;
        std::string error;
    };
    const std::string folder = dir.path().string();
    const Case        cases[] = {
        {"missing project", folder + "/a.wav", "", false, "cannot open 'fixture' for the offline render"},
        {"out is a folder", folder, "", true, "cannot write '" + folder + "'"},
        {"out in a missing folder", folder + "/none/a.wav", "", true, "cannot write '" + folder + "/none/a.wav'"},
        {"report is a folder", folder + "/a.wav", folder, true, "cannot write report '" + folder + "'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        benchmark.out    = c.out;
        benchmark.report = c.report;
        LogCapture log;
        EXPECT_EQ(render(c.project_opens ? ProjectOpener(install_test_scene)
                                         : ProjectOpener([](const std::string&) { return false; })),
                  1);
        EXPECT_TRUE(log.contains(c.error)) << (log.problems().empty() ? "" : log.problems().front());
        EXPECT_TRUE(fs::is_empty(dir.path()));
    }
}

TEST_F(OfflineRender, AWriteCutShortFailsAndLeavesNoFile) {
    benchmark.out     = (dir / "a.wav").string();
    benchmark.seconds = 2.0f;
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    auto   old_handler = signal(SIGXFSZ, SIG_IGN);
    rlimit limit       = saved;
    limit.rlim_cur     = 64 * 1024; // far less than 2 s of float stereo
    setrlimit(RLIMIT_FSIZE, &limit);
    LogCapture log;
    const int  status = render();
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, old_handler);
    EXPECT_EQ(status, 1);
    EXPECT_FALSE(log.errors().empty());
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

// A file system that fills up part-way: status 1, an error, and nothing left
// in it (the temporary file goes). A small tmpfs of its own, unmounted after.
TEST_F(OfflineRender, AFullFileSystemFailsAndLeavesNoFile) {
    const fs::path small = dir / "small";
    fs::create_directory(small);
    if (::mount("tmpfs", small.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k") != 0) {
        GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
    }
    benchmark.out     = (small / "a.wav").string();
    benchmark.seconds = 2.0f; // 750 KB of float stereo, far past 64 KB
    LogCapture log;
    const int  status = render();
    const bool empty  = fs::is_empty(small);
    ::umount2(small.c_str(), MNT_DETACH);
    EXPECT_EQ(status, 1);
    EXPECT_TRUE(log.contains("cannot write '" + benchmark.out + "'")) << ::testing::PrintToString(log.problems());
    EXPECT_TRUE(empty);
    // the reason once, not again in the sound library's words
    ASSERT_EQ(log.errors().size(), 1u);
    EXPECT_TRUE(tarnwick_test::line_ends_with(log.errors().front(),
                                              " : cannot write '" + benchmark.out + "': No space left on device"))
        << log.errors().front();
}

// A FIFO or a device named as the output is written directly and never
// replaced: a device that refuses writes (a private copy of the full
// device) fails with status 1, a null device and a FIFO with a reader take
// the WAV, and a FIFO whose reader comes late is waited for (saying so).
// Private nodes only, never the system's.
TEST_F(OfflineRender, AnOutputThatIsADeviceOrFifoIsWrittenDirectlyOrFailsAndIsNeverReplaced) {
    struct Case {
        const char* name;
        bool (*make)(const fs::path&);
        bool        through_link;
        int         reader; // 0: none, 1: from the start, 2: only once the render waits
        int         status;
        std::string error;
    };
    const auto full = [](const fs::path& p) { return velumo_test::make_char_device(p, 1, velumo_test::kFullMinor); };
    const auto null = [](const fs::path& p) { return velumo_test::make_char_device(p, 1, velumo_test::kNullMinor); };
    const Case cases[] = {
        {"full device", full, false, 0, 1, ""},
        {"link to a full device", full, true, 0, 1, ""},
        {"null device", null, false, 0, 0, ""},
        {"fifo whose reader comes late", velumo_test::make_fifo, false, 2, 0, ""},
        {"fifo with a reader", velumo_test::make_fifo, false, 1, 0, ""},
        {"socket", velumo_test::make_socket, false, 0, 1, "it is not a file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir        here;
        const fs::path node = here / "node";
        if (!c.make(node)) GTEST_SKIP() << "cannot make the node here (needs root)";
        const mode_t type = velumo_test::node_type(node);
        fs::path     out  = node;
        if (c.through_link) {
            out = here / "out.wav";
            fs::create_symlink(node, out);
        }
        benchmark.out = out.string();

        // a reader that drains the FIFO while the render writes it
        std::string       received;
        std::atomic<bool> done{false};
        std::thread       reader;
        LogCapture        log;
        const std::string waiting = "waiting for a reader of '" + out.string() + "'";
        if (c.reader != 0) {
            const bool late = c.reader == 2;
            int        fd   = late ? -1 : ::open(node.c_str(), O_RDONLY | O_NONBLOCK);
            ASSERT_TRUE(late || fd >= 0);
            reader = std::thread([fd, late, &node, &received, &done, &log, &waiting]() mutable {
                // the late reader comes once the render has said that it waits (or gave up)
                while (late && !done.load() && !tarnwick_test::has_line(log.console(), waiting))
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                if (late) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(100));
                    fd = ::open(node.c_str(), O_RDONLY | O_NONBLOCK);
                    if (fd < 0) return;
                }
                char buffer[4096];
                for (;;) {
                    const bool    finished = done.load();
                    const ssize_t got      = ::read(fd, buffer, sizeof buffer);
                    if (got > 0) {
                        received.append(buffer, static_cast<size_t>(got));
                    } else if (got == 0 && finished) {
                        break;
                    } else {
                        std::this_thread::sleep_for(std::chrono::milliseconds(1));
                    }
                }
                ::close(fd);
            });
        }
        const int status = render();
        done             = true;
        if (reader.joinable()) reader.join();

        EXPECT_EQ(status, c.status);
        EXPECT_EQ(tarnwick_test::has_line(log.console(), waiting), c.reader == 2) << ::testing::PrintToString(log.console());
        if (c.status != 0) {
            EXPECT_TRUE(log.contains("cannot write '" + out.string() + "': ")) << ::testing::PrintToString(log.problems());
            EXPECT_TRUE(log.contains(c.error)) << ::testing::PrintToString(log.problems());
        }
        EXPECT_EQ(velumo_test::node_type(node), type) << "the node was replaced";
        if (c.through_link) {
            EXPECT_TRUE(fs::is_symlink(fs::symlink_status(out)));
        }
        size_t entries = 0;
        for ([[maybe_unused]] const auto& e : fs::directory_iterator(here.path())) ++entries;
        EXPECT_EQ(entries, c.through_link ? 2u : 1u) << "a temporary file was left";
        if (c.reader != 0) {
            // 0.1 s at 48 kHz in whole blocks of 256: 19 blocks of float stereo after the header
            EXPECT_GE(received.size(), 19u * 256u * 2u * sizeof(float));
            EXPECT_TRUE(received.rfind("RIFF", 0) == 0 || received.rfind("RF64", 0) == 0)
                << received.substr(0, 4);
        }
    }
}

namespace {

fs::path fixture_project(const std::string& name) {
    return velumo_test::source_dir() / "tests" / "data" / "tarnwick-projects" / (name + ".tarnwick");
}

std::vector<float> samples_of(const fs::path& wav) {
    SF_INFO info;
    return read_wav(wav, info);
}

} // namespace

TEST_F(OfflineRender, AProjectFromDiskRendersTheSameTwiceAndAMutedOneIsSilent) {
    benchmark.seconds = 0.5f;
    for (const char* name : {"tone", "muted"}) {
        SCOPED_TRACE(name);
        benchmark.project = fixture_project(name).string();
        LogCapture log;
        benchmark.out = (dir / (std::string(name) + "-1.wav")).string();
        ASSERT_EQ(render(open_project), 0);
        benchmark.out = (dir / (std::string(name) + "-2.wav")).string();
        ASSERT_EQ(render(open_project), 0);
        EXPECT_TRUE(log.errors().empty()) << log.errors().front(); // no library: only a warning
    }
    EXPECT_EQ(velumo_test::read_file(dir / "tone-1.wav"), velumo_test::read_file(dir / "tone-2.wav"));
    float tone_peak = 0.0f, muted_peak = 0.0f;
    for (float v : samples_of(dir / "tone-1.wav")) tone_peak = std::max(tone_peak, std::fabs(v));
    for (float v : samples_of(dir / "muted-1.wav")) muted_peak = std::max(muted_peak, std::fabs(v));
    EXPECT_GT(tone_peak, 0.01f);
    EXPECT_LE(tone_peak, 1.0f);
    EXPECT_EQ(muted_peak, 0.0f);
    EXPECT_EQ(samples_of(dir / "tone-1.wav").size(), 2u * offline_block_count(48000, 0.5f, 256) * 256u);
}

TEST_F(OfflineRender, ASavedCopyRendersLikeTheOriginal) {
    benchmark.seconds = 0.5f;
    LogCapture log;
    ASSERT_TRUE(open_project(fixture_project("tone").string()));
    const std::string copy = (dir / "copy.tarnwick").string();
    ASSERT_TRUE(save_project(copy));
    root_scene.clear();

    benchmark.project = fixture_project("tone").string();
    benchmark.out     = (dir / "original.wav").string();
    ASSERT_EQ(render(open_project), 0);
    benchmark.project = copy;
    benchmark.out     = (dir / "copy.wav").string();
    ASSERT_EQ(render(open_project), 0);
    EXPECT_TRUE(log.errors().empty()) << log.errors().front();
    EXPECT_EQ(velumo_test::read_file(dir / "original.wav"), velumo_test::read_file(dir / "copy.wav"));
    set_project_path("");
}

// Every step by which a render with --out and --report reaches the disk
// (each write, sync, link and rename, counted on a render that succeeds)
// fails alone, with EIO and with ENOSPC, on a file system with unnamed files
// and on one without (the named fallback). The render then fails: status 1,
// one line, no "wrote" line for a WAV that is not whole, and whatever lies
// under the outputs' names is whole by its own header and text (a WAV whose
// folder sync failed is in place already), with nothing beside them.
TEST_F(OfflineRender, EveryFailingStepOfARenderFailsItAndLeavesNothingHalf) {
    const fs::path wav    = dir / "a.wav";
    const fs::path report = dir / "r.json";
    const int64_t  frames = static_cast<int64_t>(offline_block_count(48000, 0.1f, 256)) * 256;
    for (const bool unnamed : {true, false}) {
        SCOPED_TRACE(unnamed ? "unnamed file" : "named fallback");
        benchmark.out    = wav.string();
        benchmark.report = report.string();
        int steps        = 0;
        {
            LogCapture                log;
            velumo_test::WriteFaults counting(0, 0, unnamed);
            ASSERT_EQ(render(), 0);
            steps = counting.steps();
            ASSERT_TRUE(log.problems().empty()) << log.problems().front();
        }
        ASSERT_EQ(velumo_test::frames_by_header(wav), frames);
        ASSERT_GT(steps, 20);
        for (const int reason : {EIO, ENOSPC}) {
            for (int step = 1; step <= steps; ++step) {
                fs::remove(wav);
                fs::remove(report);
                LogCapture log;
                int        status = 0;
                std::string failed;
                {
                    velumo_test::WriteFaults faults(step, reason, unnamed);
                    status = render();
                    failed = faults.failed();
                }
                SCOPED_TRACE("step " + std::to_string(step) + " of " + std::to_string(steps) + " (" + failed + ", " +
                             std::strerror(reason) + ")");
                ASSERT_FALSE(failed.empty());
                EXPECT_EQ(status, 1);
                EXPECT_EQ(log.problems().size(), 1u) << ::testing::PrintToString(log.problems());
                const bool said_written = tarnwick_test::has_line(log.console(), "wrote '" + wav.string() + "'");
                EXPECT_TRUE(!said_written || fs::exists(wav)) << "a 'wrote' line for no file";
                if (fs::exists(wav)) {
                    EXPECT_EQ(velumo_test::frames_by_header(wav), frames) << "a WAV its header does not vouch for";
                }
                if (fs::exists(report)) {
                    const auto json = velumo::parse_json_object(velumo_test::read_file(report), "report");
                    EXPECT_TRUE(json != nullptr && json->getString("mode") == "offline");
                }
                for (const auto& entry : fs::directory_iterator(dir.path())) {
                    const std::string name = entry.path().filename().string();
                    EXPECT_TRUE(name == "a.wav" || name == "r.json") << name << " was left";
                }
            }
        }
    }
}
