#pragma once
// A stand-in for a scene's lists when a test asks whether entities share a
// scene: exactly the entities added to it are listed.
#include <set>

#include "tarnwick/scene/SceneMembership.h"

namespace tarnwick_test {

class ListedEntities : public tarnwick::SceneMembership {
public:
    std::set<const tarnwick::TarnwickEntity*> entities;

    ListedEntities() = default;
    ListedEntities(std::initializer_list<const tarnwick::TarnwickEntity*> list) : entities(list) {}

    bool lists(const tarnwick::TarnwickEntity& e) const override { return entities.count(&e) != 0; }
};

} // namespace tarnwick_test
