#pragma once
// The video and render drivers the platform was built with, and the video
// driver it runs on: what the start-up report prints, since these tell why a
// window fails to open on some machine.
#include <string>
#include <vector>

namespace velumo::platform {

std::vector<std::string> video_driver_names();
std::vector<std::string> render_driver_names();
// "" when video is not initialised (platform_error() then says why).
std::string current_video_driver();

} // namespace velumo::platform
