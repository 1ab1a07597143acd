// Camera and projection of a PGraphics: the default camera and perspective
// set at every frame start, look-at, frustum, ortho, perspective, the
// beginCamera/endCamera bracket and the projection of points to the screen.
//
// The projections mirror the whole y row (negated y scale and y offset) so
// that y grows downwards with (0, 0) at the top-left corner, also for
// asymmetric bounds such as ortho(0, width, 0, height). Inside the camera
// bracket the setters write stored copies and nothing is flushed; outside
// it a change first flushes, so shapes already built keep the old matrices.
#include <cmath>

#include "velumo/graphics/PGraphics.h"

namespace velumo {

namespace {

constexpr float  DEFAULT_FIELD_OF_VIEW = 1.0471976f;          // 60 degrees
constexpr float  TAN_30_DEGREES        = 0.57735026f;
constexpr double TAN_30_DEGREES_PRECISE = 0.5773502886169104; // tan(30 degrees) with pi rounded to float
// Used by the frame start only; perspective() without arguments derives its near plane from the
// surface height instead.
constexpr float  FRAME_START_NEAR      = 0.1f;

struct Vec3 {
    float x, y, z;
};
Vec3  subtract(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
float dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec3  cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
// A zero vector divides by zero and gives NaN components, so callers have to pass a vector with
// some length.
Vec3  normalize(Vec3 v) {
    const float length = std::sqrt(dot(v, v));
    return {v.x / length, v.y / length, v.z / length};
}

// Builds a right-handed view, column by column, in which the camera looks down negative z. The eye
// must differ from the center, and up must not be parallel to the line of sight, or the
// normalizations give NaN. Up need be neither unit length nor perpendicular.
Mat4 look_at(Vec3 eye, Vec3 center, Vec3 up) {
    const Vec3 f = normalize(subtract(center, eye));
    const Vec3 s = normalize(cross(f, up));
    // s and f are perpendicular unit vectors, so u has unit length without another normalization.
    const Vec3 u = cross(s, f);
    return {s.x, u.x, -f.x, 0.0f, s.y, u.y, -f.y, 0.0f, s.z, u.z, -f.z, 0.0f, -dot(s, eye), -dot(u, eye), dot(f, eye),
            1.0f};
}

// Stored by columns. The -1 puts the negated view z into the clip w, which makes the later
// division shrink distant points. After that division, depth runs from -1 at near to 1 at far, so
// the two must differ.
Mat4 perspective_matrix(float x_scale, float y_scale, float near, float far) {
    return {x_scale, 0.0f, 0.0f, 0.0f, 0.0f, -y_scale, 0.0f, 0.0f, 0.0f, 0.0f, -(far + near) / (far - near), -1.0f,
            0.0f, 0.0f, -(2.0f * far * near) / (far - near), 0.0f};
}

// The distance at which a 60 degree view exactly spans the surface height at z = 0. A height of
// 600 gives 300 / 0.57735, about 519.6.
float default_camera_z(float surface_height) {
    return static_cast<float>((static_cast<double>(surface_height) / 2.0) / TAN_30_DEGREES_PRECISE);
}

} // namespace

// Inside the bracket the view only reaches the stored copy and takes effect in endCamera;
// otherwise it becomes current at once.
void PGraphics::write_view_target(const Mat4& view) {
    if (camera_edit) {
        camera_matrix = view;
        return;
    }
    set_view_matrix(view);
}

void PGraphics::write_projection_target(const Mat4& projection) {
    if (camera_edit) {
        camera_projection_matrix = projection;
        return;
    }
    set_projection_matrix(projection);
}

void PGraphics::set_view_matrix(const Mat4& matrix) {
    if (flush_on_camera_change) flush_and_reset_model();
    view_matrix = matrix;
}

void PGraphics::set_projection_matrix(const Mat4& matrix) {
    if (flush_on_camera_change) flush_and_reset_model();
    projection_matrix = matrix;
}

void PGraphics::reset_matrices() {
    resetMatrix();
    // Must be cleared before the two calls below, or a bracket left open would send their matrices
    // to the stored copies instead of the live ones.
    camera_edit        = false;
    const float aspect = width / height;
    perspective(DEFAULT_FIELD_OF_VIEW, aspect, FRAME_START_NEAR, far_plane);
    camera();
    // Comes last, so that no change made to the flag by the calls above outlives the reset.
    model_matrix_changed = false;
}

void PGraphics::camera() {
    if (flush_on_camera_change) flush_and_reset_model();
    // Puts the eye straight in front of the middle of the surface: for 800 x 600 it is (400, 300,
    // 519.6), looking at (400, 300, 0).
    const float camera_z = default_camera_z(height);
    const Vec3  eye{width / 2.0f, height / 2.0f, camera_z};
    const Vec3  center{width / 2.0f, height / 2.0f, 0.0f};
    write_view_target(look_at(eye, center, {0.0f, 1.0f, 0.0f}));
}

void PGraphics::camera(float eye_x, float eye_y, float eye_z, float center_x, float center_y, float center_z,
                       float up_x, float up_y, float up_z) {
    write_view_target(look_at({eye_x, eye_y, eye_z}, {center_x, center_y, center_z}, {up_x, up_y, up_z}));
}

void PGraphics::frustum(float left, float right, float bottom, float top, float near, float far) {
    // The third column shifts an off-centre window into the middle. With symmetric bounds both
    // offsets are zero and the matrix has the same form as perspective_matrix. Opposite bounds
    // must differ, since each pair is a divisor.
    const Mat4 m = {2.0f * near / (right - left),
                    0.0f,
                    0.0f,
                    0.0f,
                    0.0f,
                    -(2.0f * near / (top - bottom)),
                    0.0f,
                    0.0f,
                    (right + left) / (right - left),
                    -((top + bottom) / (top - bottom)),
                    -(far + near) / (far - near),
                    -1.0f,
                    0.0f,
                    0.0f,
                    -(2.0f * far * near) / (far - near),
                    0.0f};
    write_projection_target(m);
}

// The negative near bound keeps geometry behind the eye as well. The default camera stands about
// 0.866 * height from z = 0, so that plane lies within the far bound.
void PGraphics::ortho() { ortho(-width / 2.0f, width / 2.0f, -height / 2.0f, height / 2.0f, -height, height); }

void PGraphics::ortho(float left, float right, float bottom, float top, float near, float far) {
    // The clip w stays 1, so size does not depend on distance. For ortho(0, 800, 0, 600), x = 0
    // and 800 map to -1 and 1, while y = 0 and 600 map to 1 and -1.
    const Mat4 m = {2.0f / (right - left),
                    0.0f,
                    0.0f,
                    0.0f,
                    0.0f,
                    -2.0f / (top - bottom),
                    0.0f,
                    0.0f,
                    0.0f,
                    0.0f,
                    -2.0f / (far - near),
                    0.0f,
                    -(right + left) / (right - left),
                    (top + bottom) / (top - bottom),
                    -(far + near) / (far - near),
                    1.0f};
    write_projection_target(m);
}

void PGraphics::perspective() {
    // The depth range follows the surface height: for 600 the camera distance is 519.6, giving
    // near 51.96 and far 5196.
    const float camera_z = default_camera_z(height);
    const float aspect   = width / height;
    perspective(DEFAULT_FIELD_OF_VIEW, aspect, camera_z / 10.0f, camera_z * 10.0f);
}

void PGraphics::perspective(float fovy, float aspect, float near, float far) {
    // The default field of view uses the fixed constants, so that the frame
    // start, perspective() and perspective(PI / 3, ...) agree bit for bit.
    if (fovy == DEFAULT_FIELD_OF_VIEW) {
        write_projection_target(perspective_matrix(1.0f / (aspect * TAN_30_DEGREES), 1.7320509f, near, far));
        return;
    }
    // fovy is the full vertical angle in radians, so its half goes into the tangent. The aspect
    // divides only the x scale.
    const float e = std::tan(fovy * 0.5f);
    write_projection_target(perspective_matrix(1.0f / (aspect * e), 1.0f / e, near, far));
}

// Starts the copies from the live matrices, so a matrix not set inside the bracket comes back
// unchanged. A second call before endCamera drops the edits made so far.
void PGraphics::beginCamera() {
    camera_edit              = true;
    camera_matrix            = view_matrix;
    camera_projection_matrix = projection_matrix;
}

void PGraphics::endCamera() {
    if (!camera_edit) return;
    // An endCamera without a beginCamera has already returned, so stale copies never replace the
    // live matrices.
    camera_edit = false;
    set_view_matrix(camera_matrix);
    set_projection_matrix(camera_projection_matrix);
}

void PGraphics::printCamera() { printMatrix(camera_edit ? camera_matrix : view_matrix); }

void PGraphics::printProjection() { printMatrix(camera_edit ? camera_projection_matrix : projection_matrix); }

// Applies model, view and projection in that order, then divides by the clip w. It reads the live
// matrices, so edits inside an open camera bracket do not count yet. When w is zero the
// coordinates stay undivided.
void PGraphics::screen_project(float x, float y, float z, float out[4]) const {
    Mat4 view_projection{};
    multiply_mat4(view_projection, projection_matrix, view_matrix);
    Mat4 full{};
    multiply_mat4(full, view_projection, model_matrix);
    transform_point_mat4(full, x, y, z, 1.0f, out);
    if (out[3] != 0.0f) { // a NaN counts as not zero
        out[0] /= out[3];
        out[1] /= out[3];
        out[2] /= out[3];
    }
}

float PGraphics::screenX(float x, float y, float z) {
    float p[4];
    screen_project(x, y, z, p);
    // Maps -1..1 to 0..width, so 0 falls on 400 when the width is 800.
    return (p[0] * 0.5f + 0.5f) * width;
}

float PGraphics::screenY(float x, float y, float z) {
    float p[4];
    screen_project(x, y, z, p);
    // Clip y points up while screen y points down, hence the subtraction from 1: a clip y of 1
    // gives row 0.
    return (1.0f - (p[1] * 0.5f + 0.5f)) * height;
}

float PGraphics::screenZ(float x, float y, float z) {
    float p[4];
    screen_project(x, y, z, p);
    // Depth is returned as projected, without a remap to 0..1.
    return p[2];
}

// Unlike screen_project it leaves out the model matrix, so the point must already be in world
// space. The divisions are unconditional, so the projected w has to be non-zero.
void PGraphics::world_to_screen(float x, float y, float z, float w, float& screen_x, float& screen_y) const {
    Mat4 view_projection{};
    multiply_mat4(view_projection, projection_matrix, view_matrix);
    float q[4];
    transform_point_mat4(view_projection, x, y, z, w, q);
    screen_x = (q[0] / q[3] + 1.0f) * 0.5f * width;
    screen_y = (1.0f - q[1] / q[3]) * 0.5f * height;
}

} // namespace velumo
