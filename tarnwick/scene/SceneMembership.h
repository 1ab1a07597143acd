#pragma once
// What a transporter needs to know of the scene it lives in: whether an
// entity is listed on the same plane. `attach` asks it for the transporter
// and for the passenger (a handle through its owner), so a link never crosses
// into a room's nested scene or out of it. The scene answers from its five
// lists; tests answer from a set.
namespace tarnwick {

class TarnwickEntity;

class SceneMembership {
public:
    virtual ~SceneMembership() = default;
    // whether the entity stands in one of this scene's lists (handles never do)
    virtual bool lists(const TarnwickEntity& entity) const = 0;
};

} // namespace tarnwick
