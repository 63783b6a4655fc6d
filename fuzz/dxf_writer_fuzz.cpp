// Feeds records from bytes to the DXF writer's document (compiled in) and writes the file's text:
// no crash, no undefined behaviour, no read outside a record's block, and a text that ends in EOF.
//
// Bytes: a settings byte (0x01 version 2000 instead of 12, 0x06 the coordinate precision set, 0x18
// the angle precision set; every input is written a second time at the version beside the one
// chosen, 13 beside 12 and 14 beside 2000), then steps: an operation byte and a length byte (times 32), followed by
// that many bytes. The operation picks a kind of the record table (or opens or closes a block, or
// sends a layer list); the step's bytes overlay the record from its start, the kind then set.
// A record's block is 5,600 bytes and 2,048 behind it, and the counts that describe the block are
// clamped to it, as the program's builders keep them; everything else is the fuzzer's.
//
// Each test run replays the corpus once; to fuzz for longer build the target as fuzz/length_fuzz.cpp
// tells and run build/fuzz/bin/dxf_writer_fuzz on a copy of fuzz/corpus/dxf_writer.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "drivers/dxf_writer_abi.h"
#include "drivers/rududow/dxf_document.h"

namespace {

using namespace kv::dxfout;

constexpr std::size_t kListRoom = 2048;
constexpr std::int16_t kKinds[] = {kLine,     kPoint,   kCircle,   kEllipse,   kSpline,      kText,
                                   kArc,      kInsert,  kAttDef,   kAttrib,    kSeqEnd,      kPolyline,
                                   kVertex,   kFace,    kDimension, kLwPolyline, kHatchPattern, kHatchBoundary};

template <class T>
T Get(const std::vector<std::uint8_t>& block, std::size_t offset) {
  T value;
  std::memcpy(&value, block.data() + offset, sizeof value);
  return value;
}
template <class T>
void Put(std::vector<std::uint8_t>& block, std::size_t offset, T value) {
  std::memcpy(block.data() + offset, &value, sizeof value);
}

// Keeps the counts within the block the harness allocated.
void ClampCounts(std::vector<std::uint8_t>& block, std::int16_t kind) {
  if (kind == kLwPolyline) {
    const auto count = Get<std::int32_t>(block, 140);
    Put<std::int32_t>(block, 140, std::clamp<std::int32_t>(count, -64, 64));
  } else if (kind == kSpline) {
    const auto points = Get<std::int16_t>(block, 188);
    Put<std::int16_t>(block, 188, std::clamp<std::int16_t>(points, -64, 64));
    const auto knots = Get<std::int16_t>(block, 192);
    Put<std::int16_t>(block, 192, std::clamp<std::int16_t>(knots, -64, 64));
  }
}

void WriteAt(int version, const std::uint8_t* data, std::size_t size) {
  kv::dxf::TDxfDocument document;
  std::string error;
  if (!document.Start(version, error)) std::abort();
  document.SetCoordinatePrecision((data[0] & 0x06) ? 10 + (data[0] >> 5) : -1);
  document.SetAnglePrecision((data[0] & 0x18) ? (data[0] >> 3) & 3 : -1);
  std::size_t at = 1;
  while (at + 2 <= size) {
    const std::uint8_t op = data[at];
    const std::size_t length = std::min<std::size_t>(data[at + 1] * 32u, size - at - 2);
    const std::uint8_t* bytes = data + at + 2;
    at += 2 + length;
    const unsigned choice = op % 22;
    if (choice == 18) {
      document.OpenBlock(std::string(reinterpret_cast<const char*>(bytes), std::min<std::size_t>(length, 33)));
    } else if (choice == 19) {
      document.CloseBlock();
    } else if (choice == 20) {
      // A layer list of up to 8 nodes, each next naming the following node or ending the list.
      std::vector<TDxfOutLayer> nodes(8);
      std::memset(nodes.data(), 0, nodes.size() * sizeof(TDxfOutLayer));
      std::memcpy(nodes.data(), bytes, std::min(length, nodes.size() * sizeof(TDxfOutLayer)));
      for (std::size_t i = 0; i < nodes.size(); ++i)
        nodes[i].next = (i + 1 < nodes.size() && (nodes[i].next & 1)) ? (i + 1) * sizeof(TDxfOutLayer) : 0;
      document.SetLayers(nodes.data());
    } else if (choice == 21) {
      TDxfOutDimStyle style{};
      std::memcpy(&style, bytes, std::min(length, sizeof style));
      document.AddDimStyle(style, op % 4, error);
    } else {
      std::vector<std::uint8_t> block(sizeof(TDxfOutEntity) + kListRoom, 0);
      std::memcpy(block.data(), bytes, std::min(length, block.size()));
      const std::int16_t kind = kKinds[choice];
      Put<std::int16_t>(block, 0, kind);
      ClampCounts(block, kind);
      document.AddEntity(*reinterpret_cast<const TDxfOutEntity*>(block.data()));
    }
  }
  const std::string text = document.Text();
  if (text.size() < 8 || text.compare(text.size() - 8, 8, "  0\nEOF\n") != 0) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const bool handles = (data[0] & 0x01) != 0;
  WriteAt(handles ? 2000 : 12, data, size);
  WriteAt(handles ? 14 : 13, data, size);
  return 0;
}
