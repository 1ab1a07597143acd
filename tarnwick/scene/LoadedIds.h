#pragma once
// Entity ids after a scene load. A file may hold any id: out of range,
// missing, or the same id twice. While a scene tree loads, constructors take
// provisional ids above `max_entity_id`, so an entity whose element had no
// valid id is recognisable afterwards; `settle_loaded_ids` then gives every
// entity that has no valid id of its own, or whose id an earlier entity of
// the tree already holds, a fresh one, and raises `next_entity_id` above
// every id. Passengers are linked by pointer before this, so renumbering
// keeps every link. Main thread.
#include <cstdint>

#include "tarnwick/scene/TarnwickEntity.h"

namespace tarnwick {

class TarnwickScene;

// the first id handed out while a scene tree loads
constexpr int32_t provisional_entity_id = max_entity_id + 1;

// Listeners keep caches indexed by generator id: a loaded tree whose caches
// would pass this size has its ids packed into 1 .. N, and is refused when
// they still would.
constexpr uint64_t max_listener_cache_bytes = uint64_t{256} << 20;

// Renumbers as above (one warning per renumbered entity, the first few in
// full) and sets next_entity_id to at least `counter_before` and above every
// id of the tree. False when the tree holds more entities than there are
// valid ids, or when its listeners' caches would pass the limit above.
bool settle_loaded_ids(TarnwickScene& scene, int32_t counter_before);

} // namespace tarnwick
