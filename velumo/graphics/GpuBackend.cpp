#include "velumo/graphics/GpuBackend.h"

namespace velumo {

namespace {
GpuBackend* installed_backend = nullptr; // main thread only, like every GPU call
}

GpuBackend* gpu_backend() { return installed_backend; }

void install_gpu_backend(GpuBackend* backend) { installed_backend = backend; }

} // namespace velumo
