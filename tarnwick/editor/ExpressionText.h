#pragma once
// TarnwickExpressionText: the text a typed parameter value is entered into.
// It admits only what the number evaluator reads (the blank, digits and
// . + - * /), so a stray key never lands in the entry. Main thread only.
#include "tarnwick/scene/TextEditable.h"

namespace tarnwick {

class TarnwickExpressionText : public TarnwickTextEditable {
public:
    bool accepts_char(int code) const override;
};

} // namespace tarnwick
