// The OpenGL utility functions: shape kinds to primitives with their
// warnings, version parsing, error texts, the capability report on a real
// context, the extension query of the core profile, and the texture bind's
// common path that issues nothing.
#include <glad/gl.h>

#include <memory>

#include "GLTestContext.h"
#include "TestCanvas.h"
#include "support/LogCapture.h"
#include "velumo/graphics/GraphicsConstants.h"
#include "velumo/graphics/PImage.h"
#include "velumo/graphics/opengl/GLUtilities.h"

namespace velumo_test {
namespace {

using namespace velumo;

// Needs no GL context, since the mapping is plain arithmetic on the kind, so it is a bare TEST and
// not a fixture test.
TEST(DrawModeTest, ShapeKindsMapToPrimitivesAndUnsupportedKindsWarn) {
    // The last two rows hold kinds the function doesn't know: they come back unchanged as unsigned
    // values, so -3 becomes 4294967293, and they log no warning.
    const std::pair<int, uint32_t> table[] = {{TRIANGLES, GL_TRIANGLES}, {TRIANGLE_STRIP, GL_TRIANGLE_STRIP},
                                              {TRIANGLE_FAN, GL_TRIANGLE_FAN}, {POINTS, GL_POINTS},
                                              {LINES, GL_LINES}, {LINE_STRIP, GL_LINE_STRIP},
                                              {LINE_LOOP, GL_LINE_LOOP}, {27, 27u}, {-3, static_cast<uint32_t>(-3)}};
    LogCapture log;
    for (const auto& [kind, primitive] : table) EXPECT_EQ(OGL_get_draw_mode(kind), primitive) << kind;
    EXPECT_TRUE(log.warnings().empty());
    // Unsupported kinds also come back as their own number, but with a warning. The five calls
    // here log 1 + 2 + 1 = 4 warnings. That count relies on no earlier code in the same process
    // having asked for QUADS, because its single warning would then be spent.
    EXPECT_EQ(OGL_get_draw_mode(QUADS), 20u);
    EXPECT_EQ(OGL_get_draw_mode(QUADS), 20u);
    EXPECT_EQ(OGL_get_draw_mode(QUAD_STRIP), 21u);
    EXPECT_EQ(OGL_get_draw_mode(QUAD_STRIP), 21u);
    EXPECT_EQ(OGL_get_draw_mode(POLYGON), 22u);
    ASSERT_EQ(log.warnings().size(), 4u); // quads once per process, the others every time
    EXPECT_NE(log.warnings()[0].find("'OGL_get_draw_mode' :: QUADS not supported in this OpenGL version"),
              std::string::npos);
    // Index 0 is the one QUADS warning, 1 and 2 are the two QUAD_STRIP calls, and 3 is POLYGON.
    EXPECT_NE(log.warnings()[1].find("QUAD_STRIP not supported in this OpenGL version"), std::string::npos);
    EXPECT_NE(log.warnings()[3].find("POLYGON not supported in this OpenGL version"), std::string::npos);
}

TEST(VersionTextTest, MajorThenOneSkippedCharacterThenMinor) {
    struct Case {
        const char* text;
        int         major, minor;
    };
    // Digits are read up to the first other character, that one is skipped, and digits are read
    // again: "10.2" gives 10, skips the dot, then gives 2. Text that starts with a letter yields 0
    // and 0, and "3" has nothing left for the minor, which stays 0.
    const Case cases[] = {{"3.3.0", 3, 3},   {"4.6 (Core Profile) Mesa 22.3.6", 4, 6}, {"4.1", 4, 1},
                          {"10.2", 10, 2},   {nullptr, 0, 0},                          {"OpenGL ES 3.2", 0, 0},
                          {"3", 3, 0},       {"", 0, 0}};
    for (const Case& c : cases) {
        // Starting at -1 shows that the parser writes both results itself, even for null and empty
        // text where the answer is 0.
        int major = -1;
        int minor = -1;
        OGL_parse_version(c.text, &major, &minor);
        EXPECT_EQ(major, c.major) << (c.text ? c.text : "null");
        EXPECT_EQ(minor, c.minor) << (c.text ? c.text : "null");
    }
}

TEST(ErrorTextTest, EveryCodeHasItsText) {
    EXPECT_EQ(OGL_get_error_string(0), "No error");
    EXPECT_EQ(OGL_get_error_string(GL_INVALID_OPERATION), "Invalid operation (GL_INVALID_OPERATION)");
    EXPECT_EQ(OGL_get_error_string(GL_INVALID_FRAMEBUFFER_OPERATION),
              "Invalid framebuffer operation (GL_INVALID_FRAMEBUFFER_OPERATION)");
    EXPECT_EQ(OGL_get_error_string(GL_OUT_OF_MEMORY), "Out of memory (GL_OUT_OF_MEMORY)");
    // One past GL_INVALID_FRAMEBUFFER_OPERATION (0x0506): a code without a text of its own gets
    // the fallback sentence.
    EXPECT_EQ(OGL_get_error_string(0x0507), "Unknown OpenGL error");
}

// Adds nothing to GLTest; it only gives the tests that need a current context a suite name of
// their own.
class ContextUtilitiesTest : public GLTest {};

TEST_F(ContextUtilitiesTest, CapabilityReportDescribesTheCoreContext) {
    LogCapture      log;
    OGLCapabilities capabilities;
    OGL_print_capabilities(capabilities);
    // Mesa answers a 3.3 core request with its newest core version
    EXPECT_GE(capabilities.major * 10 + capabilities.minor, 33);
    EXPECT_EQ(capabilities.profile, 1);
    EXPECT_GE(capabilities.line_size_max, capabilities.line_size_min);
    EXPECT_GT(capabilities.point_size_max, 0.0f);
    const std::vector<std::string> lines = log.console();
    // Must be an ASSERT, because the lines below index into the list and take its last element.
    ASSERT_GE(lines.size(), 15u);
    EXPECT_NE(lines[0].find(std::string(78, '=')), std::string::npos);
    EXPECT_NE(lines[1].find("OPENGL CAPABILITIES"), std::string::npos);
    bool core = false;
    bool deprecated = false;
    for (const std::string& line : lines) {
        // The match may be on any line of the report, but the padding before the colon has to
        // agree exactly with the printed column width.
        core |= line.find("Profile                                 : core") != std::string::npos;
        deprecated |= line.find(" : Deprecated functions are not available.") != std::string::npos;
    }
    EXPECT_TRUE(core);
    EXPECT_TRUE(deprecated);
    EXPECT_NE(lines.back().find(std::string(78, '=')), std::string::npos);
    EXPECT_TRUE(log.problems().empty());
}

TEST_F(ContextUtilitiesTest, VersionAndExtensionsComeFromTheCoreQueries) {
    int major = 0;
    int minor = 0;
    OGL_get_version(&major, &minor);
    // Folds the version into one number, 3.3 to 33 and 4.6 to 46, so a later major version with a
    // low minor still passes.
    EXPECT_GE(major * 10 + minor, 33);
    const std::vector<std::string> extensions = OGL_get_extensions();
    EXPECT_FALSE(extensions.empty());
    // Asks for a name the driver itself listed, so the test depends on no particular extension.
    EXPECT_TRUE(OGL_has_extension(extensions.front().c_str()));
    EXPECT_FALSE(OGL_has_extension("GL_VELUMO_no_such_extension"));
}

TEST_F(ContextUtilitiesTest, BindingAnUpToDateBoundTextureIssuesNothing) {
    if (!counting()) GTEST_SKIP() << "GL calls are counted only with VELUMO_GLAD_DEBUG";
    TestCanvas canvas(4, 4);
    PImage     image(2, 2);
    // The first call may create and upload the texture; the counters are reset after it so that
    // only the repeated call is measured.
    canvas.texture_update_and_bind(&image);
    reset_counts();
    // The id must come back even when no GL call is made, since callers get the texture from the
    // return value.
    EXPECT_EQ(canvas.texture_update_and_bind(&image), image.texture_id);
    EXPECT_EQ(total_calls(), 0) << counts_text();

    // setting the type it already has still binds the texture and sets both parameters again
    canvas.texture(&image);
    // Reset after texture(), so its own bind is not counted with those of texture_filter().
    reset_counts();
    canvas.texture_filter(LINEAR);
    EXPECT_EQ(count("glBindTexture"), 1) << counts_text();
    EXPECT_EQ(count("glTexParameteri"), 2) << counts_text();
    // The canvas lets go of the image before its texture is released, and both happen while the
    // two objects live; the image, declared after the canvas, is destroyed first.
    canvas.texture(nullptr);
    canvas.release_texture(&image);
}

} // namespace
} // namespace velumo_test
