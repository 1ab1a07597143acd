// The structural editing commands: see StructuralEdits.h.
#include "tarnwick/editor/StructuralEdits.h"
#include "tarnwick/scene/EntityLabel.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "tarnwick/editor/CommandHandlers.h"
#include "tarnwick/editor/EditorState.h"
#include "tarnwick/editor/EntityDeletion.h"
#include "tarnwick/editor/ModeToggles.h"
#include "tarnwick/editor/OnScreenText.h"
#include "tarnwick/editor/ParameterEditor.h"
#include "tarnwick/editor/Rooms.h"
#include "tarnwick/editor/Selection.h"
#include "tarnwick/editor/UndoRestore.h"
#include "tarnwick/editor/UndoSlot.h"
#include "tarnwick/scene/SceneLock.h"
#include "tarnwick/engine/SceneTree.h"
#include "tarnwick/scene/CommentBox.h"
#include "tarnwick/scene/EntityFactories.h"
#include "tarnwick/scene/GeneratorRoom.h"
#include "tarnwick/scene/GlobalSettings.h"
#include "tarnwick/scene/Scene.h"
#include "tarnwick/scene/TransportClock.h"
#include "tarnwick/scene/Transporter.h"
#include "velumo/core/Logging.h"
#include "velumo/data/json/JSONObject.h"

namespace tarnwick {

namespace {

// Carries out the commands that change what a scene contains: copy, delete, detach, group and
// ungroup, plus audition. Each takes the scene lock, and since some call one another while holding
// it, the lock has to allow re-entry on its own thread. Most edits settle the pending undo step,
// take a snapshot, change the scene and only then store the snapshot under a label. Copying opens
// an undo step instead and leaves it pending. Transporter links may not reach across scenes, so
// moves between rooms cut those that would.
TarnwickEntity* owner_or_self(TarnwickEntity* e) {
    TarnwickEntity* o = e->owner();
    return o != nullptr ? o : e;
}

bool in_list(const std::vector<TarnwickEntity*>& list, const TarnwickEntity* e) {
    return std::find(list.begin(), list.end(), e) != list.end();
}

std::vector<TarnwickEntity*> direct_children(TarnwickEntity* e) {
    std::vector<TarnwickEntity*> out;
    e->append_children(out);
    return out;
}

std::string count_label(const std::string& verb, size_t n) {
    return verb + " " + std::to_string(n) + (n == 1 ? " ENTITY" : " ENTITIES");
}

// The copy of o, built from its saved object as a project load builds it.
TarnwickEntity* build_copy(TarnwickEntity* o, const velumo::JSONObject& saved) {
    const TarnwickLoadContext context = editor_load_context();
    TarnwickScene&            scene   = *current_scene;
    // Each branch pairs a kind of entity with its factory and the scene list that owns it. The
    // lists hold owning pointers, so the raw pointer returned stays good when a list grows.
    if (dynamic_cast<TarnwickGenerator*>(o) != nullptr) {
        auto c = load_generator(saved, context);
        if (c == nullptr) return nullptr;
        c->load(saved);
        scene.generators.push_back(std::move(c));
        return scene.generators.back().get();
    }
    if (dynamic_cast<TarnwickListener*>(o) != nullptr) {
        auto c = load_listener(saved);
        if (c == nullptr) return nullptr;
        c->load(saved);
        scene.listeners.push_back(std::move(c));
        return scene.listeners.back().get();
    }
    if (dynamic_cast<TarnwickTransporter*>(o) != nullptr) {
        auto c = load_transporter(saved, context);
        if (c == nullptr) return nullptr;
        c->load(saved);
        c->passengers.clear(); // passengers are resolved only when a whole scene loads
        scene.transporters.push_back(std::move(c));
        return scene.transporters.back().get();
    }
    if (dynamic_cast<SceneManipulator*>(o) != nullptr) {
        auto c = load_manipulator(saved);
        if (c == nullptr) return nullptr;
        c->load(saved);
        scene.manipulators.push_back(std::move(c));
        return scene.manipulators.back().get();
    }
    if (dynamic_cast<TarnwickCommentBox*>(o) != nullptr) {
        auto c = std::make_unique<TarnwickCommentBox>();
        c->load(saved);
        scene.comments.push_back(std::move(c));
        return scene.comments.back().get();
    }
    // An entity of no known kind ends here, and the caller treats null as a failed copy.
    return nullptr;
}

bool listed_on(const TarnwickScene& scene, TarnwickEntity* e) {
    if (e == nullptr) return false;
    TarnwickEntity* o = e->owner();
    // Scenes list owners, not handles, so a handle counts as listed when its owner is.
    return scene.lists(o != nullptr ? *o : *e);
}

// Transporters in `skip` keep their links, as they move together with the passenger. `cut` is
// added to, never reset, so a caller can sum over many entities.
void detach_from_all(TarnwickScene& scene, TarnwickEntity* e, const std::vector<TarnwickEntity*>& skip, int& cut) {
    for (const auto& t : scene.transporters) {
        if (t == nullptr || in_list(skip, t.get())) continue;
        if (t->is_attached(e)) {
            t->detach(e);
            ++cut;
        }
    }
}

void note_cut_links(int cut) {
    if (cut <= 0) return;
    osd_message("DETACHED " + std::to_string(cut) + (cut == 1 ? " PASSENGER LINK" : " PASSENGER LINKS") +
                " AT THE ROOM WALL");
}

} // namespace

// Covers the entity, its children and whatever is nested inside it, so no part of a copied room
// shares an id with the original.
void assign_fresh_ids(TarnwickEntity& entity) {
    std::vector<TarnwickEntity*> all{&entity};
    entity.append_children(all);
    entity.collect_nested(all);
    for (TarnwickEntity* e : all) {
        if (e != nullptr) e->id = take_entity_id();
    }
}

int detach_crossing_links(TarnwickScene& scene) {
    int cut = 0;
    for (const auto& t : scene.transporters) {
        if (t == nullptr) continue;
        // Works on a copy, because detaching changes the passenger list while the loop is running.
        const std::vector<TarnwickEntity*> riders = t->passengers;
        for (TarnwickEntity* p : riders) {
            if (!listed_on(scene, p)) {
                t->detach(p);
                ++cut;
            }
        }
    }
    for (const auto& g : scene.generators) {
        if (g == nullptr) continue;
        // Goes down into every nested room, so the returned count covers the whole subtree below
        // `scene`.
        if (TarnwickScene* nested = g->nested_scene()) cut += detach_crossing_links(*nested);
    }
    return cut;
}

void duplicate_current_entity() {
    MainThreadSceneLock lock;
    if (current_entity == nullptr || creating_path != nullptr) return;
    TarnwickEntity* h = current_entity;
    TarnwickEntity* o = owner_or_self(h);
    // Opened before the copy exists, so undoing leads back to the scene without it.
    begin_undo_step(pending_undo_always, "COPY " + entity_label(*o));

    velumo::JSONObject saved;
    o->save(saved);
    const int32_t   counter = next_entity_id;
    TarnwickEntity* c       = build_copy(o, saved);
    if (c == nullptr) {
        velumo::warning("could not duplicate entity ", o->id);
        // The step was opened before the copy was attempted, so a failure has to discard it;
        // otherwise an undo entry would remain for a copy that was never made.
        pending_undo     = pending_undo_none;
        pending_snapshot = UndoSnapshot{};
        return;
    }
    // Building the copy may advance the id counter. Putting it back first lets the fresh ids
    // continue without a gap: if it stood at 40 and loading moved it to 43, numbering still
    // resumes from 40.
    next_entity_id = counter;
    assign_fresh_ids(*c);
    // The commands here that add, remove or move entities call this on the root scene, whichever
    // room is current, once the lists are settled.
    root_scene.prepare_caches();

    const std::vector<TarnwickEntity*> a = direct_children(o);
    const std::vector<TarnwickEntity*> b = direct_children(c);
    TarnwickEntity*                    counterpart = c;
    // Finds the handle of the copy at the same index as the one that was current: copying by the
    // second handle of a line makes the second handle of the new line current. If the entity
    // itself was current, nothing matches and the copy stays chosen.
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
        if (a[i] == h) counterpart = b[i];
    }
    current_entity = counterpart;
    grabbed_entity = counterpart;
    velumo::console("DUPLICATE ", o->display_name(), " ( ", o->id, " -> ", c->id, " )");
}

void delete_room_entity(TarnwickEntity* e) {
    if (e == nullptr) return;
    MainThreadSceneLock  lock;
    TarnwickScene& s = *current_scene;
    // The || chain stops at the first list that held the entity, so the later lists are not
    // searched.
    if (delete_entity(s.generators, e) || delete_entity(s.listeners, e) || delete_entity(s.transporters, e) ||
        delete_entity(s.manipulators, e) || delete_entity(s.comments, e)) {
        return;
    }
}

void delete_current_entity() {
    MainThreadSceneLock lock;
    if (current_entity == nullptr) return;
    TarnwickEntity*   e     = current_entity;
    // The label reads the entity, so it has to be built before the deletion.
    const std::string label = "DELETE " + entity_label(*owner_or_self(e));
    // An unfinished step is settled before the snapshot, so that step and this deletion do not run
    // together.
    commit_pending_undo();
    UndoSnapshot snapshot = take_undo_snapshot();
    // Cleared before the entity goes, so the editor's pointer never refers to something destroyed.
    current_entity        = nullptr;
    delete_room_entity(e);
    root_scene.prepare_caches();
    set_undo_snapshot(std::move(snapshot), label);
}

void delete_selection() {
    MainThreadSceneLock lock;
    if (selection.empty()) return;
    // Iterates over a copy because deletions take entries out of `selection` itself. The check in
    // the loop compares against the live list, which is what tells entities already gone from
    // those still there.
    const std::vector<TarnwickEntity*> doomed = selection;
    commit_pending_undo();
    UndoSnapshot snapshot = take_undo_snapshot();
    size_t       n        = 0;
    for (TarnwickEntity* e : doomed) {
        // an earlier deletion may have taken this one along (a room's content, a handle's owner)
        if (e == nullptr || !in_list(selection, e)) continue;
        delete_room_entity(e);
        ++n;
    }
    selection.clear();
    root_scene.prepare_caches();
    velumo::console("DELETE ", n, " entities");
    set_undo_snapshot(std::move(snapshot), count_label("DELETE", n));
}

void delete_command() {
    MainThreadSceneLock lock;
    if (selection.empty()) {
        delete_current_entity();
    } else {
        delete_selection();
    }
}

void delete_all_entities() {
    MainThreadSceneLock                lock;
    // Serves only to tell whether the room held anything: clearing an empty room stores no undo
    // entry.
    std::vector<TarnwickEntity*> before;
    current_scene->collect_entities(before);
    commit_pending_undo();
    UndoSnapshot snapshot = take_undo_snapshot();
    std::vector<TarnwickEntity*> doomed;
    current_scene->collect_all_entities(doomed);
    // Must run before clear(), while the collected pointers still refer to living entities.
    forget_entities(doomed); // the editor's pointers, passenger links from other planes
    current_entity     = nullptr;
    parameter_target   = nullptr;
    creating_path      = nullptr;
    grabbed_entity     = nullptr;
    audition_generator = nullptr;
    selection.clear();
    current_scene->clear();
    root_scene.prepare_caches();
    velumo::console("deleted all entities of the current room");
    if (!before.empty()) set_undo_snapshot(std::move(snapshot), "DELETE ALL");
}

void detach_current_entity() {
    MainThreadSceneLock lock;
    if (current_entity == nullptr) return;
    TarnwickTransporter* carrier = nullptr;
    for (const auto& t : current_scene->transporters) {
        // Looks for the first transporter of the current scene that carries the entity. Without
        // one the command returns before touching the undo state.
        if (t != nullptr && t->is_attached(current_entity)) {
            carrier = t.get();
            break;
        }
    }
    if (carrier == nullptr) return;
    commit_pending_undo();
    UndoSnapshot snapshot = take_undo_snapshot();
    carrier->detach(current_entity);
    set_undo_snapshot(std::move(snapshot), "DETACH " + entity_label(*current_entity));
    velumo::console("DETACH entity from transporter");
}

// Wraps the selection in a new room. It first gathers passengers and checks the depth, which
// changes nothing but the selection, then cuts outside links, computes the centre, creates the
// room and moves the entities in. The order matters: a refusal after links were cut would leave
// the scene altered.
void group_selection() {
    MainThreadSceneLock lock;
    if (selection.empty()) return;
    commit_pending_undo();
    UndoSnapshot                 snapshot = take_undo_snapshot();
    TarnwickScene&               here     = *current_scene;
    std::vector<TarnwickEntity*> all;
    here.collect_entities(all);
    const size_t selected = selection.size();

    // passengers (and theirs) come along
    for (size_t i = 0; i < selection.size(); ++i) {
        auto* t = dynamic_cast<TarnwickTransporter*>(selection[i]);
        if (t == nullptr) continue;
        for (TarnwickEntity* e : all) {
            if (e == nullptr || in_list(selection, e)) continue;
            bool rides = t->is_attached(e);
            // A single riding handle is enough to bring its whole owner along.
            for (TarnwickEntity* child : direct_children(e)) rides = rides || t->is_attached(child);
            if (rides) selection.push_back(e);
        }
    }
    // the new room and the rooms it takes in must stay within what a file keeps
    int levels_inside = 0;
    for (TarnwickEntity* e : selection) {
        auto* g = dynamic_cast<TarnwickGenerator*>(e);
        if (TarnwickScene* inner = g != nullptr ? g->nested_scene() : nullptr) {
            // A selected room counts as one level plus those inside it. Rooms side by side do not
            // add up, so the deepest one decides.
            levels_inside = std::max(levels_inside, 1 + room_levels(*inner));
        }
    }
    if (!new_room_fits(levels_inside, "GROUP")) {
        selection.resize(selected); // the passengers that joined leave again
        return;
    }
    // transporters that stay outside let go
    int cut = 0;
    // Only transporters outside the selection are cut loose here, from each entity and from each
    // of its handles; those moving along keep their passengers.
    for (TarnwickEntity* e : selection) {
        detach_from_all(here, e, selection, cut);
        for (TarnwickEntity* child : direct_children(e)) detach_from_all(here, child, selection, cut);
    }

    double cx = 0.0, cy = 0.0, cz = 0.0;
    for (TarnwickEntity* e : selection) {
        const std::vector<TarnwickEntity*> children = direct_children(e);
        Vec3                               p{};
        if (children.empty()) {
            p = *e->position();
        } else {
            // An entity with handles enters the centre once, through their mean, so a path with
            // many handles weighs no more than a single icon. A comment at x = 0 and a line with
            // handles at 10 and 30 give (0 + 20) / 2 = 10.
            for (TarnwickEntity* child : children) {
                p.x += child->position()->x / static_cast<float>(children.size());
                p.y += child->position()->y / static_cast<float>(children.size());
                p.z += child->position()->z / static_cast<float>(children.size());
            }
        }
        cx += p.x;
        cy += p.y;
        cz += p.z;
    }
    // Cannot be zero: an empty selection returned at the top and the list has only grown since.
    const double n      = static_cast<double>(selection.size());
    Vec3         centre = {static_cast<float>(cx / n), static_cast<float>(cy / n), static_cast<float>(cz / n)};
    const TarnwickGlobalSettings& settings = global_settings();
    if (settings.snap && settings.grid > 0.0f) {
        // With grid 50 a centre at 130 becomes round(2.6) * 50 = 150. This happens before the
        // entities are shifted, so room and contents use the same snapped centre.
        centre.x = std::round(centre.x / settings.grid) * settings.grid; // halves away from zero
        centre.y = std::round(centre.y / settings.grid) * settings.grid;
    }

    end_audition();
    if (in_list(selection, parameter_target)) leave_parameter_mode();

    auto room = std::make_unique<TarnwickGeneratorRoom>(editor_load_context().sample_rate);
    room->set_radius(100.0f);
    room->set_position(centre);
    // Ownership passes to the scene on the next line; this pointer stays usable because the room
    // object itself does not move.
    TarnwickGeneratorRoom* r = room.get();
    here.generators.push_back(std::move(room));
    for (TarnwickEntity* e : selection) {
        // Positions inside a room are relative to it. An entity at x = 130 in a room centred at
        // 150 ends up at -20, and one that could not be moved in is not shifted.
        if (here.move_entity(e, r->scene)) move_group_by(e, -centre.x, -centre.y, 0.0f);
    }
    // Catches the links still crossing after the move, such as a transporter now inside the room
    // whose passenger stayed outside. Their number joins the earlier cuts in one message.
    cut += detach_crossing_links(here);
    root_scene.prepare_caches();

    // Includes the passengers that joined, so it can exceed the number the user selected.
    const size_t count = selection.size();
    velumo::console("GROUP ", count, " entities into ", r->label());
    note_cut_links(cut);
    set_undo_snapshot(std::move(snapshot), count_label("GROUP", count));
    selection.clear();
    current_entity = r;
}

// The reverse of grouping: the contents move up into the current scene, become the new selection,
// and the empty room is deleted.
void ungroup_room() {
    MainThreadSceneLock lock;
    auto*         room = dynamic_cast<TarnwickGeneratorRoom*>(current_entity);
    if (room == nullptr) return;
    commit_pending_undo();
    UndoSnapshot      snapshot = take_undo_snapshot();
    const std::string label    = "UNGROUP " + entity_label(*room);
    // Collected beforehand, because each move takes an entity out of the room's own lists.
    std::vector<TarnwickEntity*> list;
    room->scene.collect_entities(list);
    // Copied by value along with the label above, since the room is destroyed further down.
    const Vec3 p = *room->position();
    selection.clear();
    for (TarnwickEntity* e : list) {
        if (e != nullptr && room->scene.move_entity(e, *current_scene)) {
            // Turns room-relative places back into those of the surrounding scene: x = -20 in a
            // room at 150 returns to 130.
            move_group_by(e, p.x, p.y, p.z);
            selection.push_back(e);
        }
    }
    velumo::console("UNGROUP ", room->label(), " ( ", selection.size(), " entities )");
    // Deleted only after the contents have left, as the room owns its scene and would take them
    // with it.
    delete_entity(current_scene->generators, room);
    const int cut = detach_crossing_links(*current_scene);
    root_scene.prepare_caches();
    note_cut_links(cut);
    set_undo_snapshot(std::move(snapshot), label);
}

void audition_current_entity() {
    MainThreadSceneLock lock;
    // Only one audition runs at a time; a further call is ignored until audition_generator is null
    // again.
    if (audition_generator != nullptr || current_entity == nullptr) return;
    TarnwickEntity* o = owner_or_self(current_entity);
    // A transporter can be restarted through any of its handles, because the owner is what gets
    // tested. A looping one is left alone, and rewinding does not count as an audition.
    if (auto* t = dynamic_cast<TarnwickTransporter*>(o)) {
        if (t->loop) return;
        t->rewind();
        velumo::console("restart transporter");
        return;
    }
    auto* g = dynamic_cast<TarnwickGenerator*>(current_entity);
    // Only generators in triggered playback can be auditioned; for others the command does
    // nothing.
    if (g == nullptr || g->playback != PLAYBACK_TRIGGERED) return;
    audition_generator = g;
    g->trigger();
    held_operation_label = "AUDITION";
}

// Binds the command ids to their handlers. The lambdas take the scene lock around the calls they
// wrap, while the edit functions defined above are bound directly because they lock for
// themselves.
void register_editing_commands() {
    set_command_handler(cmd::CREATE_COMMENT, [] {
        MainThreadSceneLock lock;
        create_comment();
    });
    set_command_handler(cmd::PARAM, [] {
        MainThreadSceneLock lock;
        toggle_parameter_mode();
    });
    set_command_handler(cmd::PARAM_GLOBAL, [] {
        MainThreadSceneLock lock;
        toggle_global_parameter_mode();
    });
    set_command_handler(cmd::COPY, &duplicate_current_entity);
    set_command_handler(cmd::DETACH, &detach_current_entity);
    set_command_handler(cmd::DELETE, &delete_command);
    set_command_handler(cmd::DELETE_ALL, &delete_all_entities);
    set_command_handler(cmd::AUDITION, &audition_current_entity);
    set_command_handler(cmd::GROUP, &group_selection);
    set_command_handler(cmd::UNGROUP, &ungroup_room);
    set_command_handler(cmd::UNDO, &undo_command);
    const CommandHandler parameter_key = [] {
        MainThreadSceneLock lock;
        handle_parameter_keys(current_key_event());
    };
    // Relies on the parameter commands having consecutive ids; one placed between these two would
    // be bound as well. The shared handler is not told which command fired and reads the key event
    // again.
    for (unsigned c = cmd::PARAM_PREVIOUS; c <= cmd::PARAM_INCREASE_COARSE; ++c) set_command_handler(c, parameter_key);
    const CommandHandler text_key = [] {
        MainThreadSceneLock lock;
        // Text entry is offered the key first, and only a key it does not take reaches the
        // parameter editor.
        if (!handle_text_entry_key(current_key_event())) handle_parameter_keys(current_key_event());
    };
    for (unsigned c = cmd::COMMENT_FINISH; c <= cmd::COMMENT_CURSOR_RIGHT; ++c) set_command_handler(c, text_key);
}

} // namespace tarnwick
