// An entity's label: its kind and its id in at least three digits.
#include <gtest/gtest.h>

#include "tarnwick/scene/EntityLabel.h"
#include "tarnwick/scene/Listener.h"

using namespace tarnwick;

TEST(EntityLabel, PadsIdsToThreeDigits) {
    TarnwickListener l;
    l.id = 7;
    EXPECT_EQ(entity_label(l), "Listener[007]");
    l.id = 1234;
    EXPECT_EQ(entity_label(l), "Listener[1234]");
}
