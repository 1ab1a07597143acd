#pragma once
// How far a table may grow when one number asks it to (a row or column
// count). A count whose empty cells alone would need more memory than this
// process can ever have is refused before anything is allocated: a sanitized
// build may abort on a failed allocation instead of throwing, so waiting for
// std::bad_alloc is not enough. Growth that passes this check and still
// cannot be allocated is caught where it happens and refused the same way.
#include <cstddef>

namespace velumo {

// True when `rows` rows of `columns` empty cells fit in the memory this
// process could ever be given (the machine's memory, or a smaller address
// space or data limit).
bool table_shape_fits(size_t rows, size_t columns);

// The warning of a refused growth: "'operation' :: count N out of range
// (not enough memory)".
void warn_growth_refused(const char* operation, size_t count);

} // namespace velumo
