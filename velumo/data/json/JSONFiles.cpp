// File access of the JSON loaders and savers.
#include "JSONFiles.h"

#include <cstdio>
#include <memory>

#include "velumo/runtime/Logging.h"
#include "velumo/runtime/PathUtils.h"

namespace velumo {

std::string json_read_path(const std::string& name) {
    if (name.empty() || name.front() == '/' || file_exists(name)) return name;
    const std::string in_data_folder = dataPath(name);
    return file_exists(in_data_folder) ? in_data_folder : name;
}

std::string json_write_path(const std::string& name) { return name; }

std::optional<std::string> read_json_file(const std::string& path) {
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    std::string                           content;
    if (file) {
        // read in blocks until the end: a size taken up front can be wrong for special files
        char buffer[1 << 16];
        size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof(buffer), file.get())) > 0) content.append(buffer, n);
        if (std::ferror(file.get()) != 0) content.clear();
    }
    if (content.empty()) {
        warning("Failed to read string from: ", path);
        return std::nullopt;
    }
    return content;
}

} // namespace velumo
