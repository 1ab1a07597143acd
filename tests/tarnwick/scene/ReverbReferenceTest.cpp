// The master reverb against an independent numpy model (reverb_reference.py):
// the impulse response over 8,192 frames, and 12,000 frames of noise while the
// wet, room and damp targets jump (so the glide and the extreme feedback and
// damping settings are compared too).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "support/TestPaths.h"
#include "tarnwick/support/PythonWithNumpy.h"
#include "tarnwick/scene/Reverb.h"

using namespace tarnwick;

namespace {

// The bound is absolute and holds for one sample value, so quiet and loud samples are held to the
// same 0.000001.
constexpr float tolerance = 1e-6f;

// interleaved left, right frames; empty when the file is not `frames` long
std::vector<float> read_frames(const std::filesystem::path& path, size_t frames) {
    // A missing or short file leaves the stream failed after the read, and a longer one still has
    // a byte to peek at. Both end in an empty vector, so callers need to check only the size.
    std::ifstream      in(path, std::ios::binary);
    std::vector<float> values(2 * frames);
    in.read(reinterpret_cast<char*>(values.data()), static_cast<std::streamsize>(values.size() * sizeof(float)));
    if (!in || in.peek() != std::ifstream::traits_type::eof()) values.clear();
    return values;
}

// index of the first value that differs by more than the tolerance, or -1
long first_difference(const std::vector<float>& expected, const std::vector<float>& actual) {
    // The index counts interleaved values, not frames: 4001 means the right channel of frame 2000.
    // The loop is bounded by expected alone, so actual must be at least as long.
    for (size_t i = 0; i < expected.size(); ++i) {
        // The comparison is negated so that a NaN on either side counts as a difference; a plain
        // "greater than" would let it through.
        if (!(std::fabs(expected[i] - actual[i]) <= tolerance)) return static_cast<long>(i);
    }
    return -1;
}

// Python is looked up once for the suite, and the folder exists only when it was found. SetUp
// skips each test otherwise, so run_model() and file() may rely on the folder.
class ReverbReference : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        python = tarnwick_test::python_with_numpy();
        if (!python.empty()) folder = std::make_unique<velumo_test::TempDir>();
    }
    static void TearDownTestSuite() { folder.reset(); }

    void SetUp() override {
        if (python.empty()) GTEST_SKIP() << "python3 with numpy is not installed";
    }

    static bool run_model(const std::string& scenario) {
        const auto        path    = velumo_test::source_dir() / "tests/tarnwick/scene/reverb_reference.py";
        const std::string command = python + " '" + path.string() + "' '" + folder->path().string() + "' " + scenario;
        // A script that could not be started also gives a nonzero status, so it is reported like a
        // failed check.
        return std::system(command.c_str()) == 0;
    }

    static std::filesystem::path file(const std::string& name) { return folder->path() / name; }

    static inline std::string                           python;
    static inline std::unique_ptr<velumo_test::TempDir> folder;
};

} // namespace

TEST_F(ReverbReference, ImpulseResponse) {
    ASSERT_TRUE(run_model("impulse")) << "the reference model failed its own checks";
    constexpr size_t         frames   = 8192;
    const std::vector<float> expected = read_frames(file("impulse.f32"), frames);
    // An empty expected vector would make first_difference() return -1 and pass, so the size is
    // asserted before anything is compared.
    ASSERT_EQ(expected.size(), 2 * frames);

    auto               reverb = std::make_unique<TarnwickReverb>();
    std::vector<float> actual(2 * frames);
    for (size_t i = 0; i < frames; ++i) {
        const auto out    = reverb->process(i == 0 ? 1.0f : 0.0f, 0.0f);
        actual[2 * i]     = out.left;
        actual[2 * i + 1] = out.right;
    }
    EXPECT_EQ(first_difference(expected, actual), -1);
    // the first wet samples sit where the shortest combs put them
    EXPECT_NE(actual[2 * 1116], 0.0f);
    // Odd indices are the right channel, so this reads frame 1139 on the right, and the line above
    // reads frame 1116 on the left.
    EXPECT_NE(actual[2 * 1139 + 1], 0.0f);
}

TEST_F(ReverbReference, NoiseWhileTheTargetsChange) {
    ASSERT_TRUE(run_model("controls")) << "the reference model failed its own checks";
    constexpr size_t         frames   = 12000;
    const std::vector<float> input    = read_frames(file("controls_in.f32"), frames);
    const std::vector<float> expected = read_frames(file("controls_out.f32"), frames);
    ASSERT_EQ(input.size(), 2 * frames);
    ASSERT_EQ(expected.size(), 2 * frames);

    auto               reverb = std::make_unique<TarnwickReverb>();
    std::vector<float> actual(2 * frames);
    for (size_t i = 0; i < frames; ++i) {
        // The targets change before frame 2000 is processed, so that frame already takes the first
        // glide step. The model has to switch at the same frames, or every later value may shift.
        if (i == 2000) {
            reverb->wet.target  = 1.0f;
            reverb->room.target = 1.0f;
            reverb->damp.target = 0.0f;
        } else if (i == 6000) {
            reverb->wet.target  = 0.1f;
            reverb->room.target = 0.0f;
            reverb->damp.target = 1.0f;
        }
        const auto out    = reverb->process(input[2 * i], input[2 * i + 1]);
        actual[2 * i]     = out.left;
        actual[2 * i + 1] = out.right;
    }
    EXPECT_EQ(first_difference(expected, actual), -1);
}
