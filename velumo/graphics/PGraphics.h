#pragma once
// PGraphics: the renderer-independent drawing surface. It holds the whole
// drawing state (style, modes, matrices, camera, lights, the shape being
// built), turns drawing calls into finished UShape records for its
// UShapeRenderer, and declares the virtual interface every renderer
// (OpenGL, SDL 2D, OBJ export) overrides.
//
// The base class draws nothing by itself: its renderer hooks are no-ops or
// neutral results, and without a shape renderer frames, flushes and shapes
// still run and vanish. The image part (virtual base PImage) is the
// surface's pixel array and texture. The definitions are split by concern:
// PGraphics.cpp (state, hints, shaders, texture deletion), PGraphicsFrame.cpp,
// PGraphicsColor.cpp, PGraphicsTransform.cpp, PGraphicsCamera.cpp,
// PGraphicsShapeBuilding.cpp, PGraphicsPrimitives.cpp, PGraphicsCurves.cpp,
// PGraphicsBoxSphere.cpp, PGraphicsText.cpp (text, fonts and the built-in
// glyph text), and PGraphicsDrawing.cpp for the operations whose drawing is
// not built yet. Many operations are overloaded: a
// renderer that overrides one form adds `using PGraphics::name;` so that the
// other forms stay callable on it.
#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "velumo/graphics/GraphicsConstants.h"
#include "velumo/graphics/LightState.h"
#include "velumo/graphics/Matrix4.h"
#include "velumo/graphics/PImage.h"
#include "velumo/graphics/StyleState.h"
#include "velumo/graphics/UShape.h"
#include "velumo/graphics/UShapeRenderer.h"
#include "velumo/graphics/Vertex.h"

namespace velumo {

class PFont;
class PShader;
class VertexBuffer;

// called with (shape, graphics) by the emission hooks of exporting renderers
using EmitShapeCallback = void (*)(UShape* shape, PGraphics* graphics);

class PGraphics : public virtual PImage {
public:
    // ---- renderer surface ---------------------------------------------------
    uint32_t framebuffer_id          = 0;
    uint32_t framebuffer_id_resolved = 0; // the OpenGL renderer's second framebuffer
    int32_t  framebuffer_width       = 0; // 0 = unknown
    int32_t  framebuffer_height      = 0;
    bool     framebuffer_multisample = false;
    bool     render_to_offscreen     = true;
    // colour-buffer format the OpenGL renderer creates its surface with
    // (0 RGBA8, 1 RGBA16F, 2 RGBA32F); set before the image part's init
    int32_t  colorbuffer_format      = 0;
    float    far_plane               = 10000.0f;

    UShapeRenderer* shape_renderer  = nullptr; // not owned: the renderer subclass creates and deletes it
    PFont*          current_font    = nullptr; // not owned
    PImage*         current_texture = nullptr; // not owned

    // ---- the shape being built ---------------------------------------------
    int32_t  shape_kind                   = POLYGON;
    bool     shape_has_transparent_vertex = false;
    PShader* custom_shader                = nullptr; // not owned
    PImage*  pushed_texture               = nullptr;
    bool     texture_pushed               = false;

    // ---- stroke style (see PGraphicsColor.cpp) ------------------------------
    float     point_size                   = 1.0f;
    float     stroke_weight                = 1.0f;
    int32_t   stroke_join                  = STROKE_JOIN_BEVEL;
    int32_t   stroke_cap                   = STROKE_CAP_BUTT;
    float     stroke_join_round_resolution = DEFAULT_ROUND_RESOLUTION;
    float     stroke_cap_round_resolution  = DEFAULT_ROUND_RESOLUTION;
    float     stroke_miter_limit_angle     = DEFAULT_MITER_LIMIT_ANGLE;
    ColorRGBA pushed_stroke_color{0.0f, 0.0f, 0.0f, 0.0f};
    bool      pushed_stroke_enabled = false;
    bool      stroke_pushed         = false;
    int32_t   blend_mode            = BLEND;

    std::deque<StyleState> style_stack;
    std::vector<PShader*>  shader_stack;

    // ---- lights ---------------------------------------------------------------
    LightState              light_state;
    bool                    lights_enabled = false;
    std::vector<LightState> light_states; // distinct states of the current flush

    bool initialized = false;
    // The window's size changed since the frame being drawn, or the last one, began: set by the graphics
    // subsystem whose window the canvas fills, cleared by beginDraw. The picture then holds nothing drawn at
    // the new size, and reading it gives false with a line, never a picture nobody drew.
    bool window_resized_since_frame = false;

    // ---- colour ---------------------------------------------------------------
    ColorRGBA stroke_color{0.0f, 0.0f, 0.0f, 1.0f};
    bool      stroke_enabled = true;
    ColorRGBA fill_color{1.0f, 1.0f, 1.0f, 1.0f};
    bool      fill_enabled = true;
    ColorRGBA tint_color{0.0f, 0.0f, 0.0f, 0.0f};
    bool      tint_enabled = false;

    // ---- drawing modes and details -------------------------------------------
    int32_t rect_mode    = CORNER;
    int32_t image_mode   = CORNER;
    int32_t shape_mode   = CORNER;
    int32_t ellipse_mode = CENTER;
    int32_t ellipse_detail = 36;
    int32_t arc_detail     = 36;
    std::vector<std::pair<float, float>> ellipse_circle_table; // (cos, sin), first entry repeated last
    int32_t bezier_detail   = 20;
    int32_t curve_detail    = 20;
    float   curve_tightness = 0.0f;
    uint8_t pixel_density   = 1;
    bool    force_transparent   = false;
    bool    closed_primitive_3d = false;
    int32_t polygon_triangulation = POLYGON_TRIANGULATION_GOOD;
    int32_t stroke_render_mode    = STROKE_RENDER_MODE_TRIANGULATE_2D;
    int32_t point_render_mode     = POINT_RENDER_MODE_TRIANGULATE;
    std::vector<FillState> fill_stack;

    std::vector<Vertex> box_fill_vertices;
    std::vector<Vertex> box_stroke_vertices;
    std::vector<Vertex> sphere_vertices;
    int32_t             sphere_detail_u = 15;
    int32_t             sphere_detail_v = 15;

    std::vector<Vertex> stroke_vertices;
    std::vector<Vertex> fill_vertices;
    bool                model_matrix_changed = false;
    float               current_normal[4]{0.0f, 0.0f, 0.0f, 0.0f};

    Mat4    camera_matrix{};            // stored view while camera_edit
    Mat4    camera_projection_matrix{}; // stored projection while camera_edit
    int32_t shape_render_order = SHAPE_RENDER_ORDER_SUBMISSION;
    bool    camera_edit        = false;

    std::unique_ptr<PImage> builtin_glyph_image; // null in the minimal construction
    bool                    saved_force_transparent = false;
    std::vector<std::array<float, 3>> curve_vertices; // control points of curveVertex, one shape long
    float                   last_vertex[3]{0.0f, 0.0f, 0.0f};
    EmitShapeCallback       emit_fill_callback   = nullptr;
    EmitShapeCallback       emit_stroke_callback = nullptr;

    int32_t   color_mode = RGB;
    ColorRGBA color_max{255.0f, 255.0f, 255.0f, 255.0f};
    uint64_t  pixel_buffer_count = 0; // pixels allocated by ensure_pixel_buffer

    std::vector<int32_t> texture_deletion_queue; // guarded by texture_deletion_mutex
    std::mutex           texture_deletion_mutex;

    // ---- matrices (column-major; zero until the first beginDraw) ------------
    Mat4              model_matrix{};
    Mat4              view_matrix{};
    Mat4              projection_matrix{};
    std::vector<Mat4> matrix_stack;

    bool depth_test_enabled       = false;
    bool framebuffer_copy_enabled = true;
    bool depth_sort_enabled       = false;
    bool line_smoothing_enabled   = false; // native lines drawn smoothed (the smooth-lines hints)
    bool flush_on_camera_change   = true; // camera and projection changes flush first

    // ---- construction ------------------------------------------------------------
    // The full form also builds the glyph atlas and the box and sphere meshes
    // and reserves room for large shapes; the minimal form (minimal = true)
    // skips the atlas and the meshes.
    PGraphics();
    explicit PGraphics(bool minimal);
    PGraphics(const PGraphics&)            = delete;
    PGraphics& operator=(const PGraphics&) = delete;

    // ---- the virtual interface, in the order the renderers share -------------
    ~PGraphics() override;
    virtual void draw_fullscreen_shader(PShader* shader);
    virtual bool read_framebuffer(std::vector<uint8_t>& bytes);
    virtual bool read_framebuffer(std::vector<uint8_t>& bytes, bool at_sketch_size);
    virtual void present_framebuffer(bool use_blit);
    virtual void emit_shape_fill_triangles(UShape* shape);
    virtual void emit_shape_stroke_line_segments(UShape* shape);
    virtual void emit_shape_stroke_points(UShape* shape);
    virtual void beginDraw();
    virtual void endDraw();
    virtual void reset_matrices();
    virtual void end_draw_hook();
    // clears the whole surface to the colour at once (background_f has drawn what waited)
    virtual void clear_surface(float r, float g, float b, float a);

    virtual void arc(int mode, float x, float y, float w, float h, float start, float stop);
    virtual void circle(float x, float y, float diameter);
    virtual void ellipse(float x, float y, float w, float h);
    virtual void line(float x1, float y1, float z1, float x2, float y2, float z2);
    virtual void line(float x1, float y1, float x2, float y2);
    virtual void point(float x, float y, float z = 0.0f);
    virtual void quad(float x1, float y1, float z1, float x2, float y2, float z2, float x3, float y3, float z3,
                      float x4, float y4, float z4);
    virtual void rect(float x, float y, float w, float h);
    virtual void rect_core(bool flip_v, float x, float y, float w, float h);
    virtual void square(float x, float y, float extent);
    virtual void triangle(float x1, float y1, float z1, float x2, float y2, float z2, float x3, float y3,
                          float z3);
    virtual void triangle(float x1, float y1, float x2, float y2, float x3, float y3);

    virtual void beginShape(int kind = POLYGON);
    virtual void bezierVertex(float x2, float y2, float z2, float x3, float y3, float z3, float x4, float y4,
                              float z4);
    virtual void bezierVertex(float x2, float y2, float x3, float y3, float x4, float y4);
    virtual void curveVertex(float x, float y, float z);
    virtual void curveVertex(float x, float y);
    virtual void endShape(bool close = false);
    virtual void vertex(float x, float y, float z = 0.0f);
    virtual void vertex(float x, float y, float z, float u, float v);
    virtual void vertex(float x, float y, float u, float v);
    virtual void vertex(const Vertex& v);

    // colour (PGraphicsColor.cpp). Gray forms exist for int, float and double
    // so that fill(128) is a gray; a packed colour is a PackedColor, never an int.
    virtual void background(PImage* image);
    void         clear() override;
    virtual void background(PackedColor color);
    virtual void colorMode(int mode, float max);
    virtual void colorMode(int mode, float max1, float max2, float max3);
    virtual void colorMode(int mode, float max1, float max2, float max3, float max_alpha);
    virtual void noFill();
    virtual void noStroke();
    // A clear is drawn in order: the shapes still waiting are drawn first, then clear_surface clears the
    // surface, so what was drawn before the clear lies under it wherever the flushes fall.
    virtual void background_f(float r, float g, float b, float a);
    virtual void background_f(float gray);
    virtual void fill_f(float r, float g, float b, float a);
    virtual void fill_f(float gray, float a);
    virtual void fill(PackedColor color);
    virtual void stroke_f(float r, float g, float b, float a);
    virtual void stroke_f(float gray, float a);
    virtual void stroke(PackedColor color);
    virtual void tint(PackedColor color);
    virtual void tint(float gray);
    virtual void tint(int gray);
    virtual void tint(double gray);
    virtual void tint(float gray, float alpha);
    virtual void tint(float ch1, float ch2, float ch3);
    virtual void tint(float ch1, float ch2, float ch3, float alpha);
    virtual void tint_f(float r, float g, float b, float a);
    virtual void tint_f(float gray, float a);
    virtual void noTint();

    // transforms (PGraphicsTransform.cpp)
    virtual void popMatrix();
    virtual void printMatrix(const Mat4& matrix);
    virtual void printMatrix();
    virtual void pushMatrix();
    virtual void resetMatrix();
    virtual void rotateX(float angle);
    virtual void rotateY(float angle);
    virtual void rotateZ(float angle);
    virtual void rotate(float angle);
    virtual void rotate(float angle, float x, float y, float z);
    virtual void scale(float s);
    virtual void scale(float x, float y);
    virtual void scale(float x, float y, float z);
    virtual void translate(float x, float y, float z = 0.0f);

    virtual void strokeWeight(float weight);
    virtual void strokeJoin(int join);
    virtual void strokeCap(int cap);
    virtual void pushStyle();
    virtual void popStyle();
    virtual void pushShader();
    virtual void popShader();

    // The detail settings (bezier, curve, arc, ellipse, sphere) are held to
    // the maxima of DetailLimits.h: a larger value is stored as the maximum
    // with a warning.
    virtual void bezier(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4);
    virtual void bezier(float x1, float y1, float z1, float x2, float y2, float z2, float x3, float y3, float z3,
                        float x4, float y4, float z4);
    virtual void bezierDetail(int detail);
    virtual void curve(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4);
    virtual void curve(float x1, float y1, float z1, float x2, float y2, float z2, float x3, float y3, float z3,
                       float x4, float y4, float z4);
    virtual void curveDetail(int detail);
    virtual void curveTightness(float tightness);
    virtual void arcDetail(int detail);
    virtual void ellipseMode(int mode);
    virtual void ellipseDetail(int detail);
    virtual void image(PImage* image, float x, float y, float w, float h);
    virtual void image(PImage* image, float x, float y);
    virtual void texture(PImage* image);
    virtual void pointSize(float size);
    virtual void rectMode(int mode);
    virtual void imageMode(int mode);
    virtual void shapeMode(int mode);

    virtual void  textFont(PFont* font);
    virtual void  textSize(float size);
    virtual void  text(const char* text, float x, float y, float z = 0.0f);
    virtual void  text(const std::string& text, float x, float y, float z = 0.0f);
    virtual float textWidth(const std::string& text);
    virtual void  textAlign(int align_x, int align_y);
    virtual float textAscent();
    virtual float textDescent();
    virtual float textCapHeight();
    virtual void  textLeading(float leading);

    virtual void box(float w, float h, float d);
    virtual void box(float size);
    virtual void sphere(float rx, float ry, float rz);
    virtual void sphere(float radius);
    virtual void sphereDetail(int u, int v);
    virtual void sphereDetail(int n);

    virtual void     shader(PShader* shader);
    virtual PShader* loadShader(const std::string& vertex_source, const std::string& fragment_source,
                                const std::string& geometry_source = "");
    virtual void     resetShader();
    virtual void     normal(float x, float y, float z, float w = 0.0f);
    virtual void     blendMode(int mode);

    // camera and projection (PGraphicsCamera.cpp)
    virtual void  beginCamera();
    virtual void  endCamera();
    virtual void  camera();
    virtual void  camera(float eye_x, float eye_y, float eye_z, float center_x, float center_y, float center_z,
                         float up_x, float up_y, float up_z);
    virtual void  frustum(float left, float right, float bottom, float top, float near, float far);
    virtual void  ortho();
    virtual void  ortho(float left, float right, float bottom, float top, float near, float far);
    virtual void  perspective();
    virtual void  perspective(float fovy, float aspect, float near, float far);
    virtual void  printCamera();
    virtual void  printProjection();
    virtual float modelX(float x, float y, float z);
    virtual float modelY(float x, float y, float z);
    virtual float modelZ(float x, float y, float z);
    virtual float screenX(float x, float y, float z = 0.0f);
    virtual float screenY(float x, float y, float z = 0.0f);
    virtual float screenZ(float x, float y, float z = 0.0f);

    // lights: the base keeps no lights; the OpenGL renderer fills light_state
    virtual void lights();
    virtual void noLights();
    virtual void ambientLight(float r, float g, float b, float x = 0.0f, float y = 0.0f, float z = 0.0f);
    virtual void directionalLight(float r, float g, float b, float nx, float ny, float nz);
    virtual void pointLight(float r, float g, float b, float x, float y, float z);
    virtual void spotLight(float r, float g, float b, float x, float y, float z, float nx, float ny, float nz,
                           float angle, float concentration);
    virtual void lightFalloff(float constant, float linear, float quadratic);
    virtual void lightSpecular(float r, float g, float b);
    virtual void ambient(float r, float g, float b);
    virtual void specular(float r, float g, float b);
    virtual void emissive(float r, float g, float b);
    virtual void shininess(float s);

    // frame and pixels (PGraphicsFrame.cpp)
    virtual void    load_pixels_from_texture();
    // A loadPixels() asks for the picture in place of whatever the array holds (the sketch may have written into
    // it): a canvas that passes over a read with nothing drawn since the last one reads the next one all the same.
    virtual void    forget_last_read() {}
    virtual void    update_image_part();
    virtual PImage* get();
    virtual void    pixelDensity(int density);
    virtual int     pixelDensity();
    virtual void    flush();
    virtual void    mesh(VertexBuffer* buffer);
    virtual bool    is_opengl_renderer();
    virtual void    set_initialized(bool value);
    virtual void    hint(uint16_t code);
    virtual void    text(const char* text, float x, float y, float w, float h, float z = 0.0f);
    virtual void    text_builtin(const std::string& text, float x, float y);
    virtual void    set_default_state();
    virtual std::string name();
    virtual void    texture_filter(int filter);
    virtual void    texture_wrap(int wrap);
    virtual int     texture_update_and_bind(PImage* image);
    virtual void    upload_texture(PImage* image, const PackedColor* pixel_data, int width, int height, int x,
                                   int y);
    virtual void    download_texture(PImage* image);
    virtual void    release_texture(PImage* image);
    virtual void    delete_texture(int texture_id);
    virtual void    upload_colorbuffer(PackedColor* pixel_data);
    virtual void    upload_colorbuffer(PackedColor* pixel_data, int x, int y, int width, int height);
    // the picture into `pixel_data`; false, with a line, when it could not be read (true here, with no picture)
    virtual bool    download_colorbuffer(PackedColor* pixel_data, bool logical_size, float width, float height);
    virtual void    download_colorbuffer(PackedColor* pixel_data, int buffer_width, int buffer_height,
                                         bool logical_size, float width, float height);
    virtual void    update_image(PImage* image);
    virtual void    set_shader_program(int role, PShader* shader);
    virtual int     get_blend_mode();
    virtual int     get_pixel_density();
    virtual bool    ensure_pixel_buffer();
    // the pixel buffer made at the picture's size when it has not that size yet, nothing read into it
    bool            make_pixel_buffer();
    // false, with a line naming `operation`, while window_resized_since_frame says nothing is drawn at the size
    bool            picture_drawn_at_size(const char* operation) const;
    virtual void    upload_pixels_to_colorbuffer(int x, int y, int width, int height);

    // the image part's operations as a surface implements them
    using PImage::clear;
    using PImage::get;
    using PImage::loadPixels;
    using PImage::updatePixels;
    PImage* clone() override;
    void    loadPixels() override;
    void    clear(PackedColor color) override;
    void    updatePixels() override;
    int     get_density() const override;
    bool    prepare_pixels() override;
    void    pixels_changed(int x, int y, int w, int h) override;

    // ---- non-virtual operations ------------------------------------------------
    // any value written through a string stream
    template <typename T>
    void text(const T& value, float x, float y, float z = 0.0f) {
        std::ostringstream stream;
        stream << value;
        text(stream.str(), x, y, z);
    }

    // colour-mode units; gray overloads as for the virtual forms above
    void fill(float gray);
    void fill(int gray) { fill(static_cast<float>(gray)); }
    void fill(double gray) { fill(static_cast<float>(gray)); }
    void fill(float gray, float alpha);
    void fill(float ch1, float ch2, float ch3);
    void fill(float ch1, float ch2, float ch3, float alpha);
    void stroke(float gray);
    void stroke(int gray) { stroke(static_cast<float>(gray)); }
    void stroke(double gray) { stroke(static_cast<float>(gray)); }
    void stroke(float gray, float alpha);
    void stroke(float ch1, float ch2, float ch3);
    void stroke(float ch1, float ch2, float ch3, float alpha);
    void background(float gray);
    void background(int gray) { background(static_cast<float>(gray)); }
    void background(double gray) { background(static_cast<float>(gray)); }
    void background(float gray, float alpha);
    void background(float ch1, float ch2, float ch3);
    void background(float ch1, float ch2, float ch3, float alpha);

    PackedColor        color(float gray);
    PackedColor        color(float gray, float alpha);
    PackedColor        color(float ch1, float ch2, float ch3);
    PackedColor        color(float ch1, float ch2, float ch3, float alpha);
    static PackedColor color_f(float gray, float alpha);
    static PackedColor color_f(float r, float g, float b);
    static PackedColor color_f(float r, float g, float b, float a);
    float              red(PackedColor c) const;
    float              green(PackedColor c) const;
    float              blue(PackedColor c) const;
    float              alpha(PackedColor c) const;
    float              hue(PackedColor c) const;
    float              saturation(PackedColor c) const;
    float              brightness(PackedColor c) const;
    static PackedColor lerpColor(PackedColor c1, PackedColor c2, float amount);
    // float RGBA of colour-mode values; out is untouched for an unknown mode
    void normalize_color(ColorRGBA& out, float ch1, float ch2, float ch3, float alpha) const;
    void stroke_properties(float join_resolution, float cap_resolution, float miter_limit_angle);

    FrameStats get_frame_stats() const;
    // any thread may call this; ids of 0 or less are ignored
    void queue_texture_for_deletion(int texture_id);
    void delete_queued_textures();
    void submit_shape(UShape* shape);
    void flush_and_reset_model();

    void  apply_model_matrix(float point[3]) const;
    // projection x view applied to (x, y, z, w), mapped to surface coordinates
    void  world_to_screen(float x, float y, float z, float w, float& screen_x, float& screen_y) const;
    void  set_view_matrix(const Mat4& matrix);
    void  set_projection_matrix(const Mat4& matrix);

private:
    void construct(bool minimal, bool reserve_shape_room);

    // shape building, primitives and solids (PGraphicsShapeBuilding.cpp,
    // PGraphicsBoxSphere.cpp): the records endShape, box and mesh finish
    void    finish_fill_shape(bool close, bool force);
    void    finish_stroke_shape(bool close, bool force);
    int32_t light_state_index();
    void    submit_mesh_record(VertexBuffer* buffer, bool transparent);
    void    build_box_meshes();
    void    build_sphere_mesh(int stacks, int slices);

    void build_ellipse_circle_table();
    void screen_project(float x, float y, float z, float out[4]) const;
    void write_view_target(const Mat4& view);
    void write_projection_target(const Mat4& projection);
    void colour_units_to_rgba(ColorRGBA& target, float ch1, float ch2, float ch3, float alpha) const;
};

// Hands a texture id to the deletion queue of the current graphics `g`; safe
// from any thread, also while `g` is being destroyed (the id is then
// dropped). Returns true when the id was queued.
bool queue_texture_for_deletion_on_current_graphics(int texture_id);

} // namespace velumo
