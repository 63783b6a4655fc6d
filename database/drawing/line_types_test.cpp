#include "database/drawing/line_types.h"

#include <cstring>
#include <gtest/gtest.h>

#include "database/store/record_store.h"
#include "database/store/stored_bytes.h"
#include "database/testing/store_fixture.h"

namespace kv {
namespace {

TEST(LineTypes, SlotsOfTheTable) {
  struct Case {
    int lineType;
    int slot;
  } cases[] = {
      {5, 387},     // c = 6: block 3, from its slot 7
      {23, 495},    // c = 114: the last record of block 3
      {24, 508},    // c = 120: block 4
      {204, 1651},  // c = 1200: block 13
      {4, 381},     // built in: c = 0
      {205, 381},
      {-3, 381},
  };
  for (const Case& c : cases) EXPECT_EQ(LineTypeSlot(c.lineType), c.slot) << c.lineType;
}

TEST(LineTypes, NamesAndFactors) {
  testing::TStoreFixture f;  // message n reads "{n}"
  ASSERT_TRUE(CreateSwapStore());
  struct Builtin {
    int lineType;
    const char* name;
  } builtins[] = {{1, "{135}"}, {2, "{137}"}, {3, "{136}"}, {4, "{138}"}, {205, ""}, {0, ""}};
  for (const Builtin& b : builtins) {
    TShortString name;
    GetLineTypeName(name, b.lineType);
    EXPECT_EQ(name, b.name) << b.lineType;
    EXPECT_EQ(GetLineTypeFactor(b.lineType), 1.0f);
  }
  // Until the table's blocks exist, loaded types have no name and factor 1.
  TShortString name = "x";
  GetLineTypeName(name, 24);
  EXPECT_EQ(name, "");
  EXPECT_EQ(GetLineTypeFactor(24), 1.0f);
  EXPECT_EQ(GetLineTypeRecord(24, true), nullptr);

  TStorePage* page;
  for (int block = SwapStore().BlockCount; block <= 4; ++block) ASSERT_TRUE(NewBlock(SwapStore(), block, page));
  for (int t : {5, 23, 24}) {
    std::uint8_t* record = GetLineTypeRecord(t, true);
    ASSERT_NE(record, nullptr);
    const std::string text = "TYPE" + std::to_string(t);
    record[kLineTypeNameAt] = static_cast<std::uint8_t>(text.size());
    std::memcpy(record + kLineTypeNameAt + 1, text.data(), text.size());
    PutF32(record, kLineTypeFactorAt, float(t) / 2);
  }
  for (int t : {5, 23, 24}) {
    GetLineTypeName(name, t);
    EXPECT_EQ(name, "TYPE" + std::to_string(t));
    EXPECT_EQ(GetLineTypeFactor(t), float(t) / 2);
  }
  // A length byte beyond the record is kept within it.
  GetLineTypeRecord(5, true)[kLineTypeNameAt] = 255;
  GetLineTypeName(name, 5);
  EXPECT_EQ(name.len, kLineTypeRecordSize - kLineTypeNameAt - 1);
}

}  // namespace
}  // namespace kv
