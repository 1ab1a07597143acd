// saveString, saveBytes and saveStrings over the atomic write.
#include "velumo/core/SaveFiles.h"

#include <system_error>
#include <filesystem>

#include "velumo/core/AtomicWrite.h"
#include "velumo/core/LoadFile.h"
#include "velumo/core/Logging.h"
#include "velumo/core/PathUtils.h"
#include "velumo/core/WriteTarget.h"

namespace velumo {

bool save_resolved(const std::string& path, const std::string& content, bool append, const char* caller) {
    // a FIFO or device has no old content to keep (reading /dev/zero would
    // never end): appending to it is writing to it
    if (!append || classify_write_target(path).kind != WriteTargetKind::replace) {
        return write_file_atomically(path, content, caller);
    }
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) return write_file_atomically(path, content, caller);
    std::string existing;
    std::string reason;
    if (!read_file(path, existing, reason)) {
        // appending without the old content would replace it: refuse instead
        report_write_failure(caller, path, "cannot read the file to append to: " + reason);
        return false;
    }
    existing += content;
    return write_file_atomically(path, existing, caller);
}

bool saveString(const std::string& name, const std::string& text, bool append) {
    return save_resolved(resolve_save_path(name), text, append, "saveString");
}

bool saveBytes(const std::string& name, const std::vector<uint8_t>& bytes, bool append) {
    const std::string content(bytes.begin(), bytes.end());
    return save_resolved(resolve_save_path(name), content, append, "saveBytes");
}

bool saveStrings(const std::string& name, const std::vector<std::string>& lines, bool append) {
    std::string content;
    for (const std::string& line : lines) {
        content += line;
        content += '\n';
    }
    return save_resolved(resolve_save_path(name), content, append, "saveStrings");
}

} // namespace velumo
