/*
 * Keeps two separate things: the table of loaded line types, as raw records in the swap store, and
 * the drawing's line-type settings, in one settings blob. A table access goes from type number to
 * slot number to a pointer into a loaded block, and the record functions work on that pointer.
 * EnsureLineTypeBlocks must have made the blocks before a record can be written; until then
 * lookups give null, and the readers answer with an empty name, factor 1 or false. The settings
 * functions read the whole blob, and the setters change one part and write it all back.
 */
#include "database/drawing/line_types.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "database/drawing/id_blobs.h"
#include "foundation/core/context.h"

#include "database/store/record_store.h"
#include "database/store/stored_bytes.h"
#include "foundation/text/message_numbers.h"
#include "foundation/text/text_builders.h"

namespace kv {
namespace {

constexpr int kSwapSlotsPerBlock = 127;  // slot 0 of a block is its header
constexpr int kRecordSlots = kLineTypeRecordSize / kSlotSize;
// Twenty whole records of six slots. The table leaves the other seven data slots of a block
// unused, and no record crosses into the next block.
constexpr int kRecordsSlotsPerBlock = 120;
constexpr int kFirstTableSlot = 3 * kSwapSlotsPerBlock;

bool IsLoadedLineType(int lineType) {
  return lineType >= kFirstLoadedLineType && lineType <= kLastLoadedLineType;
}

struct TLoadedLineTypes {
  int count = 0;
};

// The blob: the factor-follows-type byte, then the file name's length and its 8 characters.
constexpr int kSettingsPayload = 10;
constexpr std::uint8_t kSettingsVersion = 1;

std::array<std::uint8_t, kSettingsPayload> ReadSettings() {
  std::array<std::uint8_t, kSettingsPayload> payload{};
  if (!ReadIdBlobVersion(kLineTypeSettingsBlob, kSettingsVersion, payload)) {
    // Clears whatever a refused read may have left, then sets the defaults: factor follows type,
    // no file name.
    payload.fill(0);
    payload[0] = 1;
  }
  // Bytes 2 to 9 hold at most 8 characters. A larger stored length would let LineTypeFileName read
  // past the payload.
  payload[1] = std::min<std::uint8_t>(payload[1], kLineTypeNameMax);
  return payload;
}

}  // namespace

std::uint8_t* SwapStoreSlot(int n, bool forWriting) {
  if (n < 0) return nullptr;
  TRecordStore& store = SwapStore();
  const int block = n / kSwapSlotsPerBlock;
  if (block >= store.BlockCount) return nullptr;
  TStorePage* page = nullptr;
  if (!LoadBlock(store, block, page, forWriting) || !page) return nullptr;
  // The added 1 steps over the block's header slot: n = 387 is block 3, remainder 6, and so slot 7
  // of the page.
  return page->bytes + (n % kSwapSlotsPerBlock + 1) * kSlotSize;
}

int LineTypeSlot(int lineType) {
  // Type 5 gives c = 6 and slot 387, in block 3. Type 24 gives c = 120, which starts the next
  // block: 0 + 127 + 381 = 508, block 4.
  const int c = IsLoadedLineType(lineType) ? (lineType - 4) * kRecordSlots : 0;
  return c % kRecordsSlotsPerBlock + (c / kRecordsSlotsPerBlock) * kSwapSlotsPerBlock + kFirstTableSlot;
}

// Does not refuse types outside 5..204: they all land on the record of c = 0. The callers below
// therefore check the range first.
std::uint8_t* GetLineTypeRecord(int lineType, bool forWriting) {
  return SwapStoreSlot(LineTypeSlot(lineType), forWriting);
}

void GetLineTypeName(TShortString& text, int lineType) {
  // Emptied first, so that each early return below leaves an empty name and not the caller's old
  // text.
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

bool ReadLineTypeRecord(int lineType, TLineTypeRecord& record) {
  if (!IsLoadedLineType(lineType)) return false;
  const std::uint8_t* bytes = GetLineTypeRecord(lineType, false);
  if (!bytes) return false;
  record = TLineTypeRecord();
  record.segmentCount =
      static_cast<std::int16_t>(std::clamp<int>(GetI16(bytes, kLineTypeSegmentCountAt), 0, kLineTypeSegmentsMax));
  // Looks the same record up again; as that stays within the same block, `bytes` still holds for
  // the reads after it.
  GetLineTypeName(record.name, lineType);
  for (int i = 0; i < kLineTypeSegmentsMax; ++i) {
    record.dx[i] = GetF32(bytes, kLineTypeDxAt + 4 * i);
    record.dy[i] = GetF32(bytes, kLineTypeDyAt + 4 * i);
  }
  record.factor = GetF32(bytes, kLineTypeFactorAt);
  record.kind = GetI16(bytes, kLineTypeKindAt);
  return true;
}

bool WriteLineTypeRecord(int lineType, const TLineTypeRecord& record) {
  if (!IsLoadedLineType(lineType)) return false;
  std::uint8_t* bytes = GetLineTypeRecord(lineType, true);
  if (!bytes) return false;
  // Zeroes the gaps between the fields as well, such as the rest of a short name, so nothing of
  // the previous record remains.
  std::memset(bytes, 0, kLineTypeRecordSize);
  PutI16(bytes, kLineTypeSegmentCountAt, std::clamp<int>(record.segmentCount, 0, kLineTypeSegmentsMax));
  // Eight characters end at byte 10, just before the x components at 12; a longer name would run
  // into them.
  const std::string_view name = record.name.View().substr(0, kLineTypeNameMax);
  bytes[kLineTypeNameAt] = static_cast<std::uint8_t>(name.size());
  std::memcpy(bytes + kLineTypeNameAt + 1, name.data(), name.size());
  for (int i = 0; i < kLineTypeSegmentsMax; ++i) {
    PutF32(bytes, kLineTypeDxAt + 4 * i, record.dx[i]);
    PutF32(bytes, kLineTypeDyAt + 4 * i, record.dy[i]);
  }
  PutF32(bytes, kLineTypeFactorAt, record.factor);
  PutI16(bytes, kLineTypeKindAt, record.kind);
  return true;
}

bool EnsureLineTypeBlocks() {
  TRecordStore& store = SwapStore();
  // Type 204 gives c = 1200, slot 1651 and block 13, the highest the table needs. The loop starts
  // at the present block count, so existing blocks keep their content and a repeated call adds
  // none.
  const int last = LineTypeSlot(kLastLoadedLineType) / kSwapSlotsPerBlock;
  for (int block = store.BlockCount; block <= last; ++block) {
    TStorePage* page = nullptr;
    if (!NewBlock(store, block, page)) return false;
  }
  return store.BlockCount > last;
}

int LoadedLineTypeCount() { return Ctx().State<TLoadedLineTypes>().count; }

void SetLoadedLineTypeCount(int count) {
  Ctx().State<TLoadedLineTypes>().count = std::clamp(count, 0, kLastLoadedLineType - kFirstLoadedLineType + 1);
}

bool FactorFollowsType() { return ReadSettings()[0] != 0; }

void SetFactorFollowsType(bool on) {
  // Read first so that the file name survives the write; with no blob stored yet, the defaults are
  // written along with the new flag.
  std::array<std::uint8_t, kSettingsPayload> payload = ReadSettings();
  payload[0] = on ? 1 : 0;
  WriteIdBlob(kLineTypeSettingsBlob, kSettingsVersion, payload);
}

TShortString LineTypeFileName() {
  const std::array<std::uint8_t, kSettingsPayload> payload = ReadSettings();
  TShortString name;
  AssignShortString(name, kLineTypeNameMax,
                    std::string_view(reinterpret_cast<const char*>(payload.data() + 2), payload[1]));
  return name;
}

void SetLineTypeFileName(std::string_view name) {
  std::array<std::uint8_t, kSettingsPayload> payload = ReadSettings();
  name = name.substr(0, kLineTypeNameMax);
  payload[1] = static_cast<std::uint8_t>(name.size());
  // Without this, replacing an eight-letter name by a three-letter one would leave the last five
  // letters in the blob.
  std::fill(payload.begin() + 2, payload.end(), 0);
  std::memcpy(payload.data() + 2, name.data(), name.size());
  WriteIdBlob(kLineTypeSettingsBlob, kSettingsVersion, payload);
}

}  // namespace kv
