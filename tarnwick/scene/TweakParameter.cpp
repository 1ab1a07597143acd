// Tweak parameters: the two factories, CURVE, stepping and the gain text.
#include "tarnwick/scene/TweakParameter.h"

#include <cmath>

#include "velumo/core/NumberFormat.h"

namespace tarnwick {

bool round_to_int(double value, int& out) {
    // NaN would slip through the range test below, since both comparisons are false for it, and
    // converting it to int is undefined.
    if (!std::isfinite(value)) return false;
    const double rounded = std::round(value); // halves away from zero
    // The rounded value is tested, not the raw one: 2147483647.4 rounds down and is accepted,
    // 2147483647.5 rounds up and is refused. A double holds both limits exactly.
    if (rounded < -2147483648.0 || rounded > 2147483647.0) return false;
    out = static_cast<int>(rounded);
    return true;
}

TweakParameter TweakParameter::make_bool(std::string name, std::function<bool()> getter,
                                         std::function<void(bool)> setter) {
    TweakParameter p;
    p.name = std::move(name);
    p.kind = BOOL;
    // An empty getter must leave get empty. A lambda wrapped around it would look set to step_by
    // and shown_text and throw when called.
    if (getter) p.get = [getter = std::move(getter)] { return getter() ? 1.0f : 0.0f; };
    if (setter) p.set = [setter = std::move(setter)](float v) { setter(v > 0.5f); };
    return p;
}

TweakParameter TweakParameter::make_enum(std::string name, std::vector<std::string> options,
                                         std::function<int()> getter, std::function<void(int)> setter) {
    TweakParameter p;
    p.name    = std::move(name);
    p.kind    = ENUM;
    p.options = std::move(options);
    if (getter) p.get = [getter = std::move(getter)] { return static_cast<float>(getter()); };
    if (setter) {
        p.set = [setter = std::move(setter)](float v) {
            int index = 0;
            // Just the int range is checked here, not the number of options, so the setter can
            // receive an index such as 7 for 3 options and has to deal with it.
            if (round_to_int(v, index)) setter(index);
        };
    }
    return p;
}

void TweakParameter::step_by(int n, bool coarse) {
    if (!get || !set) return;
    switch (kind) {
        // A step flips the value whatever n and coarse are, so two steps in one call still flip it
        // once.
        case BOOL: set(get() > 0.5f ? 0.0f : 1.0f); return;
        case ENUM: {
            const int count = static_cast<int>(options.size());
            if (count == 0) return;
            int index = 0;
            int next  = 0;
            // When the present value names no option, stepping up starts at the first option and
            // stepping down at the last.
            if (!round_to_int(get(), index) || index < 0 || index >= count) {
                next = n > 0 ? 0 : count - 1;
            } else {
                // the remainder in 64 bits: index + n cannot overflow there
                const int64_t sum = static_cast<int64_t>(index) + n;
                // The % operator keeps the sign of the sum, so count is added before a second %.
                // With 4 options, index 1 and n = -3 the sum is -2, which stays -2, becomes 2 and
                // selects option 2.
                next              = static_cast<int>((sum % count + count) % count);
            }
            set(static_cast<float>(next));
            return;
        }
        case NUMBER: {
            // A coarse stepper replaces the rest of this case: snapping and the min and max limits
            // do not apply to what it does.
            if (coarse && coarse_stepper) {
                coarse_stepper(n);
                return;
            }
            const float s = coarse ? coarse_step : step;
            const float v = get();
            float       stepped;
            if (exponential) {
                // The step counts doublings: with s = 0.5, two steps up turn 100 into 200. A value
                // of 0 stays 0, and no grid is applied.
                stepped = v * std::exp2(static_cast<float>(n) * s);
            } else {
                stepped = v + static_cast<float>(n) * s;
                // snapped to g = a thousandth of the fine step (also for a coarse step), in
                // double as k x step / 1000, so a whole-numbered grid gives whole numbers
                const double g = 0.001 * static_cast<double>(step);
                // Also skips the snapping for a step of 0, which would divide by zero. For a step
                // of 0.1 the grid is 0.0001: 0.12344 + 0.1 gives 0.22344, k = 2234 and a result of
                // 0.2234.
                if (g > 0.0) {
                    const double k = std::round(static_cast<double>(stepped) / g); // halves away from zero
                    stepped        = static_cast<float>(k * static_cast<double>(step) / 1000.0);
                }
            }
            // Must come before the limits: both comparisons are false for NaN, so it would pass
            // them and reach the setter.
            if (std::isnan(stepped)) return;
            // The limits come after the snapping, so rounding to the grid cannot carry the value
            // past them.
            if (min > stepped) {
                stepped = min;
            } else if (max < stepped) {
                stepped = max;
            }
            set(stepped);
            return;
        }
        default: return; // TEXT: edited directly by the editor
    }
}

std::string TweakParameter::shown_text() const {
    if (format) return format();
    if (!get) return "";
    const float v = get();
    switch (kind) {
        case BOOL: return v > 0.5f ? "ON" : "OFF";
        case ENUM: {
            int index = 0;
            if (!round_to_int(v, index) || index < 0 || index >= static_cast<int>(options.size())) return "-";
            return options[static_cast<size_t>(index)];
        }
        default: return velumo::nf(v, 2);
    }
}

TweakParameter tarnwick_curve_tweak_parameter(std::function<float()> getter, std::function<void(float)> setter) {
    TweakParameter p;
    p.name        = "CURVE";
    p.kind        = TweakParameter::NUMBER;
    p.get         = std::move(getter);
    p.set         = std::move(setter);
    p.step        = 0.1f;
    p.coarse_step = 1.0f;
    p.min         = -10.0f;
    p.max         = 10.0f;
    // The lambda holds its own copy of the getter and not a reference to p, so it stays valid when
    // the parameter is copied or moved into a list.
    if (p.get) p.format = [get = p.get] { return velumo::nf(get(), 1, 1); };
    return p;
}

std::string format_gain(float value, float modulated) {
    // The logarithm needs a positive argument, hence the separate text for 0 and below. The
    // decibels describe the modulated gain: 0.5 gives 20 * log10(0.5), shown as -6.0.
    const std::string db    = modulated > 0.0f ? velumo::nf(20.0f * std::log10(modulated), 1) : "-INF";
    const std::string shown = velumo::nf(modulated, 2);
    const std::string plain = velumo::nf(value, 2);
    // The texts are compared, not the numbers, so 0.501 and 0.499 both read 0.50 and no arrow
    // appears between two equal figures.
    const std::string text  = plain == shown ? plain : plain + "->" + shown;
    return text + " ( " + db + "dB )";
}

} // namespace tarnwick
