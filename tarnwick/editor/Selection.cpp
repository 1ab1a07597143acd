// Picking lists, cycling, rectangle selection and group moves.
#include "tarnwick/editor/Selection.h"

#include <algorithm>

#include "tarnwick/editor/EditorState.h"
#include "tarnwick/editor/MousePosition.h"
#include "tarnwick/editor/SceneMarks.h"
#include "tarnwick/engine/SceneTree.h"
#include "tarnwick/scene/Scene.h"
#include "tarnwick/scene/TransporterPath.h"

namespace tarnwick {

namespace {

// Turns lists of entities into what the user can point at, select and move. An entity that reports
// children is represented by them, any other entity by itself, and each operation here asks
// children_of to find out which case it has. Picking flattens owners into handles, and cycling and
// stack candidates build on that flattened list, while the rectangle tests the handles but returns
// the owner. Nothing is stored here: the short forms read the editor's current scene, current
// entity and mouse position.
std::vector<TarnwickEntity*> children_of(TarnwickEntity* e) {
    std::vector<TarnwickEntity*> children;
    e->append_children(children);
    return children;
}

bool inside(const Vec3& p, float left, float top, float right, float bottom) {
    return p.x >= left && p.x <= right && p.y >= top && p.y <= bottom;
}

// An entity without a position is treated as lying at the origin, so the rectangle test and the
// moves need no null check of their own.
Vec3 position_of(TarnwickEntity* e) {
    const Vec3* p = e->position();
    return p != nullptr ? *p : Vec3{};
}

// Shared body of both group moves; `place` decides how a target takes its new position. All
// targets get the same offset, so the handles keep their distances to one another.
template <class Place>
void move_targets(TarnwickEntity* e, float dx, float dy, float dz, Place place) {
    if (e == nullptr) return;
    std::vector<TarnwickEntity*> targets = children_of(e);
    if (targets.empty()) targets.push_back(e);
    for (TarnwickEntity* t : targets) {
        if (t == nullptr) continue;
        const Vec3 p = position_of(t);
        place(t, Vec3{p.x + dx, p.y + dy, p.z + dz});
    }
}

} // namespace

// `out` is cleared before `entities` is read, so the two must be different vectors. A non-pickable
// owner hides its children too, even those that are pickable themselves.
void collect_pickable(const std::vector<TarnwickEntity*>& entities, std::vector<TarnwickEntity*>& out) {
    out.clear();
    for (TarnwickEntity* e : entities) {
        if (e == nullptr || !e->pickable) continue;
        const std::vector<TarnwickEntity*> children = children_of(e);
        if (children.empty()) {
            out.push_back(e);
            continue;
        }
        for (TarnwickEntity* c : children) {
            if (c != nullptr && c->pickable) out.push_back(c);
        }
    }
}

void collect_stack_candidates(const std::vector<TarnwickEntity*>& entities, std::vector<TarnwickEntity*>& out) {
    collect_pickable(entities, out);
    std::erase_if(out, [](TarnwickEntity* e) { return e->kind() == KIND_COMMENT; });
}

TarnwickEntity* cycle_entity(const TarnwickScene& scene, TarnwickEntity* current, int step) {
    std::vector<TarnwickEntity*> all;
    scene.collect_entities(all);
    std::vector<TarnwickEntity*> pickable;
    collect_pickable(all, pickable);
    if (pickable.empty()) return nullptr;

    const auto n  = static_cast<long>(pickable.size());
    const auto it = current != nullptr ? std::find(pickable.begin(), pickable.end(), current) : pickable.end();
    // An owner with children is never in the flattened list, so cycling from one starts at an end,
    // as it does from null.
    if (it == pickable.end()) return step > 0 ? pickable.front() : pickable.back();
    const long s = step > 0 ? 1 : -1;
    const long k = it - pickable.begin();
    // Adding n keeps the left side of % from going negative. Stepping back from the first of 5
    // gives (0 - 1 + 5) % 5 = 4, the last.
    return pickable[static_cast<size_t>((k + s + n) % n)];
}

void cycle_current_entity(int step) {
    current_entity = current_scene != nullptr ? cycle_entity(*current_scene, current_entity, step) : nullptr;
}

void collect_in_rectangle(const TarnwickScene& scene, const Vec3& a, const Vec3& b, const TarnwickEntity* skip,
                          std::vector<TarnwickEntity*>& out) {
    out.clear();
    // Sorting the corners lets the rectangle be drawn in any direction: a.x = 30 and b.x = 10 give
    // left 10 and right 30.
    const float left = std::min(a.x, b.x), right = std::max(a.x, b.x);
    const float top = std::min(a.y, b.y), bottom = std::max(a.y, b.y);

    std::vector<TarnwickEntity*> all;
    scene.collect_entities(all);
    for (TarnwickEntity* e : all) {
        if (e == nullptr || !e->pickable || e == skip) continue;
        const std::vector<TarnwickEntity*> children = children_of(e);
        bool counts = true;
        if (children.empty()) {
            counts = inside(position_of(e), left, top, right, bottom);
        } else {
            for (TarnwickEntity* c : children) {
                // One handle outside is enough to leave the owner out; null children have no say.
                if (c != nullptr && !inside(position_of(c), left, top, right, bottom)) counts = false;
            }
        }
        if (counts) out.push_back(e);
    }
}

void collect_in_rectangle(std::vector<TarnwickEntity*>& out) {
    out.clear();
    if (current_scene == nullptr) return;
    collect_in_rectangle(*current_scene, rect_select_start, mouse_scene, creating_path, out);
}

void move_group_by(TarnwickEntity* e, float dx, float dy, float dz) {
    move_targets(e, dx, dy, dz, [](TarnwickEntity* t, const Vec3& p) { t->move_to(p); });
}

void shift_group_by(TarnwickEntity* e, float dx, float dy, float dz) {
    move_targets(e, dx, dy, dz, [](TarnwickEntity* t, const Vec3& p) { t->set_position(p); });
}

} // namespace tarnwick
