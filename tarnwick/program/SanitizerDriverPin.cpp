// Leak-checked builds only: keeps Mesa's GL driver mapped until the process
// ends. The platform layer unloads the driver when the window closes, and
// the driver's own allocations then show up as leaks from an unknown module,
// which no suppression can name; kept mapped, they carry the driver's name
// and the suppressions for system libraries apply. A driver that is not
// installed is simply not pinned. Release builds contain nothing of this.
#include "velumo/core/AddressSanitizer.h"

#if VELUMO_ADDRESS_SANITIZER
#include <dlfcn.h>

namespace {

struct DriverPin {
    DriverPin() {
        const char* const libraries[] = {
            "libGLX_mesa.so.0",
            "libEGL_mesa.so.0",
            "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so",
            "/usr/lib/aarch64-linux-gnu/dri/swrast_dri.so",
            "/usr/lib64/dri/swrast_dri.so",
            "/usr/lib/dri/swrast_dri.so",
        };
        for (const char* library : libraries) dlopen(library, RTLD_LAZY | RTLD_NODELETE);
    }
};

const DriverPin driver_pin;

} // namespace
#endif
