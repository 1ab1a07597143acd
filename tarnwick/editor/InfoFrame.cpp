// The frame's INFO facts and the project name's value text: see InfoFrame.h.
#include "tarnwick/editor/InfoFrame.h"

#include "tarnwick/project/ProjectPath.h"
#include "tarnwick/scene/EmptyPlaceholder.h"

namespace tarnwick {

InfoFrame info_frame;

std::string project_name_value_text() {
    if (project_name_text.editing || !project_name_text.text.empty()) return project_name_text.text;
    return empty_placeholder;
}

} // namespace tarnwick
