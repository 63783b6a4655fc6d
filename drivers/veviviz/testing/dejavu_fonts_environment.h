#pragma once
// The DejaVu fonts asked for before the first test of a binary, for binaries where some tests reach
// the font library without asking for them (a text exported or imported on the way). The library
// reads its configuration when it is first used, so without this the first such test, whichever
// the order puts first, would fix the machine's own fonts for every later test of the process.
#include <gtest/gtest.h>

#include "drivers/veviviz/testing/dejavu_fonts.h"

namespace veviviz::testing {

class TDejaVuFontsEnvironment : public ::testing::Environment {
 public:
  // A machine without the faces fails only the tests that need them, as they assert it themselves.
  void SetUp() override { UseDejaVuFontsOnly(); }
};

// For one static registration in a test file of the binary.
inline ::testing::Environment* RegisterDejaVuFontsEnvironment() {
  return ::testing::AddGlobalTestEnvironment(new TDejaVuFontsEnvironment);
}

}  // namespace veviviz::testing
