// Text functions on `g`; see GlobalText.h.
#include "velumo/graphics/GlobalText.h"

#include "velumo/graphics/CurrentGraphics.h"
#include "velumo/graphics/PGraphics.h"

namespace velumo {

void textFont(PFont* font) {
    if (PGraphics* graphics = g.get()) graphics->textFont(font);
}
void textSize(float size) {
    if (PGraphics* graphics = g.get()) graphics->textSize(size);
}
void textAlign(int align_x, int align_y) {
    if (PGraphics* graphics = g.get()) graphics->textAlign(align_x, align_y);
}
// 0 also stands for a missing `g`, so a layout computed before `g` exists collapses without any
// message.
float textAscent() {
    PGraphics* graphics = g.get();
    return graphics != nullptr ? graphics->textAscent() : 0.0f;
}
float textDescent() {
    PGraphics* graphics = g.get();
    return graphics != nullptr ? graphics->textDescent() : 0.0f;
}
float textCapHeight() {
    PGraphics* graphics = g.get();
    return graphics != nullptr ? graphics->textCapHeight() : 0.0f;
}
void textLeading(float leading) {
    if (PGraphics* graphics = g.get()) graphics->textLeading(leading);
}
float textWidth(const std::string& text) {
    PGraphics* graphics = g.get();
    return graphics != nullptr ? graphics->textWidth(text) : 0.0f;
}
// Parentheses matter: std::string{1, character} would be a list of two characters. A char is one
// byte, so a UTF-8 character of several bytes needs the string overload.
float textWidth(char character) { return textWidth(std::string(1, character)); }

void text(const std::string& text, float x, float y, float z) {
    if (PGraphics* graphics = g.get()) graphics->text(text, x, y, z);
}
// The null test must come before the std::string is built, since constructing one from a null
// pointer is undefined.
void text(const char* text, float x, float y, float z) {
    if (text == nullptr) return;
    if (PGraphics* graphics = g.get()) graphics->text(std::string(text), x, y, z);
}
// Five arguments select the box: text("a", 1, 2, 3, 4) has w = 3 and h = 4, while text("a", 1, 2,
// 3) has z = 3. A std::string needs c_str() to get here.
void text(const char* text, float x, float y, float w, float h, float z) {
    if (text == nullptr) return;
    if (PGraphics* graphics = g.get()) graphics->text(text, x, y, w, h, z);
}
void text_builtin(const std::string& text, float x, float y) {
    if (PGraphics* graphics = g.get()) graphics->text_builtin(text, x, y);
}

} // namespace velumo
