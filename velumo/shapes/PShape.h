#pragma once
// PShape: a retained shape, built once and drawn many times. A node is either
// a GROUP of child shapes or a leaf with a vertex list, its drawing mode,
// contours, style and a local matrix applied after its parent's.
//
// Ownership is in the types: a group holds its children as unique_ptrs and
// each child knows its one parent, so every node is destroyed exactly once.
// addChild adopts a plain pointer (the caller gives the shape up) and refuses
// a shape that already has a parent or is the receiver or one of its
// ancestors; removeChild hands the child back. Deleting a shape that is still
// in a tree first takes it out of its parent.
//
// Every change to vertices, matrix, kind or children marks the shape's bounds
// dirty and walks up the parents marking theirs, stopping at the first one
// already dirty (a dirty shape's ancestors are always dirty), so bounds are
// recomputed lazily and only where needed. Walks over a tree (drawing,
// bounds, name search, destruction) keep stacks of their own rather than
// recursing, so no depth of nesting in a loaded file can overflow the call
// stack. Main thread only.
//
// Definitions: PShape.cpp (life, change marking, style), PShapeVertices.cpp,
// PShapeTree.cpp, PShapePrimitives.cpp, PShapeTransform.cpp (transforms and
// bounds), PShapeDraw.cpp, PShapeVertexBuffer.cpp and PShapeRasterize.cpp.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "velumo/core/Color.h"
#include "velumo/graphics/GraphicsConstants.h"
#include "velumo/graphics/Matrix4.h"
#include "velumo/graphics/StyleState.h"
#include "velumo/graphics/Vertex.h"
#include "velumo/shapes/ContourTessellation.h"
#include "velumo/shapes/CurvePoints.h"
#include "velumo/shapes/ShapeConstants.h"

namespace velumo {

class PGraphics;
class PImage;
class VertexBuffer;

// Deletes a shape's vertex buffer where the buffer's definition is known.
struct VertexBufferDeleter {
    void operator()(VertexBuffer* buffer) const;
};

class PShape {
public:
    int32_t     kind = GEOMETRY;
    std::string name;
    bool        visible = true;
    int32_t     mode    = POLYGON;
    bool        closed  = false;

    // recorded by beginContour / endContour, turned into ranges by endShape
    std::vector<int32_t> contour_starts;
    std::vector<bool>    contour_start_closed;
    // the outline and each contour as runs of the vertex list
    std::vector<ContourRange> contour_ranges;
    std::vector<bool>         contour_range_closed;

    std::vector<Vertex> vertices;
    Mat4                matrix = mat4_identity();

    ColorRGBA fill_color{1.0f, 1.0f, 1.0f, 1.0f};
    ColorRGBA stroke_color{0.0f, 0.0f, 0.0f, 1.0f};
    bool      fill_enabled   = true;
    bool      stroke_enabled = false;
    float     stroke_weight  = 1.0f;
    int32_t   stroke_join    = STROKE_JOIN_BEVEL;
    int32_t   stroke_cap     = STROKE_CAP_BUTT;
    bool      own_style      = true; // false: drawing takes fill and stroke from the graphics
    bool      has_depth      = false;
    ColorRGBA tint_color{1.0f, 1.0f, 1.0f, 1.0f};
    bool      tint_enabled = false;

    // material values: kept and answered, not drawn
    ColorRGBA ambient_color{0.5f, 0.5f, 0.5f, 1.0f};
    ColorRGBA specular_color{0.5f, 0.5f, 0.5f, 1.0f};
    ColorRGBA emissive_color{0.1f, 0.1f, 0.1f, 1.0f};
    float     shininess_value = 64.0f;

    // per-vertex values; drawing uses the stroke colours and tints only
    // while their length equals the vertex count
    std::vector<ColorRGBA> vertex_stroke_colors;
    std::vector<float>     vertex_stroke_weights;
    std::vector<ColorRGBA> vertex_tints;
    std::vector<ColorRGBA> vertex_ambients;
    std::vector<ColorRGBA> vertex_speculars;
    std::vector<ColorRGBA> vertex_emissives;
    std::vector<float>     vertex_shininesses;

    PImage* texture_image     = nullptr; // not owned
    bool    use_vertex_buffer = false;
    // exists only while use_vertex_buffer; rebuilt when geometry_changed
    std::unique_ptr<VertexBuffer, VertexBufferDeleter> vertex_buffer;
    bool                                               geometry_changed = true;

    std::string svg_source_path; // the SVG file the shape was loaded from

    int32_t color_mode = RGB;
    float   color_max  = 255.0f;
    float   current_normal[3]{0.0f, 0.0f, 0.0f};

    std::map<std::string, PShape*> name_table; // pointers not owned

    int32_t             bezier_detail   = 20;
    int32_t             curve_detail    = 20;
    float               curve_tightness = 0.0f;
    std::vector<Point3> curve_vertices;
    Point3              last_vertex{0.0f, 0.0f, 0.0f};

    int32_t            primitive_type = 0;
    std::vector<float> primitive_params;

    Point3 bounds_min{0.0f, 0.0f, 0.0f};
    Point3 bounds_max{0.0f, 0.0f, 0.0f};
    bool   bounds_dirty = true;

    // ---- life ------------------------------------------------------------------
    PShape();
    explicit PShape(int kind);
    ~PShape();
    PShape(const PShape&)            = delete;
    PShape& operator=(const PShape&) = delete;

    // bounds dirty and geometry changed here, bounds dirty up the parents
    void markChanged();

    // ---- colour mode and whole-shape style -----------------------------------------
    void      colorMode(int mode, float max);
    ColorRGBA normalize_color(float a, float b, float c, float d) const;

    // fill sets every vertex's colour too
    void fill(float gray);
    void fill(float gray, float alpha);
    void fill(float a, float b, float c);
    void fill(float a, float b, float c, float alpha);
    void setFill(PackedColor color);
    void setFill(bool enabled);
    void noFill();
    void applyFillToVertices();

    void stroke(float gray);
    void stroke(float gray, float alpha);
    void stroke(float a, float b, float c);
    void stroke(float a, float b, float c, float alpha);
    void setStroke(PackedColor color); // also forgets the per-vertex stroke colours
    void setStroke(bool enabled);
    void noStroke();
    void strokeWeight(float weight);
    void setStrokeWeight(float weight); // also forgets the per-vertex stroke weights
    void strokeJoin(int join);
    void strokeCap(int cap);

    void tint(float gray);
    void tint(float gray, float alpha);
    void tint(float a, float b, float c);
    void tint(float a, float b, float c, float alpha);
    void setTint(PackedColor color);
    void setTint(bool enabled);
    void noTint();

    void ambient(float a, float b, float c);
    void specular(float a, float b, float c);
    void emissive(float a, float b, float c);
    void setAmbient(PackedColor color);
    void setSpecular(PackedColor color);
    void setEmissive(PackedColor color);
    void shininess(float value);

    void texture(PImage* image);
    void noTexture();
    void setUseVertexBuffer(bool use);

    void setVisible(bool show) { visible = show; }
    bool isVisible() const { return visible; }
    // with style disabled the shape draws in the graphics' fill and stroke
    void disableStyle() { own_style = false; }
    void enableStyle() { own_style = true; }

    // ---- per-vertex attributes (setters ignore an index outside the vertex list) ----
    void setFill(int index, PackedColor color);
    void setStroke(int index, PackedColor color);
    void setTint(int index, PackedColor color);
    void setAmbient(int index, PackedColor color);
    void setSpecular(int index, PackedColor color);
    void setEmissive(int index, PackedColor color);
    void setStrokeWeight(int index, float weight);
    void setShininess(int index, float value);

    // the value at index, or the shape's own value outside the list
    PackedColor getFill(int index) const;
    PackedColor getStroke(int index) const;
    PackedColor getTint(int index) const;
    PackedColor getAmbient(int index) const;
    PackedColor getSpecular(int index) const;
    PackedColor getEmissive(int index) const;
    float       getStrokeWeight(int index) const;
    float       getShininess(int index) const;

    // ---- recording -----------------------------------------------------------------
    void beginShape(int mode = POLYGON);
    void vertex(float x, float y);
    void vertex(float x, float y, float z);
    void vertex(float x, float y, float z, float u, float v);
    void quadraticVertex(float cx, float cy, float x, float y);
    void quadraticVertex(float cx, float cy, float cz, float x, float y, float z);
    void bezierVertex(float x2, float y2, float x3, float y3, float x4, float y4);
    void bezierVertex(float x2, float y2, float z2, float x3, float y3, float z3, float x4, float y4, float z4);
    void curveVertex(float x, float y);
    void curveVertex(float x, float y, float z);
    void beginContour();
    void endContour() {} // a contour ends at the next beginContour or at endShape
    void endContour(bool close);
    void endShape(bool close = false);
    bool isContourClosed(int index) const;

    // replaces the vertex list whole (OBJ files); the shape becomes GEOMETRY
    void set_geometry(int mode, const std::vector<Vertex>& new_vertices);

    // ---- single vertices -----------------------------------------------------------
    int    getVertexCount() const { return static_cast<int>(vertices.size()); }
    Vertex getVertex(int index) const; // warns and answers a default vertex out of range
    float  getVertexX(int index) const;
    float  getVertexY(int index) const;
    float  getVertexZ(int index) const;
    void   setVertex(int index, float x, float y);
    void   setVertex(int index, float x, float y, float z);
    void   normal(float x, float y, float z);
    void   getNormal(int index, float& x, float& y, float& z) const;
    float  getNormalX(int index) const;
    float  getNormalY(int index) const;
    float  getNormalZ(int index) const;
    void   setNormal(int index, float x, float y, float z);
    float  getTextureU(int index) const;
    float  getTextureV(int index) const;
    void   setTextureUV(int index, float u, float v);

    // even-odd test on the vertices' x and y; holes given as contours answer false
    bool contains(float x, float y) const;

    // ---- tree ----------------------------------------------------------------------
    // Adopts child: the receiver becomes a GROUP and owns it.
    void        addChild(PShape* child);
    void        addChild(PShape* child, int index);
    PShape*     getChild(int index) const;
    PShape*     getChild(const std::string& child_name) const;
    int         getChildCount() const { return static_cast<int>(children_.size()); }
    int         getChildIndex(const PShape* child) const;
    // takes the child out; the caller owns it again
    void        removeChild(int index);
    PShape*     getParent() const { return parent_; }
    void        addName(const std::string& entry_name, PShape* shape);

    // ---- primitives ----------------------------------------------------------------
    void  set_primitive(int type, const std::vector<float>& parameters);
    float getParam(int index) const;

    // ---- transforms (each post-multiplies: the newest applies first) -----------------
    void translate(float x, float y);
    void translate(float x, float y, float z);
    void rotate(float angle);
    void rotateX(float angle);
    void rotateY(float angle);
    void rotateZ(float angle);
    void rotate(float angle, float x, float y, float z); // ignored for an axis of length 0
    void scale(float s);
    void scale(float x, float y);
    void scale(float x, float y, float z);
    void applyMatrix(const Mat4& m);
    void resetMatrix();

    // ---- bounds (in the shape's own space: its children's matrices apply, its own not) ----
    void  update_bounds();
    void  compute_bounds();
    float getWidth();
    float getHeight();
    float getDepth();

    // ---- drawing ---------------------------------------------------------------------
    // under the graphics' current model matrix
    void draw(PGraphics* graphics);
    // under the given parent matrix instead
    void draw(PGraphics* graphics, const Mat4& parent_matrix);
    void draw_children(PGraphics* graphics, const Mat4& parent_matrix);
    void draw_geometry(PGraphics* graphics, const Mat4& model);

    // the fill as triangles for a vertex buffer; usable false when the mode
    // cannot be kept as triangles
    struct FillTriangles {
        std::vector<Vertex> vertices;
        bool                usable = false;
    };
    FillTriangles build_fill_triangles() const;
    // true when a buffer with current triangles exists afterwards
    bool          update_vertex_buffer();

    // ---- bitmaps ---------------------------------------------------------------------
    // The SVG file the shape was loaded from, read again and drawn fitted and
    // centred into a new image of this size owned by the caller; null for a
    // shape without an SVG source, a size of 0 or below, or a refused size.
    PImage* rasterize(int width, int height);

private:
    std::vector<std::unique_ptr<PShape>> children_;
    PShape*                              parent_ = nullptr; // not owned

    void add_vertex(float x, float y, float z, float u, float v);
    void add_points(const std::vector<Point3>& points);
    bool is_cycle(const PShape* child) const;
    void adopt(PShape* child, int index);
    void forget_child(PShape* child);
    bool submit_fill_from_vertex_buffer(PGraphics* graphics, const Mat4& model);
    void mark_ancestors_dirty();
    void compute_own_bounds(); // with the children's bounds already current
};

} // namespace velumo
