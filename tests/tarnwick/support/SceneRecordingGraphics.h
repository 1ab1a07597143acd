#pragma once
// The recording graphics of the application's drawing tests, extended by the
// calls a whole view makes: background, transforms, lines, shapes and their
// vertices, point size and noFill. A separate class so that the entity tests'
// exact call lists of the plain recorder stay as they are.
#include <sstream>
#include <string>

#include "tarnwick/support/RecordingGraphics.h"

namespace tarnwick_test {

class SceneRecordingGraphics : public RecordingGraphics {
public:
    using PGraphics::background;
    using PGraphics::line;
    using PGraphics::scale;
    using PGraphics::vertex;

    void background(velumo::PackedColor c) override {
        std::ostringstream out;
        out << "background 0x" << std::hex << c;
        calls.push_back(out.str());
    }
    void pushMatrix() override {
        calls.push_back("pushMatrix");
        PGraphics::pushMatrix();
    }
    void popMatrix() override {
        calls.push_back("popMatrix");
        PGraphics::popMatrix();
    }
    void translate(float x, float y, float z) override { log("translate", x, y, z); }
    void scale(float s) override { log("scale", s); }
    // strokeWeight sets the point size too; only direct calls are recorded
    void strokeWeight(float w) override {
        in_stroke_weight = true;
        RecordingGraphics::strokeWeight(w);
        in_stroke_weight = false;
    }
    void pointSize(float s) override {
        if (!in_stroke_weight) log("pointSize", s);
        PGraphics::pointSize(s);
    }
    void noFill() override {
        calls.push_back("noFill");
        PGraphics::noFill();
    }
    void line(float x1, float y1, float z1, float x2, float y2, float z2) override {
        (void)z1;
        (void)z2;
        log("line", x1, y1, x2, y2);
    }
    void line(float x1, float y1, float x2, float y2) override { log("line", x1, y1, x2, y2); }
    void beginShape(int kind) override { log("beginShape", kind); }
    void vertex(float x, float y, float z) override { log("vertex", x, y, z); }
    void endShape(bool close) override { log("endShape", close ? 1 : 0); }

private:
    bool in_stroke_weight = false;

    template <typename... Numbers>
    void log(const std::string& name, Numbers... values) {
        std::ostringstream out;
        out << name;
        ((out << ' ' << values), ...);
        calls.push_back(out.str());
    }
};

} // namespace tarnwick_test
