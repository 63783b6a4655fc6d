// The configuration, number-text and expression rows through assembled macros, each table run
// under the C locale and under a comma-decimal one: the texts never follow the process locale.
#include "macro/builtins/config_rows.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>
#include <functional>
#include <string>

#include "database/drawing/calculator.h"
#include "database/drawing/drawing_settings.h"
#include "foundation/files/config_file.h"
#include "foundation/files/paths.h"
#include "foundation/testing/source_dir.h"
#include "database/objects/integrity_check.h"
#include "macro/builtins/view_rows.h"
#include "macro/testing/vxx_assembler.h"
#include "macro/testing/vm_fixture.h"
#include "platform/testing/temp_folder.h"

namespace kv {
namespace config_rows_test {
namespace {

// Fixed places in macro memory, 300 apart so that a string of 255 characters in one cannot reach
// the next.
constexpr std::int32_t kKey = 30000, kValue = 30300, kText = 30600, kScale = 30900, kOffset = 31200;
constexpr std::int32_t kOut = 31500, kStatus = 31510;

std::string N(std::int64_t v) { return std::to_string(v); }
std::string Push(std::int32_t v) { return "PUSH4 " + N(v) + "\n"; }
std::string Real(double v) { return "PUSH4R " + std::to_string(v) + "\n"; }
// Pushes upper bound, lower bound 0 and address, the reverse of the order in which a row pops
// them.
std::string StringVar(std::int32_t at, int upper) { return "PUSH2 " + N(upper) + "\nPUSH2 0\n" + Push(at); }

// Points the configuration, data and state folders into a temporary one. The folder is declared
// first, because the three settings use its path, and the test class names this base first, so the
// environment is in place before the drawing fixture is built.
struct TConfigHome {
  testing::TTempFolder temp{"kv_cfg_rows"};
  testing::TScopedEnv configHome{"XDG_CONFIG_HOME", temp.Path("config")};
  testing::TScopedEnv dataHome{"XDG_DATA_HOME", temp.Path("data")};
  testing::TScopedEnv stateHome{"XDG_STATE_HOME", temp.Path("state")};
};

class ConfigRowsTest : public TConfigHome, public testing::VmDrawingFixture {
 protected:
  ConfigRowsTest() {
    RegisterConfigRows();
    // A base has already redirected the environment, so this creates the home folder under the
    // temporary one.
    std::filesystem::create_directories(HomeDirectory());
  }
  // Restores the locale however a test ends, so a comma locale cannot leak into the next test.
  ~ConfigRowsTest() override { std::setlocale(LC_ALL, "C"); }

  // Runs a piece of assembler to its HALT. The preparation comes after Load, because loading sets
  // up the macro memory that it writes its strings and numbers into.
  void Call(const std::string& code, const std::function<void()>& before = {}) {
    Load(code + "HALT\n.stack 40000\n");
    if (before) before();
    TVmRun run;
    VmRun(run);
  }
  // Reads the value on top of the stack, which ends just below stackTop. T must have the size of
  // what the row pushed, such as int16 for a status.
  template <class T>
  T Top() const {
    T v{};
    VmReadMemory(&v, Sys().vm.stackTop - static_cast<std::int32_t>(sizeof v), sizeof v);
    return v;
  }
  static std::string Text(std::int32_t at) {
    TShortString t;
    VmReadString(at, 255, t);
    return t.Str();
  }
  static void SetText(std::int32_t at, const std::string& text) { ASSERT_TRUE(VmWriteString(at, TShortString(text))); }
  std::string CfgFile() const { return HomeDirectory() + "vxad.cfg"; }

  // Runs `body` under the C locale and again under a comma-decimal one when the system has one.
  static void UnderBothLocales(const std::function<void()>& body) {
    std::setlocale(LC_ALL, "C");
    body();
    // setlocale returns null for a locale that is not installed; then the German one is tried, and
    // with neither the body has run once, under C.
    if (std::setlocale(LC_ALL, "cs_CZ.UTF-8") || std::setlocale(LC_ALL, "de_DE.UTF-8")) {
      SCOPED_TRACE("comma locale");
      body();
    }
    std::setlocale(LC_ALL, "C");
  }
};

TEST_F(ConfigRowsTest, NumberTextsForFixedPointEncodings) {
  UnderBothLocales([&] {
    // HexScaleOffset: 0..100 in 4 digits of a scale "1000": 65535 / 100 and 0.
    Call(Real(0) + Real(100) + StringVar(kScale, 4) + Push(kOffset) + "CALLB 122\n", [] {
      SetText(kScale, "1000");
      SetText(kOffset, "x");
    });
    EXPECT_EQ(Sys().vm.state, kVmHalted);
    EXPECT_EQ(Text(kScale), "655.35000000000002");
    // The offset is -0.0 here; it is not below zero, so it prints without a minus.
    EXPECT_EQ(Text(kOffset), "0.");
    // A scale that fits stays; a range of nothing gives 0.
    Call(Real(10) + Real(20) + StringVar(kScale, 4) + Push(kOffset) + "CALLB 122\n", [] { SetText(kScale, "2.5"); });
    // Range 10 times scale 2.5 is 25, well under 65536, so the scale is kept, and the offset is
    // -10 * 2.5.
    EXPECT_EQ(Text(kScale), "2.5000000000000000");
    EXPECT_EQ(Text(kOffset), "-25.000000000000000");

    // RealToHexDigits with that scale and offset, 4 digits.
    struct Case {
      double value;
      int n;
      const char* digits;
    } const cases[] = {
        {50, 4, "8000"}, {200, 4, "FFFF"}, {-1, 4, "0***"}, {-100, 4, "****"}, {0, 4, "0000"},
        {100, 2, "FF"},  {50, 0, ""},      {50, -3, ""},    {50, 20, "00000000000000008000"},
    };
    // With scale 655.35, 50 rounds to 32768 = 8000, 200 is capped at FFFF, and -1 becomes -654,
    // whose digits below zero print as stars. Counts of 0 and -3 give no digits, and 20 digits put
    // zeros before the lower sixteen.
    for (const Case& c : cases) {
      SCOPED_TRACE(std::to_string(c.value) + " " + std::to_string(c.n));
      Call(Real(c.value) + Push(kScale) + Push(kOffset) + "PUSH2 " + N(c.n) + "\n" + Push(kText) + "CALLB 123\n", [] {
        SetText(kScale, "655.35000000000002");
        SetText(kOffset, "0");
      });
      EXPECT_EQ(Text(kText), c.digits);
    }
    Call(Real(1) + Push(kScale) + Push(kOffset) + "PUSH2 300\n" + Push(kText) + "CALLB 123\n", [] {
      SetText(kScale, "1");
      SetText(kOffset, "0");
    });
    // 300 digits are asked for, but a string holds 255.
    EXPECT_EQ(Text(kText).size(), 255u);

    // RealAddToText keeps at least the decimals of the text.
    struct AddCase {
      const char* text;
      double delta;
      const char* result;
    } const adds[] = {{"1.50", 0.25, "1.7500000000000000"}, {"12", 1, "13.000000000000000"}, {"kolo", 2, "2.0000000000000000"},
                      {"-3.5", 1, "-2.5000000000000000"}};
    // The results have seventeen significant digits: 1.75 has one before the point and sixteen
    // after, 13 has two and fifteen.
    for (const AddCase& c : adds) {
      SCOPED_TRACE(c.text);
      Call(Push(kText) + Real(c.delta) + "CALLB 124\n", [&] { SetText(kText, c.text); });
      EXPECT_EQ(Text(kText), c.result);
    }
  });
  // For a value below 1 the minimum also limits the decimals, so the next two lines differ in
  // length. 1e20 has no decimals left but keeps its point, and 2 gets its sixteen decimals plus
  // four zeros of padding.
  EXPECT_EQ(DecimalNumberText(0.5, 2), "0.50");
  EXPECT_EQ(DecimalNumberText(0.5, -1), "0.500000000000000000");
  EXPECT_EQ(DecimalNumberText(1e20, -1), "100000000000000000000.");
  EXPECT_EQ(DecimalNumberText(2, 20), "2.00000000000000000000");
}

TEST_F(ConfigRowsTest, KeysOfVxadCfg) {
  UnderBothLocales([&] {
    // The body runs once for each locale, and the second pass must not find the keys of the first.
    std::filesystem::remove_all(CfgFile());
    // Written, read back, the boolean as its word.
    Call(Push(kKey) + "PUSH1 1\nCALLB 87\n" + Push(kKey) + Push(kOut) + "CALLB 83\n",
         [] { SetText(kKey, "DONET"); });
    EXPECT_EQ(Sys().vm.state, kVmHalted);
    std::uint8_t flag = 0;
    VmReadByte(kOut, flag);
    EXPECT_EQ(flag, 1);
    // The read came last, so its status is on top; that of the write lies under it.
    EXPECT_EQ(Top<std::int16_t>(), 0);
    EXPECT_EQ(ReadConfigValueDirect("DONET"), "TRUE");

    Call(Push(kKey) + Real(2.5) + "CALLB 86\n" + Push(kKey) + Push(kOut) + "CALLB 82\n", [] { SetText(kKey, "ASPECT_HOR"); });
    float real = 0;
    VmReadReal(kOut, real);
    EXPECT_EQ(real, 2.5f);
    // Under a comma locale the file must still hold a point.
    EXPECT_EQ(ReadConfigValueDirect("ASPECT_HOR").find(','), std::string::npos);

    Call(Push(kKey) + "PUSH2 -7\nCALLB 85\n" + Push(kKey) + Push(kOut) + "CALLB 81\n", [] { SetText(kKey, "MAXMEM"); });
    std::int16_t number = 0;
    VmReadInt16(kOut, number);
    EXPECT_EQ(number, -7);

    // A string into a variable of capacity 5 gives at most 5 characters; a missing key "".
    Call(Push(kKey) + Push(kValue) + "CALLB 84\n" + Push(kKey) + StringVar(kText, 5) + "CALLB 80\n", [] {
      SetText(kKey, "USERNAME");
      SetText(kValue, "Jaroslava");
    });
    EXPECT_EQ(Top<std::int16_t>(), 0);
    EXPECT_EQ(Text(kText), "Jaros");
    Call(Push(kKey) + StringVar(kText, 20) + "CALLB 80\n", [] {
      SetText(kKey, "NIKDE");
      SetText(kText, "stare");
    });
    // Status 1 reports the missing key, and the old text "stare" must be gone from the variable.
    EXPECT_EQ(Top<std::int16_t>(), 1);
    EXPECT_EQ(Text(kText), "");

    // vxad.cfg unreadable: status 3 for every row, the variables as they were.
    std::filesystem::remove_all(CfgFile());
    // A directory at that path cannot be read as a file, whichever user runs the test.
    std::filesystem::create_directory(CfgFile());
    const char* const rows[] = {"CALLB 81\n", "CALLB 82\n", "CALLB 83\n"};
    for (const char* row : rows) {
      SCOPED_TRACE(row);
      Call(Push(kKey) + Push(kOut) + row, [] {
        SetText(kKey, "DONET");
        // The pattern fills all four bytes, so a write of one, two or four bytes by a row would
        // show.
        VmWriteInt32(kOut, 0x5A5A5A5A);
      });
      EXPECT_EQ(Top<std::int16_t>(), 3);
      std::int32_t untouched = 0;
      VmReadInt32(kOut, untouched);
      EXPECT_EQ(untouched, 0x5A5A5A5A);
    }
    Call(Push(kKey) + "PUSH1 0\nCALLB 87\n" + Push(kKey) + Push(kValue) + "CALLB 84\n" + Push(kKey) +
         StringVar(kText, 20) + "CALLB 80\n");
    // Three rows ran in this macro; the status on top belongs to the last, the string read.
    EXPECT_EQ(Top<std::int16_t>(), 3);
    EXPECT_EQ(Text(kText), "");
    std::filesystem::remove_all(CfgFile());
  });
}

TEST_F(ConfigRowsTest, ExpressionsAndCalculatorVariables) {
  // The calculator's variables are allocated before rows 167 and 168 use them at the end of this
  // test.
  AllocCalcVariables();
  DrawingSettings().SetShort(settings_at::kLengthUnitSystem, 3);
  UnderBothLocales([&] {
    struct Case {
      const char* text;
      float value;
      std::int16_t result;
    } const cases[] = {{"1E20^2", 1.7014e38f, 0}, {"0-1E20^2", -1.7014e38f, 0}, {"2+3", 5, 0}, {"2+", 0, 1}};
    // 1E20^2 is 1e40 and must come back limited to 1.7014e38, with its sign kept in the second
    // case. "2+" is incomplete and must answer 1.
    for (const Case& c : cases) {
      SCOPED_TRACE(c.text);
      Call(StringVar(kText, 40) + "PUSH2 0\n" + Push(kOut) + Push(kStatus) + "CALLB 96\n", [&] {
        SetText(kText, c.text);
        // No case expects -1, so a row that stored no value would fail the comparison.
        VmWriteReal(kOut, -1);
        VmWriteByte(kStatus, 0);
      });
      EXPECT_EQ(Sys().vm.state, kVmHalted);
      EXPECT_EQ(Top<std::int16_t>(), c.result);
      float value = 0;
      VmReadReal(kOut, value);
      // After an error the value is not part of what is checked.
      if (c.result == 0) EXPECT_FLOAT_EQ(value, c.value);
    }
    Call("PUSH2 3\n" + Real(2.5) + "CALLB 167\nPUSH2 3\nCALLB 168\n");
    EXPECT_EQ(Top<float>(), 2.5f);
    // Number 25 is not a variable that can be set: storing 2.5 is accepted without stopping, and
    // reading it gives 0.
    Call("PUSH2 25\n" + Real(2.5) + "CALLB 167\nPUSH2 25\nCALLB 168\n");
    EXPECT_EQ(Top<float>(), 0.0f);
  });
}

// The fuzzer's seeds for these rows and the view rows run as the fuzz target runs them: on a
// drawing without a display, entered again after each yield; the drawing stays sound.
TEST_F(ConfigRowsTest, TheFuzzSeedsOfTheViewAndConfigurationRowsLeaveTheDrawingSound) {
  // The constructor above registers the configuration rows; the seeds call view rows as well.
  RegisterViewRows();
  const std::filesystem::path folder = std::filesystem::path(testing::SourceDir()) / "fuzz/corpus/macro_vm";
  for (const char* seed : {"views_chain", "views_forged", "view_state", "device_palette", "config_numbers"}) {
    SCOPED_TRACE(seed);
    std::ifstream in(folder / seed, std::ios::binary);
    ASSERT_TRUE(in.good());
    const std::vector<std::uint8_t> image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string file = MacroFile();
    // A seed is a bare memory image, so it is wrapped as a macro file and goes through the normal
    // loader.
    testing::TVxxAssembler::Write(file, testing::TVxxAssembler::FileOf(image));
    ASSERT_EQ(VmLoadMemory(file), kVmLoadOk);
    std::int32_t entry = 0, stack = 0;
    // The loaded image itself says where to start and where its free memory begins; the empty
    // stack is placed at that first free address.
    VmReadInt32(kVmEntryAddressAt, entry);
    VmReadInt32(kVmFirstFreeAt, stack);
    TVmRegisters& vm = Sys().vm;
    vm.ip = entry;
    vm.stackBase = vm.stackTop = stack;
    vm.stackLimit = kVmStackLimit;
    vm.fp = 0;
    vm.state = kVmRunning;
    // VmRun can return while the macro is still running, so it is entered again. The limit of 64
    // makes a seed that never halts fail the state check below and not hang the test.
    for (int entries = 0; entries < 64 && vm.state == kVmRunning; ++entries) {
      TVmRun run;
      VmRun(run, 5000);
    }
    EXPECT_EQ(vm.state, kVmHalted);
    // Memory is closed before the next seed is loaded, and the drawing is checked after each seed,
    // so a failure points to its name.
    VmCloseMemory();
    EXPECT_EQ(CheckDrawingStore(), kCheckSound);
  }
}

}  // namespace
}  // namespace config_rows_test
}  // namespace kv
