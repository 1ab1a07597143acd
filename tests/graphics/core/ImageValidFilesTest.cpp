// Valid images written by other encoders (PIL, ImageMagick and cjpeg, in
// tests/data/fixtures/images, made by make-images.py there) load through
// loadImage with the pixels their encoder wrote: every BMP header size top
// down and bottom up, JPEGs whose metadata holds the bytes of a Huffman
// table's marker, progressive JPEGs of the encoders' own scans and of a
// script that refines coefficients over 11 scans, PSDs with alpha and of 16
// bits, in runs and raw, and the other formats the decoder reads. Each file's NAME.rgba holds those pixels
// as RGBA bytes.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>

#include "support/LogCapture.h"
#include "support/TestPaths.h"
#include "velumo/graphics/MediaLoading.h"
#include "velumo/graphics/PImage.h"

namespace {

using namespace velumo;

struct ValidFile {
    const char* name;
    int         tolerance; // in levels of a byte, for what the encoder's decoder and ours may round apart
};

// JPEG: the reference is PIL's decode, which computes its transforms
// otherwise. PSD with alpha: the matte's removal in floating point rounds
// down where the reference rounds to the nearest.
constexpr ValidFile kFiles[] = {
    {"core-12.bmp", 0},
    {"core-12-1-bit.bmp", 0},
    {"core-12-4-bits.bmp", 0},
    {"info-40.bmp", 0},
    {"info-40-top-down.bmp", 0},
    {"v4-108.bmp", 0},
    {"v4-108-top-down.bmp", 0},
    {"v5-124.bmp", 0},
    {"v5-124-top-down.bmp", 0},
    {"baseline-comment.jpg", 2},
    {"progressive-comment.jpg", 2},
    {"progressive-cjpeg.jpg", 2},
    {"progressive-18-scans.jpg", 2},
    {"icc-profile.jpg", 2},
    {"exif.jpg", 2},
    {"subsampled-4-2-2.jpg", 2},
    {"baseline-3-scans.jpg", 2},
    {"rgb-8-bits.psd", 0},
    {"rgba-8-bits.psd", 1},
    {"rgb-16-bits-raw.psd", 0},
    {"rgb-16-bits-runs.psd", 0},
    {"rgba-16-bits-raw.psd", 1},
    {"rgba-16-bits-runs.psd", 1},
    {"interlaced.png", 0},
    {"paletted.png", 0},
    {"paletted.gif", 0},
    {"raw.tga", 0},
    {"runs.tga", 0},
    {"flat.hdr", 1},
    {"gray-8-bits.pgm", 0},
    {"rgb-8-bits.ppm", 0},
    {"rgb-16-bits.ppm", 0},
};

// "" when every pixel is within the tolerance, else the first pixels that
// are not, as got / expected.
std::string differences(const PImage& image, const std::string& expected, int tolerance) {
    std::ostringstream out;
    int                shown = 0;
    for (int i = 0; i < image.width * image.height && shown < 4; ++i) {
        uint8_t got[4];
        color_unpack_bytes(image.pixels[i], got[0], got[1], got[2], got[3]);
        bool near = true;
        for (int c = 0; c < 4; ++c) {
            near = near && std::abs(got[c] - static_cast<int>(static_cast<uint8_t>(expected[4 * i + c]))) <= tolerance;
        }
        if (near) continue;
        out << "pixel " << i << ": " << +got[0] << " " << +got[1] << " " << +got[2] << " " << +got[3] << " / ";
        for (int c = 0; c < 4; ++c) out << +static_cast<uint8_t>(expected[4 * i + c]) << (c < 3 ? " " : "; ");
        ++shown;
    }
    return out.str();
}

TEST(ImageValidFilesTest, EveryFileOfAnotherEncoderLoadsWithThePixelsItWrote) {
    const std::filesystem::path folder = velumo_test::fixtures_dir() / "images";
    for (const ValidFile& file : kFiles) {
        SCOPED_TRACE(file.name);
        const std::string       expected = velumo_test::read_file(folder / (std::string(file.name) + ".rgba"));
        velumo_test::LogCapture log;
        std::unique_ptr<PImage> image(loadImage("file://" + (folder / file.name).string()));
        for (const std::string& line : log.problems()) ADD_FAILURE() << line;
        if (image == nullptr || image->pixels == nullptr ||
            static_cast<size_t>(4 * image->width * image->height) != expected.size()) {
            ADD_FAILURE() << "no image of the expected size";
            continue;
        }
        EXPECT_EQ(differences(*image, expected, file.tolerance), "");
    }
}

// Valid files of variants the decoder does not read (tests/data/images-unread,
// made by make-images.py there): each is refused with one line that says
// which variant it is, as the README's list of what is not read names it.
TEST(ImageValidFilesTest, AVariantTheDecoderDoesNotReadIsRefusedSayingWhich) {
    struct Unread {
        const char* name;
        const char* why;
    };
    const Unread files[] = {
        {"os2-2x-64-byte-header.bmp", "the decoder does not read OS/2 2.x BMP (a 64-byte header)"},
        {"bit-fields-56-byte-header.bmp", "the decoder does not read BMP bit fields in a 56-byte header"},
        {"indexed-colour.psd", "the decoder reads RGB PSD only, not indexed colour"},
        {"no-end-marker.jpg", "the decoder does not read a JPEG that ends without its end marker (FF D9)"},
    };
    const std::filesystem::path folder = velumo_test::source_dir() / "tests" / "data" / "images-unread";
    for (const Unread& file : files) {
        SCOPED_TRACE(file.name);
        const std::string       path = (folder / file.name).string();
        velumo_test::LogCapture log;
        std::unique_ptr<PImage> image(loadImage("file://" + path));
        EXPECT_TRUE(image == nullptr || image->pixels == nullptr);
        ASSERT_EQ(log.problems().size(), 1u);
        EXPECT_NE(log.problems()[0].find(path + "': it could not be decoded: " + file.why), std::string::npos)
            << log.problems()[0];
    }
}

} // namespace
