/*
 * Runs application_name over a table of executable paths and project titles. A title that is
 * neither empty nor one of the two placeholders wins; otherwise the path's last component gives
 * the name, less a lower-case .exe ending, and "Velumo" stands in when the path has no such
 * component.
 */
#include <gtest/gtest.h>

#include "velumo/runtime/ApplicationName.h"

using velumo::application_name;

struct NameCase {
    const char* executable_path;
    const char* project_title;
    const char* expected;
};

TEST(ApplicationName, ProjectTitleWinsUnlessItIsAFrameworkPlaceholder) {
    const NameCase cases[] = {
        {"/opt/tool/mysketch.exe", "", "mysketch"},
        {"/opt/tool/mysketch.exe", "velumo-lib", "mysketch"},
        {"/opt/tool/mysketch.exe", "Velumo", "mysketch"},
        {"/opt/tool/mysketch.exe", "Tarnwick", "Tarnwick"},
        {"C:\\tools\\sketch.exe", "", "sketch"},
        {"a.exe", "", "a"},
        {".exe", "", ".exe"}, // nothing would remain before the ending
        {"TOOL.EXE", "", "TOOL.EXE"},
        {"/usr/bin/", "", "Velumo"},
        {"", "", "Velumo"},
    };
    for (const NameCase& c : cases) {
        EXPECT_EQ(application_name(c.executable_path, c.project_title), c.expected)
            << c.executable_path << " with title '" << c.project_title << "'";
    }
}
