#pragma once
// The platform's objects as the rest of the framework names them: windows,
// surfaces, cursors, a 2-D renderer and its textures, and the raw event.
// Above the platform layer these are handles to pass back to platform
// functions, never to look into; only the platform layer and the SDL back
// ends include SDL and see their insides.
// They are SDL2's own types under the project's names, so the SDL back ends
// and the platform tests can hand them to SDL without a cast.
struct SDL_Window;
struct SDL_Surface;
struct SDL_Cursor;
struct SDL_Renderer;
struct SDL_Texture;
union SDL_Event;

namespace velumo::platform {

using Window      = SDL_Window;
using Surface     = SDL_Surface;
using Cursor      = SDL_Cursor;
using Renderer    = SDL_Renderer;
using Texture     = SDL_Texture;
using NativeEvent = SDL_Event;

} // namespace velumo::platform
