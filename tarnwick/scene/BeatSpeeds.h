#pragma once
// The cycle lengths in beats that a beat-synced transporter can take.
//
// 34 entries: the 17 negative ones first, in reverse order of the positive
// ones ("-64" .. "-1/16"), then the positive ones ("1/16" .. "64"). A negative
// entry runs the synced phase backwards. Built once, thread-safely, before the
// audio thread can ask for it.
#include <string>
#include <vector>

namespace tarnwick {

struct BeatSpeed {
    std::string name;
    double      beats;
};

const std::vector<BeatSpeed>& transporter_beat_speeds();

// The entry nearest to x beats per cycle: for x != 0 among the entries of x's
// sign, the smallest |log2(beats / x)|; for x == 0 (and for NaN) the smallest
// |beats - 1|. Ties keep the first entry.
int nearest_beat_speed_index(double x);

// the entry "1", where every new transporter starts
int default_beats_index();

} // namespace tarnwick
