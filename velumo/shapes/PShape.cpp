// PShape's life, change marking and style (see PShape.h).
//
// Per-vertex attribute lists are refilled whole with the shape's current
// value whenever their length no longer matches the vertex count, so values
// set before vertices were added or removed are lost: by-index values only
// mean something for a vertex list that has stopped changing.
#include "velumo/shapes/PShape.h"

namespace velumo {

namespace {

// The shape keeps its colours as four floats; packed colours are converted here on the way in and
// by pack on the way out.
ColorRGBA unpack(PackedColor packed) {
    ColorRGBA c{};
    color_unpack(packed, c[0], c[1], c[2], c[3]);
    return c;
}

PackedColor pack(const ColorRGBA& c) { return color_pack(c[0], c[1], c[2], c[3]); }

bool in_range(int index, size_t count) { return index >= 0 && static_cast<size_t>(index) < count; }

// Writes one entry of an attribute list that may still be empty or have an outdated length. With
// four vertices and an empty list, setting index 2 first makes four copies of the shape's value
// and then replaces the third. An index outside the vertices changes nothing, not even the list's
// length.
template <typename T>
void set_per_vertex(std::vector<T>& list, size_t vertex_count, const T& shape_value, int index, const T& value) {
    if (!in_range(index, vertex_count)) return;
    if (list.size() != vertex_count) list.assign(vertex_count, shape_value);
    list[static_cast<size_t>(index)] = value;
}

// Checks the index against the list, not the vertex count, so an attribute that was never set by
// index answers the shape's value. After vertices are added, old entries are still returned and
// the new vertices get the shape's value, until the next write refills the list.
template <typename T>
T get_per_vertex(const std::vector<T>& list, int index, const T& shape_value) {
    return in_range(index, list.size()) ? list[static_cast<size_t>(index)] : shape_value;
}

} // namespace

// ---- life ------------------------------------------------------------------------

PShape::PShape() = default;

PShape::PShape(int shape_kind) : kind(shape_kind) {}

PShape::~PShape() {
    // Needs the parent pointer while it is still set. The nodes taken apart below have theirs
    // cleared first and so skip this step.
    if (parent_ != nullptr) parent_->forget_child(this);
    // Children are taken apart one level at a time from a work list instead
    // of by recursion, so a deep tree cannot exhaust the stack.
    std::vector<std::unique_ptr<PShape>> pending = std::move(children_);
    children_.clear();
    while (!pending.empty()) {
        // The node is moved out before pop_back, since the push_back calls below can reallocate
        // the list and would leave a reference into it dangling.
        std::unique_ptr<PShape> node = std::move(pending.back());
        pending.pop_back();
        // By the end of this turn the node has neither parent nor children, so its own destructor
        // makes no call to a parent and finds nothing to descend into.
        node->parent_ = nullptr;
        for (auto& child : node->children_) pending.push_back(std::move(child));
        node->children_.clear();
    }
}

// For changes to the geometry itself: the shape's own bounds and those of its ancestors become
// stale. A change of colour alone sets geometry_changed without this.
void PShape::markChanged() {
    bounds_dirty     = true;
    geometry_changed = true;
    mark_ancestors_dirty();
}

void PShape::mark_ancestors_dirty() {
    // Stops at the first ancestor already marked, relying on the rule that everything above a
    // dirty ancestor is dirty too. Code that clears bounds_dirty must keep that rule: clearing an
    // upper shape while one below it stays dirty would make later changes stop short of it.
    for (PShape* up = parent_; up != nullptr && !up->bounds_dirty; up = up->parent_) up->bounds_dirty = true;
}

// ---- colour mode ------------------------------------------------------------------

void PShape::colorMode(int new_mode, float max) {
    // Affects later calls only; colours already stored were normalised when they were set and are
    // not converted again.
    color_mode = new_mode;
    color_max  = max;
}

ColorRGBA PShape::normalize_color(float a, float b, float c, float d) const {
    if (color_mode == HSB) {
        // Hue is scaled to degrees and the other components to fractions: with color_max 255, a
        // hue of 127.5 becomes 180. Alpha is divided by the same maximum in both modes.
        ColorRGBA out{0.0f, 0.0f, 0.0f, d / color_max};
        hsb_to_rgb(a / color_max * 360.0f, b / color_max, c / color_max, out[0], out[1], out[2]);
        return out;
    }
    return {a / color_max, b / color_max, c / color_max, d / color_max};
}

// ---- fill -------------------------------------------------------------------------

void PShape::fill(float gray) { fill(gray, gray, gray, color_max); }
void PShape::fill(float gray, float alpha) { fill(gray, gray, gray, alpha); }
// Passing color_max as alpha normalises to 1, fully opaque, whatever maximum colorMode has set.
void PShape::fill(float a, float b, float c) { fill(a, b, c, color_max); }

void PShape::fill(float a, float b, float c, float alpha) {
    fill_color   = normalize_color(a, b, c, alpha);
    fill_enabled = true;
    applyFillToVertices();
}

// A packed colour bypasses normalize_color, so colorMode has no influence on it.
void PShape::setFill(PackedColor color) {
    fill_color   = unpack(color);
    fill_enabled = true;
    applyFillToVertices();
}

// Only the switch changes; the fill colour and the vertices' colours are kept for when fill is
// enabled again.
void PShape::setFill(bool enabled) { fill_enabled = enabled; }
void PShape::noFill() { fill_enabled = false; }

// Fill has no separate per-vertex list: it lives in each vertex's colour. Setting a fill for the
// whole shape therefore overwrites the colours given earlier by index. Positions do not move, so
// the bounds stay valid.
void PShape::applyFillToVertices() {
    for (Vertex& v : vertices) {
        for (int k = 0; k < 4; ++k) v.color[k] = fill_color[static_cast<size_t>(k)];
    }
    geometry_changed = true;
}

// ---- stroke -----------------------------------------------------------------------

void PShape::stroke(float gray) { stroke(gray, gray, gray, color_max); }
void PShape::stroke(float gray, float alpha) { stroke(gray, gray, gray, alpha); }
void PShape::stroke(float a, float b, float c) { stroke(a, b, c, color_max); }

void PShape::stroke(float a, float b, float c, float alpha) {
    stroke_color   = normalize_color(a, b, c, alpha);
    stroke_enabled = true;
}

void PShape::setStroke(PackedColor color) {
    stroke_color   = unpack(color);
    stroke_enabled = true;
    // Dropping the per-vertex list makes getStroke answer the new colour for every index until a
    // stroke is set by index again.
    vertex_stroke_colors.clear();
}

void PShape::setStroke(bool enabled) { stroke_enabled = enabled; }
void PShape::noStroke() { stroke_enabled = false; }
void PShape::strokeWeight(float weight) { stroke_weight = weight; }

void PShape::setStrokeWeight(float weight) {
    stroke_weight = weight;
    // As with the stroke colour, weights set by index give way to the new shape-wide weight.
    vertex_stroke_weights.clear();
}

void PShape::strokeJoin(int join) { stroke_join = join; }
void PShape::strokeCap(int cap) { stroke_cap = cap; }

// ---- tint, material, texture ------------------------------------------------------------

void PShape::tint(float gray) { tint(gray, gray, gray, color_max); }
void PShape::tint(float gray, float alpha) { tint(gray, gray, gray, alpha); }
void PShape::tint(float a, float b, float c) { tint(a, b, c, color_max); }

void PShape::tint(float a, float b, float c, float alpha) {
    tint_color   = normalize_color(a, b, c, alpha);
    tint_enabled = true;
}

void PShape::setTint(PackedColor color) {
    tint_color   = unpack(color);
    tint_enabled = true;
}

void PShape::setTint(bool enabled) { tint_enabled = enabled; }
void PShape::noTint() { tint_enabled = false; }

// The three components follow colorMode and alpha comes out as 1; the setAmbient, setSpecular and
// setEmissive forms take all four values from the packed colour.
void PShape::ambient(float a, float b, float c) { ambient_color = normalize_color(a, b, c, color_max); }
void PShape::specular(float a, float b, float c) { specular_color = normalize_color(a, b, c, color_max); }
void PShape::emissive(float a, float b, float c) { emissive_color = normalize_color(a, b, c, color_max); }
void PShape::setAmbient(PackedColor color) { ambient_color = unpack(color); }
void PShape::setSpecular(PackedColor color) { specular_color = unpack(color); }
void PShape::setEmissive(PackedColor color) { emissive_color = unpack(color); }
void PShape::shininess(float value) { shininess_value = value; }

// A null image has the same effect as noTexture.
void PShape::texture(PImage* image) { texture_image = image; }
void PShape::noTexture() { texture_image = nullptr; }

void PShape::setUseVertexBuffer(bool use) {
    // Switching on marks the geometry as changed even if no vertex was touched. Switching off lets
    // go of the buffer at once, so switching on again starts without one.
    if (use) {
        use_vertex_buffer = true;
        geometry_changed  = true;
    } else {
        vertex_buffer.reset();
        use_vertex_buffer = false;
    }
}

// ---- per-vertex attributes -----------------------------------------------------------

void PShape::setFill(int index, PackedColor color) {
    // The index is checked before the vertex list is accessed; an index outside it is ignored and
    // leaves geometry_changed as it was.
    if (!in_range(index, vertices.size())) return;
    const ColorRGBA c = unpack(color);
    for (int k = 0; k < 4; ++k) vertices[static_cast<size_t>(index)].color[k] = c[static_cast<size_t>(k)];
    geometry_changed = true;
}

void PShape::setStroke(int index, PackedColor color) {
    // set_per_vertex makes the same check, but it is needed here as well: without it, an ignored
    // index would still switch the stroke on. setTint by index does the same for the tint.
    if (!in_range(index, vertices.size())) return;
    set_per_vertex(vertex_stroke_colors, vertices.size(), stroke_color, index, unpack(color));
    stroke_enabled = true;
}

void PShape::setTint(int index, PackedColor color) {
    if (!in_range(index, vertices.size())) return;
    set_per_vertex(vertex_tints, vertices.size(), tint_color, index, unpack(color));
    tint_enabled = true;
}

void PShape::setAmbient(int index, PackedColor color) {
    // The material setters by index turn nothing on, so the range check inside set_per_vertex is
    // enough.
    set_per_vertex(vertex_ambients, vertices.size(), ambient_color, index, unpack(color));
}

void PShape::setSpecular(int index, PackedColor color) {
    set_per_vertex(vertex_speculars, vertices.size(), specular_color, index, unpack(color));
}

void PShape::setEmissive(int index, PackedColor color) {
    set_per_vertex(vertex_emissives, vertices.size(), emissive_color, index, unpack(color));
}

void PShape::setStrokeWeight(int index, float weight) {
    set_per_vertex(vertex_stroke_weights, vertices.size(), stroke_weight, index, weight);
}

void PShape::setShininess(int index, float value) {
    set_per_vertex(vertex_shininesses, vertices.size(), shininess_value, index, value);
}

PackedColor PShape::getFill(int index) const {
    // Checked against the vertices because the fill is stored in them; an index outside gives the
    // shape's own fill colour.
    if (!in_range(index, vertices.size())) return pack(fill_color);
    const float* c = vertices[static_cast<size_t>(index)].color;
    return color_pack(c[0], c[1], c[2], c[3]);
}

PackedColor PShape::getStroke(int index) const { return pack(get_per_vertex(vertex_stroke_colors, index, stroke_color)); }
PackedColor PShape::getTint(int index) const { return pack(get_per_vertex(vertex_tints, index, tint_color)); }
PackedColor PShape::getAmbient(int index) const { return pack(get_per_vertex(vertex_ambients, index, ambient_color)); }
PackedColor PShape::getSpecular(int index) const {
    return pack(get_per_vertex(vertex_speculars, index, specular_color));
}
PackedColor PShape::getEmissive(int index) const {
    return pack(get_per_vertex(vertex_emissives, index, emissive_color));
}
float PShape::getStrokeWeight(int index) const { return get_per_vertex(vertex_stroke_weights, index, stroke_weight); }
float PShape::getShininess(int index) const { return get_per_vertex(vertex_shininesses, index, shininess_value); }

} // namespace velumo
