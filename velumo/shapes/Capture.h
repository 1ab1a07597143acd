#pragma once
// Camera capture as an image a sketch draws like any PImage. This build has
// no camera back end: every operation answers a neutral value (false, 0,
// "", an empty list) and the image stays empty (0 x 0, no pixels). The
// first operation that would need a camera tells the user once per process,
// with a warning, that capture is disabled; the rest are silent.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "velumo/graphics/PImage.h"

namespace velumo {

class Capture : public PImage {
public:
    Capture();
    Capture(int width, int height);
    Capture(int width, int height, float frames_per_second);
    explicit Capture(const std::string& camera_name);
    Capture(int width, int height, const std::string& camera_name);
    Capture(int width, int height, const std::string& camera_name, float frames_per_second);
    Capture(int width, int height, int camera_index, float frames_per_second);
    ~Capture() override;

    Capture(const Capture&)            = delete;
    Capture& operator=(const Capture&) = delete;

    // the names of the cameras there are (warns once)
    static std::vector<std::string> list();

    bool  start(); // warns once; false
    bool  read();  // warns once; false
    bool  available() const;
    bool  is_capturing() const;
    int   camera_index() const;
    void* native_handle() const;
    float frame_rate() const;
    const char* camera_name() const;
    std::vector<std::string> formats() const;

    void stop();
    void pause();
    void resume();
    void set_frame_rate(float frames_per_second);
    void set_mirror(bool mirror);

    // starts over with a fresh back-end state (warns once)
    void reset();

private:
    struct Implementation;
    std::unique_ptr<Implementation> implementation_;
};

// Whether the capture warning has been given in this process.
bool capture_warning_given();

} // namespace velumo
