#pragma once
// Polygon fixtures (arrays of rings of [x, y] points) read from the
// fixture folder, plus the small geometry helpers the tessellation tests and
// benchmarks share.
#include <filesystem>
#include <string>
#include <vector>

namespace velumo_test {

struct Point {
    float x = 0, y = 0;
};
using Ring    = std::vector<Point>;
using Polygon = std::vector<Ring>;

struct PolygonFixture {
    std::string name;
    Polygon     rings;
};

// Parses a fixture file; an unreadable or malformed file gives no rings.
Polygon read_polygon_file(const std::filesystem::path& path);

// Every polygon fixture except expected.json, sorted by name.
std::vector<PolygonFixture> load_polygon_fixtures();

} // namespace velumo_test
