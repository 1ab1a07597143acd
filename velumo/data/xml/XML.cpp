// XML values: construction, parsing and loading, and walking and editing the
// element tree.
//
// Parsing uses pugixml's default options (CDATA, escapes, line ends, attribute
// white space converted; comments, instructions, declaration and doctype
// dropped), so after a successful parse the document's first child is its
// first top-level element, which is what the value names.
#include "velumo/data/xml/XML.h"

#include <charconv>
#include <new>

#include "velumo/core/DataURI.h"
#include "velumo/core/Logging.h"

namespace velumo {

namespace {

// A sign or a blank makes the text a name, as does an empty text: "-1" is looked up by name, "007"
// as index 7.
bool only_digits(const std::string& text) {
    if (text.empty()) return false;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

// -1 for a number beyond the int range
int index_of(const std::string& digits) {
    int        value  = 0;
    // On overflow from_chars leaves value at 0, so without the error test "99999999999" would pick
    // the first child.
    const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    return result.ec == std::errc() ? value : -1;
}

// Counts elements only, passing over text. In <a>x<b/>y<c/></a>, index 1 drops to 0 at b and is
// met at c. A negative index, which index_of gives on overflow, ends at once, and a null node has
// no children, so both give a null node.
pugi::xml_node element_child(pugi::xml_node node, int index) {
    if (index < 0) return {};
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element) continue;
        if (index-- == 0) return child;
    }
    return {};
}

// One step of a child lookup: an element index when the segment is all
// digits, else the first child of that name.
pugi::xml_node child_by_segment(pugi::xml_node node, const std::string& segment) {
    // Digits never fall back to a name: an index past the last element is a miss.
    if (only_digits(segment)) return element_child(node, index_of(segment));
    return node.child(segment.c_str());
}

std::shared_ptr<pugi::xml_document> new_document() {
    // Turns a failed allocation into null, so callers can end with an invalid value instead of an
    // exception.
    try {
        return std::make_shared<pugi::xml_document>();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

} // namespace

// The node has to belong to the document: it is a bare handle into the document's memory, and the
// shared pointer is what keeps that memory alive.
XML::XML(std::shared_ptr<pugi::xml_document> document, pugi::xml_node node)
    : document_(std::move(document)), node_(node) {}

XML::XML(const std::string& name) : document_(new_document()) {
    // If the document or the element cannot be allocated, node_ stays null and the value is
    // invalid, without a warning.
    if (document_ != nullptr) node_ = document_->append_child(name.c_str());
}

XML XML::parse(const std::string& text) {
    auto document = new_document();
    if (document == nullptr) {
        warning("XML::parse failed: ", "out of memory");
        return {};
    }
    // The text is read up to its first zero byte. A text with no element is a parse error too, so
    // past the check below there is a first child.
    const pugi::xml_parse_result result = document->load_string(text.c_str(), pugi::parse_default);
    if (!result) {
        warning("XML::parse failed: ", result.description());
        return {};
    }
    // Read before the call: inside it, the move could empty the pointer before first_child() was
    // evaluated.
    const pugi::xml_node first = document->first_child();
    return XML(std::move(document), first);
}

XML XML::load(const std::string& path) {
    auto document = new_document();
    if (document == nullptr) {
        warning("XML::load failed for '", logged_name(path), "': ", "out of memory");
        return {};
    }
    // The encoding is detected from the file's own bytes, while parse hands its text to
    // load_string.
    const pugi::xml_parse_result result = document->load_file(path.c_str(), pugi::parse_default, pugi::encoding_auto);
    if (!result) {
        warning("XML::load failed for '", logged_name(path), "': ", result.description());
        return {};
    }
    const pugi::xml_node first = document->first_child();
    return XML(std::move(document), first);
}

XML parseXML(const std::string& text) { return XML::parse(text); }

// ---- names, children, parent --------------------------------------------------

std::string XML::getName() const { return isValid() ? std::string(node_.name()) : std::string(); }

void XML::setName(const std::string& name) {
    if (isValid()) node_.set_name(name.c_str());
}

// Walks the children on each call, so a loop bounded by it repeats that walk; getChildren collects
// the elements in one pass.
int XML::getChildCount() const {
    if (!isValid()) return 0;
    int count = 0;
    for (pugi::xml_node child : node_.children()) {
        if (child.type() == pugi::node_element) ++count;
    }
    return count;
}

std::vector<std::string> XML::listChildren() const {
    std::vector<std::string> names;
    if (!isValid()) return names;
    for (pugi::xml_node child : node_.children()) {
        if (child.type() == pugi::node_element) names.emplace_back(child.name());
    }
    return names;
}

// Uses the filter and order of element_child, so entry i is what getChild(i) gives until the tree
// is edited. The list itself is a snapshot: children added later do not appear in it.
std::vector<XML> XML::getChildren() const {
    std::vector<XML> children;
    if (!isValid()) return children;
    for (pugi::xml_node child : node_.children()) {
        if (child.type() == pugi::node_element) children.emplace_back(document_, child);
    }
    return children;
}

std::vector<XML> XML::getChildren(const std::string& name) const {
    std::vector<XML> children;
    if (!isValid()) return children;
    for (pugi::xml_node child : node_.children(name.c_str())) {
        if (child.type() == pugi::node_element) children.emplace_back(document_, child);
    }
    return children;
}

XML XML::getChild(int index) const {
    if (!isValid()) return {};
    const pugi::xml_node child = element_child(node_, index);
    return child ? XML(document_, child) : XML();
}

XML XML::getChild(const std::string& name) const {
    if (!isValid()) return {};
    if (name.find('/') == std::string::npos) {
        const pugi::xml_node child = child_by_segment(node_, name);
        return child ? XML(document_, child) : XML();
    }
    // Follows the path one segment at a time. For "a//2" the segments are "a", an empty one that
    // is skipped, and "2", the third element inside a; start then reaches 5, past the size of 4,
    // and the loop ends.
    pugi::xml_node node  = node_;
    size_t         start = 0;
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string::npos) end = name.size();
        if (end > start) {
            node = child_by_segment(node, name.substr(start, end - start));
            // The first step that finds nothing ends the lookup, so a partly matched path never
            // returns the node it got to.
            if (!node) return {};
        }
        start = end + 1;
    }
    return XML(document_, node);
}

XML XML::getParent() const {
    if (!isValid()) return {};
    const pugi::xml_node parent = node_.parent();
    // In pugixml the document is itself a node and the parent of top-level elements; without this
    // test it would come back as a valid value with no name.
    if (!parent || parent.type() == pugi::node_document) return {};
    return XML(document_, parent);
}

XML XML::addChild(const std::string& name) {
    if (!isValid()) return {};
    // pugixml gives a null node when it cannot append, which makes the result invalid.
    return XML(document_, node_.append_child(name.c_str()));
}

XML XML::addChild(const XML& child) {
    if (!isValid() || !child.isValid()) return {};
    // The result names the copy; later edits through child do not reach it.
    return XML(document_, node_.append_copy(child.node_));
}

void XML::removeChild(XML& child) {
    // Comparing the parent leaves deeper descendants and nodes of other documents untouched, and
    // silently so.
    if (!isValid() || !child.isValid() || child.node_.parent() != node_) return;
    node_.remove_child(child.node_);
    // Comes after the removal, which still needs the handle. It also gives up child's share of the
    // document, which this value keeps alive.
    child = XML();
}

} // namespace velumo
