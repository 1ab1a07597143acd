// Aligned report labels.
#include "velumo/runtime/ReportFormat.h"

namespace velumo {

// Blanks are added only for a positive width above the label's byte count: "fps" at width 5 gives
// "fps   : ".
std::string format_label(const std::string& label, int width) {
    std::string text = label;
    if (width > 0 && text.size() < static_cast<size_t>(width)) text.append(static_cast<size_t>(width) - text.size(), ' ');
    text += " : ";
    return text;
}

} // namespace velumo
