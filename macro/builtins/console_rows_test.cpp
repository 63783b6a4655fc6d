// The console rows from a macro, held against the console's screen model: cells, colours, frames,
// block moves, the spinner, text windows in the macro's own records and the edit line; cells a
// macro names off the screen or off its window are skipped.
#include "macro/builtins/console_rows.h"

#include <deque>
#include <optional>
#include <vector>
#include <gtest/gtest.h>
#include <string>

#include "engine/ports/seams.h"
#include "foundation/core/system_variables.h"
#include "foundation/testing/port_fake.h"
#include "macro/builtins/builtin_tables.h"
#include "macro/records/crt_window_image.h"
#include "macro/testing/vm_fixture.h"
#include "macro/vm/vm_memory.h"
#include "shell/console/crt_screen.h"
#include "shell/console/crt_text.h"

namespace kv::console_rows_test {
namespace {

constexpr std::int32_t kWindowVar = 30000;
constexpr std::int32_t kEditVar = 30200;
constexpr std::int32_t kTextVar = 30400;
constexpr std::int32_t kOtherVar = 30700;
constexpr std::int32_t kIntVar = 31000;

class ConsoleKeys final : public testing::TPortFake<TInputEventPort> {
 public:
  bool ReadInputEvent(TInputEvent&) override { return false; }
  std::int16_t ReadKey() override {
    if (script.empty()) return 27;
    const std::int16_t key = script.front();
    script.pop_front();
    return key;
  }
  std::deque<std::int16_t> script;
};

std::string I(int v) { return "PUSH2 " + std::to_string(v) + "\n"; }
std::string B(int v) { return "PUSH1 " + std::to_string(v) + "\n"; }
std::string L(std::int32_t v) { return "PUSH4 " + std::to_string(v) + "\n"; }
std::string S(std::int32_t at) { return "PUSH2 255\nPUSH2 0\nPUSH4 " + std::to_string(at) + "\n"; }
std::string C(int row) { return "CALLC " + std::to_string(row) + "\n"; }

class ConsoleRows : public testing::VmFixture {
 protected:
  ConsoleRows() {
    RegisterConsoleRows();
    Hooks().messageText = [](int n) {
      return n == kCrtSchemeMessage ? std::string("711311611070470731030170") : "{" + std::to_string(n) + "}";
    };
    InitCrt(false, 0);
    Sys().msgDelimiter = '|';
  }
  // Runs the code on a fresh load; the variables keep what the last run left, then take the
  // strings and the window the test set for this run.
  void Exec(const std::string& code) {
    Load(code + "HALT\n.stack 40000\n");
    VmWriteMemory(vars.data(), kWindowVar, static_cast<std::int32_t>(vars.size()));
    for (const auto& [at, text] : strings) VmWriteString(at, TShortString(text));
    strings.clear();
    if (window) {
      TCrtWindowImageBytes image;
      EncodeCrtWindowImage(*window, image);
      VmWriteMemory(image, kWindowVar, kCrtWindowImageSize);
      window.reset();
    }
    TVmRun run;
    VmRun(run);
    VmReadMemory(vars.data(), kWindowVar, static_cast<std::int32_t>(vars.size()));
    ASSERT_EQ(Sys().vm.state, kVmHalted) << LastInfo();
  }
  TTextWindow Window() const {
    TCrtWindowImageBytes image;
    VmReadMemory(image, kWindowVar, kCrtWindowImageSize);
    TTextWindow w;
    DecodeCrtWindowImage(image, w);
    return w;
  }
  std::string Text(std::int32_t at) const {
    TShortString s;
    VmReadString(at, 255, s);
    return std::string(s.View());
  }
  static std::string Row(int y) {
    std::string r;
    for (int x = 1; x <= kCrtColumns; ++x) r += static_cast<char>(Crt().GetChar(x, y));
    return r;
  }

  std::vector<std::uint8_t> vars = std::vector<std::uint8_t>(1100);
  std::vector<std::pair<std::int32_t, std::string>> strings;
  std::optional<TTextWindow> window;
  ConsoleKeys keys;
};

TEST_F(ConsoleRows, SchemesColoursAndTheSpinnerFollowTheConsole) {
  // Scheme 9 is no scheme: it selects 0.
  Exec(I(3) + C(199));
  const std::int16_t t3 = GetCrtTextColor(), b3 = GetCrtBackColor();
  Exec(I(0) + C(199) + C(193) + C(195) + C(198));
  const std::int16_t t0 = StackAt<std::int16_t>(0), b0 = StackAt<std::int16_t>(2);
  Exec(I(9) + C(199));
  EXPECT_EQ(GetCrtTextColor(), t0);
  EXPECT_EQ(GetCrtBackColor(), b0);
  EXPECT_TRUE(t3 != t0 || b3 != b0);
  // Colours by hand recompute the attribute byte.
  Exec(I(14) + C(192) + I(1) + C(194) + I(1) + C(197) + I(8) + C(196));
  EXPECT_EQ(Sys().crtAttr, (1 * 16 + 14 + 9 * 8) % 256);

  // On twice, off once: still spinning; off again blanks (79, 25).
  std::int32_t now = 100;
  SetCrtClock([&now] { return now; });
  Exec(B(1) + C(241) + B(1) + C(241) + C(243) + B(0) + C(241) + C(242));
  EXPECT_EQ(StackAt<std::uint8_t>(0), 1);
  EXPECT_EQ(Crt().GetChar(79, 25), 196);
  now = 200;
  Exec(C(243));
  EXPECT_EQ(Crt().GetChar(79, 25), '\\');
  Exec(B(0) + C(241) + C(242));
  EXPECT_EQ(StackAt<std::uint8_t>(0), 0);
  EXPECT_EQ(Crt().GetChar(79, 25), ' ');
  SetCrtClock(nullptr);
}

TEST_F(ConsoleRows, FramesFillsAndMovesTouchOnlyTheScreensCells) {
  // Single and double frames in their line characters.
  Exec(I(2) + I(2) + I(5) + I(4) + I(0) + B(0) + C(213) + I(10) + I(2) + I(13) + I(4) + I(1) + B(0) + C(213));
  EXPECT_EQ(Row(2).substr(1, 4), "\xDA\xC4\xC4\xBF");
  EXPECT_EQ(Row(3).substr(1, 4), "\xB3  \xB3");
  EXPECT_EQ(Row(4).substr(1, 4), "\xC0\xC4\xC4\xD9");
  EXPECT_EQ(Row(2).substr(9, 4), "\xC9\xCD\xCD\xBB");
  EXPECT_EQ(Row(4).substr(9, 4), "\xC8\xCD\xCD\xBC");

  // A fill over (0, 0)-(81, 26) fills the screen and nothing else; a frame beyond it draws no
  // corner on the edge.
  Exec(I(0) + I(0) + I(81) + I(26) + B('x') + C(211));
  EXPECT_EQ(Row(1), std::string(80, 'x'));
  EXPECT_EQ(Row(25), std::string(80, 'x'));
  Exec(I(70) + I(20) + I(90) + I(30) + I(0) + B(0) + C(213));
  EXPECT_EQ(Crt().GetChar(70, 20), 218);
  EXPECT_EQ(Crt().GetChar(80, 20), 196);
  EXPECT_EQ(Crt().GetChar(70, 25), 179);
  EXPECT_EQ(Crt().GetChar(80, 25), 'x');

  // Cells named off the screen are neither written nor read.
  Exec(I(81) + I(5) + B('A') + C(205) + I(0) + I(5) + B('B') + C(207) + I(5) + I(26) + B('C') + C(205));
  EXPECT_EQ(Crt().GetChar(80, 5), 'x');
  EXPECT_EQ(Crt().GetChar(1, 5), 'x');
  EXPECT_EQ(Crt().GetChar(5, 25), 'x');
  Exec(I(0) + I(1) + L(kIntVar) + "CALLB 106\n" + I(3) + I(99) + L(kIntVar + 1) + "CALLB 107\n");
  std::uint8_t ch = 0, attr = 1;
  VmReadByte(kIntVar, ch);
  VmReadByte(kIntVar + 1, attr);
  EXPECT_EQ(ch, ' ');
  EXPECT_EQ(attr, 0);
  // A text running past column 80 ends there; the highlight switch beyond still counts.
  strings = {{kTextVar, "abc|de|fgh"}};
  const std::int16_t before = GetCrtTextColor();
  Exec(I(77) + I(7) + S(kTextVar) + C(206));
  EXPECT_EQ(Row(7).substr(76), "abcx");
  EXPECT_EQ(GetCrtTextColor(), before);
  EXPECT_EQ(Sys().vm.state, kVmHalted);
  // The row read from column 75: the six cells and nothing beyond.
  Exec(I(75) + I(7) + S(kTextVar) + "CALLB 112\n");
  EXPECT_EQ(Text(kTextVar), "xxabcx");

  // A copy reaching past column 80 copies the cells that land; a scroll likewise.
  Exec(I(1) + I(1) + I(80) + I(25) + B('.') + C(211) + I(1) + I(3) + B('1') + C(205) + I(2) + I(3) + B('2') + C(205) +
       I(3) + I(3) + B('3') + C(205) + I(1) + I(3) + I(3) + I(3) + I(79) + I(4) + "CALLB 108\n");
  EXPECT_EQ(Row(4).substr(76), "..12");
  Exec(I(1) + I(3) + I(3) + I(3) + I(78) + I(2) + C(215));
  EXPECT_EQ(Row(5).substr(76), "..12");
  EXPECT_EQ(Row(3).substr(0, 3), "123");
}

TEST_F(ConsoleRows, TextWindowsLiveInTheMacrosRecord) {
  strings = {{kTextVar, "Tabulka"}};
  Exec(I(1) + I(1) + I(80) + I(25) + B('.') + C(211) + L(kWindowVar) + I(10) + I(5) + I(30) + I(10) + S(kTextVar) +
       I(12) + I(1) + B(1) + C(219));
  TTextWindow w = Window();
  EXPECT_EQ(w.title, "Tabulka");
  EXPECT_EQ(w.x1, 10);
  EXPECT_EQ(w.y2, 10);
  EXPECT_EQ(w.scheme, 0);  // 12 is no scheme
  EXPECT_TRUE(w.doubleFrame);
  EXPECT_EQ(w.extra, 1);
  std::uint8_t raw[kCrtWindowImageSize];
  VmReadMemory(raw, kWindowVar, kCrtWindowImageSize);
  EXPECT_EQ(raw[0], 7);
  EXPECT_EQ(raw[81], 10);
  EXPECT_EQ(raw[89], 1);

  // Open: the frame and the centred title; write inside; close: the screen as it was.
  const TCrtImage before = Crt().Cells();
  Exec(L(kWindowVar) + B(1) + C(228));
  EXPECT_EQ(Crt().GetChar(10, 5), 201);
  EXPECT_EQ(Row(5).substr(15, 7), "Tabulka");
  EXPECT_EQ(Crt().GetChar(11, 6), ' ');
  strings = {{kTextVar, "abcdefghijklmnopqrstuvwxyz"}};
  Exec(L(kWindowVar) + I(1) + I(1) + S(kTextVar) + C(235) + L(kWindowVar) + I(25) + I(2) + B('Q') + C(234));
  // The text stops at the window's right frame column; a cell beyond the window is skipped.
  EXPECT_EQ(Row(6).substr(10, 20), "abcdefghijklmnopqrst");
  EXPECT_EQ(Crt().GetChar(31, 6), '.');
  EXPECT_EQ(Crt().GetChar(35, 7), '.');
  Exec(L(kWindowVar) + C(229));
  EXPECT_TRUE(Crt().Cells() == before);

  // The numbers of the record; a scheme byte of 133 reads 5.
  w.scheme = 133;
  window = w;
  Exec(L(kWindowVar) + C(222) + L(kWindowVar) + C(223) + L(kWindowVar) + C(224));
  EXPECT_EQ(StackAt<std::int16_t>(0), 21);
  EXPECT_EQ(StackAt<std::int16_t>(2), 6);
  EXPECT_EQ(StackAt<std::int16_t>(4), 5);
  // x and y advanced past what was written.
  vars[kIntVar - kWindowVar] = 2;
  vars[kIntVar + 2 - kWindowVar] = 3;
  strings = {{kTextVar, "xyz"}};
  Exec(L(kWindowVar) + L(kIntVar) + L(kIntVar + 2) + S(kTextVar) + C(237) + L(kWindowVar) + L(kIntVar) +
       L(kIntVar + 2) + B('!') + C(236));
  EXPECT_EQ(vars[kIntVar - kWindowVar], 6);
  EXPECT_EQ(vars[kIntVar + 2 - kWindowVar], 3);
  EXPECT_EQ(Row(8).substr(11, 4), "xyz!");
}

TEST_F(ConsoleRows, TheEditLineRunsInItsRecord) {
  window = TTextWindow{};
  InitTextWindow(*window, 5, 5, 40, 9, "", 0, false, 0);
  strings = {{kTextVar, "dum"}, {kOtherVar, "abcdefghijklmnopqrstuvwxyz "}};
  Exec(L(kEditVar) + I(2) + I(20) + I(2) + S(kTextVar) + S(kOtherVar) + I(4) + I(1) + I(0) + C(248) + L(kWindowVar) +
       L(kEditVar) + C(249));
  TCrtEditLineImageBytes image;
  VmReadMemory(image, kEditVar, kCrtEditLineImageSize);
  TCrtEditLineRecord e;
  DecodeCrtEditLineImage(image, e);
  EXPECT_EQ(e.left, 2);
  EXPECT_EQ(e.right, 20);
  EXPECT_EQ(e.text, "dum");
  EXPECT_EQ(e.cursor, 4);
  EXPECT_EQ(Row(7).substr(6, 4), "dum ");
  // Typed " x" and Enter: the record takes the text and the cursor, the key is the result.
  keys.script = {' ', 'x', 13};
  Exec(L(kWindowVar) + L(kEditVar) + C(250));
  EXPECT_EQ(StackAt<std::int16_t>(0), 13);
  VmReadMemory(image, kEditVar, kCrtEditLineImageSize);
  DecodeCrtEditLineImage(image, e);
  EXPECT_EQ(e.text, "dum x");
  EXPECT_EQ(e.cursor, 6);
}

}  // namespace
}  // namespace kv::console_rows_test
