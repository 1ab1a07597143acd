// A font's glyph load budget, its registry by contents, and the interpreter
// wrapper that holds a TrueType load to it (see GlyphLoadBudget.h). The
// wrapper knows the budget through the thread: the outermost meter of a
// thread marks its budget as the thread's while it lives.
#include "velumo/graphics/GlyphLoadBudget.h"

#include <dlfcn.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <mutex>
#include <string_view>
#include <unordered_map>

#include FT_MODULE_H

#include "velumo/core/Logging.h"

namespace velumo {

namespace {

using Interpreter = FT_Error (*)(void*);

// FreeType's TrueType main loop, exported for its debugger; null when the
// process's FreeType does not export it
Interpreter freetype_interpreter() {
    static const Interpreter found = [] {
        Interpreter  interpreter = nullptr;
        void* const symbol      = dlsym(RTLD_DEFAULT, "TT_RunIns");
        static_assert(sizeof(symbol) == sizeof(interpreter));
        std::memcpy(&interpreter, &symbol, sizeof(interpreter));
        return interpreter;
    }();
    return found;
}

thread_local GlyphLoadBudget* metered = nullptr; // the budget of the outermost meter open on the thread

// the thread's processor time in user mode: the font's work, not the
// kernel's page faults around it, which a process that has just forked
// (or a machine short of memory) stretches many times over
double thread_seconds() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec) + static_cast<double>(usage.ru_utime.tv_usec) * 1e-6;
}

FT_Error run_within_budget(void* context) {
    GlyphLoadBudget* const budget = metered;
    if (budget != nullptr && !budget->within_now()) return FT_Err_Execution_Too_Long;
    return freetype_interpreter()(context);
}

// the contents' hash and length: two fonts of one hash and length share a
// budget, which costs them nothing but time
struct ContentsKey {
    size_t hash   = 0;
    size_t length = 0;
    bool   operator==(const ContentsKey&) const = default;
};

struct ContentsKeyHash {
    size_t operator()(const ContentsKey& key) const { return key.hash ^ (key.length * 0x9e3779b97f4a7c15u); }
};

} // namespace

std::shared_ptr<GlyphLoadBudget> GlyphLoadBudget::of_contents(const uint8_t* bytes, size_t length) {
    static std::mutex                                                                   guard;
    static std::unordered_map<ContentsKey, std::shared_ptr<GlyphLoadBudget>, ContentsKeyHash> budgets;
    const std::string_view contents(reinterpret_cast<const char*>(bytes), bytes == nullptr ? 0 : length);
    const ContentsKey      key{std::hash<std::string_view>{}(contents), contents.size()};
    const std::lock_guard  lock(guard);
    std::shared_ptr<GlyphLoadBudget>& budget = budgets[key];
    if (budget == nullptr) budget = std::make_shared<GlyphLoadBudget>();
    return budget;
}

void GlyphLoadBudget::watch(FT_Library library) {
    if (library != nullptr && freetype_interpreter() != nullptr) {
        FT_Set_Debug_Hook(library, FT_DEBUG_HOOK_TRUETYPE, run_within_budget);
    }
}

bool GlyphLoadBudget::within_now() {
    if (!spent_ && loading_ && seconds_ + (thread_seconds() - load_start_) > limit_) spent_ = true;
    return !spent_;
}

void GlyphLoadBudget::pay(double seconds, const std::string& font) {
    seconds_ += seconds;
    if (seconds_ > limit_) spent_ = true;
    if (spent_) warn(font);
}

bool GlyphLoadBudget::auto_hinter_safe(long face_index, uint32_t glyphs,
                                       const std::function<bool(uint32_t glyph)>& glyph_within,
                                       const std::string& font) {
    const auto known = auto_hinter_safe_.find(face_index);
    if (known != auto_hinter_safe_.end()) return known->second;
    const double allowance = std::min(SCAN_START_SECONDS + SCAN_SECONDS_PER_GLYPH * glyphs, SCAN_MOST_SECONDS);
    const double start     = thread_seconds();
    // Asked before a glyph once a millisecond has passed on the wall since it
    // was last asked, which the thread's processor time cannot outrun: asking
    // costs a microsecond, as much as reading a real glyph, and one glyph's
    // component list may take FreeType a good part of the allowance.
    using Wall             = std::chrono::steady_clock;
    Wall::time_point asked = Wall::now();
    bool             safe = true, past = false;
    for (uint32_t glyph = 0; glyph < glyphs && safe; ++glyph) {
        if (Wall::now() - asked >= std::chrono::milliseconds(1)) {
            asked = Wall::now();
            past  = thread_seconds() - start > allowance;
        }
        safe = !past && glyph_within(glyph);
    }
    const double taken = thread_seconds() - start;
    if (metered != nullptr) metered->load_start_ += taken; // no load's cost
    auto_hinter_safe_.emplace(face_index, safe);
    if (past) {
        warning("PFont / reading the glyphs of ", font, " has taken ", std::lround(taken * 1000.0),
                " ms of processor time, past its allowance: it is hinted without FreeType's auto-hinter");
    }
    return safe;
}

void GlyphLoadBudget::warn(const std::string& font) {
    if (warned_) return;
    warned_ = true;
    warning("PFont / loading the glyphs of ", font, " has taken ", std::lround(seconds_ * 1000.0),
            " ms of processor time, past its budget: its glyphs are drawn as missing from here on");
}

GlyphLoadBudget::Meter::Meter(GlyphLoadBudget& budget, const std::string& font)
    : budget_(budget), font_(font) {
    if (budget_.spent_) return;
    open_ = true;
    budget_.limit_ += SECONDS_PER_LOAD;
    if (metered != nullptr) return; // the outermost meter pays for this one
    metered = &budget_;
    pays_               = true;
    budget_.load_start_ = thread_seconds();
    budget_.loading_    = true;
}

bool GlyphLoadBudget::Meter::within() { return budget_.within_now(); }

GlyphLoadBudget::Meter::~Meter() {
    if (!pays_) return;
    metered          = nullptr;
    budget_.loading_ = false;
    budget_.pay(thread_seconds() - budget_.load_start_, font_);
}

} // namespace velumo
