// A face's hinting budget and the interpreter wrapper that holds a load to
// it (see HintingBudget.h). The wrapper knows the face through the thread:
// a hinted load marks its budget as the thread's for the load's length.
#include "velumo/graphics/HintingBudget.h"

#include <dlfcn.h>
#include <time.h>

#include <cmath>
#include <cstring>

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

thread_local HintingBudget* loading = nullptr; // the budget of the hinted load in progress

double thread_seconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

FT_Error run_within_budget(void* context) {
    HintingBudget* const budget = loading;
    if (budget == nullptr) return freetype_interpreter()(context);
    if (!budget->within()) return FT_Err_Execution_Too_Long;
    const double   start = thread_seconds();
    const FT_Error error = freetype_interpreter()(context);
    budget->ran(thread_seconds() - start);
    return error;
}

// the budget is the thread's while alive
class Loading {
public:
    explicit Loading(HintingBudget& budget) : previous_(loading) { loading = &budget; }
    ~Loading() { loading = previous_; }
    Loading(const Loading&)            = delete;
    Loading& operator=(const Loading&) = delete;

private:
    HintingBudget* previous_;
};

} // namespace

void HintingBudget::watch(FT_Library library) {
    if (library != nullptr && freetype_interpreter() != nullptr) {
        FT_Set_Debug_Hook(library, FT_DEBUG_HOOK_TRUETYPE, run_within_budget);
    }
}

bool HintingBudget::within() {
    if (!spent_ && seconds_ + load_run_seconds_ > limit_) spent_ = true;
    return !spent_;
}

void HintingBudget::ran(double seconds) {
    load_run_seconds_ += seconds;
    ++load_runs_;
}

void HintingBudget::warn() {
    if (warned_) return;
    warned_ = true;
    warning("PFont / the hinting of ", font_, " has taken ", std::lround(seconds_ * 1000.0),
            " ms of processor time, past its budget: its glyphs load unhinted from here on");
}

FT_Error HintingBudget::load_glyph(FT_Face face, uint32_t glyph, FT_Int32 flags) {
    if (spent_ || (flags & FT_LOAD_NO_HINTING) != 0) return FT_Load_Glyph(face, glyph, flags | FT_LOAD_NO_HINTING);
    // the budget counts hinting, not the rasterizer: the outline is loaded
    // alone and rendered after, as FT_LOAD_RENDER would
    limit_ += SECONDS_PER_LOAD;
    load_runs_        = 0;
    load_run_seconds_ = 0.0;
    const double start = thread_seconds();
    FT_Error     error;
    {
        const Loading marked(*this);
        error = FT_Load_Glyph(face, glyph, flags & ~FT_LOAD_RENDER);
    }
    // a load that ran TrueType programs costs what they took, so the
    // allocations and page faults around them (the kernel's time, which a
    // loaded machine stretches) are not counted; another hinted load
    // costs what it took whole
    seconds_ += load_runs_ > 0 ? load_run_seconds_ : thread_seconds() - start;
    if (seconds_ > limit_) spent_ = true;
    if (spent_) {
        warn();
        return FT_Load_Glyph(face, glyph, flags | FT_LOAD_NO_HINTING);
    }
    const FT_GlyphSlot slot = face->glyph;
    if (error == 0 && (flags & FT_LOAD_RENDER) != 0 && (flags & FT_LOAD_NO_SCALE) == 0 &&
        slot->format != FT_GLYPH_FORMAT_BITMAP && slot->format != FT_GLYPH_FORMAT_COMPOSITE) {
        FT_Render_Mode mode = FT_LOAD_TARGET_MODE(flags);
        if (mode == FT_RENDER_MODE_NORMAL && (flags & FT_LOAD_MONOCHROME) != 0) mode = FT_RENDER_MODE_MONO;
        error = FT_Render_Glyph(slot, mode);
    }
    return error;
}

} // namespace velumo
