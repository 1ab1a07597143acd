#pragma once
// The warning that table operations taking a column title share when no
// column bears the title.
#include <string>

#include "velumo/core/Logging.h"

namespace velumo {

inline void warn_column_not_found(const char* operation, const std::string& title) {
    warning("'", operation, "' :: ", "column '", title, "' not found");
}

} // namespace velumo
