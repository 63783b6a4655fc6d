/*
 * Fills the fixed-layout records that the DXF writer module reads. A builder constructs a
 * TDxfOutRecord from the entity kind and the common fields, fills a body struct for that kind and
 * hands it to SetBody; kinds without a body stop after construction. Where an entity has lists,
 * AppendList comes before SetBody, because the body must carry the offsets it returns. Text goes
 * through SetField, so an overlong name is shortened, not refused. DxfHatchPattern is the builder
 * that can turn its input down, and DxfLayerList yields linked nodes instead of a record.
 */
#include "dxf/export/writer_records.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace kv {

using namespace dxfout;

// Clearing the whole field first supplies both the closing zero and the zero padding. The size
// must be at least 1, since size - 1 is unsigned. An 8-byte field given "CONTINUOUS" ends up
// holding "CONTINU" and a zero.
void SetField(char* field, std::size_t size, std::string_view text) {
  std::memset(field, 0, size);
  // A default string_view has a null data pointer, which memcpy must not be given even for a
  // length of 0.
  if (!text.empty()) std::memcpy(field, text.data(), std::min(text.size(), size - 1));
}

// The block is sized for a full entity at once, so the first appended list node starts at
// sizeof(TDxfOutEntity) and a kind that never calls SetBody still has a zeroed body.
TDxfOutRecord::TDxfOutRecord(std::int16_t kind, const TDxfOutCommon& common) : bytes_(sizeof(TDxfOutEntity), 0) {
  TDxfOutEntity head{};
  head.kind = kind;
  head.hasExtrusion = common.hasExtrusion ? 1 : 0;
  SetField(head.lineType, sizeof head.lineType, common.lineType);
  head.lineTypeScale = common.lineTypeScale;
  head.colour = common.colour;
  head.thickness = common.thickness;
  // Without the flag the vector is written as zeros, so the (0, 0, 1) default of TDxfOutCommon
  // does not reach the record.
  head.extrusion = common.hasExtrusion ? common.extrusion : TDxfPoint{0.0f, 0.0f, 0.0f};
  SetField(head.layer, sizeof head.layer, common.layer);
  // Only the part before the body is copied; the bytes from kBodyOffset on belong to SetBody.
  std::memcpy(bytes_.data(), &head, kBodyOffset);
}

TDxfOutRecord DxfLine(const TDxfOutCommon& common, TDxfPoint start, TDxfPoint end) {
  TDxfOutRecord record(kLine, common);
  record.SetBody(TDxfLineBody{start, end});
  return record;
}

TDxfOutRecord DxfPoint(const TDxfOutCommon& common, TDxfPoint position) {
  TDxfOutRecord record(kPoint, common);
  record.SetBody(TDxfPointBody{position});
  return record;
}

// Shares TDxfCircleBody with DxfArc. Both angles are zero here, and the record's kind tells the
// two apart.
TDxfOutRecord DxfCircle(const TDxfOutCommon& common, TDxfPoint centre, float radius) {
  TDxfOutRecord record(kCircle, common);
  record.SetBody(TDxfCircleBody{centre, radius, 0.0f, 0.0f});
  return record;
}

TDxfOutRecord DxfArc(const TDxfOutCommon& common, TDxfPoint centre, float radius, float startAngle, float endAngle) {
  TDxfOutRecord record(kArc, common);
  record.SetBody(TDxfCircleBody{centre, radius, startAngle, endAngle});
  return record;
}

// The body takes the ratio last, after the two parameters, unlike the argument order. Its sign is
// dropped: -0.5 is recorded as 0.5.
TDxfOutRecord DxfEllipse(const TDxfOutCommon& common, TDxfPoint centre, TDxfPoint majorAxis, float ratio,
                         float startParameter, float endParameter) {
  TDxfOutRecord record(kEllipse, common);
  record.SetBody(TDxfEllipseBody{centre, majorAxis, startParameter, endParameter, ratio < 0 ? -ratio : ratio});
  return record;
}

TDxfOutRecord DxfSpline(const TDxfOutCommon& common, const TDxfSplineData& spline) {
  TDxfOutRecord record(kSpline, common);
  TDxfSplineBody body{};
  std::vector<TDxfPointNode> points;
  // The 0 is a placeholder for the link; AppendList overwrites it once the node's place in the
  // block is known.
  for (const TDxfPoint& p : spline.points) points.push_back({p, 0});
  std::vector<TDxfValueNode> knots, weights;
  for (float k : spline.knots) knots.push_back({k, 0});
  for (float w : spline.weights) weights.push_back({w, 0});
  // The lists lie behind the entity in the order of these calls. They are kept as offsets, not
  // pointers, so they stay valid when a later append reallocates the block. An empty list gives 0.
  body.points = record.AppendList(points);
  body.knots = record.AppendList(knots);
  body.weights = record.AppendList(weights);
  body.knotTolerance = spline.knotTolerance;
  body.fitTolerance = spline.fitTolerance;
  body.controlTolerance = spline.controlTolerance;
  body.startTangent = spline.startTangent;
  body.endTangent = spline.endTangent;
  const auto count = static_cast<std::int16_t>(spline.points.size());
  // The sign carries the kind of point: four points with controlPoints set are recorded as -4,
  // otherwise as 4. Code that reads the count must take its absolute value.
  body.pointCount = spline.controlPoints ? static_cast<std::int16_t>(-count) : count;
  body.degree = spline.degree;
  body.knotCount = static_cast<std::int16_t>(spline.knots.size());
  body.hasWeights = spline.weights.empty() ? 0 : 1;
  body.flags = spline.flags;
  record.SetBody(body);
  return record;
}

// The text and the style name are shortened separately, each to its own field.
TDxfOutRecord DxfText(const TDxfOutCommon& common, const TDxfTextPlacement& at, std::string_view text) {
  TDxfOutRecord record(kText, common);
  TDxfTextBody body{};
  body.insertion = at.insertion;
  body.rotation = at.rotation;
  body.slant = at.slant;
  body.widthFactor = at.widthFactor;
  body.height = at.height;
  SetField(body.text, sizeof body.text, text);
  SetField(body.style, sizeof body.style, at.style);
  record.SetBody(body);
  return record;
}

TDxfOutRecord DxfAttDef(const TDxfOutCommon& common, const TDxfTextPlacement& at, std::string_view firstText,
                        std::string_view secondText) {
  TDxfOutRecord record(kAttDef, common);
  TDxfAttDefBody body{};
  body.insertion = at.insertion;
  body.rotation = at.rotation;
  body.slant = at.slant;
  body.widthFactor = at.widthFactor;
  body.height = at.height;
  SetField(body.firstText, sizeof body.firstText, firstText);
  SetField(body.secondText, sizeof body.secondText, secondText);
  SetField(body.style, sizeof body.style, at.style);
  record.SetBody(body);
  return record;
}

// In DXF an insert that announces attributes is followed by its attribute records and a sequence
// end, so a caller passing attributesFollow has to write those next.
TDxfOutRecord DxfInsert(const TDxfOutCommon& common, std::string_view block, TDxfPoint insertion, float xScale,
                        float yScale, float zScale, float rotation, bool attributesFollow) {
  TDxfOutRecord record(kInsert, common);
  TDxfInsertBody body{};
  body.attributesFollow = attributesFollow ? 1 : 0;
  body.insertion = insertion;
  body.xScale = xScale;
  body.yScale = yScale;
  body.zScale = zScale;
  body.rotation = rotation;
  SetField(body.block, sizeof body.block, block);
  record.SetBody(body);
  return record;
}

TDxfOutRecord DxfAttrib(const TDxfOutCommon& common, const TDxfTextPlacement& at, std::string_view tag,
                        std::string_view value, std::int16_t kindCode) {
  TDxfOutRecord record(kAttrib, common);
  TDxfAttribBody body{};
  body.insertion = at.insertion;
  body.rotation = at.rotation;
  body.slant = at.slant;
  body.widthFactor = at.widthFactor;
  body.height = at.height;
  SetField(body.tag, sizeof body.tag, tag);
  SetField(body.value, sizeof body.value, value);
  SetField(body.style, sizeof body.style, at.style);
  body.kindCode = kindCode;
  record.SetBody(body);
  return record;
}

// A sequence end has no data of its own, so the common fields are the whole content.
TDxfOutRecord DxfSeqEnd(const TDxfOutCommon& common) { return TDxfOutRecord(kSeqEnd, common); }

// Describes the polyline only. Its vertices are separate records from DxfVertex or DxfFaceVertex,
// closed by DxfSeqEnd, and the counts are taken from the caller unchecked.
TDxfOutRecord DxfPolylineHeader(const TDxfOutCommon& common, std::int16_t flags, std::int16_t vertexCount,
                                std::int16_t faceCount, float elevation) {
  TDxfOutRecord record(kPolyline, common);
  record.SetBody(TDxfPolylineBody{flags, vertexCount, faceCount, elevation});
  return record;
}

TDxfOutRecord DxfVertex(const TDxfOutCommon& common, std::int16_t flags, TDxfPoint position, float bulge) {
  TDxfOutRecord record(kVertex, common);
  TDxfVertexBody body{};
  body.flags = flags;
  body.position = position;
  body.bulge = bulge;
  record.SetBody(body);
  return record;
}

TDxfOutRecord DxfFaceVertex(const TDxfOutCommon& common, const std::vector<std::int16_t>& corners) {
  TDxfOutRecord record(kVertex, common);
  TDxfVertexBody body{};
  // 128 alone marks a face; a vertex that gives a mesh position has 64 set as well, making 192.
  // The position stays zero here.
  body.flags = 128;
  body.cornerCount = static_cast<std::int16_t>(corners.size());
  // The body has room for four corners, and places not filled stay 0: a triangle 1, 2, 3 is stored
  // as 1, 2, 3, 0.
  for (std::size_t i = 0; i < corners.size() && i < 4; ++i) body.corners[i] = corners[i];
  record.SetBody(body);
  return record;
}

TDxfOutRecord DxfFace(const TDxfOutCommon& common, const TDxfPoint (&corners)[4], std::int16_t invisibleEdges) {
  TDxfOutRecord record(kFace, common);
  TDxfFaceBody body{};
  body.invisibleEdges = invisibleEdges;
  std::copy(std::begin(corners), std::end(corners), body.corners);
  record.SetBody(body);
  return record;
}

// Style and block are passed as numbers, not names. The braces below fill the body by position, so
// they must follow the field order of TDxfDimensionBody.
TDxfOutRecord DxfDimension(const TDxfOutCommon& common, std::int16_t style, std::int16_t block,
                           const TDxfPoint (&definition)[3], TDxfPoint textPosition, float rotation,
                           std::int16_t flags) {
  TDxfOutRecord record(kDimension, common);
  record.SetBody(
      TDxfDimensionBody{style, block, definition[0], definition[1], definition[2], textPosition, rotation, flags});
  return record;
}

TDxfOutRecord DxfLwPolyline(const TDxfOutCommon& common, const std::vector<TDxfLwVertex>& vertices, bool closed,
                            std::int16_t widthKind, float constantWidth, float elevation) {
  TDxfOutRecord record(kLwPolyline, common);
  std::vector<TDxfLwVertexNode> nodes;
  for (const TDxfLwVertex& v : vertices) nodes.push_back({v.x, v.y, v.z, v.bulge, v.startWidth, v.endWidth, 0});
  TDxfLwPolylineBody body{};
  body.vertexCount = static_cast<std::int32_t>(vertices.size());
  body.closed = closed ? 1 : 0;
  body.widthKind = widthKind;
  // Only the last decimal digit decides: kinds 1 and 11 keep the constant width, while kinds 2 and
  // 12 record 0 whatever the caller passed.
  body.constantWidth = widthKind % 10 == 1 ? constantWidth : 0.0f;
  body.elevation = elevation;
  body.vertices = record.AppendList(nodes);
  record.SetBody(body);
  return record;
}

TDxfOutRecord DxfHatchBoundary(const TDxfOutCommon& common) { return TDxfOutRecord(kHatchBoundary, common); }

bool DxfHatchPattern(const TDxfOutCommon& common, std::string_view pattern, float angle, float scale,
                     const std::vector<TDxfHatchFamily>& families, TDxfOutRecord& record) {
  // Both limits are checked before the record is touched, so after a false return the caller's
  // record still holds what it held before. The body's arrays have fixed sizes, and the copying
  // below relies on these checks.
  if (families.size() > static_cast<std::size_t>(kMaxHatchFamilies)) return false;
  for (const TDxfHatchFamily& family : families)
    if (family.dashes.size() > static_cast<std::size_t>(kMaxHatchDashes)) return false;
  record = TDxfOutRecord(kHatchPattern, common);
  auto body = std::make_unique<TDxfHatchBody>();
  std::memset(body.get(), 0, sizeof(TDxfHatchBody));
  SetField(body->pattern, sizeof body->pattern, pattern);
  body->familyCount = static_cast<std::int16_t>(families.size());
  body->angle = angle;
  body->scale = scale;
  // Index i names the same family in each array. Unused dash places stay zero, and dashCount says
  // how many count.
  for (std::size_t i = 0; i < families.size(); ++i) {
    const TDxfHatchFamily& family = families[i];
    body->basePoint[i][0] = family.baseX;
    body->basePoint[i][1] = family.baseY;
    body->offset[i][0] = family.offsetX;
    body->offset[i][1] = family.offsetY;
    body->lineAngle[i] = family.angle;
    body->dashCount[i] = static_cast<std::int16_t>(family.dashes.size());
    std::copy(family.dashes.begin(), family.dashes.end(), body->dash[i]);
  }
  record.SetBody(*body);
  return true;
}

// Links are offsets within the block, so the vector may be moved or copied as a whole. No layers
// give an empty vector.
std::vector<TDxfOutLayer> DxfLayerList(const std::vector<TDxfLayerEntry>& layers) {
  std::vector<TDxfOutLayer> nodes(layers.size());
  for (std::size_t i = 0; i < layers.size(); ++i) {
    TDxfOutLayer& node = nodes[i];
    std::memset(&node, 0, sizeof node);
    SetField(node.name, sizeof node.name, layers[i].name);
    node.address = layers[i].address;
    node.colour = layers[i].colour;
    node.visible = layers[i].visible ? 1 : 0;
    node.group = layers[i].group;
    // With three layers the links are one node size, two node sizes and 0. The first node, at
    // offset 0, is nobody's successor, so 0 can mark the end.
    node.next = i + 1 < layers.size() ? static_cast<std::uint32_t>((i + 1) * sizeof(TDxfOutLayer)) : 0;
  }
  return nodes;
}

}  // namespace kv
