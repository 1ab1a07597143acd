/*
 * Checks how an event is made fit to wait in a queue after the platform's own data has gone.
 * make_queued_event copies the event, moves a drop's path into an owned string and clears the
 * borrowed pointers; prepare_queued_delivery then has to run before a handler reads the path.
 */
#include "velumo/runtime/FrameworkEvent.h"

#include <gtest/gtest.h>

#include <string>

using namespace velumo;

TEST(QueuedEvent, ADropKeepsItsOwnCopyOfThePathAndForgetsThePlatformEvent) {
    platform::PlatformEvent source;
    std::string             text = "/home/user/sample.wav";
    FrameworkEvent          event;
    event.type      = EVENT_DROP_FILE;
    event.drop.path = text.c_str();
    event.sdl_event = &source;

    QueuedEvent queued = make_queued_event(event);
    // Overwriting at the same length keeps the buffer in place, so a queued event that still
    // pointed into it would read x characters.
    text.assign(text.size(), 'x'); // the platform's text is gone after delivery
    EXPECT_EQ(queued.event.sdl_event, nullptr);
    EXPECT_EQ(queued.event.drop.path, nullptr);
    EXPECT_EQ(queued.path, "/home/user/sample.wav");

    prepare_queued_delivery(queued);
    EXPECT_STREQ(queued.event.drop.path, "/home/user/sample.wav");
}

// A null path becomes an empty C string at delivery, so a handler can read it without a null
// check.
TEST(QueuedEvent, ADropWithoutPathIsDeliveredAsAnEmptyPath) {
    FrameworkEvent event;
    event.type      = EVENT_DROP_FILE;
    event.drop.path = nullptr;
    QueuedEvent queued = make_queued_event(event);
    prepare_queued_delivery(queued);
    ASSERT_NE(queued.event.drop.path, nullptr);
    EXPECT_STREQ(queued.event.drop.path, "");
}

TEST(QueuedEvent, OtherEventsAreCopiedWithoutPath) {
    platform::PlatformEvent source;
    FrameworkEvent          event;
    event.type         = EVENT_KEY_DOWN;
    event.window_id    = 3;
    event.key.scancode = 21;
    event.key.key_code = 'R';
    event.sdl_event    = &source;
    QueuedEvent queued = make_queued_event(event);
    EXPECT_EQ(queued.event.sdl_event, nullptr);
    EXPECT_TRUE(queued.path.empty());
    EXPECT_EQ(queued.event.key.key_code, uint32_t('R'));
    EXPECT_EQ(queued.event.window_id, 3u);
}
