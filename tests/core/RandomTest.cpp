// The four uniform generators and the Gaussian.
//
// Expected values were computed outside this code from the generators'
// definitions with exact integer arithmetic (LCG s*1664525+1013904223,
// xorshift32 13/17/5, PCG32 with multiplier 6364136223846793005 and
// increment 1, the counter hash with its two 64-bit constants).
#include "velumo/core/Random.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

using namespace velumo;
using random_detail::generator_state;

constexpr float two_to_24 = 16777216.0f;

// Every test starts from the process's initial constants and leaves the
// generators as it found them.
class RandomTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved_      = generator_state();
        saved_kind_ = random_kind;
        generator_state() = {0, random_detail::pcg_initial_state, random_detail::counter_initial_state, false, 0.0f};
        random_kind       = RANDOM_LCG;
    }
    void TearDown() override {
        generator_state() = saved_;
        random_kind       = saved_kind_;
    }

    // random(1) returns bits * 2^-24 exactly, so the draws can be compared bit for bit
    static void expect_unit_draws(const std::vector<uint32_t>& bits) {
        for (size_t i = 0; i < bits.size(); ++i)
            EXPECT_EQ(random(1.0f), static_cast<float>(bits[i]) / two_to_24) << "draw " << i;
    }

private:
    random_detail::GeneratorState saved_{};
    int                           saved_kind_ = RANDOM_LCG;
};

TEST_F(RandomTest, LinearCongruentialAfterSeed) {
    const struct {
        int                   seed;
        std::vector<uint32_t> bits;
    } cases[] = {
        {0, {7271263, 5253426, 13432553, 16339764}},
        {12345, {3742788, 3963603, 803350, 8983165}},
        {-1, {5606738, 1559689, 8645716, 8350627}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seed);
        randomSeed(c.seed);
        expect_unit_draws(c.bits);
    }
    randomSeed(0);
    EXPECT_EQ(generator_state().state32, 0u);
    random(1.0f);
    EXPECT_EQ(generator_state().state32, 1013904223u);
}

TEST_F(RandomTest, UnknownKindsBehaveAsTheLinearCongruential) {
    for (int kind : {0, 223, 228, -1}) {
        SCOPED_TRACE(kind);
        random_kind = kind;
        randomSeed(12345);
        expect_unit_draws({3742788, 3963603, 803350, 8983165});
    }
}

TEST_F(RandomTest, XorshiftAfterSeed) {
    random_kind = RANDOM_XORSHIFT32;
    randomSeed(1);
    expect_unit_draws({270369, 525825, 13412549, 5609807});
    randomSeed(static_cast<int>(2463534242u));
    expect_unit_draws({2051427, 14338938, 547232, 11556478});
}

TEST_F(RandomTest, XorshiftFromZeroIsStuckAtMin) {
    random_kind = RANDOM_XORSHIFT32;
    randomSeed(0);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(random(3.0f, 9.0f), 3.0f);
}

TEST_F(RandomTest, Pcg32FromItsConstantIgnoresSeeding) {
    EXPECT_EQ(pcg32_next(), 0x152ca78du);
    randomSeed(99); // only the 32-bit state is seeded
    EXPECT_EQ(pcg32_next(), 0xf1e08205u);
    // random under kind 226 advances the same state
    random_kind = RANDOM_PCG32;
    expect_unit_draws({0xa5f341c6u & 0xFFFFFFu});
    EXPECT_EQ(pcg32_next_float(), static_cast<float>(0x27c6af08u & 0xFFFFFFu) / two_to_24);
    EXPECT_EQ(generator_state().state32, 99u);
}

TEST_F(RandomTest, CounterHashFromItsConstantIgnoresSeeding) {
    random_kind = RANDOM_COUNTER_HASH;
    expect_unit_draws({4971534, 1763607});
    randomSeed(7);
    expect_unit_draws({2496669, 16164156});
}

TEST_F(RandomTest, ReseedingReproducesTheSequence) {
    for (int kind : {RANDOM_LCG, RANDOM_XORSHIFT32}) {
        SCOPED_TRACE(kind);
        random_kind = kind;
        randomSeed(2024);
        std::vector<float> first;
        for (int i = 0; i < 5; ++i) first.push_back(random(-3.0f, 8.0f));
        randomSeed(2024);
        for (int i = 0; i < 5; ++i) EXPECT_EQ(random(-3.0f, 8.0f), first[i]);
    }
}

TEST_F(RandomTest, RangeEdges) {
    randomSeed(5);
    EXPECT_EQ(random(5.0f, 5.0f), 5.0f);
    EXPECT_EQ(random(0.0f), 0.0f);
    for (int i = 0; i < 1000; ++i) {
        const float reversed = random(10.0f, 0.0f);
        EXPECT_GT(reversed, 0.0f);
        EXPECT_LE(reversed, 10.0f);
        const float negative = random(-2.0f);
        EXPECT_LE(negative, 0.0f);
        EXPECT_GT(negative, -2.0f);
    }
    // the next LCG state is 0xFFFFFFFF: the largest u, 1 - 2^-24
    generator_state().state32 = 653637408u;
    EXPECT_EQ(random(1.0f), 1.0f - 1.0f / two_to_24);
    generator_state().state32 = 653637408u;
    EXPECT_EQ(random(1.0f, 2.0f), 2.0f); // min + d * u rounds up to max
}

TEST_F(RandomTest, GaussianComesInPairsFromTheLcg) {
    random_kind = RANDOM_XORSHIFT32; // the Gaussian ignores the kind
    randomSeed(42);
    EXPECT_FLOAT_EQ(randomGaussian(), 2.0691090f);
    const uint32_t after_pair = generator_state().state32;
    EXPECT_EQ(after_pair, 378494188u);
    EXPECT_FLOAT_EQ(randomGaussian(), 1.2371933f); // the spare: no generator step
    EXPECT_EQ(generator_state().state32, after_pair);
    EXPECT_FLOAT_EQ(randomGaussian(), -1.2230479f);

    // the spare survives a reseed
    randomSeed(42);
    EXPECT_FLOAT_EQ(randomGaussian(), 0.25850964f);
    EXPECT_FLOAT_EQ(randomGaussian(), 2.0691090f);
}

// Gross faults (wrong bits, a stuck state, a lost sign) move these far off.
TEST_F(RandomTest, DrawsLookUniformAndNormal) {
    constexpr int draws = 200000;
    randomSeed(777);
    for (int kind : {RANDOM_LCG, RANDOM_XORSHIFT32, RANDOM_PCG32, RANDOM_COUNTER_HASH}) {
        SCOPED_TRACE(kind);
        random_kind = kind;
        if (kind == RANDOM_XORSHIFT32) randomSeed(777);
        double sum = 0, low_quarter = 0;
        for (int i = 0; i < draws; ++i) {
            const float u = random(1.0f);
            ASSERT_GE(u, 0.0f);
            ASSERT_LT(u, 1.0f);
            sum += u;
            if (u < 0.25f) ++low_quarter;
        }
        EXPECT_NEAR(sum / draws, 0.5, 0.01);
        EXPECT_NEAR(low_quarter / draws, 0.25, 0.01);
    }
    double sum = 0, squares = 0;
    for (int i = 0; i < draws; ++i) {
        const double v = randomGaussian();
        sum += v;
        squares += v * v;
    }
    const double mean = sum / draws;
    EXPECT_NEAR(mean, 0.0, 0.02);
    EXPECT_NEAR(std::sqrt(squares / draws - mean * mean), 1.0, 0.02);
}

} // namespace
