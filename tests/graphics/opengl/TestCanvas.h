#pragma once
// A minimal OpenGL canvas for the frame-hook and texture tests: the abstract
// PGraphicsOpenGL with a plain framebuffer of its own and recorded calls of
// the operations the frame hooks hand to a derived canvas.
#include <string>
#include <vector>

#include "velumo/graphics/opengl/PGraphicsOpenGL.h"

namespace velumo_test {

class TestCanvas : public velumo::PGraphicsOpenGL {
public:
    std::vector<std::string> hooks; // "bind_fbo", "restore_fbo_state", "offscreen_end_hook", ...
    uint32_t                 color_texture = 0;

    TestCanvas(int width, int height);
    ~TestCanvas() override;

    std::string name() override { return "TestCanvas"; }
    void upload_texture(velumo::PImage*, const velumo::PackedColor*, int, int, int, int) override {}
    void download_texture(velumo::PImage*) override {}
    void store_fbo_state() override { hooks.push_back("store_fbo_state"); }
    void restore_fbo_state() override { hooks.push_back("restore_fbo_state"); }
    void bind_fbo() override;
    void offscreen_end_hook() override { hooks.push_back("offscreen_end_hook"); }
    void init(velumo::PackedColor* pixel_data, int width, int height, bool owns) override;
};

} // namespace velumo_test
