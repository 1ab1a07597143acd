// Modulation records: the per-sample factor glide and the JSON keys.
#include "tarnwick/scene/ModulationRecord.h"

#include <cmath>
#include <string>
#include <utility>

#include "tarnwick/scene/LoadNumbers.h"
#include "velumo/data/json/JSONObject.h"

namespace tarnwick {

// `offset` and `factor` belong to the running glide, so a record read back into a fresh struct
// starts at factor 1 and approaches its stored range gradually.
void save_record(velumo::JSONObject& out, std::string_view name, const ModulationRecord& record) {
    const std::string key(name);
    out.setFloat(key, record.base);
    out.setFloat(key + "_min", record.min);
    out.setFloat(key + "_max", record.max);
}

void load_record(const velumo::JSONObject& in, std::string_view name, ModulationRecord& record) {
    constexpr std::string_view where = "load_record";
    const std::string          key(name);
    // A missing key leaves the field as it was, so defaults set before the call survive.
    if (const auto v = load_finite_float(in, key, where)) record.base = *v;
    if (const auto v = load_finite_float(in, key + "_min", where)) record.min = *v;
    if (const auto v = load_finite_float(in, key + "_max", where)) record.max = *v;
    // Runs after both reads, since a file with one bound is checked against the bound already
    // held: a stored minimum of 3 over a kept maximum of 2 gives 2..3.
    if (record.min > record.max) std::swap(record.min, record.max);
}

} // namespace tarnwick
