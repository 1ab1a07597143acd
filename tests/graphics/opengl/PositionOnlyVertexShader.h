// The vertex stage of the GL tests' own shader programs: the position alone,
// through the canvas's model, view and projection matrices, so that a test's
// fragment stage decides every colour.
#pragma once

inline constexpr const char* POSITION_ONLY_VERTEX_SHADER = R"(
layout(location = 0) in vec4 a_position;
uniform mat4 u_model_matrix;
uniform mat4 u_view_matrix;
uniform mat4 u_projection_matrix;
void main() { gl_Position = u_projection_matrix * u_view_matrix * u_model_matrix * a_position; }
)";
