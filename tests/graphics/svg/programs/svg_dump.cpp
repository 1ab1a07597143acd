// Prints the parsed model of SVG files as the parser tests see it, for
// writing the expected dumps of new test cases:
//   svg_dump drawing.svg [more.svg ...]
#include <cstdio>
#include <fstream>
#include <sstream>

#include "../support/SVGDump.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: svg_dump file.svg [file.svg ...]\n");
        return 2;
    }
    int status = 0;
    for (int i = 1; i < argc; ++i) {
        std::ifstream in(argv[i], std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "svg_dump: cannot read %s\n", argv[i]);
            status = 1;
            continue;
        }
        std::ostringstream text;
        text << in.rdbuf();
        const auto image = velumo_test::parse_svg_text(text.str());
        if (!image) {
            std::fprintf(stderr, "svg_dump: out of memory parsing %s\n", argv[i]);
            status = 1;
            continue;
        }
        std::printf("%s", velumo_test::dump_image(*image).c_str());
    }
    return status;
}
