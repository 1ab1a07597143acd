// A saved project with nothing in it and the resources of a windowed run
// that shows no overlay, for the tests that make one edit and then stop the
// program on a road of their own: where its recovery copy lies and whether
// it holds the edit.
#pragma once

#include <filesystem>
#include <string>

#include "support/TestPaths.h"
#include "velumo/data/json/JSONArray.h"
#include "velumo/data/json/JSONLoad.h"
#include "velumo/data/json/JSONObject.h"

namespace {

struct OneEditProject {
    std::filesystem::path resources; // --resource-path
    std::filesystem::path project;   // --project
    std::string           saved;     // its project.json as saved

    explicit OneEditProject(const std::filesystem::path& home) : resources(home / "res"), project(home / "song.tarnwick") {
        std::filesystem::create_directories(resources);
        std::filesystem::create_directories(project);
        velumo_test::write_file(resources / "app-state.json", R"({"show_info": false, "show_ops": false})");
        velumo_test::write_file(project / "project.json",
                                R"({"version": 4, "id_counter": 1, "comments": [], "listeners": [],
                                    "manipulators": [], "transporters": [], "generators": [],
                                    "view": {"pan": {"x": 0, "y": 0}, "play": false, "scale": 1}})");
        saved = velumo_test::read_file(project / "project.json");
    }

    // The copy the line of the stop named `stop_name` names in `log`, or "".
    static std::filesystem::path copy_named(const std::string& log, const std::string& stop_name) {
        const std::string start = "stopped ( " + stop_name + " ): the unsaved edits are kept in '";
        const std::string end   = "' ( open it with --project )";
        const size_t      at    = log.find(start);
        if (at == std::string::npos || log.find(end, at) == std::string::npos) return {};
        const size_t from = at + start.size();
        return log.substr(from, log.find(end, from) - from);
    }

    // How many generators a copy's project.json holds (the edit: 1), -1 when unreadable.
    static int generators_in(const std::filesystem::path& copy) {
        const auto saved_json = velumo::loadJSONObject((copy / "project.json").string());
        if (saved_json == nullptr || saved_json->getJSONArray("generators") == nullptr) return -1;
        return saved_json->getJSONArray("generators")->size();
    }
};

} // namespace
