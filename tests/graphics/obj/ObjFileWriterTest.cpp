/*
 * Builds small lists of triangles and line segments by hand, turns them into OBJ text and compares
 * it byte for byte with stored files. The same recordings serve the file-writing path and the
 * text-only path, so both are held to one expected output. The remaining checks cover a global
 * locale with another decimal point and destinations that cannot be opened, where the writer must
 * return false, log the reason and leave what is there alone.
 */
#include <filesystem>
#include <locale>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/LogCapture.h"
#include "support/TestPaths.h"
#include "velumo/graphics/obj/ObjFileWriter.h"

using namespace velumo;

namespace {

std::string golden(const std::string& name) {
    return velumo_test::read_file(velumo_test::source_dir() / "tests" / "data" / "obj" / "golden" / name);
}

// Gives all three corners the same normal and colour, so a recording needs to spell out just the
// positions.
ObjTriangle triangle(std::array<std::array<float, 3>, 3> positions, std::array<float, 3> normal,
                     std::array<float, 4> color) {
    ObjTriangle t;
    t.positions = positions;
    t.normals   = {normal, normal, normal};
    t.colors    = {color, color, color};
    return t;
}

struct Recording {
    std::vector<ObjTriangle>    triangles;
    std::vector<ObjLineSegment> segments;
};

// opaque red at (1, 2.5, -3), whole and tiny numbers and a negative zero
Recording two_triangles_one_segment() {
    Recording r;
    r.triangles.push_back(triangle({{{1.0f, 2.5f, -3.0f}, {0.0f, 0.0f, 0.0f}, {1e6f, 0.0000123457f, -0.0f}}},
                                   {0.0f, 0.0f, 1.0f}, {1.0f, 0.0f, 0.0f, 1.0f}));
    r.triangles.push_back(triangle({{{0.5f, 0.25f, 0.125f}, {1.0f, 1.0f, 1.0f}, {2.0f, 2.0f, 2.0f}}},
                                   {0.0f, 1.0f, 0.0f}, {0.5f, 0.25f, 0.0f, 1.0f}));
    r.segments.push_back({{{{0.0f, 0.0f, 0.0f}, {0.1f, 0.2f, 0.3f}}}, {0.0f, 0.0f, 1.0f, 0.5f}});
    return r;
}

Recording segments_only() {
    // Without triangles the output has vertices and line elements but no faces, so the segments'
    // numbering cannot lean on any that came before.
    Recording r;
    r.segments.push_back({{{{0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}}}, {1.0f, 1.0f, 1.0f, 1.0f}});
    r.segments.push_back({{{{0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}}}, {0.0f, 0.0f, 0.0f, 1.0f}});
    return r;
}

// a global locale whose decimal point is a comma, as some desktop sessions set
struct CommaDecimal : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
};

} // namespace

TEST(ObjFileWriter, WritesTheGoldenFilesByteForByte) {
    struct Case {
        const char* golden;
        Recording   recording;
    };
    const Case cases[] = {
        {"empty.obj", {}},
        {"two_triangles_one_segment.obj", two_triangles_one_segment()},
        {"segments_only.obj", segments_only()},
    };
    velumo_test::TempDir dir;
    for (const Case& c : cases) {
        const std::string path = (dir / c.golden).string();
        ASSERT_TRUE(write_obj_file(path, c.recording.triangles, c.recording.segments)) << c.golden;
        EXPECT_EQ(velumo_test::read_file(path), golden(c.golden)) << c.golden;
    }
}

TEST(ObjFileWriter, NumbersIgnoreTheGlobalLocale) {
    // The locale counts references to the facet and deletes it with its last user, so the new
    // needs no delete. A stream made while this is in force would write 2.5 as 2,5.
    const std::locale previous = std::locale::global(std::locale(std::locale::classic(), new CommaDecimal));
    const Recording   r        = two_triangles_one_segment();
    const std::string text     = obj_file_text(r.triangles, r.segments);
    // Put back as soon as the text exists, so that reading the golden file and later tests run
    // under the usual locale.
    std::locale::global(previous);
    EXPECT_EQ(text, golden("two_triangles_one_segment.obj"));
}

TEST(ObjFileWriter, AFileThatCannotBeWrittenIsReportedAndTheOldOneKept) {
    velumo_test::TempDir dir;
    const Recording      r = segments_only();
    {
        // Neither parent folder exists, and the writer is not expected to create them.
        const std::string       path = (dir / "no" / "such" / "folder.obj").string();
        velumo_test::LogCapture log;
        EXPECT_FALSE(write_obj_file(path, r.triangles, r.segments));
        EXPECT_TRUE(log.contains("PGraphicsOBJ: unable to open file " + path));
        EXPECT_FALSE(std::filesystem::exists(path));
    }
    {
        // a folder where the file should be: the write fails, nothing is left half-written
        std::filesystem::create_directories(dir / "taken.obj");
        // A fresh capture per block, so the message of the first failure cannot satisfy the check
        // for this one.
        velumo_test::LogCapture log;
        EXPECT_FALSE(write_obj_file((dir / "taken.obj").string(), r.triangles, r.segments));
        EXPECT_TRUE(log.contains("PGraphicsOBJ: unable to open file "));
        EXPECT_TRUE(std::filesystem::is_directory(dir / "taken.obj"));
    }
}
