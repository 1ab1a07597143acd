// Attributes and text content of an XML value.
//
// Integers go through pugixml's own conversions (locale-free: sign, decimal
// or "0x" digits, clamped to the int range); floats through XMLNumbers, since
// pugixml's float conversions follow the process locale. A missing attribute
// gives the caller's default, one present with an empty value gives "".
#include "velumo/data/xml/XML.h"
#include "velumo/data/xml/XMLNumbers.h"

namespace velumo {

int XML::getAttributeCount() const {
    if (!isValid()) return 0;
    int count = 0;
    for (pugi::xml_attribute attribute = node_.first_attribute(); attribute; attribute = attribute.next_attribute()) {
        ++count;
    }
    return count;
}

bool XML::hasAttribute(const std::string& name) const { return isValid() && node_.attribute(name.c_str()); }

std::vector<std::string> XML::listAttributes() const {
    std::vector<std::string> names;
    if (!isValid()) return names;
    for (pugi::xml_attribute attribute = node_.first_attribute(); attribute; attribute = attribute.next_attribute()) {
        names.emplace_back(attribute.name());
    }
    return names;
}

std::string XML::getString(const std::string& name, const std::string& fallback) const {
    if (!isValid()) return fallback;
    const pugi::xml_attribute attribute = node_.attribute(name.c_str());
    return attribute ? std::string(attribute.as_string()) : fallback;
}

int XML::getInt(const std::string& name, int fallback) const {
    if (!isValid()) return fallback;
    return node_.attribute(name.c_str()).as_int(fallback);
}

float XML::getFloat(const std::string& name, float fallback) const {
    if (!isValid()) return fallback;
    const pugi::xml_attribute attribute = node_.attribute(name.c_str());
    return attribute ? xml_text_to_float(attribute.value()) : fallback;
}

namespace {

// The first attribute of that name, appended when missing (elements only).
pugi::xml_attribute attribute_to_set(pugi::xml_node node, const std::string& name) {
    pugi::xml_attribute attribute = node.attribute(name.c_str());
    return attribute ? attribute : node.append_attribute(name.c_str());
}

} // namespace

void XML::setString(const std::string& name, const std::string& value) {
    if (isValid()) attribute_to_set(node_, name).set_value(value.c_str());
}

void XML::setInt(const std::string& name, int value) {
    if (isValid()) attribute_to_set(node_, name).set_value(value);
}

void XML::setFloat(const std::string& name, float value) {
    if (isValid()) attribute_to_set(node_, name).set_value(xml_float_text(value).c_str());
}

// ---- content -----------------------------------------------------------------

std::string XML::getContent(const std::string& fallback) const {
    if (!isValid()) return fallback;
    const char* text = node_.text().get();
    return *text != '\0' ? std::string(text) : fallback;
}

int XML::getIntContent(int fallback) const { return isValid() ? node_.text().as_int(fallback) : fallback; }

float XML::getFloatContent(float fallback) const {
    if (!isValid()) return fallback;
    const pugi::xml_text text = node_.text();
    return text ? xml_text_to_float(text.get()) : fallback;
}

void XML::setContent(const std::string& text) {
    if (isValid()) node_.text().set(text.c_str());
}

void XML::setIntContent(int value) {
    if (isValid()) node_.text().set(value);
}

void XML::setFloatContent(float value) {
    if (isValid()) node_.text().set(xml_float_text(value).c_str());
}

} // namespace velumo
