// The table of synced cycle lengths and the nearest-entry rule.
#include "tarnwick/scene/BeatSpeeds.h"

#include <cmath>
#include <limits>

namespace tarnwick {

namespace {

std::vector<BeatSpeed> build_beat_speeds() {
    const std::vector<BeatSpeed> positive{
        {"1/16", 0.0625}, {"1/8", 0.125}, {"1/6", 1.0 / 6.0}, {"1/4", 0.25}, {"1/3", 1.0 / 3.0}, {"1/2", 0.5},
        {"1", 1.0},       {"2", 2.0},     {"3", 3.0},         {"4", 4.0},   {"6", 6.0},         {"8", 8.0},
        {"12", 12.0},     {"16", 16.0},   {"24", 24.0},       {"32", 32.0}, {"64", 64.0},
    };
    std::vector<BeatSpeed> all;
    all.reserve(positive.size() * 2);
    // Walking the positive entries backwards while negating them makes the whole list ascend from
    // -64 to 64, with "1/16" at index 17 and "1" at index 23.
    for (auto it = positive.rbegin(); it != positive.rend(); ++it) all.push_back({"-" + it->name, -it->beats});
    all.insert(all.end(), positive.begin(), positive.end());
    return all;
}

// built before main, so the audio thread never runs the first-use initialisation
[[maybe_unused]] const bool built_before_main = (transporter_beat_speeds(), true);

} // namespace

const std::vector<BeatSpeed>& transporter_beat_speeds() {
    static const std::vector<BeatSpeed> speeds = build_beat_speeds();
    return speeds;
}

int nearest_beat_speed_index(double x) {
    // an infinite x would make every distance infinite; the largest double keeps them apart
    constexpr double largest = std::numeric_limits<double>::max();
    if (x > largest) x = largest;
    if (x < -largest) x = -largest;
    const auto& speeds = transporter_beat_speeds();
    int         best   = 0;
    double      best_d = std::numeric_limits<double>::infinity();
    for (size_t i = 0; i < speeds.size(); ++i) {
        const double b = speeds[i].beats;
        double       d;
        // Zero and NaN fail both comparisons and go to the else branch, since no ratio to them can
        // be ranked; there the entry "1" wins with distance 0.
        if (x > 0.0 || x < 0.0) {
            // Skipping the entries of the other sign keeps b / x positive, which log2 needs. For x
            // = 5 the entry 4 lies 0.32 octaves away and 6 lies 0.26, so "6" wins; x = -5 gives
            // "-6" in the same way.
            if ((x > 0.0) != (b >= 0.0)) continue;
            d = std::fabs(std::log2(b / x));
        } else {
            d = std::fabs(b - 1.0);
        }
        if (d < best_d) {
            best_d = d;
            best   = static_cast<int>(i);
        }
    }
    return best;
}

int default_beats_index() {
    static const int index = [] {
        const auto& speeds = transporter_beat_speeds();
        int         best   = 0;
        double      best_d = std::numeric_limits<double>::infinity();
        for (size_t i = 0; i < speeds.size(); ++i) {
            // log2 of a negative length is NaN, so only the positive half is ranked; "1" has
            // distance 0 and wins.
            if (speeds[i].beats < 0.0) continue;
            const double d = std::fabs(std::log2(speeds[i].beats));
            if (d < best_d) {
                best_d = d;
                best   = static_cast<int>(i);
            }
        }
        return best;
    }();
    return index;
}

} // namespace tarnwick
