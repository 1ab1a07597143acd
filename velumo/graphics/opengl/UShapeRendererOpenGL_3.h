#pragma once
// UShapeRendererOpenGL_3: the batching OpenGL 3.3 shape renderer. A canvas
// submits finished shapes; at each flush the render-mode converter prepares
// them, they become draw items in submission order (in both shape orders) or,
// with the depth sort on in the sorted order, sorted (opaque, point, line,
// transparent farthest first), their vertices,
// instance records and model matrices go up in one upload per stream, and
// neighbouring compatible items merge into one draw call.
//
// Shapes with a custom shader, a vertex buffer of their own, native lines or
// points, or a transparent closed solid take a one-shape-at-a-time path; a
// transparent closed solid is drawn twice, back faces first. The renderer
// owns its eleven role programs: set_shader_program takes the new one over
// and deletes the one it replaces. A flush is uploaded and drawn in
// consecutive parts of at most 32 MiB of vertices and 32 MiB of instance
// records, and strokes are converted (2-D, line-shader, barycentric and
// geometry-shader modes) only when their part is drawn, their converted
// vertices released before the next part: a huge frame costs draw calls and
// a bounded amount of memory beyond its records, not memory in proportion to
// its strokes. Records, vertex lists, items and instance records keep their
// storage from frame to frame (the lists through a pool of size classes), so
// a sketch that draws the same each frame allocates almost nothing once its
// first frames are drawn. A stroke whose triangles overlap where covering a
// place twice would show (RENDER_MODE_STROKE_ONCE) is drawn under a stencil
// value (StrokeStencil), so each sample is written once.
//
// In submission order the items of a part are sorted into layers by
// their boxes on the canvas (OverlapLayers): an item lies one layer above
// every earlier item it may touch, so items of one layer touch no common
// pixel and may be drawn in any order. The layers are drawn in turn, the
// items of each grouped by how they are drawn, so a crowd of filled and
// stroked shapes costs a few draw calls a layer instead of two a shape, with
// the picture of the shapes drawn one by one; the strokes drawn once per
// sample of a layer share one stencil value. An item whose box the renderer
// cannot bound (custom shaders and meshes, native and geometry-shader items,
// line-shader and point-shader items of replaced programs) covers the whole
// canvas. Each item draws with the state of its kind and the canvas's alone
// (depth test, blending), so the layers hold with the depth test on as well
// as off. Depth-sorted, only runs of consecutive strokes drawn once per
// sample are layered. The textures of waiting shapes are noted
// (TextureReads): a change of one of them flushes the canvas first, so each
// shape shows its texture as it was when it was drawn; so with the uniforms
// of custom programs (ProgramReads). The render state the
// waiting shapes were drawn under is kept with them (RenderState): a shape
// that comes under another state draws what waits first, and a flush draws
// under the kept state, so a hint or a mode changed after a shape never
// reaches back over it. Main thread, with the canvas's context current.
#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "velumo/graphics/ProgramReads.h"
#include "velumo/graphics/RenderState.h"
#include "velumo/graphics/UShape.h"
#include "velumo/graphics/UShapeRenderer.h"
#include "velumo/graphics/opengl/RenderModeConverter.h"
#include "velumo/graphics/opengl/ShaderRoles.h"
#include "velumo/graphics/opengl/OverlapLayers.h"
#include "velumo/graphics/opengl/ShapeStreams.h"
#include "velumo/graphics/opengl/StrokeStencil.h"
#include "velumo/graphics/opengl/TextureReads.h"
#include "velumo/graphics/opengl/VertexListPool.h"

namespace velumo {

class PGraphics;

// the draw kinds of items; each but DRAW_KIND_CUSTOM names the role program that draws it
inline constexpr int32_t DRAW_KIND_INSTANCED_COLOR   = 0;
inline constexpr int32_t DRAW_KIND_INSTANCED_TEXTURE = 1;
inline constexpr int32_t DRAW_KIND_COLOR             = 2;
inline constexpr int32_t DRAW_KIND_TEXTURE           = 3;
inline constexpr int32_t DRAW_KIND_COLOR_LIGHTS      = 4;
inline constexpr int32_t DRAW_KIND_TEXTURE_LIGHTS    = 5;
inline constexpr int32_t DRAW_KIND_POINT             = 6;
inline constexpr int32_t DRAW_KIND_POINT_GEOMETRY    = 7;
inline constexpr int32_t DRAW_KIND_LINE              = 8;
inline constexpr int32_t DRAW_KIND_LINE_BARYCENTRIC  = 9;
inline constexpr int32_t DRAW_KIND_LINE_GEOMETRY     = 10;
inline constexpr int32_t DRAW_KIND_CUSTOM            = 11;
// the stroked outline of an instanced rect or ellipse, drawn by the renderer's own outline program
inline constexpr int32_t DRAW_KIND_OUTLINE_RECT      = 12;
inline constexpr int32_t DRAW_KIND_OUTLINE_ELLIPSE   = 13;

// kinds whose items are one instance record each
constexpr bool is_instanced_kind(int32_t kind) {
    return kind == DRAW_KIND_INSTANCED_COLOR || kind == DRAW_KIND_INSTANCED_TEXTURE || kind == DRAW_KIND_OUTLINE_RECT ||
           kind == DRAW_KIND_OUTLINE_ELLIPSE;
}

// the statistics of one closed frame
struct OpenGLFrameStats {
    float    frames_per_second  = 0.0f;
    uint32_t total_shapes       = 0;
    uint32_t opaque_shapes      = 0;
    uint32_t transparent_shapes = 0;
    uint32_t instanced_shapes   = 0;
    uint32_t lit_shapes         = 0;
    uint32_t point_and_line_shapes = 0;
    uint32_t line_shapes        = 0;
    uint32_t textured_shapes    = 0;
    uint32_t draw_calls         = 0;
    float    flush_microseconds = 0.0f;
    uint64_t bytes_uploaded     = 0;
    uint64_t stream_bytes       = 0; // vertex and instance streams' current sizes
};

class UShapeRendererOpenGL_3 : public UShapeRenderer {
public:
    struct UnitMesh {
        uint32_t vao = 0, vbo = 0, vertex_count = 0, mode = 0;
    };
    struct DrawItem {
        uint8_t       bucket         = 0; // 0 opaque, 1 point, 2 line, 3 transparent
        int32_t       kind           = DRAW_KIND_CUSTOM;
        uint32_t      texture        = 0;
        int32_t       light_index    = -1;
        uint32_t      primitive      = 0;
        bool          transparent    = false;
        const UShape* shape          = nullptr;
        uint32_t      vertex_count   = 0;
        uint32_t      first_in_shape = 0;
        uint32_t      first          = 0;
        int32_t       block          = -1;
        float         depth          = 0.0f;
        bool          builtin        = false;
        uint8_t       pending        = 0; // PENDING_*: the item stands for a stroke still to be converted
        uint32_t      order          = 0; // place before sorting: equal keys keep it
        bool          stroke_once    = false; // a stroke whose triangles overlap: each sample covered once
        uint32_t      stroke_group   = 0; // of a stroke_once item: its group of strokes that never meet (0: none yet)
    };
    // how the shapes a pending stroke becomes are made into items
    static constexpr uint8_t PENDING_NONE         = 0;
    static constexpr uint8_t PENDING_SORTED_OTHER = 1;
    static constexpr uint8_t PENDING_SORTED_LINE  = 2;
    static constexpr uint8_t PENDING_SUBMISSION   = 3;
    struct DrawBatch {
        uint32_t first_item = 0, item_count = 0, first = 0, count = 0;
    };
    struct Counters {
        uint32_t total = 0, flat = 0, lit = 0, transparent = 0, opaque = 0, instanced = 0, textured = 0, points = 0,
                 lines = 0, draw_calls = 0, flushes = 0;
        double   flush_microseconds = 0.0;
        uint64_t vertices           = 0;
        // the shapes' counts less those of `shapes`, counted into it
        void take_away(const Counters& shapes);
    };

    PGraphics*                                                 graphics = nullptr; // not owned
    std::array<std::unique_ptr<PShader>, SHADER_ROLE_COUNT>   programs;
    ShaderRoles                                                roles; // role_uniforms and white_texture
    ShapeStreams                                               streams;
    uint32_t                                                   vao = 0;
    UnitMesh                                                   quad_mesh;
    UnitMesh                                                   circle_mesh;
    // the stroker's triangles of closed rect and 36-step ellipse outlines (bevel joins), and their program
    UnitMesh                                                   rect_outline_mesh;
    UnitMesh                                                   ellipse_outline_mesh;
    std::unique_ptr<PShader>                                   outline_program;
    bool                                                       builtin_color_program = false;
    uint32_t                                                   replaced_roles = 0; // a bit by role: set_shader_program
    std::vector<UShape>                                        shapes;
    int32_t                                                    centre_mode = 1;
    RenderModeConverter                                        converter;
    UniformLocationTable                                       current_program;
    bool                                                       transparent_state   = false;
    uint32_t                                                   draw_calls          = 0;
    int32_t                                                    last_light_index[2] = {-1, -1};
    std::vector<DrawItem>                                      items; // the part of the flush being drawn
    std::vector<DrawItem>                                      flush_items; // every item of the flush
    std::vector<StreamItem>                                    stream_items;
    std::vector<DrawBatch>                                     batches;
    std::vector<UShape>                                        point_list, line_list, other_list;
    // the strokes converted for the part of the flush being drawn (released before the next part) and the
    // bytes of vertices or instance records a part holds at most (a single larger item is a part of its own)
    std::deque<UShape>                                         chunk_shapes;
    std::vector<uint8_t>                                       chunk_from_pool; // per chunk shape: its list is the pool's
    std::vector<UShape>                                        pending_results;
    StrokeStencil                                              stroke_stencil;
    uint64_t                                                   chunk_bytes = ShapeStreams::CHUNK_BYTES;
    // the vertex lists of kept records come from here and go back once the flush that drew them is over
    VertexListPool                                             vertex_lists;
    bool                                                       lists_hold_last_flush = false;
    Counters                                                   counters;
    OpenGLFrameStats                                           last_stats;
    int64_t                                                    last_frame_time = 0;
    uint64_t                                                   last_vertices   = 0;
    uint32_t                                                   last_flushes    = 0;
    // the textures the waiting shapes read: a change of one of them flushes the canvas first
    TextureReads                                               texture_reads;
    // the custom programs the waiting shapes draw with: a change of one's uniforms flushes the canvas first
    ProgramReads                                               program_reads;
    // the canvas's render state when the waiting shapes were drawn: what their flush draws them under
    RenderState                                                batch_state;

    UShapeRendererOpenGL_3();
    ~UShapeRendererOpenGL_3() override;
    UShapeRendererOpenGL_3(const UShapeRendererOpenGL_3&)            = delete;
    UShapeRendererOpenGL_3& operator=(const UShapeRendererOpenGL_3&) = delete;

    void flush(const Mat4& view, const Mat4& projection) override;
    // draws the waiting batch, keeping the caller's bindings: a texture or the render state is about to change
    void flush_keeping_bindings();
    // binds to the canvas with the eleven built-in programs
    void init(PGraphics* graphics) override;
    // binds to the canvas with the given programs (indexed by role), taking them over
    void init(PGraphics* graphics, std::array<std::unique_ptr<PShader>, SHADER_ROLE_COUNT> role_programs);
    void submit_shape(UShape* shape) override;
    // takes `shader` over (the caller must not delete it) and deletes the program it replaces
    void set_shader_program(int role, PShader* shader) override;
    void set_shader_program(int role, std::unique_ptr<PShader> shader);
    void collect_frame_stats() override { begin_frame_statistics(); }
    FrameStats get_frame_stats() const override;
    bool supports_instancing() const override { return true; }

    void                    begin_frame_statistics();
    const OpenGLFrameStats& frame_statistics() const { return last_stats; }
    void                    print_frame_info(const std::vector<UShape>& points, const std::vector<UShape>& lines,
                                             const std::vector<UShape>& triangles) const;

private:
    // the shape's kinds into `into` (the frame's counters, which also say which programs a flush prepares)
    static void count_shape(Counters& into, const UShape& shape);

    Mat4 flush_view{};
    Mat4 flush_projection{};
    bool depth_test_forced = false; // the transparent bucket draws with the depth test on
    bool outline_uniforms_set = false; // the outline program has this flush's uniforms
    Mat4 flush_view_projection{};
    OverlapLayers         overlap_layers;
    uint32_t              next_stroke_group = 0; // the flush's last group number given
    std::vector<DrawItem> layered_items;         // scratch of the layering
    std::vector<uint32_t> item_layers;
    std::vector<uint32_t> stroke_layer_starts;

    // draws the waiting shapes before `shape`, drawn under another render state, is taken in
    void draw_waiting_before(UShape& shape);
    void create_outline_mesh(UnitMesh& mesh, const std::vector<std::array<float, 2>>& points);
    DrawItem outline_item(uint8_t bucket, const UShape& shape) const;
    DrawItem point_item(const UShape& shape) const;
    DrawItem line_item(const UShape& shape) const;
    DrawItem submission_item(const UShape& shape) const;
    // the sorted-order items of a shape of the other list (several for a split transparent shape)
    void     add_other_items(const UShape& shape, const Mat4& view_projection, bool split);
    // the items a pending 2-D stroke will become, placed in the order before it is converted
    void     add_pending_other_item(const UShape& stroke, const Mat4& view_projection);
    void     draw_outlines(const DrawItem& item, const DrawBatch& batch);

    void create_gl_objects();
    // attributes 0 and 1 of `components` floats each, interleaved; 2 to 7 the instance attributes
    void create_unit_mesh(UnitMesh& mesh, const std::vector<float>& data, uint32_t mode, int components = 2);
    void delete_unit_mesh(UnitMesh& mesh);
    void reset_flush_state();

    DrawItem new_item(uint8_t bucket, const UShape& shape) const;
    DrawItem instanced_item(uint8_t bucket, const UShape& shape) const;
    bool     classify(DrawItem& item) const;
    float    clip_depth(const Mat4& view_projection, const Mat4& model, float x, float y, float z) const;

    void draw_sorted(const Mat4& view_projection);
    void draw_submission_order(const Mat4& view_projection);
    // fills `items` with the flush's items from `begin` on, converting pending strokes, until a part holds
    // chunk_bytes of vertices or instance records; one past the last flush item taken
    size_t gather_chunk(size_t begin);
    void   release_chunk();
    // sorted order: gives the part's stroke_once items their groups: each run of such items that could share a
    // draw call is sorted into layers of strokes that never meet (OverlapLayers), in the order of the layers
    void   assign_stroke_groups();
    void   layer_run(size_t begin, size_t end);
    // submission order: sorts the part's items into the layers of their boxes, each layer's items grouped by
    // how they are drawn (those drawn like the last item of the layer below first), and gives the stroke_once
    // items of each layer one group
    void   layer_submission_items();
    // sorted order, in the blend modes where an opaque colour combines with what is under it: the layer of each
    // item of buckets 0 to 2 among the earlier items of its bucket (OverlapLayers) in item_layers, by its index
    void   layer_sorted_items();
    // the box (x0, y0, x1, y1) an item covers on the canvas in pixels, y down; false when it cannot be bounded
    bool   item_box(const DrawItem& item, float box[4]) const;
    // item_box of a line-shader or point-shader item, whose program moves its vertices in screen space
    bool   offset_item_box(const DrawItem& item, float box[4]) const;
    // the box around items [begin, end) (one shape's); false when one of them has none, or, with
    // `converted_only`, is still waiting for its conversion
    bool   items_box(size_t begin, size_t end, bool converted_only, float box[4]) const;
    // items [begin, end) into layered_items, in the order of their item_layers (indexed from begin) and else
    // their own, each with the stroke group of its layer; stroke_layer_starts[l] ends as where layer l + 1
    // begins. The number of layers.
    uint32_t sort_by_layer(size_t begin, size_t end);
    // gives the vertex lists of the last flush's records back to vertex_lists
    void   recycle_flush_lists();
    void upload_items();
    void build_batches();
    void upload_flush_uniforms(const Mat4& view_projection);
    void apply_bucket_state(int bucket, bool run_empty);
    void draw_batch(const DrawBatch& batch, bool apply_transparency);
    void draw_custom(const DrawItem& item);
    void apply_transparency_state(bool transparent);
    // the blending of opaque items: off where an opaque colour replaces what is under it (alpha blending and the
    // replacing modes), so that their pixels are their colour whatever blending was left on; the canvas's blend
    // mode where it combines with it (OGL_opaque_colour_combines), as for translucent items
    void apply_opaque_blend_state();
    void apply_native_size(const UShape& shape);
    bool switch_program(int role); // true when the program changed
    void make_current(int role);
    void upload_role_frame_uniforms(int role);
    void upload_lights(int role, int32_t light_index);
    bool canvas_depth_test() const;
};

} // namespace velumo
