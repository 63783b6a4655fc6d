#include "database/drawing/line_types.h"

#include <algorithm>

#include "database/store/record_store.h"
#include "database/store/stored_bytes.h"
#include "foundation/text/message_numbers.h"
#include "foundation/text/text_builders.h"

namespace kv {
namespace {

constexpr int kSwapSlotsPerBlock = 127;  // slot 0 of a block is its header
constexpr int kRecordSlots = kLineTypeRecordSize / kSlotSize;
constexpr int kRecordsSlotsPerBlock = 120;
constexpr int kFirstTableSlot = 3 * kSwapSlotsPerBlock;

bool IsLoadedLineType(int lineType) {
  return lineType >= kFirstLoadedLineType && lineType <= kLastLoadedLineType;
}

}  // namespace

std::uint8_t* SwapStoreSlot(int n, bool forWriting) {
  if (n < 0) return nullptr;
  TRecordStore& store = SwapStore();
  const int block = n / kSwapSlotsPerBlock;
  if (block >= store.BlockCount) return nullptr;
  TStorePage* page = nullptr;
  if (!LoadBlock(store, block, page, forWriting) || !page) return nullptr;
  return page->bytes + (n % kSwapSlotsPerBlock + 1) * kSlotSize;
}

int LineTypeSlot(int lineType) {
  const int c = IsLoadedLineType(lineType) ? (lineType - 4) * kRecordSlots : 0;
  return c % kRecordsSlotsPerBlock + (c / kRecordsSlotsPerBlock) * kSwapSlotsPerBlock + kFirstTableSlot;
}

std::uint8_t* GetLineTypeRecord(int lineType, bool forWriting) {
  return SwapStoreSlot(LineTypeSlot(lineType), forWriting);
}

void GetLineTypeName(TShortString& text, int lineType) {
  text = TShortString();
  switch (lineType) {
    case 1: AssignMessageText(text, kShortStringMax, Msg(135)); return;
    case 2: AssignMessageText(text, kShortStringMax, Msg(137)); return;
    case 3: AssignMessageText(text, kShortStringMax, Msg(136)); return;
    case 4: AssignMessageText(text, kShortStringMax, Msg(138)); return;
    default: break;
  }
  if (!IsLoadedLineType(lineType)) return;
  const std::uint8_t* record = GetLineTypeRecord(lineType, false);
  if (!record) return;
  // The name cannot reach past its record, whatever its length byte says.
  const int n = std::min<int>(record[kLineTypeNameAt], kLineTypeRecordSize - kLineTypeNameAt - 1);
  AssignShortString(text, kShortStringMax,
                    std::string_view(reinterpret_cast<const char*>(record + kLineTypeNameAt + 1),
                                     static_cast<std::size_t>(n)));
}

float GetLineTypeFactor(int lineType) {
  if (!IsLoadedLineType(lineType)) return 1.0f;
  const std::uint8_t* record = GetLineTypeRecord(lineType, false);
  return record ? GetF32(record, kLineTypeFactorAt) : 1.0f;
}

}  // namespace kv
