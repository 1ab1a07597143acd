// The global drawing functions: with a recording graphics swapped in as `g`
// every one reaches g's same-named operation with its arguments (or, for
// the few with behaviour of their own, does what it adds); with `g` null
// each stays silent and answers a neutral value, except the ones that say
// they were called too early.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "RecordingGraphics.h"
#include "support/LogCapture.h"
#include "velumo/graphics/CurrentGraphics.h"
#include "velumo/graphics/DebugText.h"
#include "velumo/graphics/GlobalColor.h"
#include "velumo/graphics/GlobalDrawing.h"
#include "velumo/graphics/GlobalImage.h"
#include "velumo/graphics/GlobalSurface.h"
#include "velumo/graphics/GlobalText.h"
#include "velumo/graphics/GlobalTransform.h"
#include "velumo/graphics/Logo.h"
#include "velumo/graphics/Vertex.h"

using velumo_test::LogCapture;
using velumo_test::RecordingGraphics;
namespace v = velumo;

namespace {

// makes `graphics` the current `g` for one scope, whatever a test does
class CurrentGraphicsScope {
public:
    // The object is not owned: g holds the bare pointer, so the graphics must outlive the scope.
    // The tests declare the graphics first and the scope after it, which makes g null again before
    // the graphics is destroyed.
    explicit CurrentGraphicsScope(v::PGraphics* graphics) { v::g = graphics; }
    // Resets to null, not to the value g had before, so these scopes must not be nested: the inner
    // one would leave the outer one without graphics. The tests that begin by asserting a null g
    // rely on this reset, which also happens when a failed ASSERT leaves a test early.
    ~CurrentGraphicsScope() { v::g = nullptr; }
};

// One row of the forwarding table. The text must match the recorder's output character for
// character, including arguments filled in by defaults.
struct ForwardCase {
    const char*           expected; // the one call g records
    std::function<void()> call;
};

// stand-ins for objects the functions only pass on
v::PImage*        some_image  = reinterpret_cast<v::PImage*>(0x1000);
// The addresses are made up and must never be dereferenced; they are only good for calls that hand
// the pointer on. They differ from one another so that a comparison can tell which one arrived.
v::PFont*         some_font   = reinterpret_cast<v::PFont*>(0x2000);
v::PShader*       some_shader = reinterpret_cast<v::PShader*>(0x3000);
v::VertexBuffer*  some_buffer = reinterpret_cast<v::VertexBuffer*>(0x4000);

// Built on first use and shared by the test with g and the test without it. That works because a
// row's lambda runs the drawing function when it is called, so it meets whatever g is at that
// moment.
const std::vector<ForwardCase>& forward_cases() {
    // The short forms pin the defaults: translate(1, 2) must record a z of 0, and endShape() must
    // record 0. Tags such as int, float and double in the tint rows show which overload was
    // reached. The background rows use a range of 255, so 51 becomes 51 / 255 = 0.2, 102 becomes
    // 0.4, and an omitted alpha becomes 1.
    static const std::vector<ForwardCase> cases = {
        // colour and style
        {"colorMode(3,100)", [] { v::colorMode(3, 100); }},
        {"colorMode(3,1,2,3)", [] { v::colorMode(3, 1, 2, 3); }},
        {"colorMode(3,1,2,3,4)", [] { v::colorMode(3, 1, 2, 3, 4); }},
        {"noFill()", [] { v::noFill(); }},
        {"noStroke()", [] { v::noStroke(); }},
        {"noTint()", [] { v::noTint(); }},
        {"fill(ff0000ff)", [] { v::fill(v::PackedColor{0xFF0000FFu}); }},
        {"stroke(80402010)", [] { v::stroke(v::PackedColor{0x80402010u}); }},
        {"tint(11223344)", [] { v::tint(v::PackedColor{0x11223344u}); }},
        {"tint(float,0.5)", [] { v::tint(0.5f); }},
        {"tint(int,7)", [] { v::tint(7); }},
        {"tint(double,0.25)", [] { v::tint(0.25); }},
        {"tint(1,2)", [] { v::tint(1.0f, 2.0f); }},
        {"tint(1,2,3)", [] { v::tint(1.0f, 2.0f, 3.0f); }},
        {"tint(1,2,3,4)", [] { v::tint(1.0f, 2.0f, 3.0f, 4.0f); }},
        {"tint_f(0.1,0.2,0.3,0.4)", [] { v::tint_f(0.1f, 0.2f, 0.3f, 0.4f); }},
        {"tint_f(0.1,0.2)", [] { v::tint_f(0.1f, 0.2f); }},
        {"fill_f(0.1,0.2,0.3,0.4)", [] { v::fill_f(0.1f, 0.2f, 0.3f, 0.4f); }},
        {"fill_f(0.1,0.2)", [] { v::fill_f(0.1f, 0.2f); }},
        {"fill_f(0.3,1)", [] { v::fill_f(0.3f); }},
        {"stroke_f(0.1,0.2,0.3,0.4)", [] { v::stroke_f(0.1f, 0.2f, 0.3f, 0.4f); }},
        {"stroke_f(0.1,0.2)", [] { v::stroke_f(0.1f, 0.2f); }},
        {"stroke_f(0.3,1)", [] { v::stroke_f(0.3f); }},
        {"background(aabbccdd)", [] { v::background(v::PackedColor{0xAABBCCDDu}); }},
        {"background(ptr)", [] { v::background(some_image); }},
        {"background_f(0.1,0.2,0.3,0.4)", [] { v::background_f(0.1f, 0.2f, 0.3f, 0.4f); }},
        {"background_f(0.6)", [] { v::background_f(0.6f); }},
        // the colour-mode background forms end in g's background_f
        {"background_f(0.2,0.2,0.2,1)", [] { v::background(51); }},
        {"background_f(0.2,0.2,0.2,1)", [] { v::background(51.0f); }},
        {"background_f(0.2,0.2,0.2,1)", [] { v::background(51.0); }},
        {"background_f(0.2,0.2,0.2,0.4)", [] { v::background(51.0f, 102.0f); }},
        {"background_f(0.2,0.4,0.6,1)", [] { v::background(51.0f, 102.0f, 153.0f); }},
        {"background_f(0.2,0.4,0.6,0.8)", [] { v::background(51.0f, 102.0f, 153.0f, 204.0f); }},
        {"strokeWeight(2.5)", [] { v::strokeWeight(2.5f); }},
        {"strokeJoin(51)", [] { v::strokeJoin(51); }},
        {"strokeCap(65)", [] { v::strokeCap(65); }},
        {"pushStyle()", [] { v::pushStyle(); }},
        {"popStyle()", [] { v::popStyle(); }},
        {"pointSize(4)", [] { v::pointSize(4.0f); }},
        // shapes and primitives
        {"beginShape(22)", [] { v::beginShape(); }},
        {"beginShape(17)", [] { v::beginShape(v::TRIANGLES); }},
        {"endShape(0)", [] { v::endShape(); }},
        {"endShape(1)", [] { v::endShape(true); }},
        {"vertex(1,2,0)", [] { v::vertex(1, 2); }},
        {"vertex(1,2,3)", [] { v::vertex(1, 2, 3); }},
        {"vertex(1,2,3,4,5)", [] { v::vertex(1, 2, 3, 4, 5); }},
        {"vertex(1,2,uv,3,4)", [] { v::vertex(1, 2, 3, 4); }},
        {"vertex(record,6,7)", [] {
             // Only x and y are set, because the expected text shows just these two after the word
             // "record". That word separates this overload from the ones taking loose coordinates.
             v::Vertex record;
             record.position[0] = 6;
             record.position[1] = 7;
             v::vertex(record);
         }},
        {"bezierVertex(1,2,3,4,5,6)", [] { v::bezierVertex(1, 2, 3, 4, 5, 6); }},
        {"bezierVertex(1,2,3,4,5,6,7,8,9)", [] { v::bezierVertex(1, 2, 3, 4, 5, 6, 7, 8, 9); }},
        {"curveVertex(1,2)", [] { v::curveVertex(1, 2); }},
        {"curveVertex(1,2,3)", [] { v::curveVertex(1, 2, 3); }},
        {"normal(1,2,3,0)", [] { v::normal(1, 2, 3); }},
        {"normal(1,2,3,4)", [] { v::normal(1, 2, 3, 4); }},
        {"texture(ptr)", [] { v::texture(some_image); }},
        {"mesh(ptr)", [] { v::mesh(some_buffer); }},
        {"flush()", [] { v::flush(); }},
        {"arc(33,1,2,3,4,5,6)", [] { v::arc(33, 1, 2, 3, 4, 5, 6); }},
        {"circle(1,2,3)", [] { v::circle(1, 2, 3); }},
        {"ellipse(1,2,3,4)", [] { v::ellipse(1, 2, 3, 4); }},
        {"line(1,2,3,4)", [] { v::line(1, 2, 3, 4); }},
        {"line(1,2,3,4,5,6)", [] { v::line(1, 2, 3, 4, 5, 6); }},
        {"point(1,2,0)", [] { v::point(1, 2); }},
        {"point(1,2,3)", [] { v::point(1, 2, 3); }},
        {"quad(1,2,3,4,5,6,7,8,9,10,11,12)", [] { v::quad(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12); }},
        {"rect(1,2,3,4)", [] { v::rect(1, 2, 3, 4); }},
        {"square(1,2,3)", [] { v::square(1, 2, 3); }},
        {"triangle(1,2,3,4,5,6)", [] { v::triangle(1, 2, 3, 4, 5, 6); }},
        {"triangle(1,2,3,4,5,6,7,8,9)", [] { v::triangle(1, 2, 3, 4, 5, 6, 7, 8, 9); }},
        {"image(ptr,1,2)", [] { v::image(some_image, 1, 2); }},
        {"image(ptr,1,2,3,4)", [] { v::image(some_image, 1, 2, 3, 4); }},
        {"bezier(1,2,3,4,5,6,7,8)", [] { v::bezier(1, 2, 3, 4, 5, 6, 7, 8); }},
        {"bezier(1,2,3,4,5,6,7,8,9,10,11,12)", [] { v::bezier(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12); }},
        {"bezierDetail(12)", [] { v::bezierDetail(12); }},
        {"curve(1,2,3,4,5,6,7,8)", [] { v::curve(1, 2, 3, 4, 5, 6, 7, 8); }},
        {"curve(1,2,3,4,5,6,7,8,9,10,11,12)", [] { v::curve(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12); }},
        {"curveDetail(13)", [] { v::curveDetail(13); }},
        {"curveTightness(0.5)", [] { v::curveTightness(0.5f); }},
        {"ellipseDetail(14)", [] { v::ellipseDetail(14); }},
        {"box(2)", [] { v::box(2); }},
        {"box(1,2,3)", [] { v::box(1, 2, 3); }},
        {"sphere(2)", [] { v::sphere(2); }},
        {"sphere(1,2,3)", [] { v::sphere(1, 2, 3); }},
        {"sphereDetail(8)", [] { v::sphereDetail(8); }},
        {"sphereDetail(8,9)", [] { v::sphereDetail(8, 9); }},
        {"rectMode(0)", [] { v::rectMode(v::CENTER); }},
        {"imageMode(33)", [] { v::imageMode(33); }},
        {"ellipseMode(34)", [] { v::ellipseMode(34); }},
        {"shapeMode(33)", [] { v::shapeMode(33); }},
        {"blendMode(131)", [] { v::blendMode(131); }},
        // transforms
        {"pushMatrix()", [] { v::pushMatrix(); }},
        {"popMatrix()", [] { v::popMatrix(); }},
        {"resetMatrix()", [] { v::resetMatrix(); }},
        {"printMatrix()", [] { v::printMatrix(); }},
        {"translate(1,2,0)", [] { v::translate(1, 2); }},
        {"translate(1,2,3)", [] { v::translate(1, 2, 3); }},
        {"rotate(0.5)", [] { v::rotate(0.5f); }},
        {"rotate(0.5,1,2,3)", [] { v::rotate(0.5f, 1, 2, 3); }},
        {"rotateX(0.5)", [] { v::rotateX(0.5f); }},
        {"rotateY(0.5)", [] { v::rotateY(0.5f); }},
        {"rotateZ(0.5)", [] { v::rotateZ(0.5f); }},
        {"scale(2)", [] { v::scale(2); }},
        {"scale(2,3)", [] { v::scale(2, 3); }},
        {"scale(2,3,4)", [] { v::scale(2, 3, 4); }},
        // camera, projection and lights
        {"beginCamera()", [] { v::beginCamera(); }},
        {"endCamera()", [] { v::endCamera(); }},
        {"camera()", [] { v::camera(); }},
        {"camera(1,2,3,4,5,6,7,8,9)", [] { v::camera(1, 2, 3, 4, 5, 6, 7, 8, 9); }},
        {"frustum(1,2,3,4,5,6)", [] { v::frustum(1, 2, 3, 4, 5, 6); }},
        {"ortho()", [] { v::ortho(); }},
        {"ortho(1,2,3,4,5,6)", [] { v::ortho(1, 2, 3, 4, 5, 6); }},
        {"perspective()", [] { v::perspective(); }},
        {"perspective(1,2,3,4)", [] { v::perspective(1, 2, 3, 4); }},
        {"printCamera()", [] { v::printCamera(); }},
        {"printProjection()", [] { v::printProjection(); }},
        {"lights()", [] { v::lights(); }},
        {"noLights()", [] { v::noLights(); }},
        {"ambientLight(1,2,3,0,0,0)", [] { v::ambientLight(1, 2, 3); }},
        {"ambientLight(1,2,3,4,5,6)", [] { v::ambientLight(1, 2, 3, 4, 5, 6); }},
        {"directionalLight(1,2,3,4,5,6)", [] { v::directionalLight(1, 2, 3, 4, 5, 6); }},
        {"pointLight(1,2,3,4,5,6)", [] { v::pointLight(1, 2, 3, 4, 5, 6); }},
        {"spotLight(1,2,3,4,5,6,7,8,9,10,11)", [] { v::spotLight(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11); }},
        {"lightFalloff(1,2,3)", [] { v::lightFalloff(1, 2, 3); }},
        {"lightSpecular(1,2,3)", [] { v::lightSpecular(1, 2, 3); }},
        {"ambient(1,2,3)", [] { v::ambient(1, 2, 3); }},
        {"specular(1,2,3)", [] { v::specular(1, 2, 3); }},
        {"emissive(1,2,3)", [] { v::emissive(1, 2, 3); }},
        {"shininess(5)", [] { v::shininess(5); }},
        // text
        {"textFont(ptr)", [] { v::textFont(some_font); }},
        {"textSize(18)", [] { v::textSize(18); }},
        {"textAlign(3,101)", [] { v::textAlign(3, 101); }},
        {"textLeading(20)", [] { v::textLeading(20); }},
        {"text(hello,1,2,0)", [] { v::text(std::string("hello"), 1, 2); }},
        {"text(hello,1,2,3)", [] { v::text(std::string("hello"), 1, 2, 3); }},
        // the point form with a C string goes to g's string form
        {"text(hi,1,2,3)", [] { v::text("hi", 1, 2, 3); }},
        {"text(box,wrap me,1,2,30,40,0)", [] { v::text("wrap me", 1, 2, 30, 40); }},
        {"text(box,wrap me,1,2,30,40,5)", [] { v::text("wrap me", 1, 2, 30, 40, 5); }},
        {"text(42,1,2,0)", [] { v::text(42, 1, 2); }},
        {"text(2.5,1,2,3)", [] { v::text(2.5f, 1, 2, 3); }},
        {"text_builtin(abc,1,2)", [] { v::text_builtin("abc", 1, 2); }},
        // shaders and surface
        {"shader(ptr)", [] { v::shader(some_shader); }},
        {"resetShader()", [] { v::resetShader(); }},
        {"texture_filter(193)", [] { v::texture_filter(193); }},
        {"texture_wrap(209)", [] { v::texture_wrap(209); }},
        {"pixelDensity(2)", [] { v::pixelDensity(2); }},
    };
    return cases;
}

// the image-part functions: the same with g, a tagged error without
struct ImageCase {
    // The full recorded call, compared only when a graphics is current.
    const char*           expected;
    // Kept apart from the expected text because the error quotes the bare function name, and
    // several overloads share one name.
    const char*           name; // as the error names it
    std::function<void()> call;
};

// The copy and blend forms without an image argument must reach g with a null source, hence "null"
// where the others show "ptr". The get row deletes its result because the caller owns the returned
// image; without g the result is null and the delete does nothing.
const std::vector<ImageCase>& image_cases() {
    static const std::vector<ImageCase> cases = {
        {"copy(ptr,1,2,3,4,5,6,7,8)", "copy", [] { v::copy(some_image, 1, 2, 3, 4, 5, 6, 7, 8); }},
        {"copy(null,1,2,3,4,5,6,7,8)", "copy", [] { v::copy(1, 2, 3, 4, 5, 6, 7, 8); }},
        {"blend(ptr,1,2,3,4,5,6,7,8,131)", "blend", [] { v::blend(some_image, 1, 2, 3, 4, 5, 6, 7, 8, 131); }},
        {"blend(null,1,2,3,4,5,6,7,8,131)", "blend", [] { v::blend(1, 2, 3, 4, 5, 6, 7, 8, 131); }},
        {"filter(12)", "filter", [] { v::filter(12); }},
        {"filter(12,0.5)", "filter", [] { v::filter(12, 0.5f); }},
        {"mask(ptr)", "mask", [] { v::mask(some_image); }},
        {"mask(values,3)", "mask", [] { v::mask(std::vector<v::PackedColor>{1, 2, 3}); }},
        {"set(4,5,ptr)", "set", [] { v::set(4, 5, some_image); }},
        {"get(1,2,3,4)", "get", [] { delete v::get(1, 2, 3, 4); }},
    };
    return cases;
}

// functions with an answer: what g answered, and 0 without g
struct QueryCase {
    // Only the part before the bracket is compared, so the arguments written here serve as a label
    // in failure messages.
    const char*            expected;
    // What the recorder is expected to answer for this query. No row may use 0 here, or the answer
    // with g could not be told from the one without it.
    float                  answer;
    std::function<float()> call;
};

// Some answers repeat, for example 7.5 for both modelY and screenY. The value alone would not
// reveal a call to the wrong operation, so the test also compares the recorded name.
const std::vector<QueryCase>& query_cases() {
    static const std::vector<QueryCase> cases = {
        {"modelX()", 6.5f, [] { return v::modelX(1, 2, 3); }},
        {"modelY()", 7.5f, [] { return v::modelY(1, 2, 3); }},
        {"modelZ()", 8.5f, [] { return v::modelZ(1, 2, 3); }},
        {"screenX()", 9.5f, [] { return v::screenX(1, 2, 3); }},
        {"screenY()", 7.5f, [] { return v::screenY(1, 2); }},
        {"screenZ()", 8.5f, [] { return v::screenZ(1, 2); }},
        {"textAscent()", 1.25f, [] { return v::textAscent(); }},
        {"textDescent()", 2.25f, [] { return v::textDescent(); }},
        {"textCapHeight()", 3.25f, [] { return v::textCapHeight(); }},
        {"textWidth(abc)", 7.5f, [] { return v::textWidth(std::string("abc")); }},
        {"textWidth(x)", 7.5f, [] { return v::textWidth('x'); }},
        {"pixelDensity()", 3.0f, [] { return static_cast<float>(v::pixelDensity()); }},
    };
    return cases;
}

} // namespace

// Walks all three tables against one recorder. A row passes only if its function causes exactly
// one call on g, so a forwarder that calls twice, or not at all, fails as well as one that mixes
// up its arguments.
TEST(GlobalDrawingFunctions, EachForwarderReachesGWithItsArguments) {
    RecordingGraphics    graphics;
    CurrentGraphicsScope scope(&graphics);
    for (const ForwardCase& c : forward_cases()) {
        // The recorder is reused, so its list is emptied before the call; otherwise the calls of
        // earlier rows would still be in it.
        graphics.calls.clear();
        c.call();
        // Compares the whole list with a list of one. The expected text is streamed as well, to
        // name the row at fault.
        EXPECT_EQ(graphics.calls, std::vector<std::string>{c.expected}) << c.expected;
    }
    for (const ImageCase& c : image_cases()) {
        graphics.calls.clear();
        c.call();
        EXPECT_EQ(graphics.calls, std::vector<std::string>{c.expected}) << c.expected;
    }
    for (const QueryCase& c : query_cases()) {
        graphics.calls.clear();
        EXPECT_FLOAT_EQ(c.call(), c.answer) << c.expected;
        // the recorder keeps names only for queries; the arguments show in the answer
        ASSERT_EQ(graphics.calls.size(), 1u) << c.expected;
        // Cuts both texts at their first bracket, so "textWidth(abc)" is compared as "textWidth".
        // Reading element 0 is allowed because the ASSERT before it has established that there is
        // exactly one call.
        EXPECT_EQ(graphics.calls[0].substr(0, graphics.calls[0].find('(')),
                  std::string(c.expected).substr(0, std::string(c.expected).find('(')));
    }
}

// The forwarding table sees only the word "ptr" for a non-null pointer, so it could not notice a
// wrong object. This test compares the addresses themselves.
TEST(GlobalDrawingFunctions, PointerArgumentsArriveUnchanged) {
    RecordingGraphics    graphics;
    CurrentGraphicsScope scope(&graphics);
    const struct {
        // A void pointer lets images, fonts, shaders and buffers stand in one table.
        const void*           pointer;
        std::function<void()> call;
    } cases[] = {
        {some_image, [] { v::image(some_image, 0, 0); }},   {some_font, [] { v::textFont(some_font); }},
        {some_shader, [] { v::shader(some_shader); }},      {some_buffer, [] { v::mesh(some_buffer); }},
        {some_image, [] { v::copy(some_image, 0, 0, 1, 1, 0, 0, 1, 1); }},
    };
    for (const auto& c : cases) {
        // Cleared each time because some_image occurs in more than one row: a value left over from
        // an earlier row could otherwise pass for a fresh one.
        graphics.last_pointer = nullptr;
        c.call();
        EXPECT_EQ(graphics.last_pointer, c.pointer);
    }
}

// Runs the same tables with g null. The log capture spans the whole test, so a single problem
// reported by any of these functions makes the last check fail.
TEST(GlobalDrawingFunctions, WithoutGraphicsTheForwardersDoNothingSilently) {
    ASSERT_FALSE(v::g);
    LogCapture log;
    for (const ForwardCase& c : forward_cases()) {
        // With a start position of 0, rfind can match only at the very beginning, which makes this
        // a prefix test. It leaves out the row that sets the density, since that call logs an
        // error when g is null.
        if (std::string(c.expected).rfind("pixelDensity", 0) == 0) continue; // reports itself, below
        c.call();
    }
    // The density query stays in this loop: unlike the setter, it answers 0 without logging.
    for (const QueryCase& c : query_cases()) EXPECT_EQ(c.call(), 0.0f) << c.expected;
    // The cast selects the C string form, so a null text and a null g are met in the same call.
    v::text(static_cast<const char*>(nullptr), 1, 2);
    v::logo(0, 0, 4);
    v::debug_text_begin(0, 0);
    v::debug_text("a", "b");
    v::debug_text_draw();
    // The streamed part is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(log.problems().empty()) << log.problems().front();
}

TEST(GlobalDrawingFunctions, WithoutGraphicsTheImagePartFunctionsReportTheirName) {
    ASSERT_FALSE(v::g);
    for (const ImageCase& c : image_cases()) {
        // A new capture for each row, so that the count of one error belongs to this call alone.
        LogCapture log;
        c.call();
        // Must be an ASSERT: the next check reads element 0, which would not exist if nothing had
        // been logged.
        ASSERT_EQ(log.errors().size(), 1u) << c.expected;
        // For the copy rows the text searched for is "'copy' :: graphics is null.". It may stand
        // anywhere in the message, so a tag in front of it does not matter.
        EXPECT_NE(log.errors()[0].find(std::string("'") + c.name + "' :: graphics is null."), std::string::npos)
            << log.errors()[0];
    }
    LogCapture log;
    // The null answer is what makes the delete in the get row of the table harmless here.
    EXPECT_EQ(v::get(0, 0, 2, 2), nullptr);
}

// Ownership of the returned image passes to the caller, who has to delete it; the unique_ptr takes
// over that duty.
TEST(GlobalDrawingFunctions, RegionGetHandsOverTheNewImage) {
    RecordingGraphics graphics;
    // Must be set before the call to get, since this is the image the recorder answers with. Its
    // sides differ, 3 and 2, so that swapped width and height would show.
    graphics.region_answer = v::PImage(3, 2);
    CurrentGraphicsScope           scope(&graphics);
    std::unique_ptr<v::PImage> region(v::get(0, 0, 3, 2));
    ASSERT_NE(region, nullptr);
    EXPECT_EQ(region->width, 3.0f);
    EXPECT_EQ(region->height, 2.0f);
}

TEST(GlobalDrawingFunctions, TooEarlyCallsSayWhatTheyNeed) {
    ASSERT_FALSE(v::g);
    {
        LogCapture log;
        // This is the setter. It needs a graphics to store the value in and therefore complains,
        // whereas the query of the same name quietly answers 0.
        v::pixelDensity(2);
        ASSERT_EQ(log.errors().size(), 1u);
        EXPECT_NE(log.errors()[0].find("`pixelDensity` is only available after `settings()` has finished"),
                  std::string::npos);
    }
    // Covers both families of overloads, C strings and std::string, since each has to guard
    // against a null g by itself or through shared code.
    const std::function<v::PShader*()> loads[] = {
        [] { return v::loadShader("void main(){}", "void main(){}"); },
        [] { return v::loadShader(std::string("a"), std::string("b"), std::string("c")); },
    };
    for (const auto& load : loads) {
        LogCapture log;
        // The caller gets null in addition to the logged error, so a sketch that loads too early
        // can test the result.
        EXPECT_EQ(load(), nullptr);
        ASSERT_EQ(log.errors().size(), 1u);
        EXPECT_NE(log.errors()[0].find("`loadShader` is only available after `settings()` has finished"),
                  std::string::npos);
    }
}

// The argument type decides the treatment: C string sources are bodies that get the header,
// std::string sources are taken as complete.
TEST(GlobalDrawingFunctions, LoadShaderPutsTheVersionHeaderInFrontOfEachGivenSource) {
    RecordingGraphics graphics;
    graphics.shader_answer = some_shader;
    CurrentGraphicsScope scope(&graphics);
    // Made of 17 characters of version text, a line feed, eight spaces and a last line feed: 17 +
    // 1 + 8 + 1 = 27. The spaces are part of the expected text, so tidying them away breaks the
    // comparisons. In GLSL the version directive has to come before any other code, which is why
    // the header goes in front.
    const std::string    header = "#version 330 core\n        \n";
    ASSERT_EQ(header.size(), 27u); // the 26-character header and one line feed

    EXPECT_EQ(v::loadShader("vert body", "frag body"), some_shader);
    // The recorder stores the sources by stage: index 0 is the vertex source, 1 the fragment
    // source and 2 the geometry source.
    EXPECT_EQ(graphics.shader_sources[0], header + "vert body");
    EXPECT_EQ(graphics.shader_sources[1], header + "frag body");
    EXPECT_EQ(graphics.shader_sources[2], ""); // no geometry stage

    v::loadShader("v", "", "geo");
    EXPECT_EQ(graphics.shader_sources[1], "");
    EXPECT_EQ(graphics.shader_sources[2], header + "geo");

    // complete sources pass untouched
    v::loadShader(std::string("#version 410\nv"), std::string("f"), std::string("g"));
    EXPECT_EQ(graphics.shader_sources[0], "#version 410\nv");
    // "f" has no version line of its own and still gets none, so the std::string form does not
    // inspect the text to decide.
    EXPECT_EQ(graphics.shader_sources[1], "f");
    EXPECT_EQ(graphics.shader_sources[2], "g");
}

// These setters are judged by the colours left in g, not by the recorded calls.
TEST(GlobalDrawingFunctions, ColourModeSettersChangeTheStateOfG) {
    RecordingGraphics    graphics;
    CurrentGraphicsScope scope(&graphics);
    // Channels are divided by 255, so 51, 102, 153 and 204 give 0.2, 0.4, 0.6 and 0.8. One value
    // means grey, two mean grey and alpha, three mean red, green and blue, four add alpha; without
    // an alpha it is 1. Fill and stroke get different colours in each row, so writing to the wrong
    // one is noticed.
    const struct {
        std::function<void()> call;
        v::ColorRGBA          fill;
        v::ColorRGBA          stroke;
    } cases[] = {
        {[] { v::fill(51); v::stroke(102); }, {0.2f, 0.2f, 0.2f, 1.0f}, {0.4f, 0.4f, 0.4f, 1.0f}},
        {[] { v::fill(51.0f); v::stroke(102.0); }, {0.2f, 0.2f, 0.2f, 1.0f}, {0.4f, 0.4f, 0.4f, 1.0f}},
        {[] { v::fill(51.0f, 102.0f); v::stroke(102.0f, 51.0f); },
         {0.2f, 0.2f, 0.2f, 0.4f}, {0.4f, 0.4f, 0.4f, 0.2f}},
        {[] { v::fill(51.0f, 102.0f, 153.0f); v::stroke(153.0f, 102.0f, 51.0f); },
         {0.2f, 0.4f, 0.6f, 1.0f}, {0.6f, 0.4f, 0.2f, 1.0f}},
        {[] { v::fill(51.0f, 102.0f, 153.0f, 204.0f); v::stroke(204.0f, 153.0f, 102.0f, 51.0f); },
         {0.2f, 0.4f, 0.6f, 0.8f}, {0.8f, 0.6f, 0.4f, 0.2f}},
    };
    for (const auto& c : cases) {
        c.call();
        // The index runs over red, green, blue and alpha, and is printed to name the channel that
        // differs.
        for (int i = 0; i < 4; ++i) {
            EXPECT_FLOAT_EQ(graphics.fill_color[i], c.fill[i]) << i;
            EXPECT_FLOAT_EQ(graphics.stroke_color[i], c.stroke[i]) << i;
        }
    }
    // Three different values, so that a swap among join, cap and miter limit cannot go unseen.
    v::stroke_properties(3.0f, 4.0f, 5.0f);
    EXPECT_EQ(graphics.stroke_join_round_resolution, 3.0f);
    EXPECT_EQ(graphics.stroke_cap_round_resolution, 4.0f);
    EXPECT_EQ(graphics.stroke_miter_limit_angle, 5.0f);
}

TEST(GlobalDrawingFunctions, ColourValuesFollowTheColourModeOfG) {
    RecordingGraphics    graphics;
    CurrentGraphicsScope scope(&graphics);
    // Sets the top of all four ranges to 1, so 1.0 now means a full channel where 255 would
    // otherwise be needed.
    graphics.color_max = {1.0f, 1.0f, 1.0f, 1.0f};
    // Shows the packing order: alpha sits in the highest byte and red in the lowest, so opaque red
    // is FF 00 00 FF.
    EXPECT_EQ(v::color(1.0, 0.0, 0.0), 0xFF0000FFu);
    EXPECT_EQ(v::color(0.5f), graphics.color(0.5f));
    EXPECT_EQ(v::color(0.5, 0.25), graphics.color(0.5f, 0.25f));
    EXPECT_EQ(v::color(0.2, 0.4, 0.6, 0.8), graphics.color(0.2f, 0.4f, 0.6f, 0.8f));
    // one floating channel is enough for the colour mode; ints alone are bytes
    EXPECT_EQ(v::color(0.2, 0.4, 0.6, 1), graphics.color(0.2f, 0.4f, 0.6f, 1.0f));
    EXPECT_EQ(v::color(1, 0.0f), graphics.color(1.0f, 0.0f));
    // With ints alone the colour mode is ignored: 1 is one step out of 255, although the range of
    // g ends at 1 here. Writing 1.0 instead would give full red.
    EXPECT_EQ(v::color(1, 0, 0), v::color_pack_bytes(1, 0, 0, 255));
    // An alpha byte of 51 is read back as 51 / 255 = 0.2, because the extractors scale to the same
    // range of 1.
    const v::PackedColor c = v::color_pack_bytes(255, 0, 0, 51);
    EXPECT_FLOAT_EQ(v::red(c), 1.0f);
    EXPECT_FLOAT_EQ(v::green(c), 0.0f);
    EXPECT_FLOAT_EQ(v::alpha(c), 0.2f);
    // Pure blue lies at 240 degrees of 360; scaled to a range of 1 this is about 0.667.
    EXPECT_FLOAT_EQ(v::hue(v::color_pack_bytes(0, 0, 255, 255)), 240.0f / 360.0f);
    EXPECT_FLOAT_EQ(v::saturation(v::color_pack_bytes(255, 255, 255, 255)), 0.0f);
    EXPECT_FLOAT_EQ(v::brightness(v::color_pack_bytes(0, 0, 255, 255)), 1.0f);
    EXPECT_FLOAT_EQ(v::blue(v::color_pack_bytes(0, 0, 255, 255)), 1.0f);
}

TEST(GlobalDrawingFunctions, ColourValuesWithoutGraphics) {
    ASSERT_FALSE(v::g);
    // the float forms count in bytes then; the byte forms of core answer the same
    EXPECT_EQ(v::color(255.0, 0.0, 0.0), 0xFF0000FFu);
    EXPECT_EQ(v::color(255, 0, 0), 0xFF0000FFu);
    // 128 is hex 80, repeated in the three colour bytes, with full alpha FF on top.
    EXPECT_EQ(v::color(128.0), 0xFF808080u);
    // The second value is the alpha: 64 is hex 40 and lands in the highest byte.
    EXPECT_EQ(v::color(128.0, 64.0), 0x40808080u);
    EXPECT_EQ(v::color(10.0, 20.0, 30.0, 40.0), v::color_pack_bytes(10, 20, 30, 40));
    // The color_f forms take channels from 0 to 1 with or without g, unlike the float forms of
    // color above.
    EXPECT_EQ(v::color_f(1.0f, 0.0f, 0.0f, 1.0f), 0xFF0000FFu);
    EXPECT_EQ(v::color_f(0.5f, 1.0f), v::color_pack(0.5f, 0.5f, 0.5f, 1.0f));
    // Must agree with the static member of PGraphics, which needs no object and so works while g
    // is null.
    EXPECT_EQ(v::lerpColor(0xFF000000u, 0xFF0000FEu, 0.5f), v::PGraphics::lerpColor(0xFF000000u, 0xFF0000FEu, 0.5f));

    // The warning is given once and then held back, so it has to be rearmed first. Otherwise an
    // extractor called without g earlier in the same run could already have used it up, and the
    // count below would be 0.
    v::reset_color_extractor_warning();
    LogCapture log;
    const v::PackedColor c = 0xFFFFFFFFu;
    // White has a full red channel, so 0 here can only be the neutral answer and not a value read
    // from the colour.
    EXPECT_EQ(v::red(c), 0.0f);
    ASSERT_EQ(log.warnings().size(), 1u);
    EXPECT_NE(log.warnings()[0].find("graphics functions called before graphics system was initialized."),
              std::string::npos);
    // one warning for all seven
    EXPECT_EQ(v::blue(c), 0.0f);
    // Adds up the other five extractors to call each once; the warning count after it must still
    // be 1.
    EXPECT_EQ(v::green(c) + v::alpha(c) + v::hue(c) + v::saturation(c) + v::brightness(c), 0.0f);
    EXPECT_EQ(log.warnings().size(), 1u);
}

TEST(GlobalDrawingFunctions, RenderOptionsAreFieldsOfG) {
    ASSERT_FALSE(v::g);
    // Without g the getters fall back to fixed defaults, so they can be called at any time.
    EXPECT_EQ(v::get_point_render_mode(), v::POINT_RENDER_MODE_TRIANGULATE);
    EXPECT_EQ(v::get_stroke_render_mode(), v::STROKE_RENDER_MODE_TRIANGULATE_2D);
    EXPECT_EQ(v::get_shape_render_order(), v::SHAPE_RENDER_ORDER_SUBMISSION);
    v::set_point_render_mode(99); // nothing to write to

    RecordingGraphics    graphics;
    CurrentGraphicsScope scope(&graphics);
    v::set_point_render_mode(98);
    v::set_stroke_render_mode(83);
    v::set_shape_render_order(146);
    // Reads the fields directly first; the getters are checked afterwards. A setter and getter
    // that agreed on some storage outside g would fail here.
    EXPECT_EQ(graphics.point_render_mode, 98);
    EXPECT_EQ(graphics.stroke_render_mode, 83);
    EXPECT_EQ(graphics.shape_render_order, 146);
    EXPECT_EQ(v::get_point_render_mode(), 98);
    EXPECT_EQ(v::get_stroke_render_mode(), 83);
    EXPECT_EQ(v::get_shape_render_order(), 146);
}

// Here g is present, so the silence has to come from the check on the text itself. Both the point
// form and the box form are tried.
TEST(GlobalDrawingFunctions, NullTextDrawsNothing) {
    RecordingGraphics    graphics;
    CurrentGraphicsScope scope(&graphics);
    v::text(static_cast<const char*>(nullptr), 1, 2);
    v::text(static_cast<const char*>(nullptr), 1, 2, 30, 40);
    EXPECT_TRUE(graphics.calls.empty());
}

TEST(GlobalDrawingFunctions, DebugLinesLineUpTheirSeparators) {
    RecordingGraphics    graphics;
    CurrentGraphicsScope scope(&graphics);
    v::debug_text_begin(5, 20);
    // Names are padded to the longest one: "abc" gets two spaces to match the five letters of
    // "abcde", then " : " follows. The width is known only after the last line has been added, so
    // nothing can be drawn before debug_text_draw.
    v::debug_text("abc", "1");
    v::debug_text("abcde", "two");
    v::debug_text_draw();
    // Lines keep the order in which they were added. The first is drawn at the given y of 20 and
    // the next 10 lower, at 30, while x stays at 5.
    EXPECT_EQ(graphics.calls, (std::vector<std::string>{"text_builtin(abc   : 1,5,20)",
                                                         "text_builtin(abcde : two,5,30)"}));
    // begin empties the list
    graphics.calls.clear();
    v::debug_text_begin(0, 0);
    v::debug_text_draw();
    EXPECT_TRUE(graphics.calls.empty());
}

TEST(GlobalDrawingFunctions, LogoDrawsOneRectPerDot) {
    RecordingGraphics    graphics;
    CurrentGraphicsScope scope(&graphics);
    v::logo(10, 20, 2);
    // V's top row has its outer dots; every dot is a size x size square on the letter grid
    ASSERT_FALSE(graphics.calls.empty());
    // The first dot sits exactly at the given position, so x and y name the top left corner of the
    // logo.
    EXPECT_EQ(graphics.calls[0], "rect(10,20,2,2)");
    // The other outer dot is in the fifth column: 10 + 4 x 2 = 18. This also fixes the drawing
    // order, since the dots of a row come from left to right.
    EXPECT_EQ(graphics.calls[1], "rect(18,20,2,2)");
    for (const std::string& call : graphics.calls) EXPECT_EQ(call.rfind("rect(", 0), 0u) << call;
    // the sixth letter starts 5 x 6 x size to the right: O's top row is its middle three dots
    const std::string o_top = "rect(" + std::to_string(10 + 60 + 2) + ",20,2,2)";
    // The text built above is "rect(72,20,2,2)": 10 for the position, 60 for five letters and 2
    // for the empty first column. It is searched for, not indexed, because its place in the list
    // depends on how many dots the earlier letters have.
    EXPECT_NE(std::find(graphics.calls.begin(), graphics.calls.end(), o_top), graphics.calls.end());
    // nothing left of the position or above it
    for (const std::string& call : graphics.calls) {
        // Skips the five characters of "rect("; stof then stops at the comma, so only x is read.
        const float x = std::stof(call.substr(5));
        const float y = std::stof(call.substr(call.find(',') + 1));
        EXPECT_GE(x, 10.0f);
        EXPECT_GE(y, 20.0f);
        // Six letters of six columns, each 2 wide, make 72, so x stays below 82. Seven rows of 2
        // make 14, so y stays below 34.
        EXPECT_LT(x, 10.0f + 6 * 6 * 2);
        EXPECT_LT(y, 20.0f + 7 * 2);
    }
}
