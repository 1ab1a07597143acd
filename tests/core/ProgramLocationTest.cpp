// The folder of the running program.
#include "velumo/core/ProgramLocation.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using namespace velumo;
namespace fs = std::filesystem;

// Checks that library_location names the running executable's folder with a trailing slash; the
// emptiness check comes first because back() needs a character.
TEST(ProgramLocation, IsTheExecutablesFolder) {
    const std::string folder = library_location();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.back(), '/');
    EXPECT_TRUE(fs::equivalent(folder, fs::canonical("/proc/self/exe").parent_path()));
}

} // namespace
