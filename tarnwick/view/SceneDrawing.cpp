// The scene view: grid, cross, entities, marks and room frames.
#include "tarnwick/view/SceneDrawing.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "tarnwick/editor/EditorState.h"
#include "tarnwick/editor/MousePosition.h"
#include "tarnwick/editor/SceneMarks.h"
#include "tarnwick/editor/Stacks.h"
#include "tarnwick/engine/SceneTree.h"
#include "tarnwick/scene/GlobalSettings.h"
#include "tarnwick/scene/TransportClock.h"
#include "tarnwick/scene/TransporterPath.h"
#include "velumo/graphics/GraphicsConstants.h"
#include "velumo/graphics/PGraphics.h"
#include "velumo/runtime/InputState.h"
#include "velumo/runtime/SketchGlobals.h"

namespace tarnwick {

namespace {

// the ring and preview marks never draw more dashes than this, whatever a
// broken file makes of a radius or a distance
constexpr int max_dashes = 4096;

const velumo::PackedColor pure_green  = velumo::color_pack(0.0f, 1.0f, 0.0f, 1.0f);
const velumo::PackedColor pure_yellow = velumo::color_pack(1.0f, 1.0f, 0.0f, 1.0f);

// NaN and infinity fail isfinite, so the comparison decides only between ordinary numbers; zero
// and negative spacings are refused too.
bool usable_spacing(float s) { return std::isfinite(s) && s > 0.0f; }

// Sets neither colour nor point size: draw_scene sets both just before the call, so a new caller
// must do the same. An empty grid returns before beginShape, so no shape is opened without dots.
void draw_dot_grid(velumo::PGraphics& g, float zoom) {
    const DotGrid grid = dot_grid(g.width, g.height, zoom, view_pan, global_settings().grid);
    if (grid.columns == 0 || grid.rows == 0) return;
    g.beginShape(velumo::POINTS);
    for (int i = 0; i < grid.columns; ++i) {
        // Each coordinate comes from the index in double and is narrowed to float last, so no
        // rounding error builds up from dot to dot.
        const auto x = static_cast<float>(grid.x0 + i * grid.spacing);
        for (int j = 0; j < grid.rows; ++j) g.vertex(x, static_cast<float>(grid.y0 + j * grid.spacing), 0.0f);
    }
    g.endShape();
}

// link_segments is a flat list of point pairs: entry 2i is where line i starts and entry 2i+1
// where it ends. The integer division drops an unpaired last point, so 5 points give 2 lines.
void draw_leader_lines(velumo::PGraphics& g) {
    if (link_segments.size() < 2) return;
    const size_t pairs = link_segments.size() / 2;
    g.noFill();
    g.stroke(foreground_color());
    g.strokeWeight(1.0f);
    for (size_t i = 0; i < pairs; ++i) {
        const Vec3& a = link_segments[2 * i];
        const Vec3& b = link_segments[2 * i + 1];
        g.line(a.x, a.y, b.x, b.y);
    }
    // The end dots are filled without an outline. They get a loop of their own so that the style
    // changes once, not for every line, and the dots lie over all the lines.
    g.noStroke();
    g.fill(foreground_color());
    for (size_t i = 0; i < pairs; ++i) g.circle(link_segments[2 * i + 1].x, link_segments[2 * i + 1].y, 4.0f);
}

void draw_rectangle_selection(velumo::PGraphics& g) {
    if (!rect_select_active) return;
    g.noFill();
    g.stroke(foreground_color());
    g.strokeWeight(1.0f);
    const Vec3& a = rect_select_start;
    const Vec3& b = mouse_scene;
    // The drag may go in any direction, so the corner is the smaller of each coordinate and the
    // size is the absolute difference: from (10, 5) to (4, 9) gives a rectangle at (4, 5), 6 wide
    // and 4 high.
    g.rect(std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(a.x - b.x), std::fabs(a.y - b.y));
}

void draw_green_mark(velumo::PGraphics& g, TarnwickEntity& e) {
    g.noFill();
    g.stroke(pure_green);
    g.strokeWeight(4.0f);
    e.draw_selection(g, 4.0f);
}

void draw_attach_preview(velumo::PGraphics& g) {
    if (!attach_preview_active) return;
    const Vec3& from = attach_preview_from;
    const Vec3& to   = attach_preview_to;
    const float d    = distance(from, to);
    // Written as a negation so that NaN is refused along with zero; the direction below divides by
    // d.
    if (!(d > 0.0f) || !std::isfinite(d)) return;
    const float ux = (to.x - from.x) / d, uy = (to.y - from.y) / d, uz = (to.z - from.z) / d;
    g.stroke(foreground_color());
    g.strokeWeight(1.0f);
    g.beginShape(velumo::LINES);
    int dashes = 0;
    // A dash of 2 units starts every 6 units, and the last one is cut at the target: a distance of
    // 13 gives 0-2, 6-8 and 12-13. The dash count also ends the loop where t has grown so large
    // that adding 6 no longer changes it. With 4096 dashes the preview covers at most the first
    // 24576 units.
    for (float t = 0.0f; t < d && dashes < max_dashes; t += 6.0f, ++dashes) {
        const float e = std::min(d, t + 2.0f);
        g.vertex(from.x + ux * t, from.y + uy * t, from.z + uz * t);
        g.vertex(from.x + ux * e, from.y + uy * e, from.z + uz * e);
    }
    g.endShape();
}

void draw_path_under_construction(velumo::PGraphics& g) {
    if (creating_path == nullptr || creating_path->handles.empty()) return;
    const int  last  = static_cast<int>(creating_path->handles.size()) - 1;
    // The index may lie outside the list, so it is brought to the nearest handle. The check for an
    // empty list must come first: with last at -1 the bounds of the clamp would be reversed, which
    // std::clamp does not allow.
    const int  index = std::clamp(creating_path_handle_index, 0, last);
    const Vec3 from  = creating_path->handles[static_cast<size_t>(index)]->point;
    g.stroke(pure_green);
    g.strokeWeight(1.0f);
    g.line(from.x, from.y, mouse_scene_snapped.x, mouse_scene_snapped.y);
}

void draw_parameter_target(velumo::PGraphics& g) {
    if (parameter_target == nullptr) return;
    // The current entity and the selected ones already carry a green mark drawn with 4, so the
    // yellow one then passes 8 to differ from it.
    const bool marked_green = parameter_target == current_entity || list_contains(selection, parameter_target);
    g.noFill();
    g.stroke(pure_yellow);
    g.strokeWeight(4.0f);
    parameter_target->draw_selection(g, marked_green ? 8.0f : 4.0f);
}

void draw_stack_rings(velumo::PGraphics& g) {
    g.noFill();
    g.stroke(foreground_color());
    g.strokeWeight(1.0f);
    constexpr float two_pi = 2.0f * std::numbers::pi_v<float>;
    for (const StackRing& ring : stack_rings) {
        const float r = ring.radius;
        if (!(r > 0.0f) || !std::isfinite(r)) continue;
        // One dash for every 6 units of circumference: radius 30 gives 31 dashes, while radius 1
        // would give 1 and is raised to 8. The upper limit is compared as a float before the cast,
        // because converting a float too large for an int is undefined.
        const float circumference_dashes = two_pi * r / 6.0f;
        const int   n    = circumference_dashes >= static_cast<float>(max_dashes)
                               ? max_dashes
                               : std::max(8, static_cast<int>(circumference_dashes));
        const float step = two_pi / static_cast<float>(n);
        g.beginShape(velumo::LINES);
        for (int i = 0; i < n; ++i) {
            const float a = static_cast<float>(i) * step;
            // A third of each step is drawn and the rest left open, the same 2 in 6 as the attach
            // preview.
            const float b = a + step / 3.0f;
            g.vertex(ring.x + r * std::cos(a), ring.y + r * std::sin(a), 0.0f);
            g.vertex(ring.x + r * std::cos(b), ring.y + r * std::sin(b), 0.0f);
        }
        g.endShape();
    }
}

} // namespace

// Works back from the canvas to the part of the scene it shows, then widens the spacing until the
// dots are few enough. Every early return hands back the default grid with zero columns and rows,
// which draw_dot_grid takes as nothing to draw.
DotGrid dot_grid(float w, float h, float zoom, const ViewPan& pan, float spacing) {
    DotGrid grid;
    if (!usable_spacing(spacing) || !(zoom > 0.0f) || !std::isfinite(zoom)) return grid;
    // Half the view in scene units. With w = 800, zoom 2 and pan.x = 50 the half width is 200, and
    // the view runs from x0 = -250 to x1 = 150.
    const double half_w = static_cast<double>(w) / (2.0 * zoom);
    const double half_h = static_cast<double>(h) / (2.0 * zoom);
    const double x0 = -half_w - pan.x, x1 = half_w - pan.x;
    const double y0 = -half_h - pan.y, y1 = half_h - pan.y;
    if (!std::isfinite(x0) || !std::isfinite(x1) || !std::isfinite(y0) || !std::isfinite(y1)) return grid;

    // Doubling keeps every remaining dot on a place of the original grid, so dots drop out on
    // zooming out but none shift. A span of 400 with spacing 1 goes to 2 and then 4, where exactly
    // 100 cells are allowed. Both axes share the one spacing.
    double s = spacing;
    while (std::isfinite(s) && ((x1 - x0) / s > 100.0 || (y1 - y0) / s > 100.0)) s *= 2.0;
    if (!std::isfinite(s)) return grid;

    // dots from the multiple of s at or below the view's edge while within it
    auto count = [s](double start, double end) {
        // The limit matters when the view lies so far out that adding s no longer changes the
        // position: start + n * s would then stay at or below the end for a very long time.
        int n = 0;
        while (n < max_grid_dots_per_axis && start + n * s <= end) ++n;
        return n;
    };
    grid.spacing = s;
    // Rounding down to a multiple of s ties the dots to the scene, not to the window, so they move
    // along with a pan. An edge at -250 with s = 4 starts at -252, and 101 columns reach 148, the
    // last multiple before 150.
    grid.x0      = std::floor(x0 / s) * s;
    grid.y0      = std::floor(y0 / s) * s;
    grid.columns = count(grid.x0, x1);
    grid.rows    = count(grid.y0, y1);
    return grid;
}

void draw_scene(velumo::PGraphics& g, const std::vector<TarnwickEntity*>& entities) {
    const float zoom = effective_view_zoom();
    g.background(background_color());
    g.pushMatrix();
    // The calls apply to a point in reverse order: first the pan, then the zoom, then the move to
    // the canvas centre. Swapping them would make the pan depend on the zoom.
    g.translate(g.width / 2.0f, g.height / 2.0f, 0.0f);
    g.scale(zoom);
    g.translate(view_pan.x, view_pan.y, 0.0f);

    // The size goes against the zoom, 0.5 at zoom 2 and 2 at zoom 0.5.
    g.pointSize(1.0f / zoom);
    g.stroke(foreground_color(0.5f));
    draw_dot_grid(g, zoom);

    g.strokeWeight(1.0f);
    g.stroke(foreground_color());
    g.noFill();
    // Half the length of the origin cross, in scene units: a canvas 1280 wide gives 4. It is drawn
    // under the view's matrix, so it grows with the zoom.
    const float a = g.width / 40.0f * 0.125f;
    g.line(-a, 0.0f, a, 0.0f);
    g.line(0.0f, -a, 0.0f, a);

    draw_scene_content(entities, g);
    // The room frames below are measured in canvas units, so the view's matrix has to be gone
    // before them.
    g.popMatrix();

    g.noFill();
    g.stroke(foreground_color(0.35f));
    g.strokeWeight(2.0f);
    // Counting from 1 puts the first frame 6 in from the edge and the next 12; with an empty
    // room_stack none is drawn.
    for (size_t level = 1; level <= room_stack.size(); ++level) {
        const float inset = 6.0f * static_cast<float>(level);
        g.rect(inset, inset, g.width - 2.0f * inset, g.height - 2.0f * inset);
    }
}

// The order is the stacking: leader lines lie under the entities and the marks over them, with the
// yellow target mark after the green ones. Each helper sets the stroke it needs, since the
// entities' own drawing runs in between. Null entries in either list are skipped.
void draw_scene_content(const std::vector<TarnwickEntity*>& entities, velumo::PGraphics& g) {
    draw_leader_lines(g);
    for (TarnwickEntity* e : entities) {
        if (e != nullptr) e->draw(g);
    }
    draw_rectangle_selection(g);
    for (TarnwickEntity* e : selection) {
        if (e != nullptr) draw_green_mark(g, *e);
    }
    if (current_entity != nullptr) draw_green_mark(g, *current_entity);
    draw_attach_preview(g);
    draw_path_under_construction(g);
    draw_parameter_target(g);
    draw_stack_rings(g);
}

} // namespace tarnwick
