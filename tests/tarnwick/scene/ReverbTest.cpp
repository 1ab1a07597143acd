// The master reverb's behaviour at its edges: silence, a dry mix, where the
// first wet samples of an impulse land, the control glide, and the wrap of
// the shared write position.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>

#include "tarnwick/scene/Reverb.h"

using namespace tarnwick;

namespace {

std::unique_ptr<TarnwickReverb> make_reverb() { return std::make_unique<TarnwickReverb>(); }

// a deterministic input in -1..1 that never repeats over the test lengths
float test_signal(uint32_t i, uint32_t salt) {
    uint32_t x = (i + 1) * 2654435761u ^ salt * 40503u;
    x ^= x >> 15;
    x *= 2246822519u;
    x ^= x >> 13;
    return static_cast<float>(x & 0xFFFF) / 32767.5f - 1.0f;
}

} // namespace

TEST(Reverb, SilenceGivesExactZero) {
    auto reverb = make_reverb();
    for (int i = 0; i < 5000; ++i) {
        const auto out = reverb->process(0.0f, 0.0f);
        ASSERT_EQ(out.left, 0.0f) << "sample " << i;
        ASSERT_EQ(out.right, 0.0f) << "sample " << i;
    }
}

TEST(Reverb, NoWetPassesTheInputUnchanged) {
    auto reverb         = make_reverb();
    reverb->wet.target  = 0.0f;
    reverb->room.target = 1.0f; // the network still rings behind the mix
    for (uint32_t i = 0; i < 40; ++i) reverb->process(test_signal(i, 1), test_signal(i, 2));
    ASSERT_EQ(reverb->wet.current, 0.0f);
    for (uint32_t i = 40; i < 6000; ++i) {
        const float l = test_signal(i, 1), r = test_signal(i, 2);
        const auto  out = reverb->process(l, r);
        ASSERT_EQ(out.left, l) << "sample " << i;
        ASSERT_EQ(out.right, r) << "sample " << i;
    }
}

TEST(Reverb, ImpulseReachesEachChannelAfterItsShortestComb) {
    auto        reverb = make_reverb();
    const float wet    = 0.3333f;
    const float dry    = 1.0f - wet;
    for (uint32_t i = 0; i < 1200; ++i) {
        const auto out = reverb->process(i == 0 ? 1.0f : 0.0f, 0.0f);
        if (i == 0) {
            EXPECT_EQ(out.left, dry);
        } else if (i < 1116) {
            ASSERT_EQ(out.left, 0.0f) << "sample " << i;
        } else if (i == 1116) {
            // through the four allpasses as -x, +x, -x, +x
            EXPECT_FLOAT_EQ(out.left, 0.015f * wet);
        }
        if (i < 1139) {
            ASSERT_EQ(out.right, 0.0f) << "sample " << i;
        } else if (i == 1139) {
            EXPECT_FLOAT_EQ(out.right, 0.015f * wet);
        }
    }
}

TEST(Reverb, ControlsGlideAndLandOnTheirTargets) {
    struct Case {
        float from, to;
        int   steps;
    };
    const Case cases[] = {
        {0.3333f, 1.0f, 67}, // the last step is shortened to land on 1
        {0.25f, 0.25f, 0},
        {0.7f, 0.695f, 1},   // a change below one step takes one sample
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " to " << c.to);
        SmoothedParameter p{c.from, 0.01f, c.to};
        int               steps = 0;
        while (p.current != p.target && steps < 1000) {
            p.glide();
            ++steps;
        }
        EXPECT_EQ(steps, c.steps);
        EXPECT_EQ(p.current, c.to);
    }
}

TEST(Reverb, ANotANumberTargetHoldsTheControl) {
    SmoothedParameter p{0.4f, 0.01f, std::numeric_limits<float>::quiet_NaN()};
    for (int i = 0; i < 10; ++i) p.glide();
    EXPECT_EQ(p.current, 0.4f);
}

TEST(Reverb, WrapOfTheWritePositionIsSeamless) {
    auto from_zero     = make_reverb();
    auto near_wrap     = make_reverb();
    near_wrap->position = std::numeric_limits<uint32_t>::max() - 3000u;
    for (uint32_t i = 0; i < 9000; ++i) {
        const float l = test_signal(i, 3), r = test_signal(i, 4);
        const auto  a = from_zero->process(l, r);
        const auto  b = near_wrap->process(l, r);
        ASSERT_EQ(a.left, b.left) << "sample " << i;
        ASSERT_EQ(a.right, b.right) << "sample " << i;
    }
    EXPECT_EQ(near_wrap->position, 9000u - 3001u);
}

TEST(Reverb, LargerRoomRingsLonger) {
    // feedback 0.7 at room 0 against 0.98 at room 1: energy left after 2 s
    double tail[2] = {0.0, 0.0};
    for (int k = 0; k < 2; ++k) {
        auto reverb          = make_reverb();
        reverb->room.current = reverb->room.target = static_cast<float>(k);
        reverb->wet.current = reverb->wet.target = 1.0f;
        reverb->damp.current = reverb->damp.target = 0.0f;
        for (uint32_t i = 0; i < 96000; ++i) {
            const auto out = reverb->process(i < 4800 ? test_signal(i, 5) : 0.0f, 0.0f);
            if (i >= 86400) tail[k] += static_cast<double>(out.left) * out.left;
        }
    }
    EXPECT_LT(tail[0], 1e-12) << "room 0 still rings after 2 s";
    EXPECT_GT(tail[1], 1e-6);
}
