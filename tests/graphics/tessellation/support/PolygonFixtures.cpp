// Reader of polygon fixtures: the files are nested JSON arrays of numbers, so
// a tiny recursive reader is enough.
#include "graphics/tessellation/support/PolygonFixtures.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>

#ifndef VELUMO_FIXTURES_DIR
#define VELUMO_FIXTURES_DIR ""
#endif

namespace velumo_test {

namespace {

// One parsed value: a number, or an array when `is_number` is false. An empty array has no items.
struct Node {
    bool              is_number = false;
    double            number    = 0;
    std::vector<Node> items;
};

class ArrayReader {
public:
    explicit ArrayReader(const std::string& text) : text_(text) {}

    // Recurses once per nesting level, with `pos_` shared so that each call resumes where the last
    // one stopped. On false, `out` may be partly filled. Text after the outermost value is not
    // looked at.
    bool read(Node& out) {
        skip_space();
        if (pos_ >= text_.size()) return false;
        if (text_[pos_] == '[') {
            ++pos_;
            skip_space();
            if (pos_ < text_.size() && text_[pos_] == ']') {
                ++pos_;
                return true;
            }
            for (;;) {
                Node child;
                // A trailing comma fails here: in "[1,]" the child read meets the bracket, where
                // `strtod` consumes nothing.
                if (!read(child)) return false;
                out.items.push_back(std::move(child));
                skip_space();
                if (pos_ >= text_.size()) return false;
                if (text_[pos_] == ',') {
                    ++pos_;
                    continue;
                }
                if (text_[pos_] == ']') {
                    ++pos_;
                    return true;
                }
                return false;
            }
        }
        // `c_str()` ends in a null character, which stops `strtod` at the end of the text.
        const char* start = text_.c_str() + pos_;
        char*       end   = nullptr;
        out.number        = std::strtod(start, &end);
        if (end == start) return false;
        out.is_number = true;
        pos_ += static_cast<size_t>(end - start);
        return true;
    }

private:
    void skip_space() {
        while (pos_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[pos_]))) ++pos_;
    }
    // Only a reference, so the string must outlive the reader.
    const std::string& text_;
    size_t             pos_ = 0;
};

} // namespace

Polygon read_polygon_file(const std::filesystem::path& path) {
    std::ifstream      in(path, std::ios::binary);
    std::ostringstream buffer;
    buffer << in.rdbuf();
    const std::string text = buffer.str();
    Node              root;
    ArrayReader       reader(text);
    // A file that cannot be opened leaves the text empty, so it ends here too.
    if (!reader.read(root)) return {};
    Polygon polygon;
    for (const Node& ring_node : root.items) {
        Ring ring;
        for (const Node& point : ring_node.items) {
            // Further coordinates are ignored, and an entry without two leading numbers is dropped
            // while the rest of its ring stays.
            if (point.items.size() >= 2 && point.items[0].is_number && point.items[1].is_number) {
                ring.push_back({static_cast<float>(point.items[0].number), static_cast<float>(point.items[1].number)});
            }
        }
        polygon.push_back(std::move(ring));
    }
    return polygon;
}

std::vector<PolygonFixture> load_polygon_fixtures() {
    std::vector<PolygonFixture> fixtures;
    const std::filesystem::path dir = std::filesystem::path(VELUMO_FIXTURES_DIR) / "polygons";
    std::error_code             ec;
    // With the error code, a folder that cannot be opened gives an empty range instead of an
    // exception, so the result is an empty list.
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
        if (entry.path().extension() != ".json" || entry.path().stem() == "expected") continue;
        fixtures.push_back({entry.path().stem().string(), read_polygon_file(entry.path())});
    }
    // Directory iteration has no specified order; sorting makes runs comparable.
    std::sort(fixtures.begin(), fixtures.end(),
              [](const PolygonFixture& a, const PolygonFixture& b) { return a.name < b.name; });
    return fixtures;
}

} // namespace velumo_test
