#pragma once
// The records handed to the DXF writer module, filled field by field: an entity record with its
// lists behind it in one block (a list field holds its first node's offset from the block's
// start), and the layer list as one block of nodes. Fields the caller leaves unset stay zero;
// a text longer than its field is cut to the field, its zero kept.
#include <algorithm>
#include <cstdint>
#include <string_view>
#include <vector>

#include "drivers/dxf_writer_abi.h"

namespace kv {

struct TDxfOutCommon {
  std::string_view lineType;
  float lineTypeScale = 1.0f;
  std::int16_t colour = 0;
  float thickness = 0.0f;
  bool hasExtrusion = false;
  dxfout::TDxfPoint extrusion{0.0f, 0.0f, 1.0f};
  std::string_view layer;
};

class TDxfOutRecord {
 public:
  TDxfOutRecord(std::int16_t kind, const TDxfOutCommon& common);

  const dxfout::TDxfOutEntity* Entity() const { return reinterpret_cast<const dxfout::TDxfOutEntity*>(bytes_.data()); }
  const std::vector<std::uint8_t>& Bytes() const { return bytes_; }
  // Copies a body record into the kind-specific part.
  template <class Body>
  void SetBody(const Body& body) {
    static_assert(sizeof(Body) <= dxfout::kBodySize);
    std::copy_n(reinterpret_cast<const std::uint8_t*>(&body), sizeof(Body), bytes_.begin() + dxfout::kBodyOffset);
  }
  // Appends list nodes behind the record, each chained to the next; answers the first's offset.
  template <class Node>
  std::uint32_t AppendList(std::vector<Node> nodes) {
    if (nodes.empty()) return 0;
    const auto first = static_cast<std::uint32_t>(bytes_.size());
    for (std::size_t i = 0; i < nodes.size(); ++i)
      nodes[i].next = i + 1 < nodes.size() ? first + static_cast<std::uint32_t>((i + 1) * sizeof(Node)) : 0;
    const auto* data = reinterpret_cast<const std::uint8_t*>(nodes.data());
    bytes_.insert(bytes_.end(), data, data + nodes.size() * sizeof(Node));
    return first;
  }

 private:
  // The record, then its list nodes.
  std::vector<std::uint8_t> bytes_;
};

// Copies text into a zero-filled field of size bytes, keeping the last byte for the zero.
void SetField(char* field, std::size_t size, std::string_view text);

// Builders of each kind.
TDxfOutRecord DxfLine(const TDxfOutCommon& common, dxfout::TDxfPoint start, dxfout::TDxfPoint end);
TDxfOutRecord DxfPoint(const TDxfOutCommon& common, dxfout::TDxfPoint position);
TDxfOutRecord DxfCircle(const TDxfOutCommon& common, dxfout::TDxfPoint centre, float radius);
TDxfOutRecord DxfArc(const TDxfOutCommon& common, dxfout::TDxfPoint centre, float radius, float startAngle,
                     float endAngle);
TDxfOutRecord DxfEllipse(const TDxfOutCommon& common, dxfout::TDxfPoint centre, dxfout::TDxfPoint majorAxis,
                         float ratio, float startParameter, float endParameter);
struct TDxfSplineData {
  std::vector<dxfout::TDxfPoint> points;
  bool controlPoints = true;
  std::vector<float> knots;
  std::vector<float> weights;
  std::int16_t degree = 3;
  std::int16_t flags = 0;
  float knotTolerance = 0, fitTolerance = 0, controlTolerance = 0;
  dxfout::TDxfPoint startTangent{}, endTangent{};
};
TDxfOutRecord DxfSpline(const TDxfOutCommon& common, const TDxfSplineData& spline);
struct TDxfTextPlacement {
  dxfout::TDxfPoint insertion{};
  float rotation = 0, slant = 0, widthFactor = 1, height = 1;
  std::string_view style;
};
TDxfOutRecord DxfText(const TDxfOutCommon& common, const TDxfTextPlacement& at, std::string_view text);
TDxfOutRecord DxfAttDef(const TDxfOutCommon& common, const TDxfTextPlacement& at, std::string_view firstText,
                        std::string_view secondText);
TDxfOutRecord DxfInsert(const TDxfOutCommon& common, std::string_view block, dxfout::TDxfPoint insertion, float xScale,
                        float yScale, float zScale, float rotation, bool attributesFollow);
TDxfOutRecord DxfAttrib(const TDxfOutCommon& common, const TDxfTextPlacement& at, std::string_view tag,
                        std::string_view value, std::int16_t kindCode);
TDxfOutRecord DxfSeqEnd(const TDxfOutCommon& common);
TDxfOutRecord DxfPolylineHeader(const TDxfOutCommon& common, std::int16_t flags, std::int16_t vertexCount,
                                std::int16_t faceCount, float elevation);
TDxfOutRecord DxfVertex(const TDxfOutCommon& common, std::int16_t flags, dxfout::TDxfPoint position, float bulge);
// A face record of a polyface mesh: corners are the mesh's vertex indices counted from 1.
TDxfOutRecord DxfFaceVertex(const TDxfOutCommon& common, const std::vector<std::int16_t>& corners);
TDxfOutRecord DxfFace(const TDxfOutCommon& common, const dxfout::TDxfPoint (&corners)[4], std::int16_t invisibleEdges);
TDxfOutRecord DxfDimension(const TDxfOutCommon& common, std::int16_t style, std::int16_t block,
                           const dxfout::TDxfPoint (&definition)[3], dxfout::TDxfPoint textPosition, float rotation,
                           std::int16_t flags);
struct TDxfLwVertex {
  float x = 0, y = 0, z = 0, bulge = 0, startWidth = 0, endWidth = 0;
};
TDxfOutRecord DxfLwPolyline(const TDxfOutCommon& common, const std::vector<TDxfLwVertex>& vertices, bool closed,
                            std::int16_t widthKind, float constantWidth, float elevation);
TDxfOutRecord DxfHatchBoundary(const TDxfOutCommon& common);
struct TDxfHatchFamily {
  float baseX = 0, baseY = 0, offsetX = 0, offsetY = 0, angle = 0;
  std::vector<float> dashes;
};
// More than 100 families or 6 dashes of one family cannot be recorded: false, record unfilled.
bool DxfHatchPattern(const TDxfOutCommon& common, std::string_view pattern, float angle, float scale,
                     const std::vector<TDxfHatchFamily>& families, TDxfOutRecord& record);

struct TDxfLayerEntry {
  std::string_view name;
  std::uint32_t address = 0;
  std::int16_t colour = 7;
  bool visible = true;
  std::int16_t group = 0;
};
// The layer list as one block: each node's next is the following node's offset from the first.
std::vector<dxfout::TDxfOutLayer> DxfLayerList(const std::vector<TDxfLayerEntry>& layers);

}  // namespace kv
