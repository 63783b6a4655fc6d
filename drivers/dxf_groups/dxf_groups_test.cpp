/*
 * Checks number text, group lines and bounded fields by comparing exact strings, then makes file
 * saves fail one step at a time. The wrappers for open, write, fsync and rename share one call
 * counter and pass through to the system's calls unless their turn to fail has come. That counter
 * and the installed call table are global state, so the save test resets the counter before each
 * failing save and puts the table back at the end.
 */
#include "drivers/dxf_groups/dxf_groups.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace kv::dxf {
namespace {

TEST(DxfGroups, NumbersRoundAsAskedWithoutTheLocale) {
  struct Case {
    double value;
    int precision;
    const char* text;
  };
  // Precision 12 means steps of 0.005: 1.2345 is 246.9 steps, rounds to 247 and gives 1.235, while
  // 1.2376 is 247.52 steps and gives 1.24. Negative zero and infinity both come out as plain 0.
  const Case cases[] = {
      {0.1, -1, "0.1"},      {1.0 / 3.0, -1, "0.3333333333333333"},
      {2.0, -1, "2"},        {-0.0, -1, "0"},
      {1.23456, 2, "1.23"},  {1.005, 12, "1.005"},
      {1.2345, 12, "1.235"}, {1.2351, 12, "1.235"},
      {1.2376, 12, "1.24"},  {-7.5, 0, "-8"},
      {12.34, 1, "12.3"},    {1e300, 2, "1e+300"},
      {1.0 / 0.0, 3, "0"},   {3.0, 16, "3"},
      {0.00000049, 6, "0"},
  };
  // A decimal-comma locale, when the machine has one, must not change a single byte.
  const char* previous = std::setlocale(LC_ALL, nullptr);
  // Copied because a later setlocale call may overwrite the string it returned.
  const std::string saved = previous ? previous : "C";
  std::setlocale(LC_ALL, "cs_CZ.UTF-8") || std::setlocale(LC_ALL, "de_DE.UTF-8");
  for (const Case& c : cases) EXPECT_EQ(FormatReal(c.value, c.precision), c.text) << c.value << " @" << c.precision;
  // Widened to double, 0.1f is about 0.10000000149, so its shortest text must be found as a float.
  EXPECT_EQ(FormatStoredReal(0.1f, -1), "0.1");
  EXPECT_EQ(FormatStoredReal(0.1f, 2), "0.1");
  std::setlocale(LC_ALL, saved.c_str());
}

TEST(DxfGroups, GroupLinesAndFields) {
  std::string out;
  TGroupWriter writer(out);
  writer.Text(0, "LINE");
  writer.Int(62, 7);
  // A line break inside a value would split the code and value pair, so it becomes a space.
  writer.Text(1000, "a\nb");
  EXPECT_EQ(out, "  0\nLINE\n 62\n7\n1000\na b\n");
  const char field[4] = {'A', 'B', 'C', 'D'};
  EXPECT_EQ(FieldText(field, 4), "ABCD") << "a full field ends at its size";
  const std::uint8_t prefixed[] = {4, 'a', 'b', 'c', 0};
  EXPECT_EQ(PrefixedText(prefixed), "abc");
}

// The file calls, each of which a test can make fail.
int failing = -1;
int counter = 0;
// With failing at 2, calls 0 and 1 pass and the third, fsync, fails; -1 matches no call.
bool Fails() { return counter++ == failing; }
int Open(const char* p, int f, mode_t m) {
  if (Fails()) return errno = EACCES, -1;
  return SystemFileCalls().open(p, f, m);
}
ssize_t Write(int fd, const void* d, std::size_t n) {
  if (Fails()) return errno = ENOSPC, -1;
  return SystemFileCalls().write(fd, d, n);
}
int Fsync(int fd) {
  if (Fails()) return errno = EIO, -1;
  return SystemFileCalls().fsync(fd);
}
int Rename(const char* a, const char* b) {
  if (Fails()) return errno = EXDEV, -1;
  return SystemFileCalls().rename(a, b);
}

std::string Read(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(DxfGroups, AFailedSaveLeavesThePreviousFileAndNoOther) {
  const auto folder = std::filesystem::temp_directory_path() / ("dxf_groups_" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  const auto target = folder / "plan.dxf";
  std::ofstream(target) << "previous";
  // Close and unlink stay the system's and are not counted, so cleanup really happens.
  TFileCalls calls = SystemFileCalls();
  calls.open = Open;
  calls.write = Write;
  calls.fsync = Fsync;
  calls.rename = Rename;
  SetFileCalls(calls);
  // Calls in order: open, write, fsync, rename.
  for (failing = 0; failing < 4; ++failing) {
    counter = 0;
    std::string error;
    EXPECT_FALSE(WriteFileReplacing(target.string(), "new text", error)) << failing;
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(Read(target), "previous");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1) << "no file left beside";
  }
  failing = -1;
  std::string error;
  std::ofstream(target.string() + ".kvtmp") << "left by a save cut off";
  EXPECT_TRUE(WriteFileReplacing(target.string(), "new text", error)) << error;
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1);
  EXPECT_EQ(Read(target), "new text");
  SetFileCalls(SystemFileCalls());
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace kv::dxf
