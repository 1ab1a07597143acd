#pragma once
// The smallest concrete generator: a constant raw signal through the base's
// common step and output stage, and a log of its note-on and note-off calls
// by the sample on which they came.
#include <cstdint>
#include <string>
#include <vector>

#include "tarnwick/scene/Generator.h"

namespace tarnwick_test {

class TestGenerator : public tarnwick::TarnwickGenerator {
public:
    struct Call {
        int64_t sample;
        char    kind; // 'T' note on, 'R' note off, 'P' reset_playback
        bool    operator==(const Call&) const = default;
    };

    float             raw        = 0.0f; // what the kind would produce
    float             output     = 0.0f;
    int64_t           sample     = 0; // counts render calls
    std::vector<Call> calls;

    explicit TestGenerator(float rate = 48000.0f) : TarnwickGenerator(rate) {}

    void        draw(velumo::PGraphics& g) override { draw_generator_body(g, 0xFF0000FFu); }
    std::string type_id() const override { return "test_generator"; }
    float       current_sample() const override { return output; }
    void        render() override {
        TarnwickGenerator::render();
        output = output_stage(raw);
        ++sample;
    }
    void trigger() override { calls.push_back({sample, 'T'}); }
    void release() override { calls.push_back({sample, 'R'}); }
    void reset_playback(bool immediate) override { calls.push_back({sample, immediate ? 'I' : 'P'}); }
};

} // namespace tarnwick_test
