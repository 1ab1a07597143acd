/*
 * Lets a test check which drawing operation was reached, and with which arguments, by comparing
 * text. The overrides pass their arguments to the private record template, which appends the
 * finished line to calls in order of arrival; pointers and packed colours are first turned into
 * text by pointer and hex. None of the overrides calls its base version, so the drawing state in
 * PGraphics is not changed by them. Nothing here empties calls, so a test that reuses the object
 * also finds the earlier lines. Answers a test wants to choose have to be set before the call that
 * returns them.
 */
#pragma once
// A graphics object that records, instead of drawing, every virtual
// operation the global drawing functions reach: each call becomes one line
// "name(arg,arg,...)" (numbers as a stream writes them, pointers as "ptr" or
// "null", the last pointer kept aside), and queries answer fixed values so a
// test sees that the answer came back from here.
#include <sstream>
#include <string>
#include <vector>

#include "velumo/graphics/PGraphics.h"

namespace velumo_test {

// Where overloads could print alike, the line carries an extra word such as "uv", "chars" or "int"
// to tell them apart; elsewhere the number of arguments does it. The using declarations keep those
// base overloads callable that would otherwise be hidden by an override of the same name.
class RecordingGraphics : public velumo::PGraphics {
public:
    // Grows by one line per recorded call. The order of the lines is the order of the calls.
    std::vector<std::string> calls;
    // The line itself says only "ptr" or "null", so a test that needs to know which object was
    // passed compares this address. The next call with a pointer overwrites it, also with null. It
    // is not owned.
    const void*              last_pointer = nullptr;
    velumo::PImage           region_answer; // what get(x, y, w, h) hands out (a copy)
    // Handed out as it stands and not deleted here, so whoever sets it keeps ownership. Unless it
    // is set, loadShader answers null.
    velumo::PShader*         shader_answer = nullptr;
    // The three strings of the latest loadShader call, in the order of its parameters. They are
    // not part of the recorded line.
    std::string              shader_sources[3];

    RecordingGraphics() : velumo::PGraphics(true) {}

    using PGraphics::background;
    using PGraphics::blend;
    using PGraphics::copy;
    using PGraphics::filter;
    using PGraphics::get;
    using PGraphics::mask;
    using PGraphics::text;
    using PGraphics::tint;

    // Floats are written with the stream's default six significant digits, so a stop angle of
    // 3.14159265f reads 3.14159 and a whole number such as 20.0f reads 20.
    void arc(int mode, float x, float y, float w, float h, float start, float stop) override {
        record("arc", mode, x, y, w, h, start, stop);
    }
    // The base version does not run, so a circle leaves this one line and no ellipse line after
    // it. The same holds for square and rect.
    void circle(float x, float y, float d) override { record("circle", x, y, d); }
    void ellipse(float x, float y, float w, float h) override { record("ellipse", x, y, w, h); }
    void line(float x1, float y1, float z1, float x2, float y2, float z2) override {
        record("line", x1, y1, z1, x2, y2, z2);
    }
    // Not widened to the form with z: four numbers in the line mean that this overload was called,
    // six mean the other.
    void line(float x1, float y1, float x2, float y2) override { record("line", x1, y1, x2, y2); }
    void point(float x, float y, float z) override { record("point", x, y, z); }
    void quad(float x1, float y1, float z1, float x2, float y2, float z2, float x3, float y3, float z3, float x4,
              float y4, float z4) override {
        record("quad", x1, y1, z1, x2, y2, z2, x3, y3, z3, x4, y4, z4);
    }
    void rect(float x, float y, float w, float h) override { record("rect", x, y, w, h); }
    void square(float x, float y, float e) override { record("square", x, y, e); }
    void triangle(float x1, float y1, float z1, float x2, float y2, float z2, float x3, float y3,
                  float z3) override {
        record("triangle", x1, y1, z1, x2, y2, z2, x3, y3, z3);
    }
    void triangle(float x1, float y1, float x2, float y2, float x3, float y3) override {
        record("triangle", x1, y1, x2, y2, x3, y3);
    }

    void beginShape(int kind) override { record("beginShape", kind); }
    void bezierVertex(float x2, float y2, float z2, float x3, float y3, float z3, float x4, float y4,
                      float z4) override {
        record("bezierVertex", x2, y2, z2, x3, y3, z3, x4, y4, z4);
    }
    void bezierVertex(float x2, float y2, float x3, float y3, float x4, float y4) override {
        record("bezierVertex", x2, y2, x3, y3, x4, y4);
    }
    void curveVertex(float x, float y, float z) override { record("curveVertex", x, y, z); }
    void curveVertex(float x, float y) override { record("curveVertex", x, y); }
    // A bool is written as a number, so the line reads endShape(1) or endShape(0).
    void endShape(bool close) override { record("endShape", close); }
    void vertex(float x, float y, float z) override { record("vertex", x, y, z); }
    void vertex(float x, float y, float z, float u, float v) override { record("vertex", x, y, z, u, v); }
    // The tag separates this form from the one with five numbers: vertex(1,2,uv,3,4) against
    // vertex(1,2,3,4,5).
    void vertex(float x, float y, float u, float v) override { record("vertex", x, y, "uv", u, v); }
    // Only the first two position values are written. A difference in the rest of the vertex does
    // not show in the line.
    void vertex(const velumo::Vertex& v) override { record("vertex", "record", v.position[0], v.position[1]); }

    void background(velumo::PImage* image) override { record("background", pointer(image)); }
    // Colours are written in hexadecimal without prefix or padding, so 0xff102030 reads ff102030
    // and 0x0000000a reads a.
    void background(velumo::PackedColor c) override { record("background", hex(c)); }
    void colorMode(int mode, float max) override { record("colorMode", mode, max); }
    void colorMode(int mode, float a, float b, float c) override { record("colorMode", mode, a, b, c); }
    void colorMode(int mode, float a, float b, float c, float d) override { record("colorMode", mode, a, b, c, d); }
    void noFill() override { record("noFill"); }
    void noStroke() override { record("noStroke"); }
    // The suffix stays in the recorded name, so a test can tell the float path from the packed
    // colour path.
    void background_f(float r, float g, float b, float a) override { record("background_f", r, g, b, a); }
    void background_f(float gray) override { record("background_f", gray); }
    void fill_f(float r, float g, float b, float a) override { record("fill_f", r, g, b, a); }
    void fill_f(float gray, float a) override { record("fill_f", gray, a); }
    void fill(velumo::PackedColor c) override { record("fill", hex(c)); }
    void stroke_f(float r, float g, float b, float a) override { record("stroke_f", r, g, b, a); }
    void stroke_f(float gray, float a) override { record("stroke_f", gray, a); }
    void stroke(velumo::PackedColor c) override { record("stroke", hex(c)); }
    void tint(velumo::PackedColor c) override { record("tint", hex(c)); }
    // The three forms with a single gray value name their type, because 5 as float, int or double
    // would print the same: tint(float,5), tint(int,5), tint(double,5). This shows which overload
    // the caller's argument selected.
    void tint(float gray) override { record("tint", "float", gray); }
    void tint(int gray) override { record("tint", "int", gray); }
    void tint(double gray) override { record("tint", "double", gray); }
    void tint(float gray, float a) override { record("tint", gray, a); }
    void tint(float a, float b, float c) override { record("tint", a, b, c); }
    void tint(float a, float b, float c, float d) override { record("tint", a, b, c, d); }
    void tint_f(float r, float g, float b, float a) override { record("tint_f", r, g, b, a); }
    void tint_f(float gray, float a) override { record("tint_f", gray, a); }
    void noTint() override { record("noTint"); }

    // No matrix stack is kept here, so a pop without a push is recorded like any other call. The
    // same goes for pushStyle and popStyle.
    void popMatrix() override { record("popMatrix"); }
    void printMatrix() override { record("printMatrix"); }
    void pushMatrix() override { record("pushMatrix"); }
    void resetMatrix() override { record("resetMatrix"); }
    void rotateX(float a) override { record("rotateX", a); }
    void rotateY(float a) override { record("rotateY", a); }
    void rotateZ(float a) override { record("rotateZ", a); }
    void rotate(float a) override { record("rotate", a); }
    void rotate(float a, float x, float y, float z) override { record("rotate", a, x, y, z); }
    // The one-value form is not spread over the axes: scale(2) is recorded as scale(2), not as
    // scale(2,2,2).
    void scale(float s) override { record("scale", s); }
    void scale(float x, float y) override { record("scale", x, y); }
    void scale(float x, float y, float z) override { record("scale", x, y, z); }
    void translate(float x, float y, float z) override { record("translate", x, y, z); }

    void strokeWeight(float w) override { record("strokeWeight", w); }
    void strokeJoin(int j) override { record("strokeJoin", j); }
    void strokeCap(int c) override { record("strokeCap", c); }
    void pushStyle() override { record("pushStyle"); }
    void popStyle() override { record("popStyle"); }

    void bezier(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4) override {
        record("bezier", x1, y1, x2, y2, x3, y3, x4, y4);
    }
    void bezier(float x1, float y1, float z1, float x2, float y2, float z2, float x3, float y3, float z3, float x4,
                float y4, float z4) override {
        record("bezier", x1, y1, z1, x2, y2, z2, x3, y3, z3, x4, y4, z4);
    }
    void bezierDetail(int d) override { record("bezierDetail", d); }
    void curve(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4) override {
        record("curve", x1, y1, x2, y2, x3, y3, x4, y4);
    }
    void curve(float x1, float y1, float z1, float x2, float y2, float z2, float x3, float y3, float z3, float x4,
               float y4, float z4) override {
        record("curve", x1, y1, z1, x2, y2, z2, x3, y3, z3, x4, y4, z4);
    }
    void curveDetail(int d) override { record("curveDetail", d); }
    void curveTightness(float t) override { record("curveTightness", t); }
    void ellipseMode(int m) override { record("ellipseMode", m); }
    void ellipseDetail(int d) override { record("ellipseDetail", d); }
    // The form with a size gives five fields and the short one three, so the line shows which of
    // them was reached. The image is not read.
    void image(velumo::PImage* img, float x, float y, float w, float h) override {
        record("image", pointer(img), x, y, w, h);
    }
    void image(velumo::PImage* img, float x, float y) override { record("image", pointer(img), x, y); }
    void texture(velumo::PImage* img) override { record("texture", pointer(img)); }
    void pointSize(float s) override { record("pointSize", s); }
    void rectMode(int m) override { record("rectMode", m); }
    void imageMode(int m) override { record("imageMode", m); }
    void shapeMode(int m) override { record("shapeMode", m); }

    void  textFont(velumo::PFont* font) override { record("textFont", pointer(font)); }
    void  textSize(float s) override { record("textSize", s); }
    // Tagged because the text would look the same coming from a std::string: text(chars,hi,1,2,0)
    // against text(hi,1,2,0). The pointer must not be null, as it is streamed as a C string.
    void  text(const char* t, float x, float y, float z) override { record("text", "chars", t, x, y, z); }
    // The text goes in unquoted and unescaped, so a comma inside it looks like a separator between
    // arguments.
    void  text(const std::string& t, float x, float y, float z) override { record("text", t, x, y, z); }
    float textWidth(const std::string& t) override {
        record("textWidth", t);
        // The same width for any text. 7.5 is exact in binary, so a test may compare it for
        // equality.
        return 7.5f;
    }
    void  textAlign(int ax, int ay) override { record("textAlign", ax, ay); }
    // The three font measures answer different values, so a call that ends up at the wrong one
    // shows in the result as well as in the line.
    float textAscent() override { return answer("textAscent", 1.25f); }
    float textDescent() override { return answer("textDescent", 2.25f); }
    float textCapHeight() override { return answer("textCapHeight", 3.25f); }
    void  textLeading(float l) override { record("textLeading", l); }
    void  text(const char* t, float x, float y, float w, float h, float z) override {
        record("text", "box", t, x, y, w, h, z);
    }
    void text_builtin(const std::string& t, float x, float y) override { record("text_builtin", t, x, y); }

    void box(float w, float h, float d) override { record("box", w, h, d); }
    void box(float s) override { record("box", s); }
    void sphere(float rx, float ry, float rz) override { record("sphere", rx, ry, rz); }
    void sphere(float r) override { record("sphere", r); }
    void sphereDetail(int u, int v) override { record("sphereDetail", u, v); }
    void sphereDetail(int n) override { record("sphereDetail", n); }

    void             shader(velumo::PShader* s) override { record("shader", pointer(s)); }
    velumo::PShader* loadShader(const std::string& v, const std::string& f, const std::string& geo) override {
        // Writes the bare name, loadShader(); the sources have to be checked through
        // shader_sources.
        record("loadShader");
        shader_sources[0] = v;
        shader_sources[1] = f;
        shader_sources[2] = geo;
        return shader_answer;
    }
    void resetShader() override { record("resetShader"); }
    void normal(float x, float y, float z, float w) override { record("normal", x, y, z, w); }
    void blendMode(int m) override { record("blendMode", m); }

    void  beginCamera() override { record("beginCamera"); }
    void  endCamera() override { record("endCamera"); }
    void  camera() override { record("camera"); }
    void  camera(float a, float b, float c, float d, float e, float f, float g, float h, float i) override {
        record("camera", a, b, c, d, e, f, g, h, i);
    }
    void  frustum(float l, float r, float b, float t, float n, float f) override {
        record("frustum", l, r, b, t, n, f);
    }
    void  ortho() override { record("ortho"); }
    void  ortho(float l, float r, float b, float t, float n, float f) override { record("ortho", l, r, b, t, n, f); }
    void  perspective() override { record("perspective"); }
    void  perspective(float fovy, float a, float n, float f) override { record("perspective", fovy, a, n, f); }
    void  printCamera() override { record("printCamera"); }
    void  printProjection() override { record("printProjection"); }
    // The six coordinate queries return the sum of their arguments plus an offset of their own,
    // from 0.5 to 5.5. For (1, 2, 3), modelX gives 6.5 and screenZ 11.5. The sum shows that all
    // three coordinates arrived, but not their order, and the recorded line holds just the name.
    float modelX(float x, float y, float z) override { return answer("modelX", x + y + z + 0.5f); }
    float modelY(float x, float y, float z) override { return answer("modelY", x + y + z + 1.5f); }
    float modelZ(float x, float y, float z) override { return answer("modelZ", x + y + z + 2.5f); }
    float screenX(float x, float y, float z) override { return answer("screenX", x + y + z + 3.5f); }
    float screenY(float x, float y, float z) override { return answer("screenY", x + y + z + 4.5f); }
    float screenZ(float x, float y, float z) override { return answer("screenZ", x + y + z + 5.5f); }

    // The base's lights_enabled flag is not touched, since only the line is written.
    void lights() override { record("lights"); }
    void noLights() override { record("noLights"); }
    void ambientLight(float r, float g, float b, float x, float y, float z) override {
        record("ambientLight", r, g, b, x, y, z);
    }
    void directionalLight(float r, float g, float b, float x, float y, float z) override {
        record("directionalLight", r, g, b, x, y, z);
    }
    void pointLight(float r, float g, float b, float x, float y, float z) override {
        record("pointLight", r, g, b, x, y, z);
    }
    void spotLight(float r, float g, float b, float x, float y, float z, float nx, float ny, float nz, float angle,
                   float concentration) override {
        record("spotLight", r, g, b, x, y, z, nx, ny, nz, angle, concentration);
    }
    void lightFalloff(float c, float l, float q) override { record("lightFalloff", c, l, q); }
    void lightSpecular(float r, float g, float b) override { record("lightSpecular", r, g, b); }
    void ambient(float r, float g, float b) override { record("ambient", r, g, b); }
    void specular(float r, float g, float b) override { record("specular", r, g, b); }
    void emissive(float r, float g, float b) override { record("emissive", r, g, b); }
    void shininess(float s) override { record("shininess", s); }

    void pixelDensity(int d) override { record("pixelDensity", d); }
    // Shares its name with the setter: pixelDensity() is the query and pixelDensity(2) the
    // setting. The answer is 3 whatever was set before.
    int  pixelDensity() override {
        record("pixelDensity");
        return 3;
    }
    void flush() override { record("flush"); }
    void mesh(velumo::VertexBuffer* b) override { record("mesh", pointer(b)); }
    void texture_filter(int f) override { record("texture_filter", f); }
    void texture_wrap(int w) override { record("texture_wrap", w); }

    // the image part
    void copy(int sx, int sy, int sw, int sh, int dx, int dy, int dw, int dh) override {
        record("copy", sx, sy, sw, sh, dx, dy, dw, dh);
    }
    // The source pointer adds a field in front of the eight numbers, which sets the line apart
    // from a copy within the same image.
    void copy(velumo::PImage* src, int sx, int sy, int sw, int sh, int dx, int dy, int dw, int dh) override {
        record("copy", pointer(src), sx, sy, sw, sh, dx, dy, dw, dh);
    }
    velumo::PImage* get(int x, int y, int w, int h) override {
        record("get", x, y, w, h);
        // Each call allocates a new copy that nothing here keeps, so the caller has to delete it.
        // The requested width and height are recorded but do not affect the size of the copy,
        // which is that of region_answer.
        return new velumo::PImage(region_answer);
    }
    void set(int x, int y, velumo::PImage* src) override { record("set", x, y, pointer(src)); }
    void blend(int sx, int sy, int sw, int sh, int dx, int dy, int dw, int dh, int mode) override {
        record("blend", sx, sy, sw, sh, dx, dy, dw, dh, mode);
    }
    void blend(velumo::PImage* src, int sx, int sy, int sw, int sh, int dx, int dy, int dw, int dh,
               int mode) override {
        record("blend", pointer(src), sx, sy, sw, sh, dx, dy, dw, dh, mode);
    }
    void filter(int mode) override { record("filter", mode); }
    void filter(int mode, float p) override { record("filter", mode, p); }
    void mask(const velumo::PImage* m) override { record("mask", pointer(m)); }
    // Records how many values came, not the values: a list of three gives mask(values,3).
    void mask(const std::vector<velumo::PackedColor>& values) override { record("mask", "values", values.size()); }

private:
    // Accepts anything an output stream can write. Arguments that go through pointer or hex are
    // converted before this function starts, so it sees them as text.
    template <typename... Args>
    void record(const char* name, const Args&... args) {
        // A new stream for each line, so no formatting carries over from one call to the next.
        std::ostringstream line;
        line << name << '(';
        // Empty before the first argument and a comma after it, so no comma leads or trails:
        // record("line", 1, 2.5f) gives line(1,2.5). With no arguments the expression below
        // expands to nothing and the variable goes unused, hence the attribute.
        [[maybe_unused]] const char* separator = "";
        ((line << separator << args, separator = ","), ...);
        line << ')';
        calls.push_back(line.str());
    }
    // For queries: writes the name with empty brackets and gives the value back unchanged.
    // Arguments of the query are therefore not in the line.
    float answer(const char* name, float value) {
        record(name);
        return value;
    }
    // Not const, because it also stores the address. Each override passes at most one pointer, so
    // last_pointer belongs unambiguously to the latest line that shows one.
    const char* pointer(const void* p) {
        last_pointer = p;
        return p != nullptr ? "ptr" : "null";
    }
    static std::string hex(velumo::PackedColor c) {
        // Uses its own stream because std::hex stays in force once set and would also change the
        // integers that follow in the recorded line.
        std::ostringstream out;
        out << std::hex << c;
        return out.str();
    }
};

} // namespace velumo_test
