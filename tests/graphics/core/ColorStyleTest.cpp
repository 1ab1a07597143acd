// Colour modes, packed and float setters, background forms, colour values
// and the style stack.
#include <gtest/gtest.h>

#include <cmath>

#include "RecordingRenderer.h"
#include "support/LogCapture.h"
#include "velumo/graphics/GraphicsConstants.h"

using namespace velumo;
using velumo_test::TestGraphics;

namespace {

// records what the colour forms finally hand to background_f and image()
class BackgroundProbe : public TestGraphics {
public:
    // One entry for each background_f call that reaches the override, in call order.
    std::vector<ColorRGBA> cleared;
    // Holds the fill as it was during the call. background(image) puts the caller's fill back
    // before it returns, so reading it afterwards would be too late.
    struct ImageCall {
        PImage*   image;
        float     x, y, w, h;
        ColorRGBA fill;
        bool      fill_on;
    };
    std::vector<ImageCall> images;

    BackgroundProbe() : TestGraphics(200, 100) {}
    using PGraphics::background_f;
    // Replaces the base version, so its range test does not run for this class. The using
    // declaration above keeps the other overloads visible, which this override would otherwise
    // hide.
    void background_f(float r, float g, float b, float a) override { cleared.push_back({r, g, b, a}); }
    using PGraphics::image;
    // Draws nothing and copies the fill colour and its switch by value at the moment of the call.
    void image(PImage* img, float x, float y, float w, float h) override {
        images.push_back({img, x, y, w, h, fill_color, fill_enabled});
    }
};

// The tolerance is tight enough to tell 128 / 255, about 0.50196, from 0.5.
void expect_rgba(const ColorRGBA& actual, float r, float g, float b, float a) {
    EXPECT_NEAR(actual[0], r, 1e-6f);
    EXPECT_NEAR(actual[1], g, 1e-6f);
    EXPECT_NEAR(actual[2], b, 1e-6f);
    EXPECT_NEAR(actual[3], a, 1e-6f);
}

} // namespace

TEST(ColorModes, ColourModeUnitsGiveTheExpectedFloats) {
    // One row sets the four maxima, passes the first argument_count of args, and expects rgba in
    // 0..1. Entries of args left out of a row are zero and are not passed.
    struct Case {
        const char* name;
        int         mode;
        float       max[4];
        int         argument_count;
        float       args[4];
        float       rgba[4];
    };
    // Each argument is divided by the maximum of its own channel: in the custom ranges row 5/10,
    // 5/20, 10/40 and 1/2 give 0.5, 0.25, 0.25, 0.5. In the last row hue 170 of 255 is two thirds
    // of the circle, 240 degrees, which is blue. Without an alpha argument the colour is opaque.
    const Case cases[] = {
        {"gray default range", RGB, {255, 255, 255, 255}, 1, {128}, {128 / 255.f, 128 / 255.f, 128 / 255.f, 1}},
        {"gray and alpha", RGB, {255, 255, 255, 255}, 2, {51, 102}, {0.2f, 0.2f, 0.2f, 0.4f}},
        {"rgb unit range keeps alpha max", RGB, {1, 1, 1, 255}, 4, {1, 0, 0, 255}, {1, 0, 0, 1}},
        {"rgb custom ranges", RGB, {10, 20, 40, 2}, 4, {5, 5, 10, 1}, {0.5f, 0.25f, 0.25f, 0.5f}},
        {"mode 1 reads as rgb", 1, {100, 100, 100, 100}, 3, {50, 25, 100}, {0.5f, 0.25f, 1, 1}},
        {"hsb green", HSB, {360, 100, 100, 255}, 3, {120, 100, 100}, {0, 1, 0, 1}},
        {"hsb zero saturation is gray", HSB, {360, 100, 100, 255}, 3, {0, 0, 50}, {0.5f, 0.5f, 0.5f, 1}},
        {"hsb unit hue range", HSB, {1, 1, 1, 1}, 4, {0.5f, 1, 1, 0.25f}, {0, 1, 1, 0.25f}},
        {"hsb 255 ranges blue", HSB, {255, 255, 255, 255}, 3, {170, 255, 255}, {0, 0, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestGraphics graphics(8, 8);
        graphics.colorMode(c.mode, c.max[0], c.max[1], c.max[2], c.max[3]);
        // Switched off first, so the checks on the enabled flags show that setting a colour turns
        // fill and stroke on again.
        graphics.noFill();
        graphics.noStroke();
        // Overloads are chosen at compile time, so each argument count needs calls of its own.
        switch (c.argument_count) {
            case 1:
                graphics.fill(c.args[0]);
                graphics.stroke(c.args[0]);
                graphics.tint(c.args[0]);
                break;
            case 2:
                graphics.fill(c.args[0], c.args[1]);
                graphics.stroke(c.args[0], c.args[1]);
                graphics.tint(c.args[0], c.args[1]);
                break;
            case 3:
                graphics.fill(c.args[0], c.args[1], c.args[2]);
                graphics.stroke(c.args[0], c.args[1], c.args[2]);
                graphics.tint(c.args[0], c.args[1], c.args[2]);
                break;
            default:
                graphics.fill(c.args[0], c.args[1], c.args[2], c.args[3]);
                graphics.stroke(c.args[0], c.args[1], c.args[2], c.args[3]);
                graphics.tint(c.args[0], c.args[1], c.args[2], c.args[3]);
        }
        // Fill, stroke and tint must convert the same arguments to the same colour.
        for (const ColorRGBA* value : {&graphics.fill_color, &graphics.stroke_color, &graphics.tint_color}) {
            expect_rgba(*value, c.rgba[0], c.rgba[1], c.rgba[2], c.rgba[3]);
        }
        EXPECT_TRUE(graphics.fill_enabled);
        EXPECT_TRUE(graphics.stroke_enabled);
        EXPECT_TRUE(graphics.tint_enabled);
        // color() packs the same colour
        PackedColor expected = color_pack(c.rgba[0], c.rgba[1], c.rgba[2], c.rgba[3]);
        // Here too the count picks the overload. color() takes values in the mode's ranges and
        // color_pack takes 0..1, and both must arrive at the same packed value.
        PackedColor packed   = c.argument_count == 1   ? graphics.color(c.args[0])
                               : c.argument_count == 2 ? graphics.color(c.args[0], c.args[1])
                               : c.argument_count == 3 ? graphics.color(c.args[0], c.args[1], c.args[2])
                                                       : graphics.color(c.args[0], c.args[1], c.args[2], c.args[3]);
        EXPECT_EQ(packed, expected);
    }
}

TEST(ColorModes, ColorModeFormsSetTheirMaxima) {
    TestGraphics graphics(8, 8);
    // A single maximum applies to all four channels, alpha included.
    graphics.colorMode(HSB, 100);
    EXPECT_EQ(graphics.color_max, (ColorRGBA{100, 100, 100, 100}));
    graphics.colorMode(RGB, 1, 2, 3);
    // The form with three maxima leaves alpha's alone, so the 100 from the call before is still
    // there.
    EXPECT_EQ(graphics.color_max, (ColorRGBA{1, 2, 3, 100}));
    EXPECT_EQ(graphics.color_mode, RGB);
}

TEST(ColorModes, UnknownModeLeavesColoursButSwitchesThemOn) {
    TestGraphics graphics(8, 8);
    // No known mode has the value 7, so there is no rule for converting the arguments.
    graphics.colorMode(7, 255);
    graphics.noFill();
    graphics.fill(10, 20, 30);
    // The fill is still the white it started with, since the setter wrote no colour, yet the
    // setter has switched it on.
    expect_rgba(graphics.fill_color, 1, 1, 1, 1);
    EXPECT_TRUE(graphics.fill_enabled);
    // color() has no earlier value to keep and returns zero, transparent black.
    EXPECT_EQ(graphics.color(10, 20, 30), 0u);
}

TEST(ColorSetters, LiteralsPickGrayOrPackedWithoutAmbiguity) {
    TestGraphics graphics(8, 8);
    graphics.fill(128); // int literal: gray
    expect_rgba(graphics.fill_color, 128 / 255.f, 128 / 255.f, 128 / 255.f, 1);
    graphics.fill(0); // gray black, not a transparent packed colour
    expect_rgba(graphics.fill_color, 0, 0, 0, 1);
    graphics.fill(51.0); // double literal: gray
    expect_rgba(graphics.fill_color, 0.2f, 0.2f, 0.2f, 1);
    // The packed order from the top byte down is alpha, blue, green, red, so 0x80 is the alpha and
    // the 0xFF next to it is blue.
    graphics.fill(PackedColor{0x80FF0000u}); // packed: blue with half alpha
    expect_rgba(graphics.fill_color, 0, 0, 1, 128 / 255.f);
    graphics.stroke(0);
    expect_rgba(graphics.stroke_color, 0, 0, 0, 1);
    // The u suffix makes this a packed colour, opaque red. The signed 0 above was taken as gray.
    graphics.stroke(0xFF0000FFu);
    expect_rgba(graphics.stroke_color, 1, 0, 0, 1);
    graphics.tint(255);
    expect_rgba(graphics.tint_color, 1, 1, 1, 1);
    graphics.tint(127.5);
    expect_rgba(graphics.tint_color, 0.5f, 0.5f, 0.5f, 1);
}

TEST(ColorSetters, FloatSettersStoreValuesAsGivenAndWarnOncePerFamily) {
    velumo_test::LogCapture log;
    TestGraphics            graphics(8, 8);
    // 2 is out of range, which brings the warning. The next call is out of range too, but finds
    // its flag already used and only stores its values.
    graphics.stroke_f(2, 0, 0, 1);
    graphics.stroke_f(3, 0, 0, 1);
    expect_rgba(graphics.stroke_color, 3, 0, 0, 1);
    EXPECT_EQ(log.warnings().size(), 1u);
    EXPECT_TRUE(log.contains("'stroke_f' :: values should be in range [0, 1]."));

    // the first call in range uses up the family's test
    graphics.tint_f(0.5f, 0.5f, 0.5f, 0.5f);
    // Out of range, yet silent, because the family's single test was spent on the call before.
    graphics.tint_f(9, 9, 9, 9);
    // the two-value stroke form has a flag of its own
    graphics.stroke_f(-1.0f, 0.5f);
    // The gray value goes to all three colour channels unclamped, and the second argument is the
    // alpha.
    expect_rgba(graphics.stroke_color, -1, -1, -1, 0.5f);
    // NaN passes the test
    graphics.fill_f(NAN, 0.5f);
    graphics.fill_f(5, 5, 5, 5); // fill_f forms share one flag
    // One warning from the four-value stroke_f and one from its two-value form. tint_f and fill_f
    // add none, since their first calls passed.
    EXPECT_EQ(log.warnings().size(), 2u);
    expect_rgba(graphics.fill_color, 5, 5, 5, 5);
}

// The probe records one entry per call, so the indices checked below follow the order of the
// calls, with clear() as the fifth.
TEST(Background, ColourFormsReachBackgroundF) {
    BackgroundProbe graphics;
    graphics.background(51);
    // A double is gray, so this is opaque black, unlike the packed zero further down, which is
    // transparent.
    graphics.background(0.0);
    graphics.background(255, 0, 0);
    graphics.background(PackedColor{0x00000000u});
    graphics.clear();
    graphics.colorMode(HSB, 360, 1, 1, 1);
    // The mode set just before makes hue run to 360 and the rest to 1, so this is blue at half
    // alpha.
    graphics.background(240.0f, 1.0f, 1.0f, 0.5f);
    ASSERT_EQ(graphics.cleared.size(), 6u);
    expect_rgba(graphics.cleared[0], 0.2f, 0.2f, 0.2f, 1);
    expect_rgba(graphics.cleared[1], 0, 0, 0, 1);
    expect_rgba(graphics.cleared[2], 1, 0, 0, 1);
    expect_rgba(graphics.cleared[3], 0, 0, 0, 0);
    expect_rgba(graphics.cleared[4], 0, 0, 0, 0);
    expect_rgba(graphics.cleared[5], 0, 0, 1, 0.5f);
}

TEST(Background, BaseBackgroundFOnlyTestsTheRangeOnce) {
    velumo_test::LogCapture log;
    // A plain TestGraphics is needed, because BackgroundProbe replaces the four-value background_f
    // and with it the range test.
    TestGraphics            graphics(8, 8);
    graphics.background_f(2.0f);
    graphics.background(300); // 300 / 255 is out of range, but the family was tested
    EXPECT_EQ(log.warnings().size(), 1u);
    EXPECT_TRUE(log.contains("`background_f()` values should be in range [0, 1]."));
}

TEST(Background, ImageCoversTheLogicalSurfaceWithWhiteFillAndRestoresTheFill) {
    BackgroundProbe graphics;
    // At density 2 the framebuffer is 400 by 200 while the logical surface remains 200 by 100. An
    // image sized by the framebuffer would show up as a width of 400.
    graphics.pixel_density      = 2;
    graphics.framebuffer_width  = 400;
    graphics.framebuffer_height = 200;
    // A colour other than white with the fill switched off, so that both the colour and the switch
    // have something to be restored to.
    graphics.fill(10, 20, 30, 40);
    graphics.noFill();
    const ColorRGBA before = graphics.fill_color;
    PImage          picture(4, 4);
    graphics.background(&picture);
    ASSERT_EQ(graphics.images.size(), 1u);
    const auto& call = graphics.images[0];
    EXPECT_EQ(call.image, &picture);
    EXPECT_FLOAT_EQ(call.w, 200.0f);
    EXPECT_FLOAT_EQ(call.h, 100.0f);
    // The fill was off before the call, so background() has to switch it on for the image and off
    // again afterwards.
    EXPECT_TRUE(call.fill_on);
    expect_rgba(call.fill, 1, 1, 1, 1);
    ASSERT_EQ(graphics.cleared.size(), 1u); // cleared first
    expect_rgba(graphics.cleared[0], 0, 0, 0, 0);
    EXPECT_EQ(graphics.fill_color, before);
    EXPECT_FALSE(graphics.fill_enabled);
    // The fill saved for the duration of the call has been taken off the stack again, so repeated
    // calls leave nothing behind.
    EXPECT_TRUE(graphics.fill_stack.empty());

    // The cast selects the image overload. A null image must not reach image(), so the count stays
    // at one.
    graphics.background(static_cast<PImage*>(nullptr));
    EXPECT_EQ(graphics.images.size(), 1u);
}

TEST(ColorValues, PackingWrapsAndExtractorsScaleByTheMaxima) {
    TestGraphics graphics(8, 8);
    EXPECT_EQ(graphics.color(300), 0xFF2C2C2Cu); // 300 wraps to the byte 44
    const PackedColor red  = 0xFF0000FFu;
    const PackedColor blue = 0xFFFF0000u;
    EXPECT_FLOAT_EQ(graphics.hue(red), 0.0f);
    // Hue is found in degrees and scaled to the first maximum: 240 of 360 on a range of 255 is
    // 170.
    EXPECT_FLOAT_EQ(graphics.hue(blue), 240.0f / 360.0f * 255.0f);
    EXPECT_FLOAT_EQ(graphics.saturation(blue), 255.0f);
    // The gray byte 0x80 is 128 of 255, and a maximum of 255 gives 128 back.
    EXPECT_FLOAT_EQ(graphics.brightness(0xFF808080u), 128.0f);
    EXPECT_FLOAT_EQ(graphics.red(red), 255.0f);
    // Distinct maxima, so that an extractor using the wrong channel's maximum gives a different
    // number.
    graphics.colorMode(RGB, 1, 2, 4, 8);
    EXPECT_FLOAT_EQ(graphics.alpha(red), 8.0f);
    EXPECT_FLOAT_EQ(graphics.green(0xFF00FF00u), 2.0f);
    // 0.5 * 255 = 127.5 is cut to 127, or 0x7F, not rounded up. color_f is static and takes 0..1,
    // so the colour mode set above has no influence.
    EXPECT_EQ(PGraphics::color_f(0.5f, 1.0f), 0xFF7F7F7Fu);
    EXPECT_EQ(PGraphics::color_f(1.0f, 0.0f, 0.0f), 0xFF0000FFu);
}

TEST(ColorValues, LerpColorClampsAmountAndMixesEveryChannel) {
    const PackedColor a = 0x10203040u;
    const PackedColor b = 0xF0E0D0C0u;
    // Amounts below 0 or above 1 return the end colours themselves instead of extrapolating.
    EXPECT_EQ(PGraphics::lerpColor(a, b, -1.0f), a);
    EXPECT_EQ(PGraphics::lerpColor(a, b, 2.0f), b);
    // Half of 0xFE is exactly 127, so the expected 0x7F does not hinge on rounding. The next line
    // does the same for the alpha byte.
    EXPECT_EQ(PGraphics::lerpColor(0xFF000000u, 0xFF0000FEu, 0.5f), 0xFF00007Fu);
    EXPECT_EQ(PGraphics::lerpColor(0x00000000u, 0xFE000000u, 0.5f), 0x7F000000u);
}

TEST(ColorValues, NormalizeColorFollowsTheModeAndSkipsUnknownModes) {
    TestGraphics graphics(8, 8);
    // 9 is no result of a normalization here, so a channel that was not written shows.
    ColorRGBA    out{9, 9, 9, 9};
    graphics.normalize_color(out, 255, 0, 51, 255);
    expect_rgba(out, 1, 0, 0.2f, 1);
    graphics.colorMode(42, 1);
    // The first call overwrote the markers, so they are set again before the unknown mode is
    // tried.
    out = {9, 9, 9, 9};
    graphics.normalize_color(out, 1, 1, 1, 1);
    expect_rgba(out, 9, 9, 9, 9);
}

TEST(Style, PopStyleRestoresEverySavedFieldAndNothingElse) {
    TestGraphics graphics(8, 8);
    // These three values are the ones the pop has to bring back.
    graphics.stroke(PackedColor{0xFF0000FFu});
    graphics.fill(PackedColor{0xFF00FF00u});
    graphics.strokeWeight(3);
    graphics.pushStyle();

    graphics.stroke(PackedColor{0x11223344u});
    graphics.noStroke();
    graphics.fill(PackedColor{0x55667788u});
    graphics.noFill();
    // Also sets the point size, which the checks after the pop rely on.
    graphics.strokeWeight(5);
    graphics.tint(255);
    graphics.strokeJoin(STROKE_JOIN_MITER);
    // Changed inside the push to show that the mode outlives the pop. The restored colours are
    // stored as floats, so the new mode does not alter them.
    graphics.colorMode(HSB, 1);
    graphics.popStyle();

    expect_rgba(graphics.stroke_color, 1, 0, 0, 1);
    EXPECT_TRUE(graphics.stroke_enabled);
    expect_rgba(graphics.fill_color, 0, 1, 0, 1);
    EXPECT_TRUE(graphics.fill_enabled);
    // The weight returns to 3 while the point size keeps the 5 that came with strokeWeight(5),
    // because only the weight is saved.
    EXPECT_FLOAT_EQ(graphics.stroke_weight, 3.0f);
    // not part of the saved style
    EXPECT_FLOAT_EQ(graphics.point_size, 5.0f);
    EXPECT_TRUE(graphics.tint_enabled);
    EXPECT_EQ(graphics.stroke_join, STROKE_JOIN_MITER);
    EXPECT_EQ(graphics.color_mode, HSB);
    EXPECT_TRUE(graphics.style_stack.empty());

    graphics.popStyle(); // empty stack: nothing
    EXPECT_FLOAT_EQ(graphics.stroke_weight, 3.0f);
}

// Pushes weights 1, 2 and 3, then expects them back as 3, 2, 1.
TEST(Style, NestedPushesUnwindInOrder) {
    TestGraphics graphics(8, 8);
    for (int weight = 1; weight <= 3; ++weight) {
        graphics.strokeWeight(static_cast<float>(weight));
        graphics.pushStyle();
    }
    // Never pushed, so the first pop has to discard it and give 3.
    graphics.strokeWeight(9);
    for (int weight = 3; weight >= 1; --weight) {
        graphics.popStyle();
        EXPECT_FLOAT_EQ(graphics.stroke_weight, static_cast<float>(weight));
    }
}

TEST(Style, StrokePropertiesReplaceNonPositiveResolutionsWithAWarning) {
    velumo_test::LogCapture log;
    TestGraphics            graphics(8, 8);
    // The join resolution of 0 is replaced while the valid cap resolution and the angle are stored
    // as given, so one bad value does not spoil the others.
    graphics.stroke_properties(0, 0.1f, 90);
    // The replacement is 20 degrees in radians.
    EXPECT_FLOAT_EQ(graphics.stroke_join_round_resolution, 0.34906584f);
    EXPECT_FLOAT_EQ(graphics.stroke_cap_round_resolution, 0.1f);
    EXPECT_FLOAT_EQ(graphics.stroke_miter_limit_angle, 90.0f);
    EXPECT_TRUE(log.contains(
        "'stroke_properties' :: round join/cap resolution must be > 0; clamping non-positive value(s)."));
    // Comparisons with NaN are false, so a plain `<= 0` test would let it through. It must still
    // end up as the default.
    graphics.stroke_properties(NAN, 0.2f, 10);
    EXPECT_FLOAT_EQ(graphics.stroke_join_round_resolution, 0.34906584f);
    EXPECT_EQ(log.warnings().size(), 1u); // NaN is replaced silently
}
