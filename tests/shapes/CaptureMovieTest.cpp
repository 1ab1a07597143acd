#include <gtest/gtest.h>

#include "support/LogCapture.h"
#include "velumo/shapes/Capture.h"
#include "velumo/shapes/Movie.h"

using namespace velumo;

// The capture warning is once per process, so one test follows it from the
// first Capture on; no other test in this program may make a Capture.
TEST(CaptureWithoutBackEnd, WarnsOnceForTheWholeRunAndAnswersNeutrally) {
    velumo_test::LogCapture log;
    ASSERT_FALSE(capture_warning_given());
    Capture first;
    Capture second(640, 480, "front camera", 30.0f);
    second.reset();
    EXPECT_FALSE(second.start());
    EXPECT_TRUE(Capture::list().empty());
    ASSERT_EQ(log.warnings().size(), 1u);
    EXPECT_NE(log.warnings()[0].find("'print_warning' :: Capture is disabled. this might be intentional.\\x0A"),
              std::string::npos);
    EXPECT_NE(log.warnings()[0].find("    ( Capture additionally requires the SDL3 backend )"), std::string::npos);

    EXPECT_EQ(first.width, 0);
    EXPECT_EQ(first.height, 0);
    EXPECT_EQ(first.pixels, nullptr);
    EXPECT_FALSE(first.read());
    EXPECT_FALSE(first.available());
    EXPECT_STREQ(first.camera_name(), "");
    EXPECT_EQ(first.frame_rate(), 0.0f);
}

TEST(MovieWithoutBackEnd, EveryMovieLogsTheErrorAndStaysEmpty) {
    velumo_test::LogCapture log;
    Movie one("clip.mp4");
    Movie two("other.mp4");
    ASSERT_EQ(log.errors().size(), 2u);
    EXPECT_NE(log.errors()[1].find("+++ Movie: video support is disabled"), std::string::npos);

    one.play();
    EXPECT_FALSE(one.isPlaying());
    EXPECT_EQ(one.currentFrame(), -1);
    EXPECT_EQ(one.duration(), 0.0f);
    EXPECT_EQ(one.info().width, 0);
    EXPECT_EQ(one.width, 0);

    // deleting through the audio-source interface reaches the whole movie
    IMovieAudioSource* source = new Movie("third.mp4");
    source->pull_audio(64, 0);
    delete source;
}
