#pragma once
// The lines a save says about the files it wrote into a project's folder,
// each said only once its file stands whole under the name the line gives.
// A folder that already has its kept name says them as the work goes, so
// they come in the order it happened and before the save's verdict. A new
// project is built under a hidden name (LeftoverTemporaries.h) and takes its
// own only once it is whole, so its lines wait until then and name the file
// where it stands, never the hidden folder, which is gone by the time
// anyone reads the line; a save that fails takes them away with the folder.
// Main thread only.
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "velumo/core/Logging.h"
#include "velumo/core/TextUtils.h"

namespace tarnwick {

class SavedFileLines {
public:
    // a line of `text` followed by the quoted path `inside` the folder:
    // said at once once `say` has named the folder, held until then
    void add(std::string text, std::filesystem::path inside) {
        if (said_in_.empty()) {
            lines_.emplace_back(std::move(text), std::move(inside));
        } else {
            say_line(text, inside);
        }
    }
    // says every line held, naming the files inside `folder`, and every
    // later line as it comes
    void say(const std::string& folder) {
        said_in_ = folder;
        for (const auto& [text, inside] : lines_) say_line(text, inside);
        lines_.clear();
    }
    // the held lines go unsaid: their folder went with the failed save
    void forget() { lines_.clear(); }

private:
    void say_line(const std::string& text, const std::filesystem::path& inside) const {
        velumo::console(text, "'", velumo::quoted_name((std::filesystem::path(said_in_) / inside).string()), "'");
    }

    std::vector<std::pair<std::string, std::filesystem::path>> lines_;
    std::string                                                said_in_;
};

} // namespace tarnwick
