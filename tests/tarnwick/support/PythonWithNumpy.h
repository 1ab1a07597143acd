#pragma once
// The interpreter for the tests that compare a signal with a reference model
// written in Python with numpy: a python3 that can import numpy, or "" when
// there is none (the python3 first on PATH may lack it, so the system one is
// tried too).
#include <cstdlib>
#include <string>

namespace tarnwick_test {

inline std::string python_with_numpy() {
    for (const char* candidate : {"python3", "/usr/bin/python3"}) {
        const std::string probe = std::string(candidate) + " -c 'import numpy' >/dev/null 2>&1";
        if (std::system(probe.c_str()) == 0) return candidate;
    }
    return "";
}

} // namespace tarnwick_test
