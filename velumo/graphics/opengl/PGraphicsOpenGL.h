#pragma once
// PGraphicsOpenGL: the abstract OpenGL layer between the renderer-independent
// PGraphics and the OpenGL 3.3 canvas PGraphicsOpenGL_3. It supplies the
// frame hooks every OpenGL canvas shares (beginDraw, endDraw, flush, clears,
// the default state), blend modes, and the texture operations of images
// drawn with it; the framebuffer operations are the derived canvas's.
//
// Every GL state change goes through OGL_state_cache (GLStateCache.h).
// beginDraw forgets the whole cache and sets each entry explicitly, so each
// frame starts from a state known exactly; a flush always draws into this
// canvas's own framebuffer, rebinding it when another canvas was bound in
// between. Main thread only, with the context current.
#include <array>
#include <cstdint>
#include <string>

#include "velumo/graphics/PGraphics.h"

namespace velumo {

class PGraphicsOpenGL : public PGraphics {
public:
    using PGraphics::background;
    using PGraphics::texture_wrap;

    PGraphicsOpenGL() = default;
    explicit PGraphicsOpenGL(bool minimal) : PGraphics(minimal) {}
    // makes no GL call; a canvas that dies while bound stops being the known target,
    // so a later canvas at the same address is not taken for it
    ~PGraphicsOpenGL() override;

    // ---- frame hooks -----------------------------------------------------------
    void beginDraw() override;
    void endDraw() override;
    void flush() override;
    // clears the colour and depth buffers of this canvas's framebuffer
    void clear_surface(float r, float g, float b, float a) override;
    void blendMode(int mode) override;
    void set_default_state() override; // clear to 0xff202020, blend mode 128
    bool is_opengl_renderer() override;

    // ---- textures ----------------------------------------------------------------
    // creates, binds on unit 0 and refreshes the image's texture; 0 for null or failure
    int  texture_update_and_bind(PImage* image) override;
    void texture_filter(int type) override;
    void texture_wrap(int type) override; // border colour (0, 0, 0, 0)
    void texture_wrap(int type, std::array<float, 4> border_color);
    void release_texture(PImage* image) override;
    void delete_texture(int texture_id) override;

    // ---- what the OpenGL canvas implements -----------------------------------------
    std::string name() override = 0;
    void        upload_texture(PImage* image, const PackedColor* pixel_data, int width, int height, int x,
                               int y) override = 0;
    void        download_texture(PImage* image) override = 0;
    virtual void store_fbo_state()    = 0;
    virtual void restore_fbo_state()  = 0;
    virtual void bind_fbo()           = 0;
    virtual void offscreen_end_hook() = 0;
    void        init(PackedColor* pixel_data, int width, int height, bool owns) override = 0;
    // the framebuffer this canvas draws into: its own with render_to_offscreen, else 0
    virtual uint32_t target_framebuffer();

    // makes this canvas the one whose framebuffer and viewport are bound; every draw into the canvas passes here
    virtual void bind_render_target();
};

} // namespace velumo
