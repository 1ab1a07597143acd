#pragma once
// The folder of the file that holds the running framework code.
//
// The framework is linked statically into the program, so this is the
// executable's folder as the dynamic loader knows it (which may be relative
// when the program was started by a relative name).
#include <string>

namespace velumo {

// The folder with a trailing "/" ("/" for a bare file name); "" after writing
// "Could not retrieve library location (dladdr)" to stderr.
std::string library_location();

} // namespace velumo
