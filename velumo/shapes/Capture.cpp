// Camera capture without a back end: see Capture.h.
#include "velumo/shapes/Capture.h"

#include "velumo/core/Logging.h"

namespace velumo {

// A camera back end keeps its device and frame state here; this build has none.
struct Capture::Implementation {};

namespace {

// One flag for the process, shared by every Capture and by `list()`; nothing here clears it, so a
// second object or a `reset()` stays silent.
bool capture_warning_flag = false;

void print_warning() {
    if (capture_warning_flag) return;
    // Set before the warning goes out, so a call made while it is being reported returns at once.
    capture_warning_flag = true;
    warning("'", "print_warning", "' :: ",
            "Capture is disabled. this might be intentional.\n"
            "    to enable it set the option `ENABLE_CAPTURE` ( Enable camera capture ) to ON in `CMakeLists.txt`"
            " e.g `set(ENABLE_CAPTURE ON)`\n"
            "    or pass it as a compile option e.g `-DENABLE_CAPTURE=ON` on the command line\n"
            "    ( Capture additionally requires the SDL3 backend )");
}

} // namespace

bool capture_warning_given() {
    return capture_warning_flag;
}

// The other constructors delegate here and drop their arguments, so a requested size of 640 x 480
// still leaves the image empty.
Capture::Capture() : implementation_(std::make_unique<Implementation>()) {
    print_warning();
}
Capture::Capture(int, int) : Capture() {}
Capture::Capture(int, int, float) : Capture() {}
Capture::Capture(const std::string&) : Capture() {}
Capture::Capture(int, int, const std::string&) : Capture() {}
Capture::Capture(int, int, const std::string&, float) : Capture() {}
Capture::Capture(int, int, int, float) : Capture() {}
// Defaulted here and not in the header, because unique_ptr can only delete `Implementation` where
// the type is complete.
Capture::~Capture() = default;

std::vector<std::string> Capture::list() {
    print_warning();
    return {};
}

bool Capture::start() {
    print_warning();
    return false;
}

bool Capture::read() {
    print_warning();
    return false;
}

// The getters never warn, so a sketch may poll them every frame.
bool        Capture::available() const { return false; }
bool        Capture::is_capturing() const { return false; }
// This 0 is the neutral answer and does not mean that a camera 0 exists.
int         Capture::camera_index() const { return 0; }
void*       Capture::native_handle() const { return nullptr; }
float       Capture::frame_rate() const { return 0.0f; }
// A string literal: never null, and the caller must not free it.
const char* Capture::camera_name() const { return ""; }
std::vector<std::string> Capture::formats() const { return {}; }

void Capture::stop() {}
void Capture::pause() {}
void Capture::resume() {}
void Capture::set_frame_rate(float) {}
void Capture::set_mirror(bool) {}

void Capture::reset() {
    // The new state is built before the old one is released, so the pointer stays valid even if
    // the allocation throws.
    implementation_ = std::make_unique<Implementation>();
    print_warning();
}

} // namespace velumo
