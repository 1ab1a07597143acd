#pragma once
// The five roads by which a media file reaches its decoder: loadX of a
// data-folder name, of a file URL and of a data URI, and the constructors
// of a file and of bytes in memory. Tests that craft files run each one on
// every road, from a data folder this fixture makes the base path.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/TestPaths.h"
#include "velumo/core/PathUtils.h"

namespace velumo_test {

enum class Road { data_folder, file_url, data_uri, file_path, memory };
inline constexpr Road kRoads[] = {Road::data_folder, Road::file_url, Road::data_uri, Road::file_path, Road::memory};

// The road as a caller writes it, e.g. "loadImage(file URL)" or "PImage(bytes, n)".
inline std::string road_name(Road road, const std::string& loader, const std::string& type) {
    switch (road) {
        case Road::data_folder: return loader + "(name)";
        case Road::file_url: return loader + "(file URL)";
        case Road::data_uri: return loader + "(data URI)";
        case Road::file_path: return type + "(path)";
        default: return type + "(bytes, n)";
    }
}

// A temporary folder with a "data" folder inside, the base path while a test runs.
class DataFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directory(base_ / "data");
        velumo::set_base_path(base_.path().string() + "/");
    }
    void TearDown() override { velumo::set_base_path(""); }
    TempDir base_;
};

} // namespace velumo_test
