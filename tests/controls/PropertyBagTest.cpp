/*
 * Checks that the bag keeps a value only while it differs from the default passed with it, and
 * that values keep their kind.
 */
#include "controls/PropertyBag.h"

#include <gtest/gtest.h>

using controls::PropertyBag;

TEST(PropertyBag, MissingKeysReadAsDefaultsAndDefaultsAreNotStored) {
    PropertyBag bag;
    EXPECT_EQ(bag.readInt("Keta", 4), 4);
    bag.write("Keta", 3LL, 4LL);
    bag.write("ZeroMode", 0LL, 0LL);
    EXPECT_EQ(bag.readInt("Keta", 4), 3);
    EXPECT_FALSE(bag.contains("ZeroMode"));
    // Writing the default has to remove the 3 stored earlier, or later reads would still return
    // it.
    bag.write("Keta", 4LL, 4LL);
    EXPECT_FALSE(bag.contains("Keta"));
}

TEST(PropertyBag, ValueKeepsItsKind) {
    PropertyBag bag;
    bag.write("Value", std::string("00012"), 0LL);
    EXPECT_EQ(std::get<std::string>(bag.read("Value", 0LL)), "00012");
    bag.write("Value", 7.0, 0LL);
    EXPECT_EQ(std::get<double>(bag.read("Value", 0LL)), 7.0);
    bag.write("Speed", 12.0, 5LL);
    EXPECT_EQ(bag.readInt("Speed", 5), 12);  // number to number
}
