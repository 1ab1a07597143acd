// UShapeRendererOpenGL_3's flush: the converter prepares the submitted
// shapes, they become draw items (in submission order, or sorted by bucket,
// kind and depth when the depth sort is on), and the items are taken in parts
// of at most chunk_bytes of vertices or instance records, a pending stroke
// converted only when its part is taken. Each part is layered, uploaded in
// one go per stream and drawn as batches: runs of neighbouring items drawn
// alike, one draw call each.
#include "velumo/graphics/opengl/UShapeRendererOpenGL_3.h"

#include <glad/gl.h>

#include <algorithm>
#include <tuple>

#include "velumo/graphics/PGraphics.h"
#include "velumo/graphics/PShader.h"
#include "velumo/graphics/opengl/GLStateCache.h"
#include "velumo/graphics/opengl/GLUtilities.h"
#include "velumo/graphics/opengl/UShapeRendererOpenGL_3Kinds.h"

namespace velumo {

// ---- flush -----------------------------------------------------------------------------------

void UShapeRendererOpenGL_3::reset_flush_state() {
    OGL_forget_bindings();
    current_program     = no_program();
    transparent_state   = false;
    streams.bound_block = -1;
    last_light_index[0] = last_light_index[1] = -1;
    outline_uniforms_set = false;
}

void UShapeRendererOpenGL_3::flush(const Mat4& view, const Mat4& projection) {
    const int64_t start = now_nanoseconds();
    const size_t  count = shapes.size();
    counters.flushes += 1;
    texture_reads.forget();
    program_reads.forget();
    if (lists_hold_last_flush) recycle_flush_lists();
    if (!shapes.empty() && graphics != nullptr) {
        // the shapes are drawn under the state they were drawn in, whatever the canvas has been set to since;
        // the canvas gets its own back afterwards
        const RenderState live = RenderState::of(*graphics);
        batch_state.apply_to(*graphics);
        reset_flush_state();
        // native lines read line smoothing from GL as they are drawn: each batch sets its own
        if (graphics->line_smoothing_enabled) {
            glEnable(GL_LINE_SMOOTH);
            glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
        } else {
            glDisable(GL_LINE_SMOOTH);
            glHint(GL_LINE_SMOOTH_HINT, GL_FASTEST);
        }
        stroke_stencil.begin_flush();
        next_stroke_group = 0;
        flush_view       = view;
        flush_projection = projection;
        Mat4 view_projection{};
        multiply_mat4(view_projection, projection, view);
        const int order = graphics->shape_render_order;
        // Only a depth sort asked for draws out of submission order: without it the sorted order is drawn as
        // the submission order is, its items grouped by kind only within layers of items that cannot meet, so
        // that a picture does not depend on where its flushes fall.
        const bool depth_sorted = order == SHAPE_RENDER_ORDER_SORTED && graphics->depth_sort_enabled;
        // split transparent triangles are sorted one by one: outlines drawn whole would change that order
        converter.instanced_outlines = builtin_color_program && outline_program != nullptr &&
                                       outline_program->program() != 0 && !depth_sorted;
        // strokes are converted part by part as they are drawn; split transparent ones need theirs to be sorted
        converter.defer_strokes               = true;
        converter.defer_transparent_triangles = !depth_sorted;
        if (depth_sorted) {
            point_list.clear();
            line_list.clear();
            other_list.clear();
            point_list.reserve(count);
            line_list.reserve(count);
            other_list.reserve(count);
            converter.process_shapes_sorted(shapes, point_list, line_list, other_list);
            draw_sorted(view_projection);
        } else if (order == SHAPE_RENDER_ORDER_SORTED || order == SHAPE_RENDER_ORDER_SUBMISSION ||
                   order == SHAPE_RENDER_ORDER_IMMEDIATE) {
            other_list.clear();
            other_list.reserve(count);
            converter.process_shapes_submission_order(shapes, other_list);
            draw_submission_order(view_projection);
        }
        live.apply_to(*graphics);
    }
    if (draw_calls != 0) {
        ++OGL_change_counter;
        counters.draw_calls += draw_calls;
        draw_calls = 0;
    }
    shapes.clear();
    shapes.reserve(count);
    // the lists stay readable until the next record or flush, which gives them back
    lists_hold_last_flush = true;
    counters.flush_microseconds += static_cast<double>(now_nanoseconds() - start) / 1000.0;
}

// ---- draw items --------------------------------------------------------------------------------

UShapeRendererOpenGL_3::DrawItem UShapeRendererOpenGL_3::new_item(uint8_t bucket, const UShape& shape) const {
    DrawItem item;
    item.bucket       = bucket;
    item.shape        = &shape;
    item.vertex_count = shape.vertex_buffer != nullptr ? 0 : static_cast<uint32_t>(shape.vertices.size());
    item.stroke_once  = shape.shader_role == RENDER_MODE_STROKE_ONCE;
    return item;
}

bool UShapeRendererOpenGL_3::classify(DrawItem& item) const {
    const UShape& shape = *item.shape;
    const int32_t role_kind = kind_of_render_mode(shape.shader_role);
    if (role_kind != DRAW_KIND_CUSTOM) {
        item.kind = role_kind;
        if (role_kind == DRAW_KIND_LINE_GEOMETRY) {
            item.primitive    = GL_LINES;
            item.vertex_count = item.vertex_count / 2 * 2;
        } else if (role_kind == DRAW_KIND_POINT_GEOMETRY) {
            item.primitive = GL_POINTS;
        } else {
            item.primitive    = GL_TRIANGLES;
            item.vertex_count = item.vertex_count / 3 * 3;
        }
    } else {
        if (shape.effective_kind() != TRIANGLES) return false;
        item.primitive    = GL_TRIANGLES;
        item.vertex_count = item.vertex_count / 3 * 3;
        item.kind         = unlit_or_lit_kind(shape);
        if (shape.lights_enabled) item.light_index = shape.light_index;
    }
    item.texture = (item.kind == DRAW_KIND_COLOR || item.kind == DRAW_KIND_COLOR_LIGHTS)
                       ? 0
                       : static_cast<uint32_t>(shape.texture_id);
    if (shape.transparent) {
        item.transparent = true;
        item.builtin     = !shape.closed_primitive_3d;
    } else {
        item.builtin = true;
    }
    return true;
}

float UShapeRendererOpenGL_3::clip_depth(const Mat4& view_projection, const Mat4& model, float x, float y,
                                         float z) const {
    Mat4 m{};
    multiply_mat4(m, view_projection, model);
    float p[4];
    transform_point_mat4(m, x, y, z, 1.0f, p);
    return p[2] / p[3];
}

void UShapeRendererOpenGL_3::add_other_items(const UShape& shape, const Mat4& vp, bool split) {
    if (shape.instance_kind != INSTANCE_NONE && !shape.filled) {
        items.push_back(outline_item(shape.transparent ? 3 : 0, shape));
    } else if (shape.instance_kind != INSTANCE_NONE) {
        const bool glyph = shape.instance_kind == INSTANCE_BUILTIN_GLYPH;
        DrawItem   item  = instanced_item(glyph ? 3 : 0, shape);
        if (glyph) item.depth = clip_depth(vp, shape.instance_transform, 0.5f, 0.5f, 0.0f);
        items.push_back(item);
    } else if (shape.transparent) {
        const auto  c     = compute_shape_center(shape.vertices, centre_mode);
        const float depth = clip_depth(vp, shape.model_matrix, c[0], c[1], c[2]);
        DrawItem    item  = new_item(3, shape);
        item.depth        = depth;
        if (shape.shader != nullptr || shape.vertex_buffer != nullptr) {
            items.push_back(item);
            return;
        }
        const bool classified = classify(item);
        if (classified && item.primitive == GL_TRIANGLES && split) {
            // its triangles are sorted one by one among others: one group for all of them
            if (item.stroke_once) item.stroke_group = ++next_stroke_group;
            for (uint32_t i = 2; i < item.vertex_count; i += 3) {
                DrawItem triangle_item       = item;
                triangle_item.vertex_count   = 3;
                triangle_item.first_in_shape = i - 2;
                triangle_item.builtin        = true;
                float centroid[3]            = {0.0f, 0.0f, 0.0f};
                for (uint32_t k = i - 2; k <= i; ++k) {
                    for (int a = 0; a < 3; ++a) centroid[a] += shape.vertices[k].position[a];
                }
                triangle_item.depth = clip_depth(vp, shape.model_matrix, centroid[0] / 3.0f, centroid[1] / 3.0f,
                                                 centroid[2] / 3.0f);
                items.push_back(triangle_item);
            }
        } else {
            items.push_back(item);
        }
    } else if (shape.shader != nullptr || shape.vertex_buffer != nullptr) {
        items.push_back(new_item(0, shape));
    } else {
        DrawItem item     = new_item(0, shape);
        item.primitive    = GL_TRIANGLES;
        item.kind         = unlit_or_lit_kind(shape);
        item.light_index  = shape.lights_enabled ? shape.light_index : -1;
        item.texture      = (item.kind == DRAW_KIND_COLOR || item.kind == DRAW_KIND_COLOR_LIGHTS)
                                ? 0
                                : static_cast<uint32_t>(shape.texture_id);
        item.vertex_count = item.vertex_count / 3 * 3;
        item.builtin      = true;
        items.push_back(item);
    }
}

void UShapeRendererOpenGL_3::add_pending_other_item(const UShape& stroke, const Mat4& vp) {
    const size_t first = items.size();
    if (stroke.transparent) {
        // the depth it is sorted by is that of its triangles: converted here once for it, and again to be drawn
        UShape copy = stroke;
        pending_results.clear();
        converter.convert_pending_stroke(pending_results, copy);
        for (const UShape& result : pending_results) add_other_items(result, vp, false);
    } else {
        // an opaque stroke's triangles take their place by their style alone
        UShape style;
        style.kind   = TRIANGLES;
        style.filled = true;
        add_other_items(style, vp, false);
    }
    for (size_t i = first; i < items.size(); ++i) {
        items[i].shape        = &stroke;
        items[i].vertex_count = 0;
        items[i].pending      = PENDING_SORTED_OTHER;
    }
}

UShapeRendererOpenGL_3::DrawItem UShapeRendererOpenGL_3::point_item(const UShape& shape) const {
    DrawItem  item       = new_item(1, shape);
    const int point_mode = graphics->point_render_mode;
    if (point_mode == POINT_RENDER_MODE_POINT_SHADER) {
        item.kind         = DRAW_KIND_POINT;
        item.primitive    = GL_TRIANGLES;
        item.texture      = static_cast<uint32_t>(shape.texture_id);
        item.vertex_count = item.vertex_count / 3 * 3;
        item.builtin      = true;
    } else if (point_mode == POINT_RENDER_MODE_GEOMETRY_SHADER) {
        item.kind      = DRAW_KIND_POINT_GEOMETRY;
        item.primitive = GL_POINTS;
        item.builtin   = true;
    }
    return item;
}

UShapeRendererOpenGL_3::DrawItem UShapeRendererOpenGL_3::line_item(const UShape& shape) const {
    DrawItem  item        = new_item(2, shape);
    const int stroke_mode = graphics->stroke_render_mode;
    if (stroke_mode == STROKE_RENDER_MODE_GEOMETRY_SHADER) {
        item.kind         = DRAW_KIND_LINE_GEOMETRY;
        item.primitive    = GL_LINES;
        item.vertex_count = item.vertex_count / 2 * 2;
        item.builtin      = true;
    } else if (stroke_mode == STROKE_RENDER_MODE_LINE_SHADER || stroke_mode == STROKE_RENDER_MODE_BARYCENTRIC_SHADER) {
        item.kind         = stroke_mode == STROKE_RENDER_MODE_LINE_SHADER ? DRAW_KIND_LINE : DRAW_KIND_LINE_BARYCENTRIC;
        item.primitive    = GL_TRIANGLES;
        item.vertex_count = item.vertex_count / 3 * 3;
        item.builtin      = true;
    }
    return item;
}

UShapeRendererOpenGL_3::DrawItem UShapeRendererOpenGL_3::submission_item(const UShape& shape) const {
    if (shape.instance_kind != INSTANCE_NONE) return shape.filled ? instanced_item(0, shape) : outline_item(0, shape);
    DrawItem item = new_item(0, shape);
    if (shape.vertex_buffer == nullptr && shape.shader == nullptr) classify(item);
    return item;
}

void UShapeRendererOpenGL_3::draw_sorted(const Mat4& vp) {
    if (other_list.empty() && point_list.empty() && line_list.empty()) return;
    items.clear();
    const bool split = graphics->depth_sort_enabled;
    for (const UShape& shape : other_list) {
        if (shape.shader_role == RENDER_MODE_STROKE_PENDING) {
            add_pending_other_item(shape, vp);
        } else {
            add_other_items(shape, vp, split);
        }
    }
    for (const UShape& shape : point_list) items.push_back(point_item(shape));
    for (const UShape& shape : line_list) {
        DrawItem item = line_item(shape);
        if (shape.shader_role == RENDER_MODE_STROKE_PENDING) {
            item.vertex_count = 0;
            item.pending      = PENDING_SORTED_LINE;
        }
        items.push_back(item);
    }

    // a stable order by index: std::stable_sort would allocate a large scratch buffer every flush
    for (size_t i = 0; i < items.size(); ++i) items[i].order = static_cast<uint32_t>(i);
    flush_view_projection = vp;
    // where an opaque colour combines with what is under it, the order of the items of a bucket that meet shows
    // (in depth too: of a far item and a near one, the one drawn first adds where they meet): each bucket is
    // grouped by kind only within the layers of its items' boxes
    const bool layered = OGL_opaque_colour_combines(graphics->get_blend_mode());
    if (layered) layer_sorted_items();
    std::sort(items.begin(), items.end(), [this, layered](const DrawItem& a, const DrawItem& b) {
        if (a.bucket != b.bucket) return a.bucket < b.bucket;
        if (a.bucket == 3) {
            if (a.depth != b.depth) return a.depth > b.depth;
            return a.order < b.order;
        }
        if (layered && item_layers[a.order] != item_layers[b.order]) {
            return item_layers[a.order] < item_layers[b.order];
        }
        const auto key = [](const DrawItem& i) {
            return std::make_tuple(static_cast<uint32_t>(i.kind), i.texture, static_cast<uint32_t>(i.light_index),
                                   i.primitive, i.transparent, i.order);
        };
        return key(a) < key(b);
    });

    flush_items.swap(items);
    upload_flush_uniforms(vp);
    for (size_t begin = 0; begin < flush_items.size();) {
        const size_t end = gather_chunk(begin);
        assign_stroke_groups();
        upload_items();
        build_batches();
        OGL_bind_vertex_array(vao);
        size_t next = 0;
        for (int bucket = 0; bucket < 4; ++bucket) {
            size_t run_end = next;
            while (run_end < batches.size() && items[batches[run_end].first_item].bucket == bucket) ++run_end;
            const bool empty = run_end == next;
            apply_bucket_state(bucket, empty);
            depth_test_forced = bucket == 3 && !empty;
            for (size_t b = next; b < run_end; ++b) draw_batch(batches[b], false);
            depth_test_forced = false;
            if (bucket == 2 && graphics->stroke_render_mode == STROKE_RENDER_MODE_BARYCENTRIC_SHADER) {
                apply_opaque_blend_state();
            }
            next = run_end;
        }
        streams.fence_streams();
        begin = end;
    }
    stroke_stencil.end();
    release_chunk();
    OGL_bind_vertex_array(0);
}

size_t UShapeRendererOpenGL_3::gather_chunk(size_t begin) {
    const uint64_t max_vertices  = chunk_bytes / sizeof(Vertex);
    const uint64_t max_instances = chunk_bytes / sizeof(InstanceRecord);
    release_chunk();
    items.clear();
    uint64_t vertices = 0, instances = 0;
    size_t   counted  = 0; // items already in the two sums
    size_t   end      = begin;
    while (end < flush_items.size()) {
        const DrawItem& item = flush_items[end];
        if (item.pending != PENDING_NONE) {
            // converted only once it is sure to be drawn in this chunk: the conversion uses the record up
            if (end > begin && vertices >= max_vertices) break;
            // the record lives in this flush's own lists, which are not const
            auto& stroke = const_cast<UShape&>(*item.shape);
            // a result may carry on the record's own list, which came from the pool
            const Vertex* pooled = stroke.vertices.data();
            pending_results.clear();
            converter.convert_pending_stroke(pending_results, stroke);
            for (UShape& result : pending_results) {
                chunk_from_pool.push_back(pooled != nullptr && result.vertices.data() == pooled ? 1 : 0);
                chunk_shapes.push_back(std::move(result));
                const UShape& shape = chunk_shapes.back();
                switch (item.pending) {
                    case PENDING_SORTED_OTHER: add_other_items(shape, flush_view_projection, false); break;
                    case PENDING_SORTED_LINE: items.push_back(line_item(shape)); break;
                    default: items.push_back(submission_item(shape)); break;
                }
            }
            pending_results.clear();
        } else {
            const bool     instanced = is_instanced_kind(item.kind);
            const uint64_t v         = instanced ? 0 : item.vertex_count;
            const uint64_t i         = instanced ? 1 : 0;
            if (end > begin && (vertices + v > max_vertices || instances + i > max_instances)) break;
            items.push_back(item);
        }
        for (; counted < items.size(); ++counted) {
            if (is_instanced_kind(items[counted].kind)) {
                instances += 1;
            } else {
                vertices += items[counted].vertex_count;
            }
        }
        ++end;
    }
    return end;
}

void UShapeRendererOpenGL_3::release_chunk() {
    // the records' own lists go back to the pool; what the conversion made is freed here, so a frame holds
    // one part's converted vertices at a time, not all of them until the next frame
    for (size_t i = 0; i < chunk_shapes.size(); ++i) {
        if (chunk_from_pool[i] != 0) vertex_lists.give_back(chunk_shapes[i].vertices);
    }
    chunk_shapes.clear();
    chunk_from_pool.clear();
}

void UShapeRendererOpenGL_3::draw_submission_order(const Mat4& vp) {
    if (other_list.empty()) return;
    items.clear();
    for (const UShape& shape : other_list) {
        if (shape.shader_role == RENDER_MODE_STROKE_PENDING) {
            DrawItem item = new_item(0, shape);
            item.vertex_count = 0;
            item.pending      = PENDING_SUBMISSION;
            items.push_back(item);
            continue;
        }
        items.push_back(submission_item(shape));
    }
    flush_items.swap(items);
    flush_view_projection = vp;
    // the state of the first opaque items, which draw without switching it, whatever depth test and blending
    // other drawing or the last flush left on: an item's state is that of its kind and the canvas's alone, so
    // its pixels do not depend on what came before it or on where the flushes fall, and items that cannot meet
    // may share a layer with the depth test on as well as off
    transparent_state = true;
    apply_transparency_state(false);
    upload_flush_uniforms(vp);
    for (size_t begin = 0; begin < flush_items.size();) {
        const size_t end = gather_chunk(begin);
        layer_submission_items();
        upload_items();
        build_batches();
        OGL_bind_vertex_array(vao);
        for (const DrawBatch& batch : batches) draw_batch(batch, true);
        streams.fence_streams();
        begin = end;
    }
    stroke_stencil.end();
    release_chunk();
    OGL_bind_vertex_array(0);
}

void UShapeRendererOpenGL_3::upload_items() {
    stream_items.resize(items.size());
    for (size_t i = 0; i < items.size(); ++i) {
        StreamItem& s    = stream_items[i];
        s.kind           = is_instanced_kind(items[i].kind) ? DRAW_KIND_INSTANCED_COLOR : items[i].kind;
        s.shape          = items[i].shape;
        s.first_in_shape = items[i].first_in_shape;
        s.vertex_count   = items[i].vertex_count;
    }
    streams.upload_flush_data(stream_items);
    for (size_t i = 0; i < items.size(); ++i) {
        items[i].first = stream_items[i].first;
        items[i].block = stream_items[i].block;
    }
}

void UShapeRendererOpenGL_3::build_batches() {
    batches.clear();
    for (uint32_t i = 0; i < items.size(); ++i) {
        const DrawItem& item = items[i];
        if (!batches.empty() && item.builtin) {
            DrawBatch&      last = batches.back();
            const DrawItem& tail = items[last.first_item + last.item_count - 1];
            if (tail.builtin && tail.bucket == item.bucket && tail.kind == item.kind && tail.texture == item.texture &&
                tail.light_index == item.light_index && tail.primitive == item.primitive &&
                tail.transparent == item.transparent && tail.block == item.block &&
                item.first == last.first + last.count && tail.stroke_group == item.stroke_group) {
                last.item_count += 1;
                last.count += item.vertex_count;
                continue;
            }
        }
        batches.push_back({i, 1, item.first, item.vertex_count});
    }
}

} // namespace velumo
