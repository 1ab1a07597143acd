// Rendering allocates nothing: oscillators (both playback modes, triggered
// and released) and both listeners over 10,000 samples after set-up, the
// master reverb while its controls glide, and the MIDI clock and recording
// rings the audio thread feeds, counted by replacing the global allocation
// functions of this test program.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "tarnwick/project/MIDIClockRing.h"
#include "tarnwick/project/RecordingRing.h"
#include "tarnwick/scene/GeneratorOscillator.h"
#include "tarnwick/scene/ListenerStereo.h"
#include "tarnwick/scene/Reverb.h"

namespace {
std::atomic<bool> counting{false};
std::atomic<long> allocations{0};

void* counted_allocation(std::size_t size) {
    if (counting.load(std::memory_order_relaxed)) allocations.fetch_add(1, std::memory_order_relaxed);
    void* p = std::malloc(size == 0 ? 1 : size);
    if (p == nullptr) throw std::bad_alloc();
    return p;
}
void* counted_aligned_allocation(std::size_t size, std::align_val_t align) {
    if (counting.load(std::memory_order_relaxed)) allocations.fetch_add(1, std::memory_order_relaxed);
    const auto  a       = static_cast<std::size_t>(align);
    std::size_t rounded = (size + a - 1) / a * a;
    void*       p       = std::aligned_alloc(a, rounded == 0 ? a : rounded);
    if (p == nullptr) throw std::bad_alloc();
    return p;
}
} // namespace

void* operator new(std::size_t size) { return counted_allocation(size); }
void* operator new[](std::size_t size) { return counted_allocation(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return counted_allocation(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return counted_allocation(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new(std::size_t size, std::align_val_t a) { return counted_aligned_allocation(size, a); }
void* operator new[](std::size_t size, std::align_val_t a) { return counted_aligned_allocation(size, a); }
void  operator delete(void* p) noexcept { std::free(p); }
void  operator delete[](void* p) noexcept { std::free(p); }
void  operator delete(void* p, std::size_t) noexcept { std::free(p); }
void  operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void  operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void  operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void  operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void  operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }

using namespace tarnwick;

TEST(RenderAllocation, TenThousandSamplesAllocateNothing) {
    std::vector<std::unique_ptr<TarnwickGenerator>> generators;
    auto continuous = std::make_unique<TarnwickGeneratorOscillator>(48000.0f);
    auto triggered  = std::make_unique<TarnwickGeneratorOscillator>(48000.0f);
    triggered->set_playback(PLAYBACK_TRIGGERED, true);
    triggered->place = {30.0f, 0.0f, 0.0f};
    auto* t          = triggered.get();
    generators.push_back(std::move(continuous));
    generators.push_back(std::move(triggered));
    generators.push_back(nullptr);

    TarnwickListener       mono;
    TarnwickListenerStereo stereo;
    mono.prepare_caches(generators[0]->id);      // the second generator stays uncached
    stereo.prepare_caches(t->id);
    // a generator beyond both caches, added after they were sized
    generators.push_back(std::make_unique<TarnwickGeneratorOscillator>(48000.0f));

    float sum = 0.0f;
    allocations = 0;
    counting    = true;
    for (int i = 0; i < 10000; ++i) {
        t->trigger_count = (i / 1000) % 2;
        t->trigger_mask  = t->trigger_count != 0 ? trigger_bit(i / 2000) : 0;
        generators[0]->modulation(MODULATION_PITCH)->offset  = (i % 3000) * 0.0001f;
        generators[0]->modulation(MODULATION_CUTOFF)->offset = -(i % 500) * 0.01f;
        for (auto& g : generators) {
            if (g) g->render();
        }
        stereo.set_position({static_cast<float>(i) * 0.5f, 0.0f, 0.0f});
        float left = 0.0f, right = 0.0f;
        mono.listen(generators, left, right);
        sum += left;
        stereo.listen(generators, left, right);
        sum += left + right;
    }
    counting = false;
    EXPECT_EQ(allocations.load(), 0);
    EXPECT_NE(sum, 0.0f); // something was heard
}

TEST(RenderAllocation, TheReverbAllocatesNothing) {
    auto reverb         = std::make_unique<TarnwickReverb>();
    reverb->wet.target  = 1.0f;
    reverb->room.target = 0.0f;
    float sum           = 0.0f;
    allocations         = 0;
    counting            = true;
    for (int i = 0; i < 10000; ++i) {
        const auto out = reverb->process(i % 100 == 0 ? 1.0f : 0.0f, 0.0f);
        sum += out.left + out.right;
    }
    counting = false;
    EXPECT_EQ(allocations.load(), 0);
    EXPECT_NE(sum, 0.0f);
}

TEST(RenderAllocation, FeedingTheRingsAllocatesNothing) {
    auto midi      = std::make_unique<TarnwickMIDIClockRing>();
    auto recording = std::make_unique<TarnwickRecordingRing>();
    recording->start_feeding();
    std::vector<float> left(64, 0.25f), right(64, -0.25f);
    allocations = 0;
    counting    = true;
    for (int i = 0; i < 20000; ++i) { // both rings fill up, so drops are covered too
        midi->push(TarnwickMIDIClockRing::status_clock, i);
        recording->write(left.data(), right.data(), 64);
    }
    counting = false;
    EXPECT_EQ(allocations.load(), 0);
    EXPECT_GT(recording->dropped_frames(), 0u);
    EXPECT_EQ(midi->pending(), TarnwickMIDIClockRing::capacity);
    recording->stop_feeding();
}
