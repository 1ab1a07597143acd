#pragma once
// What a sketch's get(0, 0, width, height) gave, from the lines of
// programs/RegionRead.h in a run's log: an image of the size asked, whose
// pixels the sketch's loop read over that size; read, it holds red drawn and
// saves; refused, it holds none of it and saveImage() refuses it with its
// line.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace region_read_check {

inline testing::AssertionResult region_read(const std::string& log, bool refused) {
    const size_t at = log.find("region: ");
    if (at == std::string::npos) return testing::AssertionFailure() << "no region was read";
    if (log.compare(at, std::string("region: no pixels").size(), "region: no pixels") == 0) {
        return testing::AssertionFailure() << "get() gave an image without pixels";
    }
    int  iw = 0, ih = 0, w = 0, h = 0;
    long red = 0;
    if (std::sscanf(log.c_str() + at, "region: %dx%d for %dx%d, %ld red", &iw, &ih, &w, &h, &red) != 5) {
        return testing::AssertionFailure() << "an unreadable region line";
    }
    if (iw != w || ih != h) {
        return testing::AssertionFailure() << "an image of " << iw << "x" << ih << " for " << w << "x" << h << " asked";
    }
    if (refused) {
        if (red != 0) return testing::AssertionFailure() << red << " red pixels in an image of a refused read";
        if (log.find("region to file: no") == std::string::npos) {
            return testing::AssertionFailure() << "the image of a refused read was saved";
        }
        if (log.find("invalid PImage. not saving image.") == std::string::npos) {
            return testing::AssertionFailure() << "saveImage() refused without its line";
        }
        return testing::AssertionSuccess();
    }
    if (red == 0) return testing::AssertionFailure() << "no red in the region read";
    if (log.find("region to file: yes") == std::string::npos) {
        return testing::AssertionFailure() << "the region read was not saved";
    }
    return testing::AssertionSuccess();
}

} // namespace region_read_check
