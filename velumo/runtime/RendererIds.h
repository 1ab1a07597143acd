#pragma once
// Renderer ids (the third argument of `size()`, shared with offscreen
// graphics) and the profile kinds of `profile()`.
namespace velumo {

inline constexpr int RENDERER_3D              = 176;
inline constexpr int RENDERER_2D              = 177;
inline constexpr int PDF                      = 178;
inline constexpr int OBJ                      = 179;
inline constexpr int RENDERER_OPENGL_3_3_CORE = 180;
inline constexpr int RENDERER_OPENGL_2_0      = 181;
inline constexpr int RENDERER_OPENGL_ES_3_0   = 182;
inline constexpr int RENDERER_OPENGL_ES_2_0   = 183;
inline constexpr int RENDERER_SDL_2D          = 184;

inline constexpr unsigned PROFILE_2D = 0;
inline constexpr unsigned PROFILE_3D = 1;
inline constexpr unsigned HEADLESS   = 2;

} // namespace velumo
