// The run-time macro dialog rows on the scripted view: ids, parents, texts, the scripted close
// reported at the next B173, and the rows without a host.
#include "macro/dialogs/visual_vxal.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/core/system_variables.h"
#include "macro/testing/vm_fixture.h"
#include "macro/vm/vm_memory.h"

namespace kv::visual_vxal_test {
namespace {

constexpr std::int32_t kText = 32000;
constexpr std::int32_t kEmpty = 32300;
constexpr std::int32_t kEvents = 32600;  // id, value, event (2 bytes each), flag

std::string Str(std::int32_t at) { return "PUSH2 255\nPUSH2 0\nPUSH4 " + std::to_string(at) + "\n"; }

// B169 with kind, parent, the caption at kText, the options at kEmpty unless given.
std::string Add(int kind, int parent, int width = 100, int height = 20, std::int32_t options = kEmpty) {
  return "PUSH2 " + std::to_string(kind) + "\nPUSH2 " + std::to_string(parent) + "\n" + Str(kText) + Str(kEmpty) +
         "PUSH2 10\nPUSH2 10\nPUSH2 " + std::to_string(width) + "\nPUSH2 " + std::to_string(height) + "\n" +
         Str(options) + Str(kEmpty) + "CALLB 169\n";
}

std::string Events() {
  std::string code;
  for (int i = 0; i < 4; ++i) code += "PUSH4 " + std::to_string(kEvents + 2 * i) + "\n";
  return code + "CALLB 173\n";
}

class VisualVXalRows : public testing::VmFixture {
 protected:
  VisualVXalRows() { RegisterVisualVXalRows(); }
  void RunWith(const std::string& code, const std::string& text = "Okno") {
    Load(code + "HALT\n.stack 40000\n");
    VmWriteString(kText, TShortString(text));
    VmWriteString(kEmpty, TShortString(""));
    for (int i = 0; i < 4; ++i) VmWriteInt16(kEvents + 2 * i, -7);
    TVmRun run;
    VmRun(run);
    ASSERT_EQ(Sys().vm.state, kVmHalted);
  }
  std::int16_t Event(int i) const {
    std::int16_t v = 0;
    VmReadInt16(kEvents + 2 * i, v);
    return v;
  }
};

TEST_F(VisualVXalRows, IdsParentsAndTexts) {
  RunWith("CALLB 161\n" + Add(100, 0, 300, 200) + Add(102, 2) + Add(101, 2) + Add(102, 3) + Add(410, 4) +
          Add(300, 3) + Add(999, 2));
  EXPECT_EQ(StackAt<std::int16_t>(0), 2);    // the form
  EXPECT_EQ(StackAt<std::int16_t>(2), -1);   // a tab sheet under a form
  EXPECT_EQ(StackAt<std::int16_t>(4), 3);    // a page control
  EXPECT_EQ(StackAt<std::int16_t>(6), 4);    // its tab sheet
  EXPECT_EQ(StackAt<std::int16_t>(8), 5);    // a check box on the sheet
  EXPECT_EQ(StackAt<std::int16_t>(10), 6);   // an edit field in the page control
  EXPECT_EQ(StackAt<std::int16_t>(12), -1);  // an unknown kind
  // Id -1 reads the empty slot; a check box refuses "abc" and stays as it was, takes "1".
  RunWith("PUSH2 -1\n" + Str(kText) + "CALLB 170\nPUSH2 5\n" + Str(kText) + "CALLB 171\nPUSH2 5\n" + Str(kText) +
              "CALLB 170\n",
          "abc");
  EXPECT_EQ(StackAt<std::uint8_t>(0), 0);
  EXPECT_EQ(StackAt<std::uint8_t>(1), 0);
  EXPECT_EQ(StackAt<std::uint8_t>(2), 1);
  TShortString t;
  VmReadString(kText, 255, t);
  EXPECT_EQ(t.View(), "0");
  RunWith("PUSH2 5\n" + Str(kText) + "CALLB 171\nPUSH2 5\n" + Str(kText) + "CALLB 170\n", "12");
  EXPECT_EQ(StackAt<std::uint8_t>(0), 1);
  VmReadString(kText, 255, t);
  EXPECT_EQ(t.View(), "1");
}

// Unattended, a shown form closes at once with the modal result 2, seen at the next B173.
TEST_F(VisualVXalRows, TheScriptedFormClosesWithTwoAtTheNextPoll) {
  RunWith("CALLB 161\n" + Add(100, 0) + "CALLB 172\n");
  EXPECT_EQ(StackAt<std::uint8_t>(2), 1);
  EXPECT_EQ(Event(2), -7);  // no variables registered yet: nothing written
  RunWith(Events());
  EXPECT_EQ(Event(0), 0);
  EXPECT_EQ(Event(1), 2);
  EXPECT_EQ(Event(2), kVxalEventClosed);
  RunWith(Events());
  EXPECT_EQ(Event(2), -7);  // reported once
}

// A second B161 frees the first host; without a host the rows do nothing.
TEST_F(VisualVXalRows, ASecondCreateFreesTheFirstAndNoHostDoesNothing) {
  RunWith("CALLB 161\n" + Add(100, 0) + Add(300, 2));
  EXPECT_EQ(VisualVXalHost()->ItemCount(), 4);
  RunWith("CALLB 161\n");
  EXPECT_EQ(VisualVXalHost()->ItemCount(), 2);
  RunWith("CALLB 162\n" + Add(100, 0) + "PUSH2 0\n" + Str(kText) + "CALLB 170\nCALLB 172\n" + Events());
  EXPECT_EQ(VisualVXalHost(), nullptr);
  EXPECT_EQ(StackAt<std::int16_t>(0), -1);
  EXPECT_EQ(StackAt<std::uint8_t>(2), 0);
  EXPECT_EQ(StackAt<std::uint8_t>(3), 0);
  EXPECT_EQ(Event(2), -7);
}

// Event variables are checked at each write: one that lies outside the macro's memory takes nothing.
TEST_F(VisualVXalRows, EventVariablesOutsideTheMemoryTakeNothing) {
  RunWith("CALLB 161\n" + Add(100, 0) + "CALLB 172\nPUSH4 -5\nPUSH4 2000000000\nPUSH4 " + std::to_string(kEvents + 4) +
          "\nPUSH4 " + std::to_string(kEvents + 6) + "\nCALLB 173\n");
  EXPECT_EQ(Event(2), kVxalEventClosed);
  EXPECT_EQ(Event(0), -7);
  EXPECT_EQ(Event(1), -7);
}

}  // namespace
}  // namespace kv::visual_vxal_test
