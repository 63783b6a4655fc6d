/*
 * Checks the start-up state of the shared records, the per-view slot rules, the function-key
 * labels and the unfilled hooks. Tests that need the records build a FreshContext first and then
 * reach them through Sys(), Dev() and Hooks(); the slot test works on plain local arrays instead.
 * The lifetime test starts from ResetContext() and sees the records come and go with a scoped
 * FreshContext.
 */
#include "foundation/core/system_variables.h"

#include <algorithm>
#include <cstdint>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <vector>

#include "foundation/core/context.h"
#include "foundation/testing/fresh_context.h"

namespace kv {
namespace {

using testing::FreshContext;

TEST(SystemVariables, AllocGivesTheStartValues) {
  FreshContext fresh;
  // An assertion that stops the test here, because Sys() without the record would end the whole
  // process.
  ASSERT_TRUE(HasSystemVariables());
  const TSystemVariables& s = Sys();
  EXPECT_EQ(s.iconMenuA, -1);
  EXPECT_EQ(s.iconMenuB, -1);
  EXPECT_EQ(s.referenceVector[0], 25.0f);
  EXPECT_EQ(s.referenceVector[1], 0.0f);
  // Everything else starts empty.
  EXPECT_EQ(s.msgDelimiter, 0);
  EXPECT_EQ(s.lastOpCode, 0);
  EXPECT_EQ(s.penTable, nullptr);
  EXPECT_EQ(s.drawParams, nullptr);
  EXPECT_TRUE(s.userName.Empty());
  EXPECT_TRUE(s.device3Names[1].Empty());
  EXPECT_EQ(s.layout, 0);
  EXPECT_EQ(s.currentPoint[2], 0.0f);
  EXPECT_FALSE(s.configRead);
  EXPECT_FALSE(s.plottersInConfig);
  EXPECT_TRUE(s.droppedFile.empty());
  const TDeviceSettings& d = Dev();
  EXPECT_EQ(d.plotterCount, 0);
  EXPECT_EQ(d.aspect, 0.0f);
  EXPECT_FALSE(d.plotterValid[1]);
  EXPECT_EQ(WorkRecordA(), nullptr);

  // A second "Alloc" starts afresh.
  Sys().lastOpCode = 71;
  ASSERT_TRUE(AllocSystemVariables());
  // Read through Sys() again, not through s: the second run may have replaced the record that s
  // refers to.
  EXPECT_EQ(Sys().lastOpCode, 0);
  EXPECT_EQ(Sys().iconMenuA, -1);
}

TEST(SystemVariables, TheRecordsGoWithTheContext) {
  ResetContext();
  EXPECT_FALSE(HasSystemVariables());
  // The death checks run the call in a child process and match its error output, so this test
  // carries on afterwards.
  EXPECT_DEATH(Sys(), "before the start-up step \"Alloc\"");
  EXPECT_DEATH(Dev(), "before the start-up step \"Alloc\"");
  // The auxiliary records hang off the system variables: without them their steps fail.
  EXPECT_FALSE(AllocPenTable());
  EXPECT_FALSE(AllocDrawParams());
  {
    FreshContext fresh;
    EXPECT_TRUE(HasSystemVariables());
  }
  EXPECT_FALSE(HasSystemVariables());
}

TEST(SystemVariables, AuxiliaryRecordsAreZeroedAndOwned) {
  FreshContext fresh;
  EXPECT_TRUE(NoStartupWork());
  ASSERT_TRUE(AllocPenTable());
  ASSERT_TRUE(AllocWorkRecordB());
  // Work record B was made before A, so neither step may rely on the other having run.
  ASSERT_TRUE(AllocWorkRecordA());
  ASSERT_TRUE(AllocDrawParams());
  const std::int16_t* pens = Sys().penTable;
  ASSERT_NE(pens, nullptr);
  for (int i = 0; i < kPenTableEntries; ++i) EXPECT_EQ(pens[i], 0) << i;
  const std::vector<void*> blocks = {Sys().drawParams, WorkRecordA(), WorkRecordB()};
  for (void* block : blocks) {
    ASSERT_NE(block, nullptr);
    const auto* bytes = static_cast<const std::uint8_t*>(block);
    for (int i = 0; i < kDrawParamsSize; ++i) ASSERT_EQ(bytes[i], 0) << i;
  }
  EXPECT_NE(blocks[0], blocks[1]);
  EXPECT_NE(blocks[1], blocks[2]);
}

TEST(SystemVariables, ViewSlotKinds) {
  // kind, slot written (-1 none), byte read back, int read back (slots preset to 10 + slot).
  struct Case {
    int kind;
    int slotWritten;
    int byteRead;
    int intRead;
  };
  // Kind 5 writes 7 into slot 1; its int reads back 7, but its byte reads 0. Kind 4 has no slot:
  // nothing changes, the byte reads 1 and the int gives slot 0's preset 10.
  const Case cases[] = {
      {0, 0, 7, 7},  {1, 1, 7, 7},  {3, 3, 7, 7},    {4, -1, 1, 10}, {5, 1, 0, 7},
      {6, 1, 0, 7},  {8, 1, 0, 7},  {9, -1, 1, 10},  {-1, -1, 1, 10},
  };
  for (const Case& c : cases) {
    // Preset anew for each case, so a write by one kind cannot hide a missing write by the next.
    std::uint8_t bytes[kViewSlots] = {10, 11, 12, 13};
    std::int32_t ints[kViewSlots] = {10, 11, 12, 13};
    SetViewSlotByte(bytes, c.kind, 7);
    SetViewSlotInt(ints, c.kind, 7);
    for (int slot = 0; slot < kViewSlots; ++slot) {
      const int expected = slot == c.slotWritten ? 7 : 10 + slot;
      EXPECT_EQ(bytes[slot], expected) << "kind " << c.kind << " slot " << slot;
      EXPECT_EQ(ints[slot], expected) << "kind " << c.kind << " slot " << slot;
    }
    EXPECT_EQ(GetViewSlotByte(bytes, c.kind), c.byteRead) << "kind " << c.kind;
    EXPECT_EQ(GetViewSlotInt(ints, c.kind), c.intRead) << "kind " << c.kind;
  }
  for (int kind = -1; kind <= 9; ++kind)
    EXPECT_EQ(IsProjectedView(kind), kind == 1 || (kind >= 5 && kind <= 8)) << kind;
}

TEST(SystemVariables, KeyLabelsComeFromTheirMessages) {
  FreshContext fresh;
  char label[kKeyLabelLength];
  // Without the message texts a label is blank.
  GetKeyLabelText(1, label);
  // The label has no terminating zero, so its length must be passed.
  EXPECT_EQ(std::string(label, kKeyLabelLength), "        ");

  std::vector<int> asked;
  Hooks().messageText = [&asked](int n) {
    asked.push_back(n);
    // The three texts cover cutting (12 characters to 8), padding (3 characters plus five blanks)
    // and an exact fit.
    return n == 3248 ? std::string("Kreslit:hint") : n == 4328 ? std::string("Ven") : std::string("Zrusit12");
  };
  const struct {
    int n;
    int message;
    const char* label;
  } cases[] = {{1, 3248, "Kreslit:"}, {0, 4328, "Ven     "}, {-3, 4331, "Zrusit12"}, {-1, 4329, "Zrusit12"}};
  for (const auto& c : cases) {
    asked.clear();
    // Filled with x so that any position the call leaves unwritten shows up in the comparison.
    std::fill(std::begin(label), std::end(label), 'x');
    GetKeyLabelText(c.n, label);
    // Exactly one message is asked for: n = -3 gives 4328 + 3 = 4331.
    EXPECT_EQ(asked, std::vector<int>{c.message}) << c.n;
    EXPECT_EQ(std::string(label, kKeyLabelLength), c.label) << c.n;
  }
}

TEST(SystemVariables, HooksAnswerEmptyUntilFilled) {
  FreshContext fresh;
  EXPECT_EQ(MessageText(281), "");
  // Must simply return: calling an empty std::function would throw.
  Trace("nobody listens");
  std::vector<std::string> lines;
  Hooks().trace = [&lines](std::string_view line) { lines.emplace_back(line); };
  Hooks().messageText = [](int n) { return std::to_string(n); };
  Trace("Alloc");
  // The line traced before the hook was set is lost, not delivered later.
  EXPECT_EQ(lines, std::vector<std::string>{"Alloc"});
  EXPECT_EQ(MessageText(281), "281");
}

}  // namespace
}  // namespace kv
