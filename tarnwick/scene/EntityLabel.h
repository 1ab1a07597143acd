#pragma once
// How messages and the INFO overlay name an entity.
#include <string>

namespace tarnwick {

class TarnwickEntity;

// display name + "[" + id zero-padded to three digits (longer ids keep all) + "]"
std::string entity_label(const TarnwickEntity& entity);

} // namespace tarnwick
