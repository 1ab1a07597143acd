// noLoop(): the sketch draws once, then only when it asks for redraw(). A
// library listener counts the frame-loop turns (its update runs on every
// turn, drawn or not) and asks for two redraws along the way, so the sketch
// should end with exactly three frames drawn.
#include "velumo/Velumo.h"

namespace {

int draws = 0;

class TurnCounter : public velumo::LibraryListener {
public:
    void update() override {
        ++turns_;
        if (turns_ == 10 || turns_ == 20) {
            velumo::console("turn ", turns_, ": redraw requested after ", draws, " frame(s)");
            velumo::redraw();
        }
        if (turns_ == 30) {
            velumo::console("frames drawn after two redraws: ", draws);
            velumo::exit();
        }
    }
    void setup_pre() override {}
    void setup_post() override {}
    void draw_pre() override {}
    void draw_post() override {}
    void event(const velumo::FrameworkEvent&) override {}
    void event_in_update_loop(velumo::FrameworkEvent&) override {}
    void shutdown() override {}

private:
    int turns_ = 0;
};

TurnCounter turn_counter;

} // namespace

void setup() {
    velumo::noLoop();
    velumo::register_library_listener(&turn_counter);
}

void draw() {
    ++draws;
    velumo::console("draw ", draws, " (frameCount ", velumo::frameCount, ")");
}
