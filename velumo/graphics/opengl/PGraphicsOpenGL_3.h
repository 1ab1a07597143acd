#pragma once
// PGraphicsOpenGL_3: the OpenGL 3.3 core canvas, for the main window and for
// every offscreen canvas. It owns its shape renderer (UShapeRendererOpenGL_3
// with the eleven role programs), the present program, and the framebuffer
// it draws into; it gives the light, material and shader operations of
// PGraphics their OpenGL bodies.
//
// A multisampled canvas never shows its multisample texture: as an image it
// stands for its single-sample resolve texture, resolved at endDraw and on
// demand when it is drawn or copied mid-frame; a canvas drawn as an image
// mid-frame first draws the shapes waiting in its batch. Light positions and
// directions are stored in eye space (view x model applied when the light is
// added), the space the lit programs compute in. The destructor deletes each
// GL object it owns once and forgets its name; it needs the canvas's context
// current. Main thread only. The file set: PGraphicsOpenGL_3.cpp (life cycle
// and frame), PGraphicsOpenGL_3Framebuffer.cpp (framebuffer state and GPU
// copy), PGraphicsOpenGL_3Lights.cpp (lights, shaders, textures),
// PGraphicsOpenGL_3PixelTransfer.cpp (pixels to and from the GPU).
#include <cstdint>
#include <string>
#include <vector>

#include "velumo/graphics/opengl/CanvasPixelTransfer.h"
#include "velumo/graphics/opengl/OffscreenTarget.h"
#include "velumo/graphics/opengl/PGraphicsOpenGL.h"
#include "velumo/graphics/opengl/RenderTarget.h"

namespace velumo {

class UShapeRendererOpenGL_3;

class PGraphicsOpenGL_3 final : public PGraphicsOpenGL {
public:
    using PGraphics::copy;
    using PGraphics::texture_wrap;

    PShader* present_shader         = nullptr; // owned; set by init
    uint32_t fullscreen_vao         = 0;       // attribute-less full-screen triangle; made on first use
    int32_t  saved_read_framebuffer = 0;
    int32_t  saved_draw_framebuffer = 0;
    int32_t  default_framebuffer    = 0; // the window framebuffer bound at init
    int32_t  default_renderbuffer   = 0;
    int32_t  saved_viewport[4]      = {0, 0, 0, 0};
    int32_t  saved_program          = 0;
    // colour texture of framebuffer_id (multisampled when framebuffer_multisample)
    uint32_t        framebuffer_color_texture = 0;
    OffscreenTarget offscreen;
    bool            is_drawing         = false;
    RenderTarget    scaled_read_target; // scaled framebuffer reads
    RenderTarget    copy_target;        // copies within one framebuffer
    // objects of the pixel transfers (PGraphicsOpenGL_3PixelTransfer.cpp)
    uint32_t download_framebuffer = 0;
    struct {
        uint32_t buffer = 0;
        int32_t  width = 0, height = 0;
    } upload_pbo;
    struct {
        uint32_t texture = 0;
        int32_t  width = 0, height = 0;
    } upload_staging_texture;
    // read-backs and colour-buffer uploads of the whole picture, with their pixel-pack readers
    CanvasPixelTransfer pixel_transfer;

    // no GL call but the blend state of the default blend mode
    explicit PGraphicsOpenGL_3(bool render_to_offscreen);
    ~PGraphicsOpenGL_3() override;
    PGraphicsOpenGL_3(const PGraphicsOpenGL_3&)            = delete;
    PGraphicsOpenGL_3& operator=(const PGraphicsOpenGL_3&) = delete;

    // ---- life cycle and frame (PGraphicsOpenGL_3.cpp) ----------------------------
    // once, with the context current and the framebuffer to present to bound;
    // the pixel pointer and the ownership flag are ignored
    void init(PackedColor* pixel_data, int width, int height, bool owns) override;
    void beginDraw() override;
    void endDraw() override;
    // the picture into default_framebuffer: a blit, or a textured full-screen triangle
    void present_framebuffer(bool use_blit) override;
    // one full-screen triangle with the program, which makes its corners from gl_VertexID
    void draw_fullscreen_shader(PShader* program) override;
    // rebuilds the framebuffer at the new size; sizes below 1 are refused
    void        resize(int width, int height, PGraphics* graphics = nullptr) override;
    std::string name() override; // "PGraphicsOpenGL_3"
    uint32_t    target_framebuffer() override;
    void        offscreen_end_hook() override {}
    // the texture over the bound target; flip shows its rows in reverse order
    void draw_texture_fullscreen(uint32_t texture, bool flip);
    // the framebuffer as the offscreen target sees it
    FramebufferDescription framebuffer_description() const;
    // the shape renderer this canvas owns (null before init), for its statistics and role programs
    UShapeRendererOpenGL_3* opengl_shape_renderer() const { return renderer; }
    // the texture that stands for the picture, resolved first when multisampled;
    // the current framebuffer bindings are kept
    uint32_t resolved_texture();

    // ---- framebuffer state and GPU copy (PGraphicsOpenGL_3Framebuffer.cpp) -------
    void store_fbo_state() override;
    void restore_fbo_state() override;
    void bind_fbo() override;
    // as the base, and a multisampled picture drawn into is resolved anew before it is read or shown
    void bind_render_target() override;
    // a rectangle of source (null: this canvas) into one of this canvas; on the
    // GPU between OpenGL 3.3 canvases, else on the pixel arrays
    void copy(PImage* source, int sx, int sy, int sw, int sh, int dx, int dy, int dw, int dh) override;
    bool blit_copy(PGraphicsOpenGL_3* source, int sx, int sy, int sw, int sh, int dx, int dy, int dw, int dh);

    // ---- lights, shaders and textures (PGraphicsOpenGL_3Lights.cpp) ---------------
    void     lights() override;
    void     noLights() override;
    void     ambientLight(float r, float g, float b, float x = 0.0f, float y = 0.0f, float z = 0.0f) override;
    void     directionalLight(float r, float g, float b, float nx, float ny, float nz) override;
    void     pointLight(float r, float g, float b, float x, float y, float z) override;
    void     spotLight(float r, float g, float b, float x, float y, float z, float nx, float ny, float nz,
                       float angle, float concentration) override;
    void     lightFalloff(float constant, float linear, float quadratic) override;
    void     lightSpecular(float r, float g, float b) override;
    void     ambient(float r, float g, float b) override;
    void     specular(float r, float g, float b) override;
    void     emissive(float r, float g, float b) override;
    void     shininess(float s) override;
    void     texture(PImage* image) override;
    void     shader(PShader* program) override;
    void     resetShader() override;
    PShader* loadShader(const std::string& vertex_source, const std::string& fragment_source,
                        const std::string& geometry_source = "") override;

    // ---- pixel transfer (PGraphicsOpenGL_3PixelTransfer.cpp) ---------------------
    // The picture as RGBA bytes, bottom row first, at the framebuffer's size
    // (at the image size when at_sketch_size and the density is above 1).
    bool read_framebuffer(std::vector<uint8_t>& bytes) override;
    bool read_framebuffer(std::vector<uint8_t>& bytes, bool at_sketch_size) override;
    // The same size rule, rows top-down, one call late: false when `bytes`
    // holds the current picture (first call), true for the previous call's.
    bool read_framebuffer_async(std::vector<uint8_t>& bytes, bool at_sketch_size);
    void upload_texture(PImage* image, const PackedColor* pixel_data, int width, int height, int x,
                        int y) override;
    void forget_last_read() override { pixel_transfer.forget_last_download(); }
    // The canvas itself (its loadPixels) is read from the picture, not from
    // a texture: a window canvas's texture does not hold what was drawn.
    void download_texture(PImage* image) override;
    // a framebuffer-sized, top-down array into the picture (the rectangle
    // form, y from the top, writes only the rectangle when it can)
    void upload_colorbuffer(PackedColor* pixel_data) override;
    void upload_colorbuffer(PackedColor* pixel_data, int x, int y, int width, int height) override;
    // the picture into a top-down array at the framebuffer's size, or scaled
    // to buffer_width x buffer_height; `synchronous` false hands back the
    // picture of the call before. The float sizes are not needed here.
    bool download_colorbuffer(PackedColor* pixel_data, bool synchronous, float width, float height) override;
    void download_colorbuffer(PackedColor* pixel_data, int buffer_width, int buffer_height, bool synchronous,
                              float width, float height) override;
    // the canvas's updatePixels: its pixel array back into the picture
    void update_image(PImage* image) override;

private:
    UShapeRendererOpenGL_3* renderer = nullptr; // owned; also the PGraphics shape_renderer
    bool                    initialized_once = false;

    void prepare_framebuffer(bool verbose);
    void ensure_fullscreen_vao();
    // fills the next of the eight light slots; false (nothing stored) when all are taken
    bool add_light(int type, const float position[4], const float normal[3], const float ambient_rgb[3],
                   const float diffuse_rgb[3], const float specular_rgb[3], const float falloff[3],
                   const float spot[2]);
    // eye-space transforms of the current view x model
    void eye_position(float x, float y, float z, float out[4]) const;
    void eye_normal(float dx, float dy, float dz, float out[3]) const;
    void normalized_rgb(float r, float g, float b, float out[3]) const;
    // the pixel transfers' GL objects, released by the destructor
    void release_pixel_transfer_objects();
};

// The OpenGL 3.3 canvas for the graphics subsystem's create_graphics: null
// (with a log line) when no GL context is current, since a canvas cannot
// exist without one. Not initialised: the caller calls init. Owned by the caller.
PGraphics* create_graphics_opengl_3(bool render_to_offscreen);

} // namespace velumo
