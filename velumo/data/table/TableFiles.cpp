// loadTable and saveTable.
#include "velumo/data/table/TableFiles.h"

#include <memory>

#include "velumo/core/DataURI.h"
#include "velumo/core/Logging.h"
#include "velumo/core/NameLoading.h"
#include "velumo/core/PathUtils.h"
#include "velumo/core/TextUtils.h"

namespace velumo {

// Moves whole tables between named text sources and memory. Loading fetches the full text first
// and parses it into a fresh table, which reaches the caller only if the parse succeeded; saving
// resolves the name to a path and has the table write itself there. Failures are logged and
// returned as nullptr or false.
Table* loadTable(const std::string& name, const std::string& options) {
    const std::string text = loadString(name);
    if (text.empty()) {
        error("'", "loadTable", "' :: ", "loadTable() failed or empty file: '", logged_name(name), "'");
        return nullptr;
    }
    auto table = std::make_unique<Table>();
    if (!table->parse(text, options)) {
        error("'", "loadTable", "' :: ", "loadTable() parse failed for: '", logged_name(name), "'");
        return nullptr;
    }
    // Until this release the unique_ptr owns the table, so a failed parse frees it.
    return table.release();
}

bool saveTable(const Table* table, const std::string& name, const std::string& options) {
    if (table == nullptr) {
        warning("saveTable() called with null table");
        return false;
    }
    const std::string path = resolve_save_path(name);
    if (!table->save(path, options)) {
        warning("saveTable() failed to save file: '", quoted_name(path), "'");
        return false;
    }
    return true;
}

} // namespace velumo
