#pragma once
// A graphics object for the application's drawing tests: fixed text metrics
// (every character 10 units wide, ascent 16, descent 4, cap height 12) and a
// list of the drawing calls it received, one compact text per call
// ("rect 10 20 30 40", "text 'abc' 18 34"). Style calls still reach the base,
// so pushStyle/popStyle keep working.
#include <sstream>
#include <string>
#include <vector>

#include "graphics/core/RecordingRenderer.h"
#include "velumo/graphics/PGraphics.h"

namespace tarnwick_test {

class RecordingGraphics : public velumo_test::TestGraphics {
public:
    std::vector<std::string> calls;
    float                    char_width  = 10.0f;
    float                    ascent      = 16.0f;
    float                    descent     = 4.0f;
    float                    cap_height  = 12.0f;

    RecordingGraphics() : velumo_test::TestGraphics(800, 600) {}

    using PGraphics::circle;
    using PGraphics::fill;
    using PGraphics::rect;
    using PGraphics::stroke;
    using PGraphics::text;

    void rect(float x, float y, float w, float h) override { record("rect", x, y, w, h); }
    void circle(float x, float y, float d) override { record("circle", x, y, d); }
    void text(const std::string& s, float x, float y, float) override { record("text '" + s + "'", x, y); }
    void fill(velumo::PackedColor c) override {
        record_color("fill", c);
        PGraphics::fill(c);
    }
    void stroke(velumo::PackedColor c) override {
        record_color("stroke", c);
        PGraphics::stroke(c);
    }
    void noStroke() override {
        calls.push_back("noStroke");
        PGraphics::noStroke();
    }
    void strokeWeight(float w) override {
        record("strokeWeight", w);
        PGraphics::strokeWeight(w);
    }
    void pushStyle() override {
        calls.push_back("pushStyle");
        PGraphics::pushStyle();
    }
    void popStyle() override {
        calls.push_back("popStyle");
        PGraphics::popStyle();
    }
    void textFont(velumo::PFont* font) override {
        calls.push_back(font == nullptr ? "textFont none" : "textFont");
        PGraphics::textFont(font);
    }
    float textWidth(const std::string& s) override { return char_width * static_cast<float>(s.size()); }
    float textAscent() override { return ascent; }
    float textDescent() override { return descent; }
    float textCapHeight() override { return cap_height; }

    // the calls that start with the prefix, in order
    std::vector<std::string> calls_starting(const std::string& prefix) const {
        std::vector<std::string> out;
        for (const auto& c : calls) {
            if (c.rfind(prefix, 0) == 0) out.push_back(c);
        }
        return out;
    }

private:
    template <typename... Numbers>
    void record(const std::string& name, Numbers... values) {
        std::ostringstream out;
        out << name;
        ((out << ' ' << values), ...);
        calls.push_back(out.str());
    }
    void record_color(const std::string& name, velumo::PackedColor c) {
        std::ostringstream out;
        out << name << " 0x" << std::hex << c;
        calls.push_back(out.str());
    }
};

} // namespace tarnwick_test
