// The recovery copies a start finds: see RecoveryCopyList.h.
#include "tarnwick/project/RecoveryCopyList.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>
#include <tuple>
#include <vector>

#include "tarnwick/project/ProjectName.h"
#include "tarnwick/project/ProjectPath.h"
#include "tarnwick/project/RecoveryCopy.h"
#include "tarnwick/project/ResourcePaths.h"
#include "velumo/core/Logging.h"
#include "velumo/core/TextUtils.h"

namespace fs = std::filesystem;

namespace tarnwick {

namespace {

// how many copies the line names at most: the newest, when there are more
constexpr size_t copies_named = 3;

struct Copy {
    std::string folder;  // its folder's name
    std::string project; // the name of the project it copies
    std::string stamp;   // "2026-01-02_03-04-05"
    int         number = 1; // 2, 3 ... for the "-n" of a clash
};

bool digits(const std::string& text, size_t from, size_t count) {
    if (from + count > text.size()) return false;
    for (size_t i = from; i < from + count; ++i)
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) return false;
    return true;
}

// "YYYY-MM-DD_HH-MM-SS" at `at` of `name`
bool time_stamp_at(const std::string& name, size_t at) {
    constexpr size_t length = 19;
    if (at + length > name.size()) return false;
    for (size_t i : {4u, 7u, 13u, 16u})
        if (name[at + i] != '-') return false;
    return name[at + 10] == '_' && digits(name, at, 4) && digits(name, at + 5, 2) && digits(name, at + 8, 2) &&
           digits(name, at + 11, 2) && digits(name, at + 14, 2) && digits(name, at + 17, 2);
}

// The copy a folder of `recovered/` named `folder` is, if it is one: its name
// without the extension ends with "-" and the time stamp, perhaps "-n" after.
bool as_copy(const std::string& folder, Copy& copy) {
    const std::string extension = project_extension;
    if (folder.size() <= extension.size() || folder.compare(folder.size() - extension.size(), extension.size(), extension) != 0)
        return false;
    std::string name   = folder.substr(0, folder.size() - extension.size());
    int         number = 1;
    if (const size_t dash = name.rfind('-'); dash != std::string::npos && dash + 1 < name.size() &&
                                             digits(name, dash + 1, name.size() - dash - 1) &&
                                             name.size() - dash - 1 <= 3 && dash >= 20 && time_stamp_at(name, dash - 19)) {
        number = std::stoi(name.substr(dash + 1));
        name.resize(dash);
    }
    constexpr size_t stamp_length = 19;
    if (name.size() < stamp_length + 2 || name[name.size() - stamp_length - 1] != '-' ||
        !time_stamp_at(name, name.size() - stamp_length))
        return false;
    copy.folder  = folder;
    copy.stamp   = name.substr(name.size() - stamp_length);
    copy.project = name.substr(0, name.size() - stamp_length - 1);
    copy.number  = number;
    return true;
}

std::string quoted(const std::string& name) { return "'" + velumo::quoted_name(velumo::one_line_name(name)) + "'"; }

// A folder the user types after --project, named whole however long (only
// its control bytes escaped, so that no name splits the line).
std::string typed(const std::string& folder) { return "'" + velumo::one_line_name(folder) + "'"; }

// "'a', 'b', 'c'": the folders to type, the last `copies_named` of `copies` in time
std::string named(std::vector<Copy>& copies) {
    std::sort(copies.begin(), copies.end(), [](const Copy& a, const Copy& b) {
        return std::tie(a.stamp, a.number) < std::tie(b.stamp, b.number);
    });
    std::string names;
    for (size_t i = copies.size() > copies_named ? copies.size() - copies_named : 0; i < copies.size(); ++i)
        names += (names.empty() ? "" : ", ") + typed(copies[i].folder);
    return names;
}

// "<whose> in '<recovered>': <names> ( open ... )", counting them past `copies_named`
std::string line_naming(std::vector<Copy>& copies, const std::string& one, const std::string& several,
                        const std::string& recovered) {
    const std::string names = named(copies);
    if (copies.size() > copies_named)
        return std::to_string(copies.size()) + " " + several + " in " + typed(recovered) + ", the newest: " + names +
               " ( open one with --project )";
    if (copies.size() == 1) return one + " in " + typed(recovered) + ": " + names + " ( open it with --project )";
    return several + " in " + typed(recovered) + ": " + names + " ( open one with --project )";
}

} // namespace

std::string recovery_copies_line(const std::string& recovered, const std::string& project_name,
                                 const std::string& open_folder) {
    std::vector<Copy> own, others;
    std::error_code   ec;
    for (fs::directory_iterator it(recovered, ec), end; !ec && it != end; it.increment(ec)) {
        Copy copy;
        if (!as_copy(it->path().filename().string(), copy)) continue;
        std::error_code unreadable;
        if (!fs::is_regular_file(it->path() / "project.json", unreadable)) continue; // opens as no project
        // the copy the run has open is the project, not a copy waiting for it
        if (!open_folder.empty() && fs::equivalent(it->path(), open_folder, unreadable)) continue;
        (copy.project == project_name ? own : others).push_back(copy);
    }
    if (!own.empty())
        return line_naming(own, "a recovery copy of " + quoted(project_name),
                           "recovery copies of " + quoted(project_name), recovered);
    if (!others.empty())
        return line_naming(others, "a recovery copy of another project", "recovery copies of other projects", recovered);
    return "";
}

void report_recovery_copies() {
    const std::string line =
        recovery_copies_line(resource_path(recovered_folder_name), recovery_copy_project_name(), project_path);
    if (!line.empty()) velumo::console(line);
}

} // namespace tarnwick
