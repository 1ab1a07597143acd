// createGraphics through the graphics subsystem's record, with a stand-in
// subsystem that makes plain graphics objects.
#include "velumo/runtime/OffscreenGraphics.h"

#include <gtest/gtest.h>

#include <memory>

#include "FreshRuntime.h"
#include "support/LogCapture.h"
#include "velumo/graphics/PGraphics.h"
#include "velumo/runtime/RendererIds.h"

using namespace velumo;

namespace {

// Stands in for the subsystem's graphics type: it records each requested size and then runs the
// real PGraphics::init, so the tests can check both the request and the resulting width and
// height.
class SizedGraphics : public PGraphics {
public:
    SizedGraphics() : PGraphics(true) {}
    void init(PackedColor* pixels, int w, int h, bool owns) override {
        init_calls.push_back({w, h});
        PGraphics::init(pixels, w, h, owns);
    }
    // Static because createGraphics hands back only a PGraphics pointer. The list therefore
    // outlives each object and has to be cleared before every test.
    static inline std::vector<std::pair<int, int>> init_calls;
};

int  created_count         = 0;
bool created_for_buffer    = false;

SubsystemGraphics stand_in_subsystem() {
    SubsystemGraphics record{};
    // The lambda captures nothing, so what it learns goes out through the counters at namespace
    // scope.
    record.create_graphics = [](bool render_to_buffer) -> PGraphics* {
        ++created_count;
        created_for_buffer = render_to_buffer;
        // Ownership passes to the caller of createGraphics; the tests take it with a unique_ptr.
        return new SizedGraphics();
    };
    return record;
}

class OffscreenGraphicsTest : public ::testing::Test {
protected:
    void SetUp() override {
        velumo_test::reset_runtime_state();
        created_count = 0;
        SizedGraphics::init_calls.clear();
    }
    void TearDown() override { velumo_test::reset_runtime_state(); }
};

} // namespace

// The missing subsystem decides before the renderer does: even PDF, which logs an error once a
// subsystem is present, gives null without a message here.
TEST_F(OffscreenGraphicsTest, WithoutGraphicsSubsystemIsNullAndSilent) {
    velumo_test::LogCapture log;
    EXPECT_EQ(createGraphics(10, 10), nullptr);
    EXPECT_EQ(createGraphics(10, 10, PDF), nullptr);
    EXPECT_TRUE(log.problems().empty());
}

TEST_F(OffscreenGraphicsTest, SubsystemMakesABufferGraphicsOfTheGivenSize) {
    SubsystemGraphics record = stand_in_subsystem();
    // The runtime keeps only the address of this local record, so the record must stay alive for
    // every createGraphics call in the test.
    subsystem_graphics       = &record;
    velumo_test::LogCapture    log; // the plain image part notes that it has no pixels
    std::unique_ptr<PGraphics> graphics(createGraphics(64, 32));
    ASSERT_TRUE(graphics);
    EXPECT_EQ(created_count, 1);
    EXPECT_TRUE(created_for_buffer);
    EXPECT_EQ(SizedGraphics::init_calls, (std::vector<std::pair<int, int>>{{64, 32}}));
    EXPECT_EQ(graphics->width, 64.0f);
    EXPECT_EQ(graphics->height, 32.0f);
}

TEST_F(OffscreenGraphicsTest, FileRenderersAreRefused) {
    SubsystemGraphics record = stand_in_subsystem();
    subsystem_graphics       = &record;
    velumo_test::LogCapture log;
    EXPECT_EQ(createGraphics(8, 8, PDF), nullptr);
    EXPECT_TRUE(log.contains("PDF renderer requires a filename. Use createGraphics(width, height, PDF, filename)"));
    EXPECT_EQ(createGraphics(8, 8, OBJ), nullptr);
    // Asked twice on purpose: the refusal is an error on every call, not once per run, so the
    // count below must be 2.
    EXPECT_EQ(createGraphics(8, 8, OBJ), nullptr);
    int obj_errors = 0;
    for (const auto& line : log.errors()) {
        obj_errors += line.find("OBJ renderer requires a filename. Use createGraphics(width, height, OBJ, filename)") !=
                      std::string::npos;
    }
    EXPECT_EQ(obj_errors, 2);
    // Drops the earlier PDF message, so the checks below can be met only by the call that passes a
    // filename.
    log.clear();
    EXPECT_EQ(createGraphics(8, 8, PDF, "out.pdf"), nullptr);
    EXPECT_TRUE(log.contains("createGraphics with filename only supports PDF and OBJ renderers"));
    EXPECT_TRUE(log.contains("PDF renderer requires a filename."));
    // All the refusals above happen before create_graphics is called, so no object was made that
    // would need freeing.
    EXPECT_EQ(created_count, 0);
}

TEST_F(OffscreenGraphicsTest, OtherRenderersGiveTheDefaultKindWithOneWarningPerRun) {
    SubsystemGraphics record = stand_in_subsystem();
    subsystem_graphics       = &record;
    velumo_test::LogCapture log;
    std::unique_ptr<PGraphics> first(createGraphics(4, 4, RENDERER_2D));
    std::unique_ptr<PGraphics> second(createGraphics(4, 4, RENDERER_3D));
    ASSERT_TRUE(first);
    ASSERT_TRUE(second);
    int warnings = 0;
    for (const auto& line : log.warnings()) {
        warnings += line.find("'createGraphics' :: other renderers are not supported yet") != std::string::npos;
    }
    EXPECT_LE(warnings, 1); // none when an earlier test of this run warned already
}
