// The sample library: scanning with duplicates, loading with the project
// overlay, reloading with its report and re-attached generators, and copying
// used samples into a project. Audio fixtures are made with sox at run time.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/LogCapture.h"
#include "support/TestPaths.h"
#include "support/WavFile.h"
#include "tarnwick/editor/OnScreenText.h"
#include "tarnwick/project/SampleLibrary.h"
#include "tarnwick/scene/GeneratorSampler.h"

namespace fs = std::filesystem;
using namespace tarnwick;
using velumo_test::LogCapture;
using velumo_test::TempDir;

namespace {

// a mono sine of `seconds` at `rate`, written by sox
void make_wav(const fs::path& path, int rate = 48000, double seconds = 0.05) {
    // Callers name paths such as library / "drums/kick.wav" before any of those folders exist, and
    // sox opens its output without making them.
    fs::create_directories(path.parent_path());
    // The path stands in single quotes for the shell, so it may hold spaces but no single quote
    // itself. -D turns dithering off, so no random noise is added to the 16-bit samples.
    const std::string command = "sox -D -n -q -r " + std::to_string(rate) + " -c 1 -b 16 '" + path.string() +
                                "' synth " + std::to_string(seconds) + " sine 440";
    // An ASSERT needs a function that returns void and ends only that function: if sox is missing
    // or fails, the failure is recorded here and the calling test still runs on.
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

// With the default text a ".wav" made here is found by a scan, which goes by the name, but fails
// to load. That is how tests get a broken sample.
void make_text(const fs::path& path, const std::string& text = "not audio") {
    fs::create_directories(path.parent_path());
    velumo_test::write_file(path, text);
}

// Matches the end of a line, so whatever the logger puts before the message does not matter. The
// size is compared first because line.size() - text.size() is unsigned: for a shorter line it
// would wrap round and compare() would throw.
bool has_line_ending(const std::vector<std::string>& lines, const std::string& text) {
    for (const auto& line : lines)
        if (line.size() >= text.size() && line.compare(line.size() - text.size(), text.size(), text) == 0) return true;
    return false;
}

// Keeps the list's order, so a test that compares the result checks how the list is sorted as well
// as what it holds.
std::vector<std::string> names_of(const SampleList& list) {
    std::vector<std::string> names;
    for (const auto* s : list) names.push_back(s->name);
    return names;
}

class SampleLibraryTest : public ::testing::Test {
protected:
    TempDir    dir;
    // Built from dir, so it must be declared after it. Neither this folder nor the project's is
    // created here: some tests rely on their absence, and the others make what they need.
    fs::path   library = dir / "samples";
    fs::path   project = dir / "song.tarnwick";

    void SetUp() override {
        sample_library_context                = {};
        const std::string library_text        = library.string();
        // The text is captured by value, since the callback is called long after SetUp's local is
        // gone.
        sample_library_context.library_folder = [library_text] { return library_text; };
    }
    void TearDown() override {
        // The reload test leaves its samples in the global sample_list, which no test body frees.
        // Tests that load into a list of their own free that themselves.
        free_samples(sample_list);
        // The context is global, and the reload test's callbacks refer to that test's locals.
        // Clearing it keeps them from being called in a later test.
        sample_library_context = {};
    }
};

// One row of the scan table. '@' in a warning stands for the scanned folder, whose path is known
// only at run time; an empty warnings list means that the scan must give none.
struct ScanCase {
    const char*                        label;
    std::vector<std::string>           files;    // relative to the scanned folder
    std::map<std::string, std::string> expected; // name -> relative path
    std::vector<std::string>           warnings; // endings of the expected warning lines
};

} // namespace

TEST_F(SampleLibraryTest, ScanTable) {
    // A name is the file name without its last extension, so "a.b.wav" gives "a.b", and "Kick.WAV"
    // keeps its capital though its extension matches in either case. Of two files with one name
    // the path that sorts first is kept: "a/" before "b/", ".mp3" before ".wav", whatever order
    // they were created in.
    const std::vector<ScanCase> cases = {
        {"upper-case extension in a sub-folder", {"drums/Kick.WAV"}, {{"Kick", "drums/Kick.WAV"}}, {}},
        {"same name in two sub-folders",
         {"a/kick.wav", "b/kick.wav"},
         {{"kick", "a/kick.wav"}},
         {"exists twice in '@'. using 'kick.wav', ignoring 'kick.wav'"}},
        {"same name, two extensions",
         {"kick.wav", "kick.mp3"},
         {{"kick", "kick.mp3"}},
         {"exists twice in '@'. using 'kick.mp3', ignoring 'kick.wav'"}},
        {"other files and only the last extension",
         {"notes.txt", "loop.flac", "a.b.wav", "README"},
         {{"a.b", "a.b.wav"}},
         {}},
    };
    for (const ScanCase& c : cases) {
        SCOPED_TRACE(c.label);
        TempDir folder;
        for (const auto& f : c.files) make_text(folder / f);
        LogCapture log;
        const auto index = scan_sample_folder(folder.path().string());
        std::map<std::string, std::string> expected;
        for (const auto& [name, rel] : c.expected) expected[name] = (folder.path() / rel).string();
        EXPECT_EQ(index, expected);
        // The loop below shows only that each expected warning is present; the equal count is what
        // rules out extra ones.
        ASSERT_EQ(log.warnings().size(), c.warnings.size());
        for (std::string w : c.warnings) {
            // Works on a copy of the row's text. Every warning in the table needs its '@': without
            // one, find() gives npos and replace() throws.
            w.replace(w.find('@'), 1, folder.path().string());
            EXPECT_TRUE(has_line_ending(log.warnings(), w)) << w;
        }
    }
}

TEST_F(SampleLibraryTest, ScanMissingFolderIsEmptyAndSilent) {
    LogCapture log;
    // A folder that is not there and an empty path are both legal input: the answer is an empty
    // index, neither an exception nor a warning.
    EXPECT_TRUE(scan_sample_folder((dir / "nowhere").string()).empty());
    EXPECT_TRUE(scan_sample_folder("").empty());
    EXPECT_TRUE(log.problems().empty());
}

TEST_F(SampleLibraryTest, ScanFollowsFileLinksButNotFolderLinks) {
    // A temporary folder of its own, so the link targets can be reached from the library through
    // the links alone.
    TempDir outside;
    make_text(outside / "deep/far.wav");
    make_text(outside / "near.wav");
    fs::create_directories(library);
    fs::create_directory_symlink(outside / "deep", library / "linked");
    fs::create_symlink(outside / "near.wav", library / "alias.wav");
    const auto index = scan_sample_folder(library.string());
    EXPECT_EQ(index.count("far"), 0u);
    ASSERT_EQ(index.count("alias"), 1u);
    // A linked file goes by the link's name and path, not the target's: the index says "alias",
    // and "near" is nowhere in it.
    EXPECT_EQ(index.at("alias"), (library / "alias.wav").string());
}

TEST_F(SampleLibraryTest, ProjectFileWinsAndBrokenFilesAreLeftOut) {
    // The two snares differ in length so that the frame count tells which was loaded: 0.05 s at
    // 48000 is 2400 frames, 0.1 s is 4800.
    make_wav(library / "snare.wav", 48000, 0.05);
    make_wav(library / "kick.wav");
    make_text(library / "broken.wav");
    make_wav(project / "samples/snare.wav", 48000, 0.1);
    LogCapture log;
    SampleList list = load_samples(project.string());
    EXPECT_EQ(names_of(list), (std::vector<std::string>{"kick", "snare"}));
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[1]->frame_count, 4800); // the project's 0.1 s, not the library's 0.05 s
    EXPECT_TRUE(has_line_ending(log.console(), "loading sample: " + (project / "samples/snare.wav").string()));
    EXPECT_TRUE(has_line_ending(log.warnings(), "failed to load sample: " + (library / "broken.wav").string()));
    // A project sample that hides a library one is no duplicate. That warning is for a name found
    // twice within one scanned folder.
    EXPECT_FALSE(log.contains("exists twice"));
    free_samples(list);
}

TEST_F(SampleLibraryTest, EmptyLibraryWarnsWithOrWithoutProject) {
    {
        LogCapture log;
        // The library folder was never created here. The scan alone is silent about that, so this
        // one warning comes from the load.
        EXPECT_TRUE(load_samples("").empty());
        ASSERT_EQ(log.warnings().size(), 1u);
        EXPECT_TRUE(has_line_ending(log.warnings(), "no .wav or .mp3 files found in '" + library.string() + "'"));
    }
    {
        LogCapture log;
        EXPECT_TRUE(load_samples(project.string()).empty());
        EXPECT_TRUE(has_line_ending(log.warnings(),
                                    "no .wav or .mp3 files found in '" + library.string() + "' or in the project"));
    }
}

// An offline render has no audio device and needs none: its samples take its
// rate without a word about a device.
TEST_F(SampleLibraryTest, OfflineRenderConvertsToTheRenderRate) {
    // At 24000 the file holds 2400 frames and must be stretched to 4800; at 48000 it has 4800
    // already. The tolerance of 2 further down leaves room for rounding in the conversion.
    for (const int rate : {24000, 48000}) {
        SCOPED_TRACE(rate);
        fs::remove_all(library);
        make_wav(library / "tone.wav", rate, 0.1);
        sample_library_context.offline_render_rate = [] { return 48000.0f; };
        LogCapture log;
        SampleList list = load_samples("");
        ASSERT_EQ(list.size(), 1u);
        EXPECT_EQ(list[0]->sample_rate, 48000.0f);
        EXPECT_NEAR(list[0]->frame_count, 4800, 2);
        EXPECT_TRUE(log.problems().empty()) << log.problems().front();
        free_samples(list);
    }
}

// A NaN or an infinity in a sample file plays as silence, with one warning
// for the file, whether the sample is converted to another rate or not.
TEST_F(SampleLibraryTest, ValuesThatAreNotFiniteAreLoadedAsSilence) {
    for (const uint32_t rate : {48000u, 24000u}) {
        SCOPED_TRACE(rate);
        fs::remove_all(library);
        std::vector<float> values(2400, 0.5f);
        values[100] = NAN;
        values[700] = INFINITY;
        values[701] = -INFINITY;
        // Written as 32-bit floats because integer samples cannot hold a NaN or an infinity.
        velumo_test::write_wav(library / "broken-float.wav", values, velumo_test::WavSamples::Float32, 1, rate);
        sample_library_context.offline_render_rate = [] { return 48000.0f; };
        LogCapture log;
        SampleList list = load_samples("");
        ASSERT_EQ(list.size(), 1u);
        int zeros = 0;
        for (int32_t i = 0; i < list[0]->frame_count; ++i) {
            ASSERT_TRUE(std::isfinite(list[0]->data[i])) << i;
            zeros += list[0]->data[i] == 0.0f;
        }
        // The other values are 0.5, so zeros point to the three replaced ones. Only a lower bound
        // is checked, as converting from 24000 changes the number of frames.
        EXPECT_GE(zeros, 3);
        std::vector<std::string> about_values; // (without a device the loader also warns about the rate)
        for (const auto& line : log.warnings())
            if (line.find("not finite") != std::string::npos) about_values.push_back(line);
        // Three bad values in one file, still a single warning.
        ASSERT_EQ(about_values.size(), 1u);
        EXPECT_NE(about_values[0].find("sample '" + (library / "broken-float.wav").string() + "' holds "),
                  std::string::npos);
        EXPECT_TRUE(has_line_ending(about_values, " values that are not finite numbers; they play as silence"));
        free_samples(list);
    }
}

TEST_F(SampleLibraryTest, ReloadReportsAndReattachesGenerators) {
    make_wav(library / "hat.wav");
    make_wav(library / "kick.wav");
    make_wav(library / "pad.wav");
    {
        LogCapture quiet;
        sample_list = load_samples("");
    }

    // These borrow sample data from sample_list. As locals they are gone when the test body ends,
    // before TearDown frees that data.
    TarnwickGeneratorSampler looping(48000.0f), triggered(48000.0f), orphan(48000.0f);
    triggered.playback = PLAYBACK_TRIGGERED;
    looping.install_player(find_sample("kick"));
    triggered.install_player(find_sample("pad"));
    orphan.install_player(find_sample("hat"));
    // Makes sure it was playing beforehand, so that the check for silence at the end shows what
    // the reload did.
    ASSERT_TRUE(orphan.playing);
    std::vector<TarnwickGeneratorSampler*> generators = {&looping, &triggered, &orphan};
    // The samplers are in no scene, so the reload reaches them through this callback.
    sample_library_context.sampler_generators = [&] { return generators; };
    std::vector<std::string> osd;
    sample_library_context.osd_message = [&](const std::string& m) { osd.push_back(m); };

    // One rename gives both a lost name and a new one. "kick" and "pad" are left untouched, yet
    // are reported with "~", which marks a name present before and after.
    fs::rename(library / "hat.wav", library / "hat2.wav");
    LogCapture log;
    reload_samples();

    const std::vector<std::string> report = {"- hat", "+ hat2", "~ kick", "~ pad"};
    for (const auto& line : report) EXPECT_TRUE(has_line_ending(log.console(), line)) << line;
    EXPECT_EQ(names_of(sample_list), (std::vector<std::string>{"hat2", "kick", "pad"}));
    EXPECT_EQ(osd, (std::vector<std::string>{"RELOAD SAMPLES"}));

    // players borrow the new list's arrays (the old ones are freed: ASan would see a stale one)
    ASSERT_TRUE(looping.player);
    // The list is sorted by name: hat2 is 0, kick 1 and pad 2.
    EXPECT_EQ(looping.player->data, sample_list[1]->data);
    EXPECT_TRUE(looping.playing);
    ASSERT_TRUE(triggered.player);
    EXPECT_EQ(triggered.player->data, sample_list[2]->data);
    // The triggered sampler gets its new data but is not set off by the reload, while the looping
    // one plays on.
    EXPECT_FALSE(triggered.playing);
    EXPECT_FALSE(orphan.player);
    EXPECT_FALSE(orphan.playing);
    // The name outlives the lost player, so the generator still says which sample it wants.
    EXPECT_EQ(orphan.sample_name, "hat");
    // Comparing pointers does not touch the data; rendering reads it.
    for (int i = 0; i < 256; ++i) looping.render();
}

TEST_F(SampleLibraryTest, CopyUsedSamplesFlatOnceAndSkipsUnknownNames) {
    make_wav(library / "drums/kick.wav");
    // Not real audio: the copy takes the bytes as they are and never decodes them.
    make_text(library / "pad.mp3", "mp3 bytes");
    make_wav(library / "unused.wav");
    // A temporary file named by adding to this name would be too long to create, so the copy must
    // cope with that.
    const std::string long_name = std::string(251, 's'); // 255 bytes with ".wav", as long as a name may be
    make_wav(library / (long_name + ".wav"));
    // "ghost" has no file in the library and is passed over without a warning, which leaves three
    // copies to be logged.
    const std::set<std::string> used = {"ghost", "kick", "pad", long_name};
    {
        LogCapture log;
        copy_used_samples(project.string(), library.string(), used);
        EXPECT_TRUE(log.problems().empty()) << ::testing::PrintToString(log.problems());
        EXPECT_EQ(log.console().size(), 3u);
        EXPECT_TRUE(has_line_ending(log.console(), "copied sample '" + (library / "drums/kick.wav").string() + "' to '" +
                                                       (project / "samples/kick.wav").string() + "'"));
    }
    EXPECT_EQ(velumo_test::read_file(project / "samples/kick.wav"), velumo_test::read_file(library / "drums/kick.wav"));
    EXPECT_EQ(velumo_test::read_file(project / "samples/pad.mp3"), "mp3 bytes");
    std::vector<std::string> present;
    for (const auto& e : fs::directory_iterator(project / "samples")) present.push_back(e.path().filename().string());
    // A directory iterator gives its entries in no set order.
    std::sort(present.begin(), present.end());
    EXPECT_EQ(present, (std::vector<std::string>{"kick.wav", "pad.mp3", long_name + ".wav"})); // no temporary left over

    LogCapture again;
    // The project now holds every sample that could be copied, so a second call has nothing to do
    // or to say.
    copy_used_samples(project.string(), library.string(), used);
    EXPECT_TRUE(again.console().empty());
    EXPECT_TRUE(again.problems().empty());
}

TEST_F(SampleLibraryTest, CopyFailuresAreWarningsAndTheRestGoesOn) {
    make_wav(library / "kick.wav");
    make_wav(library / "snare.wav");
    // The reason after the colon is left unchecked.
    const std::string kick_failed = "could not copy sample '" + (library / "kick.wav").string() + "' into the project: ";
    {
        SCOPED_TRACE("the project folder is a file");
        make_text(project, "a file where the project folder should be");
        LogCapture log;
        copy_used_samples(project.string(), library.string(), {"kick"});
        ASSERT_EQ(log.warnings().size(), 1u);
        EXPECT_NE(log.warnings()[0].find(kick_failed), std::string::npos);
        EXPECT_TRUE(log.console().empty());
        // The next block needs a real folder under this name.
        fs::remove(project);
    }
    {
        SCOPED_TRACE("a folder holds the destination's name");
        fs::create_directories(project / "samples/kick.wav");
        LogCapture log;
        copy_used_samples(project.string(), library.string(), {"kick", "snare"});
        ASSERT_EQ(log.warnings().size(), 1u);
        EXPECT_NE(log.warnings()[0].find(kick_failed), std::string::npos);
        EXPECT_EQ(log.console().size(), 1u); // snare still copied
        // The folder in the way is neither replaced nor has the sample put inside it.
        EXPECT_TRUE(fs::is_empty(project / "samples/kick.wav"));
    }
}
