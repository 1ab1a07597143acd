// XML printed into text and written to files, and the file-level loadXML and
// saveXML.
//
// Decision: nothing is printed straight into a file. The text is printed into
// memory first and then replaces the file through write_file_atomically, so a
// save that fails part-way leaves the old file whole.
#include <new>

#include "velumo/core/AtomicWrite.h"
#include "velumo/core/DataURI.h"
#include "velumo/core/Logging.h"
#include "velumo/core/PathUtils.h"
#include "velumo/core/SaveFiles.h"
#include "velumo/core/TextUtils.h"
#include "velumo/data/xml/XML.h"

namespace velumo {

namespace {

// Collects what pugixml prints.
class xml_writer_string : public pugi::xml_writer {
public:
    void write(const void* data, size_t size) override { text.append(static_cast<const char*>(data), size); }

    std::string text;
};

} // namespace

std::string XML::format(int indent) const {
    if (!isValid()) return {};
    try {
        xml_writer_string writer;
        if (indent < 0) {
            node_.print(writer, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_auto, 0);
        } else {
            const std::string blanks(static_cast<size_t>(indent), ' ');
            node_.print(writer, blanks.c_str(), pugi::format_indent | pugi::format_no_declaration, pugi::encoding_auto,
                        0);
        }
        return std::move(writer.text);
    } catch (const std::bad_alloc&) {
        warning("'XML::format' :: out of memory");
        return {};
    }
}

bool XML::save(const std::string& path) const {
    if (!isValid()) return false;
    try {
        xml_writer_string writer;
        document_->save(writer, "\t", pugi::format_default, pugi::encoding_auto);
        return write_file_atomically(path, writer.text, "XML::save");
    } catch (const std::bad_alloc&) {
        warning("'XML::save' :: out of memory while writing '", quoted_name(path), "'");
        return false;
    }
}

XML loadXML(const std::string& path) {
    XML xml = XML::load(dataPath(path));
    if (!xml.isValid()) error("loadXML() failed for '", logged_name(path), "'");
    return xml;
}

void saveXML(const XML& xml, const std::string& path, int indent) {
    if (!xml.isValid()) {
        warning("saveXML() invalid XML object, cannot save '", quoted_name(path), "'");
        return;
    }
    saveString(path, xml.format(indent));
}

} // namespace velumo
