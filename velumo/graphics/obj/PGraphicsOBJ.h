#pragma once
// PGraphicsOBJ: a graphics object that draws nothing on screen but records
// what is drawn between beginDraw and endDraw as coloured triangles and line
// segments in world coordinates, and writes them to its OBJ file at endDraw
// (ObjFileWriter.h). Each beginDraw/endDraw pair rewrites the file with that
// pair's geometry only; destroying the object while drawing ends the
// recording and writes the file, so no drawing is lost.
//
// Shapes are flushed as soon as they are submitted (immediate render order),
// so the model matrix of each record is the one it was drawn with. Normals go
// through the inverse transpose of the model matrix and are normalised, so a
// scaled drawing still exports unit normals. Main thread only.
#include <memory>
#include <string>
#include <vector>

#include "velumo/graphics/PGraphics.h"
#include "velumo/graphics/obj/ObjRecords.h"
#include "velumo/graphics/obj/UShapeRendererOBJ.h"

namespace velumo {

class PGraphicsOBJ : public PGraphics {
public:
    // the full drawing state (box and sphere meshes too); stroke mode TUBE_3D
    PGraphicsOBJ(int width, int height, std::string file_name);
    ~PGraphicsOBJ() override;

    void emit_shape_fill_triangles(UShape* shape) override;
    void emit_shape_stroke_line_segments(UShape* shape) override;
    void emit_shape_stroke_points(UShape* shape) override;
    void beginDraw() override;
    void endDraw() override;
    // only the size is taken; no pixel buffer is kept
    void init(PackedColor* pixels, int width, int height, bool owns) override;

    const std::string&                 file_name() const { return file_name_; }
    bool                               drawing() const { return drawing_; }
    const std::vector<ObjTriangle>&    triangles() const { return triangles_; }
    const std::vector<ObjLineSegment>& line_segments() const { return line_segments_; }

private:
    void finish_recording();

    std::string                        file_name_;
    bool                               drawing_ = false;
    std::unique_ptr<UShapeRendererOBJ> renderer_;
    std::vector<ObjTriangle>           triangles_;
    std::vector<ObjLineSegment>        line_segments_;
};

} // namespace velumo
