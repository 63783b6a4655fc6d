/*
 * Runs a table of names through IsPlainFileName and prints the name of a failing case.
 */
#include "foundation/files/file_names.h"

#include <gtest/gtest.h>
#include <string>

namespace kv {
namespace {

TEST(FileNames, OnlyPlainNamesPass) {
  // The explicit length 3 in the last case keeps the embedded null, so the "/" behind it must be
  // found.
  const struct {
    std::string name;
    bool plain;
  } cases[] = {
      {"PLAN.VX6", true},        {"okno-3.sym", true},    {".hidden", true},  {"a.b.c", true},
      {"", false},               {"/etc/passwd", false},  {"dir/x", false},   {"dir\\x", false},
      {"..", false},             {"..\\VXAD.CFG", false}, {"x..y", false},    {"C:\\X", false},
      {std::string("a\0/", 3), false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsPlainFileName(c.name), c.plain) << c.name;
}

}  // namespace
}  // namespace kv
