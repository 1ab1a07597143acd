// PShader and VertexBuffer against a recording GpuBackend: what they ask of
// the GPU (and what they never ask without one), checked without a context;
// and the font atlas held to the texture size the back end reports.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "FontTestSupport.h"
#include "support/LogCapture.h"
#include "velumo/graphics/FontData.h"
#include "velumo/graphics/GlyphAtlas.h"
#include "velumo/graphics/GpuBackend.h"
#include "velumo/graphics/PFont.h"
#include "velumo/graphics/PShader.h"
#include "velumo/graphics/UniformLocationTable.h"
#include "velumo/graphics/VertexBuffer.h"

namespace velumo_test {
namespace {

using namespace velumo;

// Answers like a 3.3 context and records every request as one line.
class RecordingBackend : public GpuBackend {
public:
    // Tests either count entries by prefix or compare the whole list, which also fixes the order
    // of the requests. Clearing it starts a new observation without touching the names already
    // handed out.
    std::vector<std::string> calls;
    // One counter serves shaders, programs, buffers and vertex arrays, so a name is not reused
    // across kinds. It starts at 1 because 0 stands for a failed creation. A VertexBuffer drawn
    // first in a test gets buffer 1 and vertex array 2, which the expected call lists rely on.
    uint32_t next_name       = 1;
    bool     compile_ok      = true;
    bool     link_ok         = true;
    int      major           = 3;
    int      minor           = 3;
    // While set, the matching create call returns 0, adds no entry to calls and uses up no name.
    bool     buffers_fail    = false;
    bool     arrays_fail     = false;
    int32_t  max_texture     = 0;
    // A uniform's position here is its location, so u_model_matrix is 0 and u_color is 3.
    // Reordering the list changes the numbers expected in the tests.
    std::vector<std::string> known_uniforms{"u_model_matrix", "u_view_matrix", "u_projection_matrix", "u_color"};

    int count(const std::string& prefix) const {
        int n = 0;
        // rfind with start 0 can match only at the beginning of the string. "create_shader" thus
        // counts both stages of a load, while "create_shader 36313" counts a single kind.
        for (const std::string& c : calls) n += c.rfind(prefix, 0) == 0 ? 1 : 0;
        return n;
    }

    uint32_t create_shader(uint32_t stage) override { return log("create_shader " + std::to_string(stage)); }
    bool compile_shader(uint32_t, const std::string&, std::string& info) override {
        calls.push_back("compile_shader");
        // info is written on failure only, and the tests look for this text in the logged error.
        if (!compile_ok) info = "0:1: syntax error";
        return compile_ok;
    }
    void     delete_shader(uint32_t) override { calls.push_back("delete_shader"); }
    uint32_t create_program() override { return log("create_program"); }
    void     attach_shader(uint32_t, uint32_t) override { calls.push_back("attach_shader"); }
    bool     link_program(uint32_t, std::string& info) override {
        calls.push_back("link_program");
        if (!link_ok) info = "link failed";
        return link_ok;
    }
    void    delete_program(uint32_t p) override { calls.push_back("delete_program " + std::to_string(p)); }
    int32_t uniform_location(uint32_t, const char* name) override {
        calls.push_back(std::string("uniform_location ") + name);
        for (size_t i = 0; i < known_uniforms.size(); ++i) {
            if (known_uniforms[i] == name) return static_cast<int32_t>(i);
        }
        return -1;
    }
    void use_program(uint32_t p) override { calls.push_back("use_program " + std::to_string(p)); }
    void bind_texture_on_unit(int unit, uint32_t t) override {
        calls.push_back("bind_texture_on_unit " + std::to_string(unit) + " " + std::to_string(t));
    }
    void uniform_ints(int32_t l, int, const int32_t* v) override {
        // Records the location and the first value, so "uniform_ints 3 2" means that the value 2
        // went to location 3.
        calls.push_back("uniform_ints " + std::to_string(l) + " " + std::to_string(v[0]));
    }
    void uniform_floats(int32_t l, int n, const float*) override {
        // Here the second number is the count n that was passed, not a value.
        calls.push_back("uniform_floats " + std::to_string(l) + " " + std::to_string(n));
    }
    void uniform_matrix3(int32_t l, const float*) override { calls.push_back("uniform_matrix3 " + std::to_string(l)); }
    void uniform_matrix4(int32_t l, const float*) override { calls.push_back("uniform_matrix4 " + std::to_string(l)); }
    void context_version(int& ma, int& mi) override {
        ma = major;
        mi = minor;
    }
    // With no extension on offer, the version above alone decides whether vertex arrays are used.
    bool has_extension(const char*) override { return false; }
    // Kind 17 becomes mode 4 and other kinds pass through unchanged, which is where the 4 in the
    // expected draw_arrays entries can come from.
    int32_t  draw_mode(int kind) override { return kind == 17 ? 4 : kind; }
    uint32_t create_buffer() override { return buffers_fail ? 0 : log("create_buffer"); }
    uint32_t create_vertex_array() override { return arrays_fail ? 0 : log("create_vertex_array"); }
    void delete_buffer(uint32_t b) override { calls.push_back("delete_buffer " + std::to_string(b)); }
    void delete_vertex_array(uint32_t a) override { calls.push_back("delete_vertex_array " + std::to_string(a)); }
    void bind_vertex_array(uint32_t a) override { calls.push_back("bind_vertex_array " + std::to_string(a)); }
    void bind_array_buffer(uint32_t b, bool) override { calls.push_back("bind_array_buffer " + std::to_string(b)); }
    void allocate_array_buffer(size_t bytes) override { calls.push_back("allocate " + std::to_string(bytes)); }
    void write_array_buffer(size_t offset, size_t bytes, const void*) override {
        calls.push_back("write " + std::to_string(offset) + " " + std::to_string(bytes));
    }
    void enable_vertex_attributes() override { calls.push_back("enable_vertex_attributes"); }
    void disable_vertex_attributes() override { calls.push_back("disable_vertex_attributes"); }
    void draw_arrays(int32_t mode, int32_t first, int32_t n) override {
        calls.push_back("draw_arrays " + std::to_string(mode) + " " + std::to_string(first) + " " +
                        std::to_string(n));
    }
    void note_framebuffer_changed() override { calls.push_back("note_framebuffer_changed"); }
    int32_t max_texture_size() override { return max_texture; }

private:
    // Records the call and hands out the next name, so a successful creation never returns 0.
    uint32_t log(const std::string& call) {
        calls.push_back(call);
        return next_name++;
    }
};

class GpuObjectsTest : public ::testing::Test {
protected:
    RecordingBackend backend;
    // The back end is installed as a plain pointer to a fixture member. Objects local to a test
    // body are destroyed before TearDown runs, so their destructors still find it, and it is
    // uninstalled before the member itself goes away.
    void SetUp() override { install_gpu_backend(&backend); }
    void TearDown() override { install_gpu_backend(nullptr); }
};

TEST_F(GpuObjectsTest, LoadWithoutGeometryMakesTwoStagesAndTheCoreLookups) {
    PShader shader("s");
    ASSERT_TRUE(shader.load("v", "f", ""));
    // The empty geometry source adds no stage. Both shader objects are deleted once the program
    // has been linked.
    EXPECT_EQ(backend.count("create_shader"), 2);
    EXPECT_EQ(backend.count("attach_shader"), 2);
    EXPECT_EQ(backend.count("delete_shader"), 2);
    EXPECT_NE(shader.program(), 0u);
    EXPECT_EQ(shader.uniforms.location(UNIFORM_MODEL_MATRIX), 0);
    // -1 means looked up and not found. The next line checks the separate marker of an entry that
    // the load did not ask about at all.
    EXPECT_EQ(shader.uniforms.location(UNIFORM_TEXTURE_UNIT), -1);
    EXPECT_EQ(shader.uniforms.location(UNIFORM_VIEW_PROJECTION_MATRIX), UNIFORM_NOT_LOOKED_UP);
    ASSERT_TRUE(shader.load("v", "f", "g"));
    // The calls were not cleared, so a total of one also shows that the first load never asked for
    // this stage.
    EXPECT_EQ(backend.count("create_shader 36313"), 1);
}

TEST_F(GpuObjectsTest, LoadingAgainReplacesTheProgramAndForgetsItsLocations) {
    PShader shader("s");
    ASSERT_TRUE(shader.load("v", "f"));
    // Kept because the second load replaces the name, and the deletion must be of this one.
    const uint32_t first = shader.program();
    EXPECT_EQ(shader.uniform_location("u_color"), 3);
    EXPECT_EQ(shader.uniform_location("u_color"), 3);
    ASSERT_TRUE(shader.load("v", "f"));
    EXPECT_EQ(backend.count("delete_program " + std::to_string(first)), 1);
    EXPECT_EQ(shader.uniform_location("u_color"), 3);
    // Three lookups lead to two requests: the second is answered from the cache, and the reload
    // empties the cache so that the third asks again.
    EXPECT_EQ(backend.count("uniform_location u_color"), 2); // once per program
}

TEST_F(GpuObjectsTest, FailedStageStillLinksThenDropsTheProgram) {
    backend.compile_ok = false;
    backend.link_ok    = false;
    PShader    shader("s");
    LogCapture log;
    EXPECT_FALSE(shader.load("v", "f"));
    EXPECT_EQ(shader.program(), 0u);
    EXPECT_EQ(backend.count("link_program"), 1);
    EXPECT_EQ(backend.count("delete_program"), 1);
    // Two failed stages and the failed link each log one error, so the link message is at index 2.
    ASSERT_EQ(log.errors().size(), 3u);
    // The doubled backslash is deliberate: the captured message holds the four characters \x0A in
    // place of a line break.
    EXPECT_NE(log.errors()[0].find("Shader Compilation Error (Type: 35633)\\x0A0:1: syntax error"), std::string::npos);
    EXPECT_NE(log.errors()[2].find("Shader Linking Error\\x0Alink failed"), std::string::npos);
    // without a program nothing reaches the GPU and lookups answer -1
    backend.calls.clear();
    // Each of these calls must stop at the missing program, so the cleared list stays empty and
    // in_use stays false.
    shader.use();
    shader.set_uniform("u_color", 1.0f);
    EXPECT_EQ(shader.uniform_location("u_color"), -1);
    EXPECT_FALSE(shader.has_uniform("u_color"));
    EXPECT_FALSE(shader.in_use);
    EXPECT_TRUE(backend.calls.empty());
}

TEST_F(GpuObjectsTest, TextureUniformBindsEvenWhenTheUniformIsMissing) {
    PShader shader("s");
    ASSERT_TRUE(shader.load("v", "f"));
    // The uniform is missing on purpose here, so its warning is switched off.
    shader.warn_missing_uniforms = false;
    backend.calls.clear();
    shader.set_uniform("u_missing", 7u, 2);
    // Texture 7 goes to unit 2 although the uniform has no location. Only the integer upload is
    // left out.
    EXPECT_EQ(backend.count("bind_texture_on_unit 2 7"), 1);
    EXPECT_EQ(backend.count("uniform_ints"), 0);
    shader.set_uniform("u_color", 7u, 2);
    // The uniform receives the unit, 2, and not the texture name, 7.
    EXPECT_EQ(backend.count("uniform_ints 3 2"), 1);
}

TEST_F(GpuObjectsTest, MissingUniformWarnsEveryCallThroughSetAndOnceThroughLookup) {
    PShader shader("s");
    ASSERT_TRUE(shader.load("v", "f"));
    LogCapture log;
    shader.set_uniform("u_nothing", 1.0f);
    shader.set_uniform("u_nothing", 1.0f);
    // Setting by name does not remember that it has warned, so two calls give two warnings.
    EXPECT_EQ(log.warnings().size(), 2u);
    log.clear();
    shader.warn_missing_uniforms = false;
    shader.set_uniform("u_nothing", 1.0f);
    EXPECT_EQ(shader.uniform_location("u_other"), -1);
    // This repeat is answered from the cached -1 and adds no second warning.
    EXPECT_EQ(shader.uniform_location("u_other"), -1);
    ASSERT_EQ(log.warnings().size(), 1u); // the first cached lookup, whatever the switch says
    EXPECT_NE(log.warnings()[0].find("shader uniform 'u_other' was not found or is not used."), std::string::npos);
}

TEST_F(GpuObjectsTest, MatricesUploadOnlyWhenChangedOrAfterAnIntOrMatrixSet) {
    PShader shader("s");
    ASSERT_TRUE(shader.load("v", "f"));
    Mat4 model = mat4_identity();
    backend.calls.clear();
    shader.update_matrices(model, model, model, 0);
    // No copies exist before the first call, so the three matrices are uploaded even though they
    // are equal to one another.
    EXPECT_EQ(backend.count("uniform_matrix4"), 3);
    shader.update_matrices(model, model, model, 0);
    EXPECT_EQ(backend.count("uniform_matrix4"), 3);
    model[0] = 2.0f;
    // Only model differs. The other two are new temporaries with the same contents as before, so
    // the comparison goes by value and one upload is added, 3 + 1 = 4.
    shader.update_matrices(model, mat4_identity(), mat4_identity(), 0);
    EXPECT_EQ(backend.count("uniform_matrix4"), 4);
    shader.set_uniform("u_color", 1); // int forms invalidate the copies
    shader.update_matrices(model, mat4_identity(), mat4_identity(), 0);
    // Dropping the copies makes the three matrices count as changed again, so 4 + 3 = 7.
    EXPECT_EQ(backend.count("uniform_matrix4"), 7);
    shader.auto_upload_matrices = false;
    // The three matrices differ from the last upload, yet the count stays at 7 because automatic
    // upload is off.
    shader.update_matrices(mat4_identity(), model, model, 1);
    EXPECT_EQ(backend.count("uniform_matrix4"), 7);
}

TEST_F(GpuObjectsTest, FirstDrawAllocatesWithHeadroomAndCopiesOnlyTheVertices) {
    VertexBuffer buffer;
    buffer.add_vertices(std::vector<Vertex>(10));
    buffer.draw();
    // the whole storage without data, then the 640 defined bytes: nothing is read past the list
    EXPECT_EQ(backend.count("allocate 1049216"), 1);
    EXPECT_EQ(backend.count("write 0 640"), 1);
    EXPECT_EQ(backend.count("enable_vertex_attributes"), 1);
    EXPECT_EQ(backend.count("draw_arrays 4 0 10"), 1);
    EXPECT_EQ(backend.count("note_framebuffer_changed"), 1);
    backend.calls.clear();
    buffer.draw(); // clean: no upload, the vertex array keeps the layout
    // Comparing the whole list proves that nothing else was asked: no write, no buffer binding and
    // no attribute setup.
    EXPECT_EQ(backend.calls, (std::vector<std::string>{"note_framebuffer_changed", "bind_vertex_array 2",
                                                       "draw_arrays 4 0 10", "bind_vertex_array 0"}));
}

TEST_F(GpuObjectsTest, WithoutVertexArraysEveryDrawSetsTheAttributes) {
    backend.major = 3;
    // The version is lowered before the first draw because the choice is made when the buffer is
    // created.
    backend.minor = 2; // and no extension
    VertexBuffer buffer;
    buffer.add_vertices(std::vector<Vertex>(3));
    buffer.draw();
    EXPECT_FALSE(buffer.use_vao);
    // The first draw also creates and uploads. Clearing leaves the second draw's steps alone in
    // the list.
    backend.calls.clear();
    buffer.draw();
    // Without a vertex array to hold the layout, the buffer is bound and the attributes are
    // enabled for the draw, then both are undone so that no state leaks into later drawing.
    EXPECT_EQ(backend.calls,
              (std::vector<std::string>{"note_framebuffer_changed", "bind_array_buffer 1", "enable_vertex_attributes",
                                        "draw_arrays 4 0 3", "disable_vertex_attributes", "bind_array_buffer 0"}));
}

TEST_F(GpuObjectsTest, FailedCreationLogsAndIsRetried) {
    VertexBuffer buffer;
    buffer.add_vertex(Vertex{});
    LogCapture log;
    // The first draw fails at the buffer and the second gets past it and fails at the vertex
    // array, so the two errors come in this order.
    backend.buffers_fail = true;
    buffer.draw();
    backend.buffers_fail = false;
    backend.arrays_fail  = true;
    buffer.draw();
    EXPECT_EQ(log.errors().size(), 2u);
    EXPECT_NE(log.errors()[0].find("Failed to generate VBO"), std::string::npos);
    EXPECT_NE(log.errors()[1].find("Failed to generate VAO"), std::string::npos);
    // The buffer made before the vertex array failed is given back. The first attempt had nothing
    // to delete, hence one deletion.
    EXPECT_EQ(backend.count("delete_buffer"), 1);
    // created stays false after a failure, and that is what lets the next draw try again.
    EXPECT_FALSE(buffer.created);
    EXPECT_EQ(backend.count("draw_arrays"), 0);
    backend.arrays_fail = false;
    buffer.draw();
    EXPECT_TRUE(buffer.created);
    EXPECT_EQ(backend.count("draw_arrays"), 1);
}

TEST_F(GpuObjectsTest, WithoutABackEndNothingIsAskedAndNothingIsReleased) {
    // Held by pointer so that the destructors can be run inside the test, after the back end has
    // been removed.
    auto buffer = std::make_unique<VertexBuffer>();
    buffer->add_vertex(Vertex{});
    buffer->draw();
    auto shader = std::make_unique<PShader>("s");
    // Both objects own GPU names by now, so there would be something to release if they tried.
    ASSERT_TRUE(shader->load("v", "f"));
    install_gpu_backend(nullptr); // the context is gone
    backend.calls.clear();
    buffer->draw();
    // Names die with their context, so the destructor must drop them without asking for a
    // deletion.
    buffer.reset();
    shader->use();
    shader.reset();
    // This one has never seen a back end. Drawing it must leave it uncreated, so that a later draw
    // can still create it.
    VertexBuffer early;
    early.add_vertex(Vertex{});
    early.draw();
    EXPECT_FALSE(early.created);
    EXPECT_TRUE(backend.calls.empty());
}

TEST_F(GpuObjectsTest, FontAtlasesStayWithinTheTextureSizeTheBackEndReports) {
    struct Case {
        int32_t reported, limit;
    };
    // The limit is a power of two between 512 and 4096. A report of 0 counts as unknown and gives
    // 4096, 1500 is rounded down to 1024, and 100 is raised to 512.
    for (const Case& c : {Case{0, 4096}, Case{16384, 4096}, Case{4096, 4096}, Case{2048, 2048}, Case{1500, 1024},
                          Case{100, 512}}) {
        SCOPED_TRACE(testing::Message() << "reported " << c.reported);
        backend.max_texture = c.reported;
        EXPECT_EQ(font_atlas_side_limit(), c.limit);
    }
    install_gpu_backend(nullptr);
    EXPECT_EQ(font_atlas_side_limit(), FONT_ATLAS_MAX_SIDE);
    // The font below must see a reported size again, not the default limit.
    install_gpu_backend(&backend);

    backend.max_texture = 1024;
    LogCapture log;
    PFont      font(jetbrains_mono_path(), 300.0f);
    FontSize*  record = font.get_font_size(1);
    ASSERT_NE(record, nullptr);
    EXPECT_LE(record->atlas_width, 1024);
    EXPECT_LE(record->atlas_height, 1024);
    // At 300 pixels the glyphs do not fit a 1024 side at full size, so the scale must be above 1.
    // The widths must still be usable then.
    EXPECT_GT(record->raster_scale, 1.0f);
    EXPECT_GT(font.get_text_width("abc", 1), 0.0f);
}

TEST(UniformLocationTableTest, OnlyCheckedEntriesHoldingMinusOneFail) {
    UniformLocationTable table;
    LogCapture           log;
    EXPECT_TRUE(check_uniform_locations("color", table)); // all -2: never looked up
    // Neither of these two is on the list checked for "color", so even -1 leaves the result true
    // and logs nothing.
    table.location(UNIFORM_NORMAL_MATRIX) = -1;
    table.location(UNIFORM_SCALE)         = -1;
    EXPECT_TRUE(check_uniform_locations("color", table));
    EXPECT_TRUE(log.warnings().empty());
    table.location(UNIFORM_LIGHT_SPOT)    = -1;
    table.location(UNIFORM_MODEL_MATRIX)  = -1;
    EXPECT_FALSE(check_uniform_locations("color", table));
    EXPECT_EQ(log.warnings().size(), 2u);
    // The light entry was set first, but the model matrix is reported first: warnings follow the
    // order of the check, not the order of the assignments.
    EXPECT_NE(log.warnings()[0].find("color: uniform 'u_model_matrix' not found"), std::string::npos);
    EXPECT_NE(log.warnings()[1].find("color: uniform 'lightSpot' not found"), std::string::npos);
}

} // namespace
} // namespace velumo_test
