// The value entry's character filter.
#include "tarnwick/editor/ExpressionText.h"

namespace tarnwick {

bool TarnwickExpressionText::accepts_char(int code) const {
    if (code >= '0' && code <= '9') return true;
    switch (code) {
    case ' ':
    case '.':
    case '+':
    case '-':
    case '*':
    case '/': return true;
    default: return false;
    }
}

} // namespace tarnwick
