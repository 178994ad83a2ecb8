/*
 * Asks DiskInDrive about four letters and expects no disk each time, one beep per call, and a null
 * beep to be accepted.
 */
#include "windows/add_sources.h"

#include <gtest/gtest.h>

namespace varnel::tests {

using windows::DiskInDrive;
using windows::GetDesktopDir;
namespace {

TEST(DiskInDrive, NoDriveHoldsADiskAndEachTestBeeps) {
  int beeps = 0;
  const auto beep = [&beeps] { ++beeps; };
  for (const char letter : {'a', 'A', 'c', 'Z'}) {
    EXPECT_FALSE(DiskInDrive(letter, beep)) << letter;
  }
  EXPECT_EQ(beeps, 4);
  EXPECT_FALSE(DiskInDrive('a', nullptr));
}

}  // namespace
}  // namespace varnel::tests
