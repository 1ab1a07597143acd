#pragma once
// XML: a handle on one node of a shared pugixml document.
//
// Every value taken from a document (children, parent, added children)
// shares ownership of it, so a child stays usable after its parent value is
// gone, and an edit through one value is seen through all of them. A value is
// valid when it holds a document and a node; on an invalid one readers give
// their default, writers do nothing and XML results are invalid.
//
// Decision: removeChild frees the removed nodes inside the document (pugixml
// reuses their memory), so it clears the value passed to it; any other value
// naming a removed node must not be used. One document is not safe to read
// and edit from two threads at once; values may be copied and dropped on any
// thread. Numbers in attributes and content are read and written in the "C"
// locale.
#include <memory>
#include <string>
#include <vector>

#include <pugixml.hpp>

namespace velumo {

class XML {
public:
    XML() = default;
    XML(std::shared_ptr<pugi::xml_document> document, pugi::xml_node node);
    // a new document holding one element of that name
    explicit XML(const std::string& name);

    // Both name the document's first top-level element; a failure warns and
    // gives an empty value. `load` takes the path exactly as given.
    static XML parse(const std::string& text);
    static XML load(const std::string& path);

    bool isValid() const { return document_ != nullptr && !node_.empty(); }
    explicit operator bool() const { return isValid(); }

    // ---- names, children, parent ---------------------------------------------
    std::string              getName() const;
    void                     setName(const std::string& name);
    int                      getChildCount() const; // element children only
    bool                     hasChildren() const { return getChildCount() > 0; }
    std::vector<std::string> listChildren() const;
    std::vector<XML>         getChildren() const;
    std::vector<XML>         getChildren(const std::string& name) const;
    XML                      getChild(int index) const;
    // a child's name, an element index in decimal digits, or a path of both
    // joined by '/' (empty segments skipped; "/" is this node itself)
    XML                      getChild(const std::string& name) const;
    XML                      getParent() const; // invalid for a top-level element
    XML                      addChild(const std::string& name);
    // appends a deep copy of the child (which may belong to another document)
    XML                      addChild(const XML& child);
    // removes a direct child and its subtree, and clears `child`
    void                     removeChild(XML& child);
    void                     removeChild(XML&& child) { removeChild(child); }

    // ---- attributes (the first of a name counts) ----------------------------------
    int                      getAttributeCount() const;
    bool                     hasAttribute(const std::string& name) const;
    std::vector<std::string> listAttributes() const;
    std::string              getString(const std::string& name, const std::string& fallback = "") const;
    int                      getInt(const std::string& name, int fallback = 0) const;
    float                    getFloat(const std::string& name, float fallback = 0.0f) const;
    void                     setString(const std::string& name, const std::string& value);
    void                     setInt(const std::string& name, int value);
    void                     setFloat(const std::string& name, float value);

    // ---- text content: the node's first text or CDATA child only -----------------
    std::string getContent(const std::string& fallback = "") const;
    int         getIntContent(int fallback = 0) const;
    float       getFloatContent(float fallback = 0.0f) const;
    void        setContent(const std::string& text);
    void        setIntContent(int value);
    void        setFloatContent(float value);

    // ---- output ----------------------------------------------------------------------
    // This node and its subtree, never a declaration: on one line for a
    // negative indent, else one element per line indented by that many blanks.
    std::string format(int indent) const;
    std::string toString() const { return format(-1); }
    // The whole document, tab-indented, after an XML declaration. The file is
    // replaced only once the whole text is written (a failure warns and keeps
    // the old file).
    bool        save(const std::string& path) const;

private:
    std::shared_ptr<pugi::xml_document> document_;
    pugi::xml_node                      node_;
};

XML parseXML(const std::string& text);
// The path is looked up in the sketch's data folder unless absolute.
XML loadXML(const std::string& path);
// Writes xml.format(indent) to the path (relative to the sketch folder unless
// absolute); an invalid value writes nothing and warns.
void saveXML(const XML& xml, const std::string& path, int indent);

} // namespace velumo
