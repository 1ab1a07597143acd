#pragma once
// Test doubles for the graphics core: a shape renderer that keeps every call
// it receives in one event list, and a PGraphics without GPU that records the
// renderer hooks the base calls (textures deleted, colour buffer reads).
#include <string>
#include <utility>
#include <vector>

#include "velumo/graphics/PGraphics.h"

namespace velumo_test {

struct RendererEvent {
    enum Kind { Submit, Flush, CollectStats, ShaderProgram } kind;
    int          shape_kind = 0;  // Submit: the record's kind
    velumo::Mat4 view{};          // Flush: the matrices handed over
    velumo::Mat4 projection{};
};

class RecordingRenderer : public velumo::UShapeRenderer {
public:
    std::vector<RendererEvent>  events;
    std::vector<velumo::UShape> shapes; // every submitted record, moved out
    velumo::PGraphics*          graphics = nullptr;
    velumo::FrameStats          stats{};

    void flush(const velumo::Mat4& view, const velumo::Mat4& projection) override {
        RendererEvent e{RendererEvent::Flush};
        e.view       = view;
        e.projection = projection;
        events.push_back(e);
    }
    void init(velumo::PGraphics* owner) override { graphics = owner; }
    void submit_shape(velumo::UShape* shape) override {
        RendererEvent e{RendererEvent::Submit};
        e.shape_kind = shape->kind;
        events.push_back(e);
        shapes.push_back(std::move(*shape));
    }
    void set_shader_program(int, velumo::PShader*) override { events.push_back({RendererEvent::ShaderProgram}); }
    void collect_frame_stats() override { events.push_back({RendererEvent::CollectStats}); }
    velumo::FrameStats get_frame_stats() const override { return stats; }

    // the event kinds in order, as a compact string: S submit, F flush, C stats
    std::string trace() const {
        std::string out;
        for (const auto& e : events) {
            switch (e.kind) {
                case RendererEvent::Submit: out += 'S'; break;
                case RendererEvent::Flush: out += 'F'; break;
                case RendererEvent::CollectStats: out += 'C'; break;
                case RendererEvent::ShaderProgram: out += 'P'; break;
            }
        }
        return out;
    }
};

// A surface of the given logical size with a recording renderer attached,
// built in the non-minimal form without the large reservations.
class TestGraphics : public velumo::PGraphics {
public:
    RecordingRenderer  renderer;
    std::vector<int>   deleted_textures;
    int                colorbuffer_downloads = 0;
    velumo::PackedColor colorbuffer_fill     = 0; // what a download writes into every pixel

    TestGraphics(float w, float h, bool with_renderer = true) : velumo::PGraphics(false) {
        width  = w;
        height = h;
        if (with_renderer) {
            shape_renderer = &renderer;
            renderer.init(this);
        }
    }
    ~TestGraphics() override = default;

    void delete_texture(int id) override { deleted_textures.push_back(id); }
    bool download_colorbuffer(velumo::PackedColor* data, bool, float, float) override {
        ++colorbuffer_downloads;
        const int count = static_cast<int>(width) * pixel_density * static_cast<int>(height) * pixel_density;
        for (int i = 0; i < count; ++i) data[i] = colorbuffer_fill;
        return true;
    }

    // submits a record of the given kind through the graphics' own submission
    void submit(int kind) {
        velumo::UShape shape;
        shape.kind = kind;
        submit_shape(&shape);
    }
};

} // namespace velumo_test
