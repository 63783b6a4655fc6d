// The interactive built-ins' macro modes, run by assembled macros: the program's modes they request
// are the real ones where the harness can run them, else recording stand-ins.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "database/access/entity_access.h"
#include "database/access/entity_requests.h"
#include "database/layers/layers.h"
#include "engine/input/key_conversion.h"
#include "foundation/modes/polygon_fence_request.h"
#include "foundation/modes/sub_mode_requests.h"
#include "macro/testing/macro_harness.h"
#include "macro/vm/vm_layer_rows.h"
#include "platform/testing/temp_folder.h"
#include "symbols/library/layer_files.h"

namespace kv {
namespace interactive_modes_test {

using testing::TMacroHarness;

// Variables of the test macros, in page 0 behind the code.
constexpr std::int32_t kKeyAt = 2020;
constexpr std::int32_t kOptionAt = 2050;
constexpr std::int32_t kCountAt = 2060;
constexpr std::int32_t kTextAt = 2100;   // 255 characters
constexpr std::int32_t kPointAt = 2400;  // a TVec3, then the three reals
constexpr std::int32_t kRealsAt = 2412;
constexpr std::int32_t kPolyAt = 2500;   // 432 bytes

std::string Macro(const std::string& body) {
  return ".stack 60000\n" + body +
         "\nHALT\n.org 2020\n.word 77\n.org 2050\n.byte 1\n.org 2060\n.word 55\n.org 2100\n.string \"OBLOUK\", 255\n"
         ".org 2400\n.real 1, 2, 3, 4, 5, 6\n";
}
std::string TextArg() { return "PUSH2 255\nPUSH2 0\nPUSH4 " + std::to_string(kTextAt) + "\n"; }
std::string Long(std::int32_t v) { return "PUSH4 " + std::to_string(v) + "\n"; }
std::string Bool(bool v) { return v ? "PUSH1 1\n" : "PUSH1 0\n"; }

// Stands in for a program mode: `answer` fills the block the request handed over and tells what
// the mode returns at once (leave, or an abort).
template <class Block, class Answer>
void Stub(std::int16_t mode, Answer answer) {
  UnregisterMode(mode);
  RegisterMode(mode, DefineMode<char, Block*>([answer](char&, Block* b) -> std::int16_t { return answer(*b); },
                                              [](char&, Block*) -> std::int16_t { return kModeLeave; }));
}

class InteractiveModesTest : public ::testing::Test, public TMacroHarness {
 protected:
  using TMacroHarness::Run;
  bool Halted() const { return Sys().vm.state == kVmHalted && Frames() == std::vector<std::int16_t>{0}; }
  // Loads the macro, lets `before` fill its memory, runs it.
  void Go(const std::string& source, const std::function<void()>& before = {}) {
    CloseCompiledMacro();
    WriteMacro("TEST", source);
    ASSERT_TRUE(LoadCompiledMacro(macros.Path("TEST.VXX")));
    if (before) before();
    Run(kMacroResumeMode);
  }
  void PutText(const std::string& text) { ASSERT_TRUE(VmWriteString(kTextAt, TShortString(text))); }
  std::int32_t LayerValue(int i) const { return VmAddressValue(layers[static_cast<std::size_t>(i)]); }
  int CountOn(int i) const {
    TLayerRecord layer;
    if (!ReadLayer(layers[static_cast<std::size_t>(i)], layer)) return -1;
    int n = 0;
    TEntityRecord e;
    for (TEntityAddress a = layer.first; n < 1000 && !IsNilAddress(a) && ReadEntity(e, a); a = e.next) ++n;
    return n;
  }
  testing::TTempFolder files{"kv_imodes"};
};

// 2028 is yielded by no table: entered, it leaves at once. Every mode answers its own state's size.
TEST_F(InteractiveModesTest, TheEmptyModeLeavesAtOnceAndEveryModeAnswersItsSize) {
  alignas(std::max_align_t) unsigned char state[64] = {};
  bool unknown = true;
  std::size_t size = 0;
  EXPECT_EQ(MacroModeTable().MacroModeDispatcher(2028, kModeEnter, state, nullptr, unknown, size), kModeLeave);
  EXPECT_FALSE(unknown);
  for (std::int16_t mode : {2027, 2028, 2030, 2031, 2032, 2033, 2042, 2047, 2048, 2051}) {
    bool unknown = true;
    std::size_t size = 0;
    MacroModeTable().MacroModeDispatcher(mode, kModeSizeQuery, nullptr, nullptr, unknown, size);
    EXPECT_FALSE(unknown) << mode;
    EXPECT_GE(size, 2u) << mode;
  }
}

// A161: the arc input's key is written in any case and its status pushed; the option byte, the arc
// input's restart byte, comes back as the input left it; the arc's centre and its three reals are
// written only for a complete arc.
TEST_F(InteractiveModesTest, TheArcInputWritesItsResultsOnlyForACompleteArc) {
  const std::string call = TextArg() + Long(kOptionAt) + Long(kPointAt) + Long(kRealsAt) + Long(kRealsAt + 4) +
                           Long(kRealsAt + 8) + Long(kKeyAt) + "CALLA 161";
  struct Case {
    std::uint8_t kind;
    std::int16_t key;
    std::int16_t pushed;
    float point0, real2;  // the first coordinate and the last real after the run
  } const cases[] = {{kArcInputCompleted, 0, 0, 10, 7.5f}, {kArcInputKeyReturned, kKeyF5, 1, 1, 6}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    std::string prompt;
    std::uint8_t restartSeen = 9;
    Stub<TArcInput>(1037, [&](TArcInput& a) {
      prompt = std::string(a.SubjectText.View());
      restartSeen = a.RestartFlag ? *a.RestartFlag : 9;
      if (a.RestartFlag) *a.RestartFlag = 0;
      a.ResultKind = c.kind;
      a.ResultKey = c.key;
      a.Centre[0] = 10, a.Centre[1] = 20, a.Centre[2] = 30;
      a.StartAngle = 0.5f, a.EndAngle = 1.5f, a.Radius = 7.5f;
      return kModeLeave;
    });
    Go(Macro(call));
    ASSERT_TRUE(Halted());
    EXPECT_EQ(prompt, "OBLOUK");
    EXPECT_EQ(restartSeen, 1);
    ASSERT_EQ(Depth(), 2);
    EXPECT_EQ(Stacked<std::int16_t>(), c.pushed);
    EXPECT_EQ(Var<std::int16_t>(kKeyAt), c.key);
    EXPECT_EQ(Var<std::uint8_t>(kOptionAt), 0);
    EXPECT_EQ(Var<float>(kPointAt), c.point0);
    EXPECT_EQ(Var<float>(kRealsAt + 8), c.real2);
    if (c.kind == kArcInputCompleted) {
      EXPECT_EQ(Var<float>(kRealsAt), 0.5f);
      EXPECT_EQ(Var<float>(kRealsAt + 4), 1.5f);
    }
  }

  // Cancelled: nothing pushed or written, and the machine goes with the mode stack.
  Stub<TArcInput>(1037, [](TArcInput& a) {
    a.ResultKind = kArcInputCompleted;
    a.Centre[0] = 99;
    return kModeAbort;
  });
  Go(Macro(call));
  EXPECT_EQ(Frames(), (std::vector<std::int16_t>{0}));
  EXPECT_EQ(Depth(), 0);
  EXPECT_EQ(Var<float>(kPointAt), 1.0f);
  EXPECT_EQ(Var<std::int16_t>(kKeyAt), 77);
  EXPECT_EQ(Var<std::uint8_t>(kOptionAt), 1);
}

// A216: the polygon (all 36 slots) and its count are written whatever ended the input.
TEST_F(InteractiveModesTest, ThePolygonInputWritesThePolygonAndCountWhateverTheStatus) {
  for (const std::uint8_t kind : {kFenceCompleted, kFenceKeyReturned}) {
    SCOPED_TRACE(kind);
    Stub<TPolygonFenceRequest>(1058, [&](TPolygonFenceRequest& f) {
      EXPECT_EQ(f.name.View(), "OBLOUK");
      EXPECT_EQ(f.word, 0);
      *static_cast<std::uint8_t*>(f.pointer) = 0;
      f.resultKind = kind;
      f.keyCode = kind == kFenceKeyReturned ? kKeyShiftF10 : 0;
      f.count = 3;
      for (int i = 0; i < 3; ++i) f.points[i][0] = f.points[i][1] = static_cast<float>(10 * (i + 1));
      return kModeLeave;
    });
    Go(Macro(TextArg() + Long(kOptionAt) + Long(kPolyAt) + Long(kCountAt) + Long(kKeyAt) + "CALLA 216"),
       [] { VmWriteReal(kPolyAt + 35 * 12, 123); });
    ASSERT_TRUE(Halted());
    ASSERT_EQ(Depth(), 2);
    EXPECT_EQ(Stacked<std::int16_t>(), kind == kFenceKeyReturned ? 1 : 0);
    EXPECT_EQ(Var<std::int16_t>(kKeyAt), kind == kFenceKeyReturned ? kKeyShiftF10 : 0);
    EXPECT_EQ(Var<std::uint8_t>(kOptionAt), 0);
    EXPECT_EQ(Var<std::int16_t>(kCountAt), 3);
    EXPECT_EQ(Var<float>(kPolyAt + 2 * 12 + 4), 30.0f);
    EXPECT_EQ(Var<float>(kPolyAt + 35 * 12), 0.0f) << "the fence's unused slots are written too";
  }
}

// A178 writes a layer into a layer file (0), A177 reads it into another layer (0); a file that is
// not there answers 2, a folder that cannot be made -3, and a layer that is none of the drawing's
// is handed to neither mode.
TEST_F(InteractiveModesTest, LayerFilesAreWrittenAndReadWithTheModesStatus) {
  RegisterLayerFileModes();
  AddLine(layers[0], 10, 5);
  AddLine(layers[0], 20, 5);
  const std::string file = files.Path("VRSTVA");
  const auto write = [&](std::int32_t layer, const std::string& name) {
    Go(Macro(Long(layer) + TextArg() + "CALLA 178"), [&] { PutText(name); });
    EXPECT_TRUE(Halted());
    EXPECT_EQ(Depth(), 2);
    return Stacked<std::int16_t>();
  };
  const auto read = [&](std::int32_t layer, const std::string& name, bool replace) {
    Go(Macro(Long(layer) + TextArg() + Bool(replace) + Bool(false) + "CALLA 177"), [&] { PutText(name); });
    EXPECT_TRUE(Halted());
    EXPECT_EQ(Depth(), 2);
    return Stacked<std::int16_t>();
  };
  EXPECT_EQ(write(LayerValue(0), file), kLayerFileDone);
  EXPECT_EQ(read(LayerValue(1), file, false), kLayerFileDone);
  EXPECT_EQ(CountOn(1), 2);
  EXPECT_EQ(read(LayerValue(1), file, true), kLayerFileDone);
  EXPECT_EQ(CountOn(1), 2) << "replace: the layer's own entities went";
  EXPECT_EQ(read(LayerValue(1), files.Path("CHYBI"), false), kLayerFileMissing);
  EXPECT_EQ(write(LayerValue(0), files.Path("soubor.txt") + "/uvnitr/VRSTVA"), kLayerFileNotCreated);

  // A forged layer: an entity's address.
  TLayerRecord layer;
  ASSERT_TRUE(ReadLayer(layers[0], layer));
  EXPECT_EQ(write(VmAddressValue(layer.first), files.Path("JINA")), kLayerFileCopyFailed);
  EXPECT_EQ(read(VmAddressValue(layer.first), file, true), kLayerFileCopyFailed);
  EXPECT_EQ(CountOn(0), 2);
}

// A249 reads as A177 does, with the symbol-operation switch 0 while the read runs and 2 again once
// the mode leaves or is cancelled.
TEST_F(InteractiveModesTest, TheSymbolOperationSwitchIsBackAtTwoAfterAReadAndACancel) {
  for (const std::int16_t answer : {kModeLeave, kModeAbort}) {
    SCOPED_TRACE(answer);
    std::vector<int> seen;
    Stub<TMode578Request>(578, [&](TMode578Request& r) {
      seen.push_back(Sys().symbolOperationSwitch);
      seen.push_back(r.replace);
      seen.push_back(r.redraw);
      r.result = kLayerFileMissing;
      return answer;
    });
    Go(Macro(Long(LayerValue(1)) + TextArg() + Bool(true) + Bool(false) + "CALLA 249"));
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 0}));
    EXPECT_EQ(Sys().symbolOperationSwitch, 2);
    EXPECT_EQ(Frames(), (std::vector<std::int16_t>{0}));
    if (answer == kModeLeave) {
      ASSERT_EQ(Depth(), 2);
      EXPECT_EQ(Stacked<std::int16_t>(), kLayerFileMissing);
    } else {
      EXPECT_EQ(Depth(), 0);
    }
  }
}

// C145 hands its flag to the element banks' link.
TEST_F(InteractiveModesTest, TheBankLinkGetsItsFlag) {
  std::vector<int> flags;
  Stub<TMode594Request>(594, [&](TMode594Request& r) {
    flags.push_back(r.flag);
    return kModeLeave;
  });
  Go(Macro("PUSH1 1\nCALLC 145\nPUSH1 0\nCALLC 145"));
  ASSERT_TRUE(Halted());
  EXPECT_EQ(flags, (std::vector<int>{1, 0}));
  EXPECT_EQ(Depth(), 0);
}

}  // namespace interactive_modes_test
}  // namespace kv
