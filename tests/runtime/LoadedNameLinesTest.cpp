// Every loader names what it could not load in log lines that stay short
// and one line each, whatever the name: a data URI of any length, a name
// holding control bytes, a data URI whose scheme is written in capitals.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/LogCapture.h"
#include "support/MediaRoads.h"
#include "velumo/audio/AudioStreamLoading.h"
#include "velumo/core/NameLoading.h"
#include "velumo/data/json/JSONArray.h"
#include "velumo/data/json/JSONLoad.h"
#include "velumo/data/json/JSONObject.h"
#include "velumo/data/table/Table.h"
#include "velumo/data/table/TableFiles.h"
#include "velumo/data/xml/XML.h"
#include "velumo/graphics/MediaLoading.h"
#include "velumo/graphics/PFont.h"
#include "velumo/graphics/PImage.h"
#include "velumo/runtime/LoadSample.h"
#include "velumo/runtime/SketchForwarders.h"
#include "velumo/shapes/ObjLoading.h"
#include "velumo/shapes/PShape.h"
#include "velumo/shapes/ShapeFunctions.h"

namespace {

using namespace velumo;

// Base64 text that decodes to bytes no loader reads as its format.
std::string base64_junk(size_t n) {
    const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    for (size_t i = 0; i < n; ++i) text += alphabet[(i * 7) % 64];
    return text;
}

struct Loader {
    const char*                              name;
    std::function<void(const std::string&)> load;
    const char*                              ending = ""; // put after the name, to choose a reader
};

const std::vector<Loader>& loaders() {
    static const std::vector<Loader> all = {
        {"loadImage", [](const std::string& n) { delete loadImage(n); }},
        {"loadFont", [](const std::string& n) { delete loadFont(n, 12.0f); }},
        {"loadStrings", [](const std::string& n) { (void)loadStrings(n); }},
        {"loadTable", [](const std::string& n) { delete loadTable(n); }},
        {"loadJSONObject", [](const std::string& n) { (void)loadJSONObject(n); }},
        {"loadJSONArray", [](const std::string& n) { (void)loadJSONArray(n); }},
        {"loadXML", [](const std::string& n) { (void)loadXML(n); }},
        {"loadShape", [](const std::string& n) { delete loadShape(n); }},
        {"loadShape(.svg)", [](const std::string& n) { delete loadShape(n); }, ".svg"},
        {"loadShape(.obj)", [](const std::string& n) { delete loadShape(n); }, ".obj"},
        {"loadOBJ", [](const std::string& n) { (void)loadOBJ(n, true); }},
        {"loadBytes", [](const std::string& n) { (void)loadBytes(n); }},
        {"loadSample", [](const std::string& n) { delete loadSample(n, false); }},
        {"loadAudioStream", [](const std::string& n) { delete loadAudioStream(n); }},
    };
    return all;
}

class LoadedNameLines : public velumo_test::DataFolderTest {};

TEST_F(LoadedNameLines, EveryLoaderNamesAnyNameInShortSingleLines) {
    const struct {
        const char* what;
        std::string name;
        bool        no_bytes; // refused by every loader
    } names[] = {
        {"a long data URI", "data:image/png;base64," + base64_junk(5000), false},
        {"a long data URI of no bytes", "data:text/plain;base64,!" + base64_junk(5000), true},
        {"control bytes", "data:,\x1b[31mRED\r\nSECOND LINE\x07\t\x7f", false},
        {"a long name holding control bytes", "data:,\x1b[2J\r\n" + std::string(300, '\x1b') + base64_junk(300), false},
        {"a capital scheme", "DATA:image/png;base64," + base64_junk(5000), false},
        {"a mixed-case scheme of no bytes", "Data:text/plain;base64,!" + base64_junk(5000), true},
    };
    // a name cut short, with the time stamp, the loader and the decoder's reason around it
    constexpr size_t kLineBound = 240;
    for (const Loader& loader : loaders()) {
        for (const auto& n : names) {
            const std::string       label = std::string(loader.name) + " of " + n.what;
            velumo_test::LogCapture log;
            const std::string       given = n.name + loader.ending;
            loader.load(given);
            const std::vector<std::string> lines = log.problems();
            if (n.no_bytes) { // told, the URI named by its length
                EXPECT_TRUE(log.contains("... (" + std::to_string(given.size()) + " bytes)")) << label;
            }
            for (const std::string& line : lines) {
                EXPECT_LT(line.size(), kLineBound) << label << ": " << line.substr(0, 400);
                for (const char c : line) {
                    const auto byte = static_cast<unsigned char>(c);
                    if (byte < 0x20 || byte == 0x7F) {
                        ADD_FAILURE() << label << ": control byte " << int(byte) << " in " << line.substr(0, 400);
                        break;
                    }
                }
            }
        }
    }
}

} // namespace
