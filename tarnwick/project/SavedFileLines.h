#pragma once
// The lines a save says about the files it wrote into a project's folder. A
// new project is built under a hidden name (LeftoverTemporaries.h) and takes
// its own only once it is whole, so its lines wait until then: each names
// the file where it stands once the save is done, never the hidden folder,
// which is gone by the time anyone reads the line. Main thread only.
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "velumo/core/Logging.h"
#include "velumo/core/TextUtils.h"

namespace tarnwick {

class SavedFileLines {
public:
    // a line of `text` followed by the quoted path `inside` the folder
    void add(std::string text, std::filesystem::path inside) {
        lines_.emplace_back(std::move(text), std::move(inside));
    }
    // says every line held, naming the files inside `folder`, and forgets them
    void say(const std::string& folder) {
        for (const auto& [text, inside] : lines_)
            velumo::console(text, "'", velumo::quoted_name((std::filesystem::path(folder) / inside).string()), "'");
        lines_.clear();
    }

private:
    std::vector<std::pair<std::string, std::filesystem::path>> lines_;
};

} // namespace tarnwick
