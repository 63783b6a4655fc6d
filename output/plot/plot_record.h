#pragma once
// TPlotRecord: the 72-byte record handed to the plotter driver for every plot operation, kept as
// its byte image and read and written field by field (drivers/plot_abi.h has the offsets).
#include <array>
#include <cstdint>

#include "drivers/plot_abi.h"

namespace kv {

struct TPlotRecord {
  std::array<std::uint8_t, plotabi::kRecordSize> bytes{};

  std::int16_t Word(int offset) const { return plotabi::GetWord(bytes.data(), offset); }
  void SetWord(int offset, std::int16_t value) { plotabi::PutWord(bytes.data(), offset, value); }
  std::int32_t Long(int offset) const { return plotabi::GetLong(bytes.data(), offset); }
  void SetLong(int offset, std::int32_t value) { plotabi::PutLong(bytes.data(), offset, value); }

  std::int16_t Kind() const { return Word(plotabi::kKind); }
  void SetKind(std::int16_t kind) { SetWord(plotabi::kKind, kind); }
};

static_assert(sizeof(TPlotRecord::bytes) == plotabi::kRecordSize, "the driver reads 72 bytes");

}  // namespace kv
