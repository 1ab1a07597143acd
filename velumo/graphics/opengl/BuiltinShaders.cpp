/*
 * Supplies the GLSL text for each drawing role, plus two programs outside the role list: one for
 * instanced outlines and one that copies a texture over the whole viewport. Bodies are joined at
 * compile time from shared macros for vertex inputs, lighting and line expansion, so an edit to a
 * macro changes several programs. A caller picks a set of vertex, fragment and optional geometry
 * bodies, then passes each through with_glsl_header, because no body carries a version line.
 * Stages are linked by the names of their variables, so a vertex body and the fragment bodies
 * paired with it must change together.
 */
#include "velumo/graphics/opengl/BuiltinShaders.h"

namespace velumo {

namespace {

// ---- shared sources ---------------------------------------------------------------

#define VERTEX_STREAM_INPUTS                                                     \
    "layout(location = 0) in vec4 a_position;\n"                                 \
    "layout(location = 1) in vec4 a_normal;\n"                                   \
    "layout(location = 2) in vec4 a_color;\n"                                    \
    "layout(location = 3) in vec3 a_tex_coord;\n"                                \
    "layout(location = 4) in uint a_transform_id;\n"                             \
    "layout(location = 5) in uint a_user_data;\n"                                \
    "uniform mat4 u_model_matrix;\n"                                             \
    "layout(std140) uniform Transforms { mat4 uModel[256]; };\n"                 \
    "mat4 model_matrix() {\n"                                                    \
    "    return a_transform_id == 0u ? u_model_matrix : uModel[a_transform_id - 1u];\n" \
    "}\n"

// Shared by the plain, line, geometry-shader, instanced and outline programs. The stage before it
// must write a vec4 named v_color, which arrives here interpolated across the triangle.
constexpr const char* COLOR_FRAGMENT = R"(
in vec4 v_color;
out vec4 frag_color;
void main() { frag_color = v_color; }
)";

// The vertex colour works as a tint on all four components: opaque white leaves the texel as it
// is, and a texel alpha of 0.5 under a tint alpha of 0.5 gives 0.25. The textured and the
// instanced textured programs both use it.
constexpr const char* TEXTURE_FRAGMENT = R"(
uniform sampler2D u_texture_unit;
in vec4 v_color;
in vec2 v_tex_coord;
out vec4 frag_color;
void main() { frag_color = texture(u_texture_unit, v_tex_coord) * v_color; }
)";

// ---- color, texture ---------------------------------------------------------------

constexpr const char* COLOR_VERTEX = VERTEX_STREAM_INPUTS R"(
uniform mat4 u_view_projection_matrix;
out vec4 v_color;
void main() {
    gl_Position = u_view_projection_matrix * model_matrix() * a_position;
    v_color = a_color;
}
)";

// model_matrix() from the shared inputs chooses the matrix per vertex: transform id 0 takes
// u_model_matrix, id 1 takes uModel[0] and id 256 the last entry, so a batch numbers its matrices
// from 1. Only u and v of the three texture components are passed on.
constexpr const char* TEXTURE_VERTEX = VERTEX_STREAM_INPUTS R"(
uniform mat4 u_view_projection_matrix;
out vec4 v_color;
out vec2 v_tex_coord;
void main() {
    gl_Position = u_view_projection_matrix * model_matrix() * a_position;
    v_color = a_color;
    v_tex_coord = a_tex_coord.xy;
}
)";

// ---- lit roles ----------------------------------------------------------------------

constexpr const char* LIGHTS_VERTEX = VERTEX_STREAM_INPUTS R"(
uniform mat4 u_view_projection_matrix;
uniform mat4 u_view_matrix;
out vec4 v_color;
out vec2 v_tex_coord;
out vec3 v_eye_normal;
out vec3 v_eye_position;
void main() {
    mat4 m = model_matrix();
    mat4 mv = u_view_matrix * m;
    gl_Position = u_view_projection_matrix * m * a_position;
    v_eye_normal = transpose(inverse(mat3(mv))) * a_normal.xyz;
    v_eye_position = (mv * a_position).xyz;
    v_color = a_color;
    v_tex_coord = a_tex_coord.xy;
}
)";

// Lighting is computed per fragment in eye space, where the eye is the origin, so -normalize(e)
// points at the viewer. A light with w below 1 is directional and shines along lightNormal without
// falloff; others fade with distance: falloff (1, 0.5, 0) at distance 2 gives 1 / (1 + 1) = 0.5.
// lightSpot holds the cosine of the cone's edge and an exponent, and exponent 0 means no cone. The
// cone limits diffuse and specular light but not ambient. Back faces use the reversed normal, so
// both sides are lit.
#define LIGHTING_MODEL                                                                          \
    "uniform vec4 ambient;\n"                                                                   \
    "uniform vec4 specular;\n"                                                                  \
    "uniform vec4 emissive;\n"                                                                  \
    "uniform float shininess;\n"                                                                \
    "uniform int lightCount;\n"                                                                 \
    "uniform vec4 lightPosition[8];\n"                                                          \
    "uniform vec3 lightNormal[8];\n"                                                            \
    "uniform vec3 lightAmbient[8];\n"                                                           \
    "uniform vec3 lightDiffuse[8];\n"                                                           \
    "uniform vec3 lightSpecular[8];\n"                                                          \
    "uniform vec3 lightFalloff[8];\n"                                                           \
    "uniform vec2 lightSpot[8];\n"                                                              \
    "in vec4 v_color;\n"                                                                        \
    "in vec2 v_tex_coord;\n"                                                                    \
    "in vec3 v_eye_normal;\n"                                                                   \
    "in vec3 v_eye_position;\n"                                                                 \
    "out vec4 frag_color;\n"                                                                    \
    "bool any_positive(vec3 v) { return v.x > 0.0 || v.y > 0.0 || v.z > 0.0; }\n"               \
    "vec4 lit_color() {\n"                                                                      \
    "    vec3 e = v_eye_position;\n"                                                            \
    "    vec3 n = normalize(v_eye_normal);\n"                                                   \
    "    if (!gl_FrontFacing) n = -n;\n"                                                        \
    "    vec3 ambient_sum = vec3(0.0);\n"                                                       \
    "    vec3 diffuse_sum = vec3(0.0);\n"                                                       \
    "    vec3 specular_sum = vec3(0.0);\n"                                                      \
    "    for (int i = 0; i < 8; ++i) {\n"                                                       \
    "        if (i >= lightCount) break;\n"                                                     \
    "        vec3 l = lightPosition[i].xyz;\n"                                                  \
    "        vec3 d;\n"                                                                         \
    "        float falloff = 1.0;\n"                                                            \
    "        if (lightPosition[i].w < 1.0) {\n"                                                 \
    "            d = -lightNormal[i];\n"                                                        \
    "        } else {\n"                                                                        \
    "            float dist = distance(e, l);\n"                                                \
    "            vec3 f = lightFalloff[i];\n"                                                   \
    "            falloff = 1.0 / (f.x + f.y * dist + f.z * dist * dist);\n"                     \
    "            d = normalize(l - e);\n"                                                       \
    "        }\n"                                                                               \
    "        float spot = 1.0;\n"                                                               \
    "        if (lightSpot[i].y > 0.0) {\n"                                                     \
    "            float c = dot(-lightNormal[i], normalize(l - e));\n"                           \
    "            spot = c <= lightSpot[i].x ? 0.0 : pow(c, lightSpot[i].y);\n"                  \
    "        }\n"                                                                               \
    "        if (any_positive(lightAmbient[i])) ambient_sum += lightAmbient[i] * falloff;\n"    \
    "        if (any_positive(lightDiffuse[i]))\n"                                              \
    "            diffuse_sum += lightDiffuse[i] * falloff * spot * max(0.0, dot(d, n));\n"      \
    "        if (any_positive(lightSpecular[i])) {\n"                                           \
    "            float s = max(0.0, dot(normalize(d - normalize(e)), n));\n"                    \
    "            specular_sum += lightSpecular[i] * falloff * spot * pow(s, shininess);\n"      \
    "        }\n"                                                                               \
    "    }\n"                                                                               \
    "    vec4 result = vec4(ambient_sum, 0.0) * ambient + vec4(diffuse_sum, 1.0) * v_color\n"   \
    "                + vec4(specular_sum, 0.0) * specular + vec4(emissive.rgb, 0.0);\n"           \
    "    result.a = v_color.a;\n"                                                               \
    "    return result;\n"                                                                      \
    "}\n"

// With lightCount 0 all the sums stay zero and only the emissive colour remains, so an unlit
// drawing needs the plain colour role. Alpha is always that of the vertex colour, whatever the
// lights add.
constexpr const char* COLOR_LIGHTS_FRAGMENT = LIGHTING_MODEL R"(
void main() { frag_color = lit_color(); }
)";

// The texel multiplies the finished lighting result, so it darkens specular highlights and
// emissive light as well as the diffuse part, and its alpha scales the vertex alpha.
constexpr const char* TEXTURE_LIGHTS_FRAGMENT = LIGHTING_MODEL R"(
uniform sampler2D u_texture_unit;
void main() { frag_color = lit_color() * texture(u_texture_unit, v_tex_coord); }
)";

// ---- points and lines in screen space ----------------------------------------------

constexpr const char* POINT_VERTEX = VERTEX_STREAM_INPUTS R"(
uniform mat4 u_view_matrix;
uniform mat4 u_projection_matrix;
uniform vec4 u_viewport;
uniform int u_perspective;
out vec4 v_color;
out vec2 v_tex_coord;
void main() {
    vec4 p = u_view_matrix * model_matrix() * a_position;
    vec4 clip = u_projection_matrix * p;
    vec2 offset = a_normal.xy;
    vec2 perspective_scale = (u_projection_matrix * vec4(1.0, -1.0, 0.0, 0.0)).xy;
    vec2 flat_scale = clip.w / (0.5 * u_viewport.zw);
    gl_Position.xy = clip.xy + offset * (u_perspective > 0 ? perspective_scale : flat_scale);
    gl_Position.zw = clip.zw;
    v_color = a_color;
    v_tex_coord = a_tex_coord.xy;
}
)";

// One program serves plain and textured points, switched by u_use_texture. POINT_VERTEX has
// already moved each vertex away from the point's centre by the offset in a_normal.xy, so this
// stage only colours the resulting triangles.
constexpr const char* POINT_FRAGMENT = R"(
uniform sampler2D u_texture_unit;
uniform bool u_use_texture;
in vec4 v_color;
in vec2 v_tex_coord;
out vec4 frag_color;
void main() {
    frag_color = u_use_texture ? v_color * texture(u_texture_unit, v_tex_coord) : v_color;
}
)";

// Widens a line in the vertex stage. a_normal.xyz leads from this vertex to another point on the
// line in model coordinates, and a_normal.w is the signed sideways offset. Cross-multiplying by
// both w values gives the screen direction without a divide, and the viewport size corrects its
// aspect. A zero direction gives no offset instead of a NaN. With u_perspective 0 the offset is in
// pixels: 4 in a viewport 800 wide is 4 / 400 = 0.01 at any depth, since the factor p.w cancels in
// the perspective divide. Otherwise it is in eye units and shrinks with distance.
#define LINE_VERTEX_BODY                                                                          \
    "uniform mat4 u_view_matrix;\n"                                                               \
    "uniform mat4 u_projection_matrix;\n"                                                         \
    "uniform vec4 u_viewport;\n"                                                                  \
    "uniform int u_perspective;\n"                                                                \
    "uniform vec3 u_scale;\n"                                                                     \
    "out vec4 v_color;\n"                                                                         \
    "out vec2 v_edge;\n"                                                                          \
    "void main() {\n"                                                                             \
    "    mat4 mv = u_view_matrix * model_matrix();\n"                                             \
    "    vec4 pe = mv * a_position;\n"                                                            \
    "    vec4 qe = mv * (a_position + vec4(a_normal.xyz, 0.0));\n"                                \
    "    pe.xyz *= u_scale;\n"                                                                    \
    "    qe.xyz *= u_scale;\n"                                                                    \
    "    vec4 p = u_projection_matrix * pe;\n"                                                    \
    "    vec4 q = u_projection_matrix * qe;\n"                                                    \
    "    vec2 t = (q.xy * p.w - p.xy * q.w) * u_viewport.zw;\n"                                   \
    "    t = length(t) > 0.0 ? normalize(t) : vec2(0.0);\n"                                       \
    "    vec2 offset = vec2(-t.y, t.x) * a_normal.w;\n"                                           \
    "    vec2 perspective_scale = (u_projection_matrix * vec4(1.0, -1.0, 0.0, 0.0)).xy;\n"       \
    "    vec2 flat_scale = p.w / (0.5 * u_viewport.zw);\n"                                        \
    "    gl_Position.xy = p.xy + offset * (u_perspective > 0 ? perspective_scale : flat_scale);\n" \
    "    gl_Position.zw = p.zw;\n"                                                                \
    "    v_color = a_color;\n"                                                                    \
    "    v_edge = a_tex_coord.xy;\n"                                                              \
    "}\n"

// Both macros expand to string literals, which the compiler joins into one; neither can become a
// variable without breaking this. u_scale acts in eye space before projection, so factors slightly
// below 1 draw a line a little nearer to the eye.
constexpr const char* LINE_VERTEX = VERTEX_STREAM_INPUTS LINE_VERTEX_BODY;

constexpr const char* LINE_BARYCENTRIC_FRAGMENT = R"(
in vec4 v_color;
in vec2 v_edge;
out vec4 frag_color;
void main() {
    float d = abs(v_edge.x);
    float w = fwidth(d);
    float alpha = 1.0 - smoothstep(1.0 - w, 1.0, d);
    frag_color = vec4(v_color.rgb, v_color.a * alpha);
}
)";

// ---- geometry-shader lines and points --------------------------------------------------

constexpr const char* GEOMETRY_VERTEX = VERTEX_STREAM_INPUTS R"(
uniform mat4 u_view_matrix;
uniform mat4 u_projection_matrix;
out vec4 g_color;
out float g_size;
void main() {
    gl_Position = u_projection_matrix * u_view_matrix * model_matrix() * a_position;
    g_color = a_color;
    g_size = a_normal.w;
}
)";

constexpr const char* LINE_GEOMETRY = R"(
layout(lines) in;
layout(triangle_strip, max_vertices = 4) out;
uniform vec4 u_viewport;
in vec4 g_color[];
in float g_size[];
out vec4 v_color;
void main() {
    vec4 p0 = gl_in[0].gl_Position;
    vec4 p1 = gl_in[1].gl_Position;
    vec2 t = (p1.xy * p0.w - p0.xy * p1.w) * u_viewport.zw;
    t = length(t) > 0.0 ? normalize(t) : vec2(0.0);
    vec2 n = vec2(-t.y, t.x);
    vec2 o0 = n * g_size[0] * (p0.w / (0.5 * u_viewport.zw));
    vec2 o1 = n * g_size[1] * (p1.w / (0.5 * u_viewport.zw));
    gl_Position = vec4(p0.xy + o0, p0.zw); v_color = g_color[0]; EmitVertex();
    gl_Position = vec4(p0.xy - o0, p0.zw); v_color = g_color[0]; EmitVertex();
    gl_Position = vec4(p1.xy + o1, p1.zw); v_color = g_color[1]; EmitVertex();
    gl_Position = vec4(p1.xy - o1, p1.zw); v_color = g_color[1]; EmitVertex();
    EndPrimitive();
}
)";

// Turns each point into an upright square facing the screen. Here g_size is the full side, unlike
// the half width in LINE_GEOMETRY: size 6 in a viewport 600 wide moves each corner by 3 / 300 =
// 0.01, which is 3 pixels, whatever the depth. The outputs are set again before each EmitVertex
// because their values are undefined after it.
constexpr const char* POINT_GEOMETRY = R"(
layout(points) in;
layout(triangle_strip, max_vertices = 4) out;
uniform vec4 u_viewport;
in vec4 g_color[];
in float g_size[];
out vec4 v_color;
void main() {
    vec4 p = gl_in[0].gl_Position;
    vec2 h = (g_size[0] * 0.5) * (p.w / (0.5 * u_viewport.zw));
    gl_Position = vec4(p.x - h.x, p.y - h.y, p.zw); v_color = g_color[0]; EmitVertex();
    gl_Position = vec4(p.x + h.x, p.y - h.y, p.zw); v_color = g_color[0]; EmitVertex();
    gl_Position = vec4(p.x - h.x, p.y + h.y, p.zw); v_color = g_color[0]; EmitVertex();
    gl_Position = vec4(p.x + h.x, p.y + h.y, p.zw); v_color = g_color[0]; EmitVertex();
    EndPrimitive();
}
)";

// ---- instanced unit meshes ---------------------------------------------------------------

#define INSTANCE_INPUTS                                      \
    "layout(location = 0) in vec2 a_pos;\n"                  \
    "layout(location = 1) in vec2 a_uv;\n"                   \
    "layout(location = 2) in vec4 a_transform_c0;\n"         \
    "layout(location = 3) in vec4 a_transform_c1;\n"         \
    "layout(location = 4) in vec4 a_transform_c2;\n"         \
    "layout(location = 5) in vec4 a_transform_c3;\n"         \
    "layout(location = 6) in vec4 a_color;\n"                \
    "layout(location = 7) in vec4 a_uv_rect;\n"              \
    "uniform mat4 u_view_projection_matrix;\n"

// Places a flat mesh in the z = 0 plane with a matrix rebuilt from four column attributes, so
// a_transform_c3 holds the translation. These locations mean other things than in the Vertex
// stream (1 is a_uv here, a_normal there), so the two kinds of program cannot share an attribute
// setup. The texture attributes go unused, but fixed locations let both instanced programs read
// the same layout.
constexpr const char* INSTANCED_COLOR_VERTEX = INSTANCE_INPUTS R"(
out vec4 v_color;
void main() {
    mat4 m = mat4(a_transform_c0, a_transform_c1, a_transform_c2, a_transform_c3);
    gl_Position = u_view_projection_matrix * m * vec4(a_pos, 0.0, 1.0);
    v_color = a_color;
}
)";

// a_uv_rect holds the texture coordinates of two opposite corners, and a_uv blends between them:
// the rectangle (0.25, 0, 0.5, 1) with a_uv (0.5, 0.5) samples at (0.375, 0.5). Swapping two ends
// of the rectangle mirrors the image.
constexpr const char* INSTANCED_TEXTURE_VERTEX = INSTANCE_INPUTS R"(
out vec4 v_color;
out vec2 v_tex_coord;
void main() {
    mat4 m = mat4(a_transform_c0, a_transform_c1, a_transform_c2, a_transform_c3);
    gl_Position = u_view_projection_matrix * m * vec4(a_pos, 0.0, 1.0);
    v_color = a_color;
    v_tex_coord = a_uv_rect.xy + a_uv * (a_uv_rect.zw - a_uv_rect.xy);
}
)";

// ---- stroked outlines of instanced rects and ellipses ------------------------------------------
// Each mesh vertex names one corner of the 2-D stroker's triangles for a
// closed outline with bevel joins: a_points holds the unit points before and
// at the joint (a, b), a_next.xy the one after (c), a_next.z the corner (0-5
// the segment quad from b to c, 6-8 the bevel at b). The points are projected
// to pixels as the stroker projects them and the corner is built there, so the
// triangles are the stroker's own; a_uv_rect carries half the weight (x), the
// stroke's depth (y) and 1 for no bevels (z).

constexpr const char* OUTLINE_VERTEX = R"(
layout(location = 0) in vec4 a_points;
layout(location = 1) in vec4 a_next;
layout(location = 2) in vec4 a_transform_c0;
layout(location = 3) in vec4 a_transform_c1;
layout(location = 4) in vec4 a_transform_c2;
layout(location = 5) in vec4 a_transform_c3;
layout(location = 6) in vec4 a_color;
layout(location = 7) in vec4 a_uv_rect;
uniform mat4 u_view_projection_matrix;
uniform vec4 u_viewport; // truncated width and height in pixels, then width and height
out vec4 v_color;
vec2 to_pixels(mat4 m, vec2 unit) {
    vec4 clip = u_view_projection_matrix * (m * vec4(unit, 0.0, 1.0));
    vec2 ndc = clip.xy / clip.w;
    return vec2((ndc.x * 0.5 + 0.5) * u_viewport.x, (1.0 - (ndc.y * 0.5 + 0.5)) * u_viewport.y);
}
void main() {
    mat4 m = mat4(a_transform_c0, a_transform_c1, a_transform_c2, a_transform_c3);
    float hw = a_uv_rect.x;
    int corner = int(a_next.z + 0.5);
    vec2 b = to_pixels(m, a_points.zw);
    vec2 c = to_pixels(m, a_next.xy);
    vec2 d = normalize(c - b);
    vec2 n = vec2(-d.y, d.x);
    vec2 p;
    if (corner < 6) {
        vec2 u = n * hw;
        if (corner == 0) p = b + u;
        else if (corner == 1 || corner == 4) p = c + u;
        else if (corner == 2 || corner == 3) p = b - u;
        else p = c - u;
    } else {
        vec2 a = to_pixels(m, a_points.xy);
        vec2 dq = normalize(b - a);
        vec2 nq = vec2(-dq.y, dq.x);
        float turn = atan(d.x * dq.y - d.y * dq.x, dot(d, dq));
        float side = turn > 0.0 ? hw : -hw;
        if (a_uv_rect.z > 0.5) side = 0.0;
        if (corner == 6) p = b;
        else if (corner == 7) p = b + nq * side;
        else p = b + n * side;
    }
    gl_Position = vec4(p.x / u_viewport.z * 2.0 - 1.0, 1.0 - p.y / u_viewport.w * 2.0, a_uv_rect.y, 1.0);
    v_color = a_color;
}
)";

// ---- present ---------------------------------------------------------------------------------

constexpr const char* PRESENT_VERTEX = R"(
uniform float u_flip_y;
out vec2 v_tex_coord;
void main() {
    vec2 corners[3] = vec2[3](vec2(-1.0, -1.0), vec2(3.0, -1.0), vec2(-1.0, 3.0));
    vec2 position = corners[gl_VertexID];
    v_tex_coord = position * 0.5 + 0.5;
    if (u_flip_y > 0.5) v_tex_coord.y = 1.0 - v_tex_coord.y;
    gl_Position = vec4(position, 0.0, 1.0);
}
)";

// Copies the texel without a tint, alpha included, so whether the copy replaces or mixes with the
// target depends on the blend state at the draw.
constexpr const char* PRESENT_FRAGMENT = R"(
uniform sampler2D u_texture_unit;
in vec2 v_tex_coord;
out vec4 frag_color;
void main() { frag_color = texture(u_texture_unit, v_tex_coord); }
)";

// Indexed by role, so the order must follow the SHADER_ROLE constants. A role added to the count
// without a name here would leave a null pointer at the end of the table.
constexpr const char* ROLE_NAMES[SHADER_ROLE_COUNT] = {
    "color", "texture", "color_lights", "texture_lights", "point", "line", "line_barycentric",
    "line_geometry", "point_geometry", "instanced_color", "instanced_texture"};

} // namespace

// An unknown role gives an empty string and not null, so the result can go straight into a
// message.
const char* shader_role_name(int role) {
    return role >= 0 && role < SHADER_ROLE_COUNT ? ROLE_NAMES[role] : "";
}

// The result lists vertex, fragment and geometry bodies in that order; an empty third entry means
// the program has no geometry stage.
ShaderSources builtin_shader_sources(int role) {
    switch (role) {
        case SHADER_ROLE_COLOR: return {COLOR_VERTEX, COLOR_FRAGMENT, ""};
        case SHADER_ROLE_TEXTURE: return {TEXTURE_VERTEX, TEXTURE_FRAGMENT, ""};
        // The colour-only variant never samples a texture, yet LIGHTING_MODEL declares v_tex_coord
        // for both lit roles, so both can share LIGHTS_VERTEX.
        case SHADER_ROLE_COLOR_LIGHTS: return {LIGHTS_VERTEX, COLOR_LIGHTS_FRAGMENT, ""};
        case SHADER_ROLE_TEXTURE_LIGHTS: return {LIGHTS_VERTEX, TEXTURE_LIGHTS_FRAGMENT, ""};
        // In this vertex body a_normal is no direction: its xy moves the corner, in pixels with
        // u_perspective 0 and in eye units otherwise. The perspective factor has a negative y, so
        // a positive offset then points the other way vertically.
        case SHADER_ROLE_POINT: return {POINT_VERTEX, POINT_FRAGMENT, ""};
        // COLOR_FRAGMENT ignores the v_edge output, which GLSL allows; a fragment input that no
        // earlier stage writes would instead fail to link.
        case SHADER_ROLE_LINE: return {LINE_VERTEX, COLOR_FRAGMENT, ""};
        case SHADER_ROLE_LINE_BARYCENTRIC: return {LINE_VERTEX, LINE_BARYCENTRIC_FRAGMENT, ""};
        // GEOMETRY_VERTEX writes g_color and g_size, not v_color. Only the geometry body turns
        // them into the input COLOR_FRAGMENT reads, so this vertex body cannot be used without
        // one.
        case SHADER_ROLE_LINE_GEOMETRY: return {GEOMETRY_VERTEX, COLOR_FRAGMENT, LINE_GEOMETRY};
        case SHADER_ROLE_POINT_GEOMETRY: return {GEOMETRY_VERTEX, COLOR_FRAGMENT, POINT_GEOMETRY};
        case SHADER_ROLE_INSTANCED_COLOR: return {INSTANCED_COLOR_VERTEX, COLOR_FRAGMENT, ""};
        case SHADER_ROLE_INSTANCED_TEXTURE: return {INSTANCED_TEXTURE_VERTEX, TEXTURE_FRAGMENT, ""};
        // An unknown role yields three empty bodies, which with_glsl_header leaves empty, so a
        // caller can recognise it by the missing vertex source.
        default: return {"", "", ""};
    }
}

// Corners 0 to 5 make two triangles, b+ c+ b- and b- c+ c-, each moved by half the weight along
// the segment's normal. The sign of the turn at b chooses the side of the bevel, and without
// bevels its three corners fall on b and cover nothing. The points are turned back from pixels at
// the end: x 200 in a width of 800 becomes -0.5, and y 0 is the top edge. With w set to 1 the
// depth is written directly and perspective no longer affects the width.
ShaderSources outline_shader_sources() { return {OUTLINE_VERTEX, COLOR_FRAGMENT, ""}; }

ShaderSources present_shader_sources() { return {PRESENT_VERTEX, PRESENT_FRAGMENT, ""}; }

std::string with_glsl_header(const char* body) {
    // Without this test an absent geometry stage would become a source holding only a version
    // line, which no longer looks empty to the caller. Null is tested first because the second
    // test reads the character.
    if (body == nullptr || *body == '\0') return "";
    // The version line must come before all other code in a shader, so it goes in front here once.
    // Version 330 is what allows the layout(location) qualifiers on the vertex inputs without an
    // extension.
    return std::string("#version 330 core\n") + body;
}

} // namespace velumo
