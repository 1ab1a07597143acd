#pragma once
// Float text of XML attributes and content, in the "C" locale whatever the
// process locale is (pugixml's own float conversions follow the process
// locale, so a comma-decimal locale would read "2.5" as 2).
#include <string>

namespace velumo {

// The leading number of the text (the rest ignored), 0 when the text does not
// begin with one; decimal-to-double narrowed to float.
float xml_text_to_float(const char* text);
// 9 significant digits in general notation, as pugixml writes floats.
std::string xml_float_text(float value);

} // namespace velumo
