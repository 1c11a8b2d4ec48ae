/*
 * Checks that CoCreateGuid gives two different version-4 GUIDs with the standard variant bits, and
 * refuses a null pointer.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "win32/Guid.h"

TEST(GuidTest, DrawsDistinctVersionFourGuids) {
  GUID a, b;
  ASSERT_EQ(CoCreateGuid(&a), S_OK);
  ASSERT_EQ(CoCreateGuid(&b), S_OK);
  EXPECT_NE(std::memcmp(&a, &b, sizeof a), 0);
  EXPECT_EQ(a.Data3 >> 12, 4);
  EXPECT_EQ(a.Data4[0] & 0xC0, 0x80);
  EXPECT_EQ(CoCreateGuid(nullptr), E_POINTER);
}
