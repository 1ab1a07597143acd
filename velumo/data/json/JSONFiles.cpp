// File access of the JSON loaders and savers.
#include "JSONFiles.h"

#include "velumo/core/LoadFile.h"
#include "velumo/core/Logging.h"
#include "velumo/core/PathUtils.h"

namespace velumo {

std::string json_read_path(const std::string& name) {
    if (name.empty() || name.front() == '/' || file_exists(name)) return name;
    const std::string in_data_folder = dataPath(name);
    return file_exists(in_data_folder) ? in_data_folder : name;
}

std::string json_write_path(const std::string& name) { return name; }

std::optional<std::string> read_json_file(const std::string& path) {
    std::string content;
    std::string reason;
    // the reason is dropped: the loaders' own line names the file once more
    if (!read_file(path, content, reason) || content.empty()) {
        warning("Failed to read string from: ", path);
        return std::nullopt;
    }
    return content;
}

} // namespace velumo
