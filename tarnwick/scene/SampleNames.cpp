// The replaceable source of the sample names.
#include "tarnwick/scene/SampleNames.h"

#include "tarnwick/scene/SampleLookup.h"

namespace tarnwick {

namespace {
SampleNamesSource names_source = nullptr;
}

std::vector<std::string> sample_names() { return names_source != nullptr ? names_source() : sample_list_names(); }

void set_sample_names_source(SampleNamesSource source) { names_source = source; }

} // namespace tarnwick
