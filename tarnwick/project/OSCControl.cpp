// OSC control (see OSCControl.h). The receive thread holds the queue mutex
// only to move one record in; the frame hook holds it only to swap the queue
// with `osc_batch`, so after a few frames neither side allocates storage.
#include "tarnwick/project/OSCControl.h"

#include <exception>
#include <utility>

#include <osc/OscReceivedElements.h>

#include "tarnwick/engine/SceneTree.h"
#include "tarnwick/project/EntityMute.h"
#include "tarnwick/scene/Scene.h"
#include "tarnwick/scene/TarnwickEntity.h"
#include "velumo/core/Logging.h"
#include "velumo/core/TimeUtils.h"

namespace tarnwick {

// Turns OSC messages into play and mute changes in two steps on two threads. The receive thread
// parses each message into a plain record and queues it, touching no scene state. Once a frame
// `apply_osc_requests` takes the whole queue and applies the records in arrival order, relying on
// the scene lock its caller holds. A message that cannot be used travels the same way as an error
// record, so its logging stays on the frame side.
TarnwickOSC                       osc_control;
int64_t                           osc_flash_until = 0;
std::vector<TarnwickOSC::Message> osc_batch;

namespace {

const std::string play_address  = "/tarnwick/play";
const std::string entity_prefix = "/tarnwick/entity/";
const std::string mute_suffix   = "/mute";

bool starts_with(const std::string& text, const std::string& prefix) {
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}
bool ends_with(const std::string& text, const std::string& suffix) {
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// the state the first argument asks for; false with `error` set when its type has no meaning here
bool read_value(const osc::ReceivedMessage& message, TarnwickOSC::Message& record) {
    if (message.ArgumentCount() == 0) {
        record.kind  = 2;
        record.error = "no argument";
        return false;
    }
    // Only the first argument counts; further ones are ignored.
    const osc::ReceivedMessageArgument first = *message.ArgumentsBegin();
    switch (const char tag = first.TypeTag()) {
        case 'T':
        case 'F': record.value = tag == 'T'; return true;
        case 'f': {
            const float f = first.AsFloat();
            record.value  = f >= 0.5f; // a NaN compares false
            return true;
        }
        case 'i': record.value = first.AsInt32() != 0; return true;
        default:
            record.kind  = 2;
            record.error = std::string("bad argument type '") + tag + "'";
            return false;
    }
}

} // namespace

std::string escape_for_log(const std::string& text) {
    static const char digits[] = "0123456789ABCDEF";
    std::string       out;
    out.reserve(text.size());
    for (const char c : text) {
        // Where `char` is signed, a byte from 0x80 up would be negative and index before `digits`.
        const auto byte = static_cast<unsigned char>(c);
        // The backslash is escaped too, so a literal "\x0A" in an address cannot pass for an
        // escaped newline. A real newline, byte 10, gives digits 0 and A: "\x0A".
        if (byte >= 0x20 && byte < 0x7F && byte != '\\') {
            out += c;
        } else {
            out += "\\x";
            out += digits[byte >> 4];
            out += digits[byte & 0xF];
        }
    }
    return out;
}

TarnwickOSC::~TarnwickOSC() { close(); }

bool TarnwickOSC::can_listen_on(const std::string& host, std::string* why) {
    velumo::OscReceiver probe;
    // Port 0 lets the system pick a free port, so a failure here points to the host.
    if (probe.open(0, host)) return true;
    if (why) *why = probe.error;
    return false;
}

void TarnwickOSC::open(int port, const std::string& host) {
    // The old receive thread must be gone before the queue is cleared, or it could still add a
    // record afterwards.
    receiver.close();
    open_ = false;
    {
        std::lock_guard<std::mutex> lock(mutex);
        queue.clear();
    }
    // Set before the receiver opens, since a message may arrive as soon as it listens.
    receiver.raw_message_handler = [this](const osc::ReceivedMessage& message) { handle_message(message); };
    if (!receiver.open(port, host)) {
        velumo::warning("OSC: ", receiver.error, ". running without OSC.");
        return;
    }
    open_     = true;
    listening = host + ":" + std::to_string(port);
    velumo::console("OSC listening on ", listening);
}

void TarnwickOSC::close() {
    // Closed before the mutex is taken: the receive thread may be waiting for it in `enqueue`, and
    // joining that thread while holding it would deadlock.
    receiver.close();
    open_ = false;
    std::lock_guard<std::mutex> lock(mutex);
    queue.clear();
}

TarnwickOSC::Message TarnwickOSC::parse_message(const osc::ReceivedMessage& message) {
    Message           record;
    const char*       pattern = message.AddressPattern();
    const std::string address = pattern != nullptr ? pattern : "";
    // Only the stored copy is cut; the matching below uses the full address.
    record.address            = address.substr(0, address_limit);

    try {
        if (address == play_address) {
            // A record starts as kind 2, so the early returns below need only an error text.
            // `read_value` sets the kind back to 2 when the argument is unusable.
            record.kind = 0;
        } else if (address.size() > entity_prefix.size() + mute_suffix.size() && starts_with(address, entity_prefix) &&
                   ends_with(address, mute_suffix)) {
            const std::string id_text =
                address.substr(entity_prefix.size(), address.size() - entity_prefix.size() - mute_suffix.size());
            bool digits = id_text.size() <= 9;
            for (const char c : id_text) digits = digits && c >= '0' && c <= '9';
            if (!digits) {
                record.error = "bad entity id";
                return record;
            }
            record.kind      = 1;
            record.entity_id = std::stoi(id_text); // at most nine digits: always in range
        } else {
            record.error = "unknown address";
            return record;
        }
        read_value(message, record);
    } catch (const std::exception&) {
        // an argument the library cannot read (cut off or mistyped)
        record.kind  = 2;
        record.error = "bad argument";
    }
    return record;
}

void TarnwickOSC::enqueue(Message&& message) {
    std::lock_guard<std::mutex> lock(mutex);
    // When full, the newest record is lost and the older ones keep their order.
    if (queue.size() < queue_limit) queue.push_back(std::move(message));
}

void TarnwickOSC::handle_message(const osc::ReceivedMessage& message) { enqueue(parse_message(message)); }

size_t TarnwickOSC::queued() const {
    std::lock_guard<std::mutex> lock(mutex);
    return queue.size();
}

void TarnwickOSC::drain(std::vector<Message>& batch) {
    std::lock_guard<std::mutex> lock(mutex);
    // Whatever `batch` holds becomes the new queue, so the caller must clear it first or old
    // requests would be applied again.
    queue.swap(batch);
}

void TarnwickOSC::report_osc_error(const std::string& error, const std::string& address) {
    // The text is both the log line and the key, so the same error from two addresses counts as
    // two. `reported` is used without the mutex, so calls belong on the draining thread.
    std::string text = error + " ( " + escape_for_log(address) + " )";
    if (reported.count(text) != 0) return;
    if (reported.size() >= reported_texts_limit) {
        if (!suppressed_) velumo::warning("OSC: further OSC errors suppressed");
        suppressed_ = true;
        return;
    }
    velumo::warning("OSC: ", text);
    reported.insert(std::move(text));
}

void apply_osc_requests() {
    osc_batch.clear(); // keeps its storage for the swap
    osc_control.drain(osc_batch);

    // Filled at the first mute request and reused for the rest of the batch; the pointers are not
    // kept beyond this call.
    std::vector<TarnwickEntity*> entities;
    for (const TarnwickOSC::Message& request : osc_batch) {
        if (request.kind == 2) {
            osc_control.report_osc_error(request.error, request.address);
        } else if (request.kind == 0) {
            playing         = request.value;
            // Each applied request restarts the 150 ms, so a steady stream keeps the mark lit.
            osc_flash_until = velumo::millis() + 150;
        } else if (request.kind == 1) {
            if (entities.empty()) root_scene.collect_all_entities(entities);
            TarnwickEntity* found = nullptr;
            for (TarnwickEntity* entity : entities) {
                if (entity != nullptr && entity->id == request.entity_id) {
                    found = entity;
                    break;
                }
            }
            const std::string id = std::to_string(request.entity_id);
            if (found == nullptr) {
                osc_control.report_osc_error("no entity " + id, request.address);
                continue;
            }
            // An entity that has an owner passes the request on, so the owner is what gets muted.
            TarnwickEntity* target = found->owner() != nullptr ? found->owner() : found;
            bool            muted  = false;
            // Called for its result alone: false means there is no mute to set. The current state
            // in `muted` is not needed, as the request sets a state rather than toggling it.
            if (!entity_mute(target, muted)) {
                osc_control.report_osc_error("entity " + id + " has no MUTE", request.address);
                continue;
            }
            entity_set_mute(target, request.value);
            osc_flash_until = velumo::millis() + 150;
        }
    }
}

} // namespace tarnwick
