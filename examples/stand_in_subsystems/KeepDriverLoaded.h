#pragma once
// Keeps the GL driver's libraries loaded to the end of the process: its last
// allocations can then still be matched to their suppressions
// (tests/lsan.supp) when the leak check runs after SDL has let go of GL.
// Call once a context exists. Used by the stand-ins' real-graphics path and
// by the OpenGL test programs (from setup()), which add this folder to their
// include path for it.
#include <dlfcn.h>
#include <link.h>

#include <cstring>

inline int keep_driver_library(dl_phdr_info* info, size_t, void*) {
    const char* path = info->dlpi_name;
    if (path == nullptr || *path == '\0') return 0;
    if (std::strstr(path, "_dri.so") != nullptr || std::strstr(path, "libLLVM") != nullptr ||
        std::strstr(path, "libGLX_mesa") != nullptr || std::strstr(path, "libglapi") != nullptr) {
        dlopen(path, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE); // never closed on purpose
    }
    return 0;
}

inline void keep_gl_driver_loaded() { dl_iterate_phdr(keep_driver_library, nullptr); }
