#pragma once
// Text as free functions on the current graphics `g`: through the current
// font, or through the built-in glyph atlas with `text_builtin`. A null text
// pointer draws nothing in every form; while `g` is null nothing is drawn and
// the measures answer 0.
#include <sstream>
#include <string>

namespace velumo {

class PFont;

void  textFont(PFont* font);
void  textSize(float size);
void  textAlign(int align_x, int align_y);
float textAscent();
float textDescent();
float textCapHeight();
void  textLeading(float leading);
float textWidth(const std::string& text);
float textWidth(char character);

void text(const std::string& text, float x, float y, float z = 0.0f);
void text(const char* text, float x, float y, float z = 0.0f);
// the text box: word-wrapped at w, laid out in a w x h box
void text(const char* text, float x, float y, float w, float h, float z = 0.0f);
void text_builtin(const std::string& text, float x, float y);

// any value as a stream writes it, e.g. text(frameRate(), 10, 20)
template <typename T>
void text(const T& value, float x, float y, float z = 0.0f) {
    std::ostringstream stream;
    stream << value;
    text(stream.str(), x, y, z);
}

} // namespace velumo
