#pragma once
// `sample_names`: the names of the global sample list in list order.
// The sample library installs its source; until then the
// list is empty. Main thread only.
#include <string>
#include <vector>

namespace tarnwick {

using SampleNamesSource = std::vector<std::string> (*)();

std::vector<std::string> sample_names();

// installs the function that lists the library's names; null restores the empty list
void set_sample_names_source(SampleNamesSource source);

} // namespace tarnwick
