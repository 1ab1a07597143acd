#pragma once
// A PGraphics whose colour buffer is a plain array, for the image pixel
// operations: preparing the pixels reads that array back (as a renderer
// reads its surface), changed regions are written to it, and the texture
// hooks are recorded. The minimal construction keeps it cheap.
#include <algorithm>
#include <vector>

#include "velumo/graphics/PGraphics.h"

namespace velumo_test {

struct TextureUpload {
    velumo::PImage* image;
    int             w, h, x, y;
};

struct Region {
    int x, y, w, h;
    bool operator==(const Region&) const = default;
};

class PixelTestGraphics : public velumo::PGraphics {
public:
    std::vector<velumo::PackedColor> colorbuffer; // density-scaled, row-major
    std::vector<TextureUpload>       uploads;
    std::vector<velumo::PImage*>     released;
    std::vector<Region>              changed;     // regions written back to the colour buffer
    int                              whole_colorbuffer_uploads = 0;

    PixelTestGraphics(int w, int h, int density = 1) : velumo::PGraphics(true) {
        width         = static_cast<float>(w);
        height        = static_cast<float>(h);
        pixel_density = static_cast<uint8_t>(density);
        colorbuffer.assign(static_cast<size_t>(w * density) * static_cast<size_t>(h * density), 0);
    }

    int buffer_width() const { return static_cast<int>(width) * pixel_density; }

    bool download_colorbuffer(velumo::PackedColor* data, bool, float, float) override {
        std::copy(colorbuffer.begin(), colorbuffer.end(), data);
        return true;
    }
    void upload_colorbuffer(velumo::PackedColor* data) override {
        ++whole_colorbuffer_uploads;
        std::copy(data, data + colorbuffer.size(), colorbuffer.begin());
    }
    void upload_colorbuffer(velumo::PackedColor* data, int x, int y, int w, int h) override {
        changed.push_back({x, y, w, h});
        const int row = buffer_width();
        for (int j = y; j < y + h; ++j) {
            for (int i = x; i < x + w; ++i) colorbuffer[static_cast<size_t>(j) * row + i] = data[j * row + i];
        }
    }
    void upload_texture(velumo::PImage* image, const velumo::PackedColor*, int w, int h, int x, int y) override {
        uploads.push_back({image, w, h, x, y});
    }
    void release_texture(velumo::PImage* image) override {
        released.push_back(image);
        image->texture_id = -1;
    }
};

} // namespace velumo_test
