#pragma once
// The OpenGL implementation of the graphics core's GpuBackend: PShader and
// VertexBuffer reach GL through it, and every bind goes through the state
// cache. The creator of the context installs it after loading the GL
// functions (install_opengl_gpu_backend) and removes it before destroying
// the context, so the core's GPU objects never call GL without both.
namespace velumo {

class GpuBackend;

// installs the one OpenGL back end; call with the context current and glad loaded
void install_opengl_gpu_backend();
// removes it (GPU objects destroyed afterwards release nothing)
void remove_opengl_gpu_backend();
// the OpenGL back end object, whether installed or not
GpuBackend& opengl_gpu_backend();

} // namespace velumo
