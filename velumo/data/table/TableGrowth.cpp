// The memory bound is the physical memory rather than what is free right
// now: free memory changes from one moment to the next, while a table larger
// than the whole machine can never be held, so only hopeless counts are
// refused up front and every table the machine could hold is still allowed.
#include "velumo/data/table/TableGrowth.h"

#include <algorithm>
#include <limits>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

#include "velumo/core/Logging.h"
#include "velumo/data/table/TableRow.h"

namespace velumo {

namespace {

constexpr size_t kNoLimit = std::numeric_limits<size_t>::max();

size_t physical_memory() {
    const long pages     = ::sysconf(_SC_PHYS_PAGES);
    const long page_size = ::sysconf(_SC_PAGESIZE);
    if (pages <= 0 || page_size <= 0) return kNoLimit;
    const auto count = static_cast<size_t>(pages);
    const auto size  = static_cast<size_t>(page_size);
    return count > kNoLimit / size ? kNoLimit : count * size;
}

size_t resource_limit(int resource) {
    struct rlimit limit{};
    if (::getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return kNoLimit;
    return static_cast<size_t>(limit.rlim_cur);
}

size_t memory_budget() {
    size_t budget = physical_memory();
    budget        = std::min(budget, resource_limit(RLIMIT_AS));
    budget        = std::min(budget, resource_limit(RLIMIT_DATA));
    return budget;
}

// a * b + c, or kNoLimit when that does not fit in size_t
size_t multiply_add(size_t a, size_t b, size_t c) {
    if (b != 0 && a > (kNoLimit - c) / b) return kNoLimit;
    return a * b + c;
}

} // namespace

bool table_shape_fits(size_t rows, size_t columns) {
    // titles and type codes, then the rows themselves with their cells
    const size_t per_row = multiply_add(columns, sizeof(std::string), sizeof(TableRow));
    const size_t header  = multiply_add(columns, sizeof(std::string) + sizeof(int), 0);
    const size_t bytes   = multiply_add(rows, per_row, header);
    return bytes != kNoLimit && bytes <= memory_budget();
}

void warn_growth_refused(const char* operation, size_t count) {
    warning("'", operation, "' :: ", "count ", count, " out of range (not enough memory)");
}

} // namespace velumo
