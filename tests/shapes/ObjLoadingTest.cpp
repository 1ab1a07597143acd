/*
 * Checks the path from OBJ text to a flat list of triangle vertices, through files on disk,
 * through text in memory and through loadShape(). Input comes from fixture files for whole models
 * and from temporary folders or strings where the exact bytes matter. Most tests pair the returned
 * vertices with the captured log, since bad input is meant to cost only the lines or faces
 * concerned and to be reported. Materials are a switch of the loader: with them colours come from
 * the material library, without them from the vertices.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/LogCapture.h"
#include "support/TestPaths.h"
#include "velumo/shapes/ObjLoading.h"
#include "velumo/shapes/ShapeFunctions.h"

using namespace velumo;

namespace {

std::string obj_data(const std::string& name) {
    return (velumo_test::source_dir() / "tests" / "data" / "obj" / name).string();
}

// Alpha is expected to be 1 in each case; the text says which case failed.
void expect_rgb(const Vertex& v, float r, float g, float b, const char* what) {
    EXPECT_FLOAT_EQ(v.color[0], r) << what;
    EXPECT_FLOAT_EQ(v.color[1], g) << what;
    EXPECT_FLOAT_EQ(v.color[2], b) << what;
    EXPECT_FLOAT_EQ(v.color[3], 1.0f) << what;
}

} // namespace

TEST(LoadObj, AQuadWithPositionsOnlyBecomesTwoWhiteTrianglesWithoutNormals) {
    velumo_test::LogCapture   log;
    const std::vector<Vertex> v = loadOBJ(obj_data("quad.OBJ"), true);
    // One face of four corners is split into two triangles of three vertices each, with shared
    // corners repeated.
    ASSERT_EQ(v.size(), 6u);
    EXPECT_TRUE(log.problems().empty());
    for (const Vertex& vertex : v) {
        EXPECT_EQ(vertex.position[3], 1.0f);
        for (float n : vertex.normal) EXPECT_EQ(n, 0.0f);
        for (float t : vertex.tex_coord) EXPECT_EQ(t, 0.0f);
        expect_rgb(vertex, 1, 1, 1, "no material is white");
    }
}

TEST(LoadObj, TextureVIsFlippedOnlyWithMaterialsAndVertexColoursOnlyWithout) {
    const std::vector<Vertex> with    = loadOBJ(obj_data("texcoords.obj"), true);
    const std::vector<Vertex> without = loadOBJ(obj_data("texcoords.obj"), false);
    ASSERT_EQ(with.size(), 3u);
    ASSERT_EQ(without.size(), 3u);
    EXPECT_FLOAT_EQ(with[0].tex_coord[0], 0.25f);
    // Both loads read the same file: 0.75 stays as it is without materials and becomes 1 - 0.75 =
    // 0.25 with them.
    EXPECT_FLOAT_EQ(with[0].tex_coord[1], 0.25f);
    EXPECT_FLOAT_EQ(without[0].tex_coord[0], 0.25f);
    EXPECT_FLOAT_EQ(without[0].tex_coord[1], 0.75f);
    expect_rgb(with[1], 1, 1, 1, "materials ignore vertex colours");
    expect_rgb(without[0], 1, 0, 0, "first corner");
    expect_rgb(without[1], 0, 1, 0, "second corner");
    expect_rgb(without[2], 0, 0, 1, "third corner");
    EXPECT_FLOAT_EQ(without[2].normal[2], 1.0f);
    // The fourth component of a normal is 0, unlike that of a position, which is 1.
    EXPECT_EQ(without[2].normal[3], 0.0f);
}

// CR LF lines, a commented-out library first, and a name that begins with a
// blank ("mtllib  lib.mtl" names " lib.mtl" beside the object file)
TEST(LoadObj, TheLibraryLineAtALineStartColoursFacesAndUnknownMaterialsStayWhite) {
    velumo_test::LogCapture   log;
    const std::vector<Vertex> v = loadOBJ(obj_data("materials/scene.obj"), true);
    ASSERT_EQ(v.size(), 9u);
    // Nine vertices are three faces, so indices 0, 3 and 6 are the first corners of the faces in
    // file order.
    expect_rgb(v[0], 1, 1, 1, "face before any usemtl");
    expect_rgb(v[3], 1, 0, 0, "usemtl red");
    expect_rgb(v[6], 1, 1, 1, "material the library lacks");
    // White alone would not tell a missing material from a missing file, so the log must hold no
    // complaint from the file loader.
    for (const std::string& line : log.problems()) {
        EXPECT_EQ(line.find("load_file"), std::string::npos) << "the library was not found: " << line;
    }
}

TEST(LoadObj, LibrariesOutsideTheObjectFilesFolderAreNeverRead) {
    velumo_test::TempDir dir;
    std::filesystem::create_directories(dir / "models");
    // The library really exists and defines the red that the face asks for. Had it been read, the
    // face would be red, so white shows that it was not.
    velumo_test::write_file(dir / "secret.mtl", "newmtl red\nKd 1 0 0\n");
    const std::string face = "v 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl red\nf 1 2 3\n";
    // Four ways out of the folder: a step up, a step up behind a subfolder, an absolute path, and
    // a step up written with a backslash.
    const std::string names[] = {"../secret.mtl", "sub/../../secret.mtl", (dir / "secret.mtl").string(),
                                 "..\\secret.mtl"};
    for (const std::string& name : names) {
        velumo_test::write_file(dir / "models" / "m.obj", "mtllib " + name + "\n" + face);
        velumo_test::LogCapture   log;
        const std::vector<Vertex> v = loadOBJ((dir / "models" / "m.obj").string(), true);
        ASSERT_EQ(v.size(), 3u) << name;
        expect_rgb(v[0], 1, 1, 1, name.c_str());
        EXPECT_TRUE(log.contains("material library outside the object file's folder refused: '" + name + "'"))
            << name;
    }
    // Two dots inside a file name are not a step up and stay allowed, as does a leading blank; a
    // drive letter is refused.
    EXPECT_TRUE(is_safe_material_library_name("lib/a..b.mtl"));
    EXPECT_TRUE(is_safe_material_library_name(" lib.mtl"));
    EXPECT_FALSE(is_safe_material_library_name("C:\\x.mtl"));
}

TEST(LoadObj, FindsOnlyALibraryStatementThatStartsALine) {
    struct Case {
        const char* text;
        const char* name;
    };
    // Exactly one blank separates the keyword from the name, so a second one belongs to the name.
    // Blanks before the keyword and at the line's end are dropped. A comment, a keyword in
    // mid-line, a keyword run together with the name and a missing name all give an empty result.
    const Case cases[] = {
        {"mtllib a.mtl\n", "a.mtl"},
        {"v 0 0 0\r\n  mtllib a.mtl \r\n", "a.mtl"},
        {"mtllib  b.mtl", " b.mtl"},
        {"# mtllib x.mtl\nmtllib y.mtl\n", "y.mtl"},
        {"o thing mtllib x.mtl\n", ""},
        {"mtllibx.mtl\n", ""},
        {"mtllib\n", ""},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(find_material_library_name(c.text), c.name) << c.text;
}

TEST(LoadObj, FacesWithAnyIndexOutOfRangeAreSkippedWithOneWarning) {
    for (bool with_materials : {true, false}) {
        velumo_test::LogCapture   log;
        const std::vector<Vertex> v = loadOBJ(obj_data("bad_indices.obj"), with_materials);
        // One face of the five survives; its positions and normals are checked to show that
        // skipping did not shift the vertices.
        ASSERT_EQ(v.size(), 3u);
        EXPECT_FLOAT_EQ(v[1].position[0], 1.0f);
        EXPECT_FLOAT_EQ(v[2].normal[2], 1.0f);
        int skip_lines = 0;
        for (const std::string& line : log.warnings()) {
            // Adds the comparison's result as 0 or 1, which counts matching lines. The count must
            // be 1 although four faces were skipped.
            skip_lines += line.find("loadOBJ(): skipped 4 face(s) with an index out of range") != std::string::npos;
        }
        EXPECT_EQ(skip_lines, 1);
    }
}

// The parser casts a skin weight's joint id to int and reads indices with
// atoi, neither checked: such lines are dropped before it sees them (the
// first two are fuzzing's reproducers, kept in the fuzz corpus).
TEST(LoadObj, LinesWithNumbersPastAnIntAreDroppedWithOneWarning) {
    const std::string corpus = (velumo_test::source_dir() / "tests" / "fuzz" / "corpus" / "obj").string();
    const std::string triangle = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";
    struct Case {
        std::string text;
        size_t      vertices, dropped;
    };
    // The limit is the range of a 32-bit int, up to 2147483647. In the fourth case 99999999999,
    // -12345678901 and 10000000000 each lose their line, while the good face between them still
    // gives 3 vertices. In the last case ten digits only spell 1, so the value decides and not the
    // length.
    const Case cases[] = {
        {velumo_test::read_file(corpus + "/vw-joint-past-int.obj"), 0, 1},
        {velumo_test::read_file(corpus + "/vw-joint-nan.obj"), 3, 1},
        {triangle + "vw 0 -4e9 1 2 0.5\r\nf 1 2 3\r\n", 3, 1},
        {triangle + "f 1 2 99999999999\nf 1 2 3\nl 1 -12345678901\np 10000000000\n", 3, 3},
        {triangle + "vw 0 1 0.5 2 0.25\nf 0000000001 2 3\n", 3, 0}, // fits: kept, no warning
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        velumo_test::LogCapture   log;
        const std::vector<Vertex> v = obj_triangles_from_text(c.text, "", false, "case.obj");
        EXPECT_EQ(v.size(), c.vertices);
        const std::string warning = "loadOBJ(): dropped " + std::to_string(c.dropped) +
                                    " line(s) with a number out of range: 'case.obj'";
        // Compares two truths, so a case with nothing dropped also fails if the warning appears.
        EXPECT_EQ(log.contains(warning), c.dropped > 0) << ::testing::PrintToString(log.problems());
        EXPECT_EQ(log.contains("dropped"), c.dropped > 0);
    }
}

TEST(LoadObj, UnreadableFilesGiveAnErrorAndNothing) {
    velumo_test::TempDir dir;
    velumo_test::write_file(dir / "empty.obj", "");
    // A file that opens but holds nothing is reported with the same error as one that is missing.
    for (const std::string& path : {(dir / "missing.obj").string(), (dir / "empty.obj").string()}) {
        velumo_test::LogCapture log;
        EXPECT_TRUE(loadOBJ(path, true).empty());
        EXPECT_TRUE(log.contains("loadOBJ() failed: '" + path + "'")) << path;
    }
}

TEST(LoadShape, ReadsObjFilesWhateverTheCaseOfTheirEnding) {
    // The caller owns the returned shape, hence the unique_ptr.
    std::unique_ptr<PShape> quad(loadShape(obj_data("quad.OBJ")));
    ASSERT_TRUE(quad);
    EXPECT_EQ(quad->getVertexCount(), 6);
    EXPECT_TRUE(quad->has_depth);

    velumo_test::LogCapture log;
    // Loading no vertices gives a null shape rather than an empty one, with a message of its own.
    EXPECT_EQ(loadShape("no/such/model.obj"), nullptr);
    EXPECT_TRUE(log.contains("loadShape() OBJ produced no geometry: no/such/model.obj"));
}
