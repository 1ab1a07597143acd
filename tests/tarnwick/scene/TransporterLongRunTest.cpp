// Ten million samples of free-running transporters, ordinary and loaded from
// hostile files: the phase stays in [0, 1) and the carrier never becomes NaN.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "support/LogCapture.h"
#include "tarnwick/scene/TransporterAB.h"
#include "tarnwick/scene/TransporterCircle.h"
#include "tarnwick/scene/TransporterPath.h"
#include "velumo/data/json/JSONLoad.h"
#include "velumo/data/json/JSONObject.h"

using namespace tarnwick;

namespace {

// At 48000 samples per second this is about 208 seconds, so a transporter at speed 1 wraps roughly
// 208 times, and rounding from millions of additions has time to build up.
constexpr int ten_million = 10'000'000;

// the first sample at which the phase left [0, 1) or the carrier was not finite, or -1
int first_bad_sample(TarnwickTransporter& t) {
    for (int i = 0; i < ten_million; ++i) {
        t.advance(true);
        const Vec3* c = t.carrier_position();
        // The range test is negated as a whole because comparisons with NaN are false, so a NaN
        // phase is caught here too. Only x and y of the carrier are looked at.
        if (!(t.phase >= 0.0 && t.phase < 1.0) || !std::isfinite(c->x) || !std::isfinite(c->y)) return i;
    }
    return -1;
}

template <typename T>
std::unique_ptr<T> load(const char* json) {
    auto object = velumo::parse_json_object(json, "test");
    EXPECT_NE(object, nullptr);
    auto t = std::make_unique<T>(48000.0f);
    // EXPECT_NE records a failure but does not leave the function, so a null object has to be
    // guarded here; the caller then gets a transporter with its constructor defaults.
    if (object) t->load(*object);
    return t;
}

} // namespace

TEST(TransporterLongRun, FreeRunningPhaseStaysInOneCycle) {
    velumo_test::LogCapture quiet;
    for (float speed : {1.0f, -1.0f, 0.37f, -max_transporter_speed}) {
        TarnwickTransporterCircle circle(48000.0f, {5, 5, 0});
        circle.set_speed(speed);
        EXPECT_EQ(first_bad_sample(circle), -1) << speed;
    }
    TarnwickTransporterAB line(44100.0f, {0, 0, 0}, {300, 100, 0});
    line.set_speed(-3.3f);
    EXPECT_EQ(first_bad_sample(line), -1);
}

TEST(TransporterLongRun, HostileLoadedTransporters) {
    velumo_test::LogCapture log;
    // The speed is finite but far too large, so it is clamped, while the null radius is expected
    // to come out as 100.
    auto circle = load<TarnwickTransporterCircle>(
        R"({"type": "transporter_circle", "speed": 1e30, "radius": null, "rotation": null, "phase": 0.999999,
            "start": null, "beats": null, "position": {"x": null, "y": 3}})");
    EXPECT_EQ(circle->speed(), max_transporter_speed);
    EXPECT_EQ(circle->radius(), 100.0f);
    EXPECT_EQ(first_bad_sample(*circle), -1);

    // These coordinates still fit in a float, whose limit is about 3.4e38, but the square of one
    // does not, so length arithmetic along this path can easily overflow.
    auto path = load<TarnwickTransporterPath>(
        R"({"type": "transporter_path", "speed": -1e30, "radius": null, "closed": true,
            "points": [{"x": 1e30, "y": -1e30}, {"x": null, "y": 0}, {"x": -1e38, "y": 1e38}]})");
    // The point with the null x must be kept rather than dropped, hence three handles.
    ASSERT_EQ(path->handles.size(), 3u);
    EXPECT_EQ(first_bad_sample(*path), -1);
    EXPECT_FALSE(log.warnings().empty());
}
