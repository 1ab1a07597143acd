// Stack explosion and its marks: see StackExplosion.h.
#include "tarnwick/editor/StackExplosion.h"

#include <cmath>
#include <numbers>

#include "tarnwick/editor/CommandTable.h"
#include "tarnwick/editor/EditorState.h"
#include "tarnwick/editor/InfoFrame.h"
#include "tarnwick/editor/MousePosition.h"
#include "tarnwick/editor/SceneMarks.h"
#include "tarnwick/editor/Selection.h"
#include "tarnwick/scene/GlobalSettings.h"
#include "tarnwick/scene/TransportClock.h"
#include "tarnwick/scene/ViewState.h"
#include "velumo/runtime/InputState.h"

namespace tarnwick {

// Chooses, frame by frame, the one stack that is spread on a ring, and prepares the rings and
// leader lines to draw. update_stack_explosion regroups the visible icons, trims explode_list to
// what still overlaps, then keeps, replaces or empties it. update_stack_markers runs later on the
// same list, lays the ring out again from the drawn positions and refills stack_rings and
// link_segments. Grouping joins close pairs with a union-find, so a stack can be a chain of icons
// whose ends do not touch.
bool explode_suppressed    = false;
int  oversized_stack_count = 0;
bool (*stack_drag_running)() = nullptr;

namespace {

constexpr float two_pi = 2.0f * std::numbers::pi_v<float>;

// Follows parent links to the entry that is its own parent, the group's representative. On the way
// it shortens the chain: in 3 -> 2 -> 1 -> 0 a lookup of 3 links 3 straight to 1, and later
// lookups take fewer steps.
size_t find_root(std::vector<size_t>& parent, size_t i) {
    while (parent[i] != i) {
        parent[i] = parent[parent[i]]; // path halving
        i         = parent[i];
    }
    return i;
}

// Mean of the drawn positions, then a second pass for the largest distance from it, since the
// spread needs the finished centre. Null entries are skipped in both passes; with nothing left it
// returns the origin before dividing by zero.
Vec3 drawn_centre(const std::vector<TarnwickEntity*>& entities, float& spread) {
    spread = 0.0f;
    double sx = 0.0, sy = 0.0, sz = 0.0;
    int    n = 0;
    for (TarnwickEntity* e : entities) {
        if (e == nullptr) continue;
        sx += e->drawn_position.x;
        sy += e->drawn_position.y;
        sz += e->drawn_position.z;
        ++n;
    }
    if (n == 0) return {};
    const Vec3 c{static_cast<float>(sx / n), static_cast<float>(sy / n), static_cast<float>(sz / n)};
    for (TarnwickEntity* e : entities) {
        if (e != nullptr) spread = std::max(spread, distance(e->drawn_position, c));
    }
    return c;
}

float icon_size() { return clamp_icon_size(48.0f); }

// the reach of a stack for the mouse: half an icon, the spread (or ring) and 12 units
float reach(float icon, float radius) { return 0.5f * icon + radius + 12.0f; }

// Stacks are built from handles, not from the transporters that own them, so an owner is looked up
// through its children when it is not a member itself. The first child found in a stack decides.
// `e` must not be null.
const Cluster* with_member_or_handle(const std::vector<Cluster>& stacks, TarnwickEntity* e) {
    if (const Cluster* c = find_cluster(stacks, e)) return c;
    std::vector<TarnwickEntity*> handles;
    e->append_children(handles);
    for (TarnwickEntity* h : handles) {
        if (const Cluster* c = find_cluster(stacks, h)) return c;
    }
    return nullptr;
}

bool exploded_or_handle(TarnwickEntity* e) {
    if (explode_list_contains(e)) return true;
    std::vector<TarnwickEntity*> handles;
    e->append_children(handles);
    for (TarnwickEntity* h : handles) {
        if (explode_list_contains(h)) return true;
    }
    return false;
}

// While text is being edited the UNSTACK key counts as typing and spreads nothing.
bool unstack_held() {
    return velumo::isKeyPressed && editing_text() == nullptr && command_key_matches(cmd::UNSTACK, current_key_event());
}

bool held_operation_running() {
    return (stack_drag_running != nullptr && stack_drag_running()) || rect_select_active || view_held ||
           creating_path != nullptr || grabbed_entity != nullptr;
}

} // namespace

// Entities must be non-null and, without `drawn_positions`, have a position, because both are
// dereferenced unchecked. Joining is transitive: with icon 48, icons at x = 0, 40 and 80 form one
// stack, although the outer two are 80 apart.
std::vector<Cluster> find_stacks(const std::vector<TarnwickEntity*>& entities, float icon, bool drawn_positions) {
    const size_t      n = entities.size();
    std::vector<Vec3> points(n);
    for (size_t i = 0; i < n; ++i) points[i] = drawn_positions ? entities[i]->drawn_position : *entities[i]->position();
    std::vector<size_t> parent(n);
    for (size_t i = 0; i < n; ++i) parent[i] = i;
    const float limit = icon * icon;
    for (size_t i = 0; i < n; ++i) {
        for (size_t j = i + 1; j < n; ++j) {
            const float dx = points[i].x - points[j].x;
            const float dy = points[i].y - points[j].y;
            // Compares squares, which saves the root. The test is strict, so icons exactly one
            // icon size apart stay separate, and z plays no part.
            if (dx * dx + dy * dy < limit) {
                const size_t ri = find_root(parent, i);
                const size_t rj = find_root(parent, j);
                if (ri != rj) parent[rj] = ri;
            }
        }
    }
    std::vector<Cluster> groups;
    // SIZE_MAX marks a root that has no group yet. A group is opened when its first member turns
    // up, which gives the stacks a steady order from frame to frame for an unchanged input.
    std::vector<size_t>  group_of_root(n, SIZE_MAX);
    for (size_t i = 0; i < n; ++i) {
        const size_t r = find_root(parent, i);
        if (group_of_root[r] == SIZE_MAX) {
            group_of_root[r] = groups.size();
            groups.emplace_back();
        }
        groups[group_of_root[r]].members.push_back(entities[i]);
    }
    std::vector<Cluster> stacks;
    for (Cluster& g : groups) {
        if (g.members.size() < 2) continue;
        g.centre = drawn_positions ? drawn_centre(g.members, g.spread) : group_centre(g.members, g.spread);
        stacks.push_back(std::move(g));
    }
    return stacks;
}

float explode_ring_radius(size_t n, float icon) {
    // The circumference gives each member 1.25 icon sizes. With icon 48, 12 members need 720 units
    // around, a radius of about 115; 2 members would get 19 and are raised to 48.
    return std::max(static_cast<float>(n) * icon * 1.25f / two_pi, icon);
}

void layout_explode_ring(const Vec3& centre, float icon) {
    const size_t n = explode_list.size();
    const float  r = explode_ring_radius(n, icon);
    for (size_t i = 0; i < n; ++i) {
        // The quarter turn back puts slot 0 above the centre, since y grows downwards. With 4
        // members, slot 1 lands at angle 0, directly to the right.
        const float a = static_cast<float>(i) * two_pi / static_cast<float>(n) - std::numbers::pi_v<float> / 2.0f;
        explode_list[i]->drawn_icon_position = Vec3{centre.x + r * std::cos(a), centre.y + r * std::sin(a), 0.0f};
    }
}

void update_stack_explosion(const std::vector<TarnwickEntity*>& visible) {
    const float                  t = icon_size();
    std::vector<TarnwickEntity*> items;
    collect_stack_candidates(visible, items);
    // Every icon goes back to its entity's place first, so one that has just left the ring needs
    // no separate reset.
    for (TarnwickEntity* e : items) e->drawn_icon_position = *e->position();
    const std::vector<Cluster> stacks = find_stacks(items, t, false);
    // Has to come before explode_list is dereferenced below: entries that are no longer candidates
    // drop out here by pointer comparison alone.
    prune_explode_list(items);

    if (!explode_list.empty()) {
        // Members may have moved apart since the list was made. Only the largest group that still
        // overlaps stays spread, the first one on a tie.
        const std::vector<Cluster> inner = find_stacks(explode_list, t, false);
        if (inner.empty()) {
            explode_list.clear();
        } else {
            const Cluster* largest = &inner.front();
            for (const Cluster& c : inner) {
                if (c.members.size() > largest->members.size()) largest = &c;
            }
            std::erase_if(explode_list, [&](TarnwickEntity* e) { return !list_contains(largest->members, e); });
        }
    }

    const Cluster* hovered = nullptr;
    float          nearest = 0.0f;
    for (const Cluster& c : stacks) {
        const float d = distance(c.centre, mouse_scene);
        // Where the reaches of several stacks overlap, the nearest centre wins.
        if (d < reach(t, c.spread) && (hovered == nullptr || d < nearest)) {
            hovered = &c;
            nearest = d;
        }
    }
    if (hovered != nullptr) {
        oversized_stack_count = hovered->members.size() > max_explode_members ? static_cast<int>(hovered->members.size()) : 0;
    } else {
        oversized_stack_count = 0;
        // Suppression lasts while the mouse is over a stack; otherwise the stack just aborted
        // would spread again on the next frame.
        explode_suppressed    = false;
    }
    const Cluster* editor_stack = parameter_target != nullptr ? with_member_or_handle(stacks, parameter_target) : nullptr;

    // Checked after the hover bookkeeping, so the oversized count stays current during a drag. The
    // icons are already back at their own places by now.
    if (held_operation_running()) {
        explode_list.clear();
        return;
    }

    // The branches run in order of priority: the parameter editor's target, keyboard selection,
    // suspended hover, then the mouse. A stack that is already open for the target is kept as it
    // is, so its order on the ring does not change while editing.
    if (parameter_target != nullptr && exploded_or_handle(parameter_target)) {
        // keep
    } else if (editor_stack != nullptr) {
        arrange_explode(editor_stack);
    } else if (keyboard_select) {
        // When the current entity is in no stack, find_cluster returns null and arrange_explode
        // empties the list.
        if (!explode_list_contains(current_entity)) arrange_explode(find_cluster(stacks, current_entity));
    } else if (hover_suspended) {
        // keep
    } else {
        if (!explode_list.empty()) {
            float      s = 0.0f;
            const Vec3 c = group_centre(explode_list, s);
            const float r = std::max(explode_ring_radius(explode_list.size(), t), s);
            // Leaving takes more distance than entering. With icon 48 and 4 members spread by 10,
            // the stack opens within 24 + 10 + 12 = 46 units of its centre but closes only at 24 +
            // 48 + 12 = 84.
            if (distance(c, mouse_scene) >= reach(t, r)) explode_list.clear();
        }
        // Also reached right after the list was cleared above, so moving from an open ring onto
        // another stack switches over within one frame.
        if (explode_list.empty() && hovered != nullptr && !explode_suppressed &&
            (global_settings().explode_on_hover || unstack_held())) {
            arrange_explode(hovered);
        }
    }
    if (!explode_list.empty()) {
        float s = 0.0f;
        // The centre comes from the entities' positions, not from the icons on the ring, so
        // repeated layouts do not make it drift.
        layout_explode_ring(group_centre(explode_list, s), t);
    }
}

void update_stack_markers(const std::vector<TarnwickEntity*>& visible) {
    const float                  t = icon_size();
    std::vector<TarnwickEntity*> items;
    collect_stack_candidates(visible, items);
    prune_explode_list(items);
    float      s      = 0.0f;
    const Vec3 centre = explode_list.empty() ? Vec3{} : group_centre(s);
    if (!explode_list.empty()) layout_explode_ring(centre, t);

    // Both vectors outlive the frame and are only appended to below, so they must be emptied
    // first.
    stack_rings.clear();
    link_segments.clear();
    for (const Cluster& c : find_stacks(items, t, true)) {
        bool any_exploded = false;
        for (TarnwickEntity* e : c.members) any_exploded = any_exploded || explode_list_contains(e);
        // A stack with a spread member gets no ring of its own here; the open ring added below
        // stands in for it.
        if (!any_exploded) stack_rings.push_back({c.centre.x, c.centre.y, reach(t, c.spread)});
    }
    if (!explode_list.empty()) {
        const float r = std::max(explode_ring_radius(explode_list.size(), t), s);
        stack_rings.push_back({centre.x, centre.y, reach(t, r)});
        for (TarnwickEntity* e : explode_list) {
            // The order within the pair matters: the line starts at the icon on the ring and ends
            // at the entity's drawn position.
            link_segments.push_back(e->drawn_icon_position);
            link_segments.push_back(e->drawn_position);
        }
    }
    info_frame.cluster_note =
        oversized_stack_count > 0 ? std::to_string(oversized_stack_count) + " ( ZOOM IN )" : std::string();
}

} // namespace tarnwick
