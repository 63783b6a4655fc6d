// The language-file and POF rows from a macro: the header check and its messages, lines read by
// number, and palette and colour patches that write only what they change.
#include "macro/builtins/language_rows.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "display/devices/gdt_device.h"
#include "display/testing/headless_display.h"
#include "foundation/files/paths.h"
#include "foundation/testing/fake_ports.h"
#include "macro/builtins/builtin_tables.h"
#include "macro/testing/vm_fixture.h"
#include "macro/vm/vm_memory.h"
#include "platform/testing/temp_folder.h"

namespace kv::language_rows_test {
namespace {

constexpr std::int32_t kNameVar = 30000;
constexpr std::int32_t kHeaderVar = 30300;
constexpr std::int32_t kLineVar = 30600;

// A language file: records of a length byte and 80 characters; record 0 unused.
std::string LanFile(const std::vector<std::string>& records) {
  std::string bytes;
  for (const std::string& r : records) {
    std::string record(81, '\0');
    record[0] = static_cast<char>(r.size());
    record.replace(1, r.size(), r);
    bytes += record;
  }
  return bytes;
}

// A POF of 8-bit pixels: width, height, 768 palette bytes, rows.
std::string PofFile(int width, int height, const std::string& pixels) {
  std::string bytes = {static_cast<char>(width & 0xFF), static_cast<char>(width >> 8), static_cast<char>(height & 0xFF),
                       static_cast<char>(height >> 8)};
  bytes += std::string(768, '\x10');
  return bytes + pixels;
}

std::string A(std::int32_t at) { return "PUSH4 " + std::to_string(at) + "\n"; }
std::string I(int v) { return "PUSH2 " + std::to_string(v) + "\n"; }

class LanguageRows : public testing::VmFixture {
 protected:
  LanguageRows() {
    RegisterLanguageRows();
    SetConfiguredPath(6, folder.Dir());
  }
  ~LanguageRows() override { CloseMacroLanguageFile(); }

  // Runs the code with the three strings set; the top of the stack as the width says.
  void Exec(const std::string& code, const std::string& name, const std::string& header = "") {
    Load(code + "HALT\n.stack 40000\n");
    VmWriteString(kNameVar, TShortString(name));
    VmWriteString(kHeaderVar, TShortString(header));
    VmWriteString(kLineVar, TShortString("kept"));
    if (beforeRun) beforeRun();
    TVmRun run;
    VmRun(run);
    ASSERT_EQ(Sys().vm.state, kVmHalted) << LastInfo();
  }
  std::string Line() const {
    TShortString s;
    VmReadString(kLineVar, 255, s);
    return std::string(s.View());
  }

  std::function<void()> beforeRun;
  testing::TTempFolder folder{"kv_lan"};
};

TEST_F(LanguageRows, ALanguageFileOpensOnlyUnderItsHeader) {
  folder.Write("TEXTY.LAN", LanFile({"", "KAVREL TEXTY 1", "Dobrý den", "Konec"}));
  Exec(A(kNameVar) + A(kHeaderVar) + "CALLC 252\n" + I(2) + A(kLineVar) + "CALLC 253\n", "TEXTY", "KAVREL TEXTY 1");
  EXPECT_EQ(StackAt<std::uint8_t>(0), 1);
  EXPECT_EQ(Line(), "Dobrý den");
  // Past the end the line is empty, and a later line still reads.
  Exec(I(9) + A(kLineVar) + "CALLC 253\n", "");
  EXPECT_EQ(Line(), "");
  Exec(I(3) + A(kLineVar) + "CALLC 253\nCALLC 254\n", "");
  EXPECT_EQ(Line(), "Konec");

  // One character off: false, 2255, and no file left open.
  struct Case {
    const char* name;
    const char* header;
    const char* message;
  } const cases[] = {{"TEXTY", "KAVREL TEXTY 2", "{2255}"}, {"TEXTY", "KAVREL TEXTY 1 ", "{2255}"},
                     {"CHYBI", "KAVREL TEXTY 1", "{2256}"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.header);
    status.calls.clear();
    Exec(A(kNameVar) + A(kHeaderVar) + "CALLC 252\n" + I(2) + A(kLineVar) + "CALLC 253\n", c.name, c.header);
    EXPECT_EQ(StackAt<std::uint8_t>(0), 0);
    EXPECT_EQ(status.calls, std::vector<std::string>{std::string("input ") + c.message});
    EXPECT_EQ(Line(), "");
  }
  // The file is not held: it can be replaced.
  std::filesystem::remove(folder.Path("TEXTY.LAN"));
}

TEST_F(LanguageRows, PofPatchesWriteOnlyWhatChanges) {
  const std::string name = folder.Path("OBR.POF");
  const std::string original = PofFile(3, 2, "\x01\x02\x01\x05\x05\x05");
  folder.Write("OBR.POF", original);
  const auto time = std::filesystem::last_write_time(name);

  // Old = new and an index outside 0..255 write nothing.
  Exec(A(kNameVar) + I(1) + I(1) + "CALLC 123\n" + A(kNameVar) + I(256) + I(1) + I(2) + I(3) + "CALLC 122\n", name);
  EXPECT_EQ(StackAt<std::int16_t>(0), 0);
  EXPECT_EQ(StackAt<std::int16_t>(2), -1);
  EXPECT_EQ(folder.Read("OBR.POF"), original);
  EXPECT_EQ(std::filesystem::last_write_time(name), time);

  Exec(A(kNameVar) + I(1) + I(7) + "CALLC 123\n" + A(kNameVar) + I(2) + I(200) + I(100) + I(300) + "CALLC 122\n", name);
  EXPECT_EQ(StackAt<std::int16_t>(0), 0);
  EXPECT_EQ(StackAt<std::int16_t>(2), 0);
  std::string expected = original;
  expected[4 + 6] = static_cast<char>(200);
  expected[4 + 7] = static_cast<char>(100);
  expected[4 + 8] = static_cast<char>(300 & 0xFF);
  expected[772] = 7;
  expected[774] = 7;
  EXPECT_EQ(folder.Read("OBR.POF"), expected);

  // Wider than the row buffer: refused, nothing written; a missing file: the open's code.
  const std::string wide = PofFile(4202, 1, std::string(4202, '\x01'));
  folder.Write("WIDE.POF", wide);
  Exec(A(kNameVar) + I(1) + I(2) + "CALLC 123\n", folder.Path("WIDE.POF"));
  EXPECT_EQ(StackAt<std::int16_t>(0), -1);
  EXPECT_EQ(folder.Read("WIDE.POF"), wide);
  Exec(A(kNameVar) + I(1) + I(2) + "CALLC 123\n", folder.Path("NONE.POF"));
  EXPECT_NE(StackAt<std::int16_t>(0), 0);
}

TEST_F(LanguageRows, AScreenRectangleSavedToAFileComesBackOntoTheDevice) {
  testing::THeadlessDisplay display{64, 48, false};
  const auto pattern = [](int x, int y) { return static_cast<std::uint8_t>((3 * x + 5 * y) % 250 + 1); };
  std::vector<std::uint8_t> bits;
  for (int y = 47; y >= 0; --y) {
    for (int x = 0; x < 64; ++x) bits.push_back(pattern(x, y));
  }
  ASSERT_TRUE(DevicePutBits(0, 47, 63, 0, bits));
  const auto pixel = [](int x, int y) {
    std::vector<std::uint8_t> one(1);
    DeviceGetBits(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), static_cast<std::int16_t>(x),
                  static_cast<std::int16_t>(y), one);
    return one[0];
  };
  // Columns 15 to 5 and rows 30 to 22, either order: sides raised to 12 x 12 from (5, 22).
  const std::string name = folder.Path("VYREZ.TMP");
  Exec(I(15) + I(5) + I(30) + I(22) + I(0) + A(kNameVar) + "CALLB 62\n", name);
  EXPECT_EQ(StackAt<std::int16_t>(0), 0);
  ASSERT_TRUE(std::filesystem::exists(folder.Path("VYREZ.bmp")));
  DeviceFillRect(0, 0, 63, 47, 0);
  Exec(I(5) + I(22) + I(0) + A(kNameVar) + "CALLB 61\n", name);
  EXPECT_EQ(StackAt<std::int16_t>(0), 0);
  for (int y = 0; y < 48; ++y) {
    for (int x = 0; x < 64; ++x) {
      const bool inside = x >= 5 && x <= 16 && y >= 22 && y <= 33;
      ASSERT_EQ(pixel(x, y), inside ? pattern(x, y) : 0) << x << ", " << y;
    }
  }
}

TEST_F(LanguageRows, ScreenRestoreIgnoresItsHandle) {
  // Without a device both answer as the screen copies do, whatever the handle; the save's handle
  // variable keeps its value.
  beforeRun = [] { VmWriteInt32(31000, 12345); };
  Exec(I(1) + I(1) + I(20) + I(20) + A(31000) + "CALLB 174\n" + I(1) + I(1) + I(20) + I(20) + "PUSH4 99\nCALLB 175\n" +
           I(1) + I(1) + I(20) + I(20) + "PUSH4 0\nCALLB 175\n",
       "");
  EXPECT_EQ(StackAt<std::int16_t>(2), StackAt<std::int16_t>(4));
  EXPECT_EQ(Depth(), 6);
  std::int32_t handle = 0;
  VmReadInt32(31000, handle);
  EXPECT_EQ(handle, 12345);
}

}  // namespace
}  // namespace kv::language_rows_test
