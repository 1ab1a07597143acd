#pragma once
// Installs an icon drawer for its lifetime that records each icon as
// "icon <type_id> <id> x y opacity size" (and removes it afterwards).
#include <sstream>
#include <string>
#include <vector>

#include "tarnwick/scene/EntityIcon.h"

namespace tarnwick_test {

class IconRecorder {
public:
    IconRecorder() {
        icons().clear();
        tarnwick::entity_icon_drawer = &record;
    }
    ~IconRecorder() { tarnwick::entity_icon_drawer = nullptr; }
    IconRecorder(const IconRecorder&)            = delete;
    IconRecorder& operator=(const IconRecorder&) = delete;

    const std::vector<std::string>& calls() const { return icons(); }

private:
    static std::vector<std::string>& icons() {
        static std::vector<std::string> list;
        return list;
    }
    static void record(velumo::PGraphics&, tarnwick::TarnwickEntity& e, const tarnwick::Vec3& p, float opacity,
                       float size) {
        std::ostringstream out;
        out << "icon " << e.type_id() << ' ' << e.id << ' ' << p.x << ' ' << p.y << ' ' << opacity << ' ' << size;
        icons().push_back(out.str());
    }
};

} // namespace tarnwick_test
