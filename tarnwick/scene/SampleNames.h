#pragma once
// `sample_names`: the names of the global sample list in list order.
// By default they come from the sample list (SampleLookup.h); a
// replacement source lets tests and tools list other names. Main thread only.
#include <string>
#include <vector>

namespace tarnwick {

using SampleNamesSource = std::vector<std::string> (*)();

std::vector<std::string> sample_names();

// installs a function that lists the names instead; null restores the global sample list
void set_sample_names_source(SampleNamesSource source);

} // namespace tarnwick
