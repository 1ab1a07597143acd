// TarnwickScene::tick: one output sample of one plane, in four stages.
//
// Audio thread, under `scene_mutex` held by the caller: no allocation, no
// lock, no log. The stage order makes a sample consistent: transporters move
// first, manipulators see the new places and write into freshly cleared
// generator inputs, triggered one-shot transporters rewind (they start moving
// on the next sample, their `advance` having run already), generators render
// with this sample's modulation, listeners hear this sample's output. The
// clock is read only when the caller asks for stage timings.
#include <chrono>

#include "tarnwick/scene/Scene.h"

namespace tarnwick {

namespace {

uint64_t now_ns() {
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

// adds the time since `since` to `counter` and returns now
uint64_t lap(uint64_t* stage_ns, int counter, uint64_t since) {
    if (stage_ns == nullptr) return 0;
    const uint64_t t = now_ns();
    stage_ns[counter] += t > since ? t - since : 0;
    return t;
}

} // namespace

void TarnwickScene::tick(bool playing, float& left, float& right, float& mono, uint64_t* stage_ns) {
    uint64_t t = stage_ns != nullptr ? now_ns() : 0;

    // transporters: one after the other, so a rider of an earlier transporter
    // is carried to its new place before its own turn
    for (auto& tr : transporters) {
        if (!tr) continue;
        tr->advance(playing);
        tr->move_passengers();
    }
    t = lap(stage_ns, 0, t);

    for (auto& g : generators) {
        if (g) g->clear_inputs();
    }
    for (auto& m : manipulators) {
        if (!m) continue;
        m->modulate(generators);
        m->affect_transporters(transporters);
    }
    t = lap(stage_ns, 1, t);

    for (auto& tr : transporters) {
        if (tr) tr->detect_restart();
    }
    for (auto& g : generators) {
        if (!g) continue;
        g->set_playing(playing);
        g->render();
    }
    t = lap(stage_ns, 2, t);

    left = right = mono = 0.0f;
    for (auto& l : listeners) {
        if (!l) continue;
        float l_out = 0.0f;
        float r_out = 0.0f;
        l->listen(generators, l_out, r_out);
        left += l_out;
        right += r_out;
        mono += l->is_stereo() ? l_out + r_out : l_out;
    }
    lap(stage_ns, 3, t);

    last_left  = left;
    last_right = right;
}

} // namespace tarnwick
