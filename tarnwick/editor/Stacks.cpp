// Stack clusters and the explode list: membership, ring order, pruning, centres.
#include "tarnwick/editor/Stacks.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace tarnwick {

// Holds the list of spread entities and the geometry that orders them on the ring. arrange_explode
// fills the list from a cluster, sorted by stack_angle and rotated to the best start; pruning and
// forget_exploded take entries out again. The list does not own its entities, so an entity has to
// be removed from it before being destroyed. Removal compares pointers and never looks inside an
// entity.
std::vector<TarnwickEntity*> explode_list;

float stack_angle(const Vec3& e, const Vec3& c) {
    if (e.x == c.x && e.y == c.y) return 0.0f;
    constexpr float half_pi = std::numbers::pi_v<float> * 0.5f;
    constexpr float two_pi  = std::numbers::pi_v<float> * 2.0f;
    // atan2 counts from the positive x axis, and the added quarter turn moves zero to straight up.
    // Directly right gives 0 + pi/2; up and to the left gives -3pi/4 + pi/2 = -pi/4, which wraps
    // to 7pi/4.
    float           a       = std::atan2(e.y - c.y, e.x - c.x) + half_pi;
    if (a < 0.0f) a += two_pi;
    return a;
}

bool list_contains(const std::vector<TarnwickEntity*>& list, const TarnwickEntity* e) {
    if (e == nullptr) return false;
    return std::find(list.begin(), list.end(), e) != list.end();
}

// The result points into `clusters` and is valid only while that vector is left unchanged.
const Cluster* find_cluster(const std::vector<Cluster>& clusters, const TarnwickEntity* e) {
    for (const Cluster& c : clusters) {
        if (list_contains(c.members, e)) return &c;
    }
    return nullptr;
}

namespace {

// Takes the shorter way round: 0.1 and 6.2 are 6.1 apart directly but only about 0.18 across the
// zero mark. Both angles must lie within one turn.
float circular_distance(float u, float v) {
    const float d = std::fabs(u - v);
    return std::min(d, 2.0f * std::numbers::pi_v<float> - d);
}

Vec3 place_of(TarnwickEntity* e) {
    const Vec3* p = e->position();
    return p != nullptr ? *p : Vec3{};
}

} // namespace

void arrange_explode(const Cluster* cluster, std::vector<TarnwickEntity*>& list) {
    list.clear();
    if (cluster == nullptr || cluster->members.size() > static_cast<size_t>(max_explode_members)) return;
    for (TarnwickEntity* m : cluster->members) {
        if (m != nullptr) list.push_back(m);
    }
    const size_t n = list.size();
    if (n == 0) return;

    std::vector<float> angle(n);
    std::vector<size_t> order(n);
    for (size_t i = 0; i < n; ++i) {
        angle[i] = stack_angle(place_of(list[i]), cluster->centre);
        if (!std::isfinite(angle[i])) angle[i] = 0.0f; // keeps the sort's ordering strict
        order[i] = i;
    }
    // Sorts indices, not entities, so angles and members stay matched. Stability keeps icons at
    // equal angles in cluster order, so they do not swap from one call to the next.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return angle[a] < angle[b]; });

    const float slot = 2.0f * std::numbers::pi_v<float> / static_cast<float>(n);
    size_t      best_k    = 0;
    double      best_cost = std::numeric_limits<double>::infinity();
    // Tries each rotation. For angles 3.0 and 6.0 with slots at 0 and pi, starting at 3.0 costs
    // 3.0 + 2.86, starting at 6.0 only 0.28 + 0.14, so the member at 6.0 takes slot 0. At most 12
    // members keep this to 144 distances.
    for (size_t k = 0; k < n; ++k) {
        double cost = 0.0;
        for (size_t j = 0; j < n; ++j) {
            cost += circular_distance(angle[order[(k + j) % n]], static_cast<float>(j) * slot);
        }
        if (cost < best_cost) {
            best_cost = cost;
            best_k    = k;
        }
    }

    // The copy is needed because the next line overwrites `list` while still reading the old
    // order.
    const std::vector<TarnwickEntity*> members = list;
    for (size_t j = 0; j < n; ++j) list[j] = members[order[(best_k + j) % n]];
}

void arrange_explode(const Cluster* cluster) { arrange_explode(cluster, explode_list); }

void prune_explode_list(const std::vector<TarnwickEntity*>& entities, std::vector<TarnwickEntity*>& list) {
    std::erase_if(list, [&](TarnwickEntity* e) { return !list_contains(entities, e); });
    // A single entity is no stack, so a lone survivor leaves the ring as well.
    if (list.size() <= 1) list.clear();
}

void prune_explode_list(const std::vector<TarnwickEntity*>& entities) { prune_explode_list(entities, explode_list); }

void forget_exploded(const std::vector<TarnwickEntity*>& doomed) {
    std::erase_if(explode_list, [&](TarnwickEntity* e) { return list_contains(doomed, e); });
    if (explode_list.size() <= 1) explode_list.clear();
}

bool explode_list_contains(const TarnwickEntity* e) { return list_contains(explode_list, e); }

namespace {

// `position` picks which coordinates are used, and both passes must ask the same source or the
// spread would not belong to the centre. Sums are kept in double to limit rounding.
template <class PositionOf>
Vec3 centre_and_spread(const std::vector<TarnwickEntity*>& entities, float& spread, PositionOf position) {
    spread = 0.0f;
    double sx = 0.0, sy = 0.0, sz = 0.0;
    int    count = 0;
    for (TarnwickEntity* e : entities) {
        if (e == nullptr) continue;
        const Vec3 p = position(e);
        sx += p.x;
        sy += p.y;
        sz += p.z;
        ++count;
    }
    if (count == 0) return {};
    const Vec3 centre{static_cast<float>(sx / count), static_cast<float>(sy / count), static_cast<float>(sz / count)};
    for (TarnwickEntity* e : entities) {
        if (e == nullptr) continue;
        spread = std::max(spread, distance(position(e), centre));
    }
    return centre;
}

} // namespace

Vec3 group_centre(const std::vector<TarnwickEntity*>& entities, float& spread) {
    return centre_and_spread(entities, spread, place_of);
}

Vec3 group_centre(float& spread) {
    return centre_and_spread(explode_list, spread, [](TarnwickEntity* e) { return e->drawn_position; });
}

} // namespace tarnwick
