#include "drivers/rududow/dxf_document.h"

#include <cmath>
#include <cstring>
#include <numbers>

namespace kv::dxf {
namespace {

using namespace dxfout;

template <class Body>
Body BodyOf(const TDxfOutEntity& entity) {
  Body body;
  std::memcpy(&body, entity.body, sizeof(Body));
  return body;
}

// A list node the record's offset names, when it lies inside the block the counts describe.
template <class Node>
bool NodeAt(const TDxfOutEntity& entity, std::uint32_t offset, std::size_t blockSize, Node& node) {
  if (offset < sizeof(TDxfOutEntity) || offset > blockSize || blockSize - offset < sizeof(Node)) return false;
  std::memcpy(&node, reinterpret_cast<const std::uint8_t*>(&entity) + offset, sizeof(Node));
  return true;
}

// Reads count nodes from the list starting at offset; false when the list ends early or leaves
// the block.
template <class Node>
bool ReadList(const TDxfOutEntity& entity, std::uint32_t offset, int count, std::size_t blockSize,
              std::vector<Node>& nodes) {
  for (int i = 0; i < count; ++i) {
    Node node;
    if (!NodeAt(entity, offset, blockSize, node)) return false;
    nodes.push_back(node);
    offset = node.next;
  }
  return true;
}

// Characters a DXF table name cannot hold.
std::string CleanName(std::string name) {
  for (char& c : name)
    if (std::strchr("<>/\\\":;?*|=`", c) || static_cast<unsigned char>(c) < 32) c = '_';
  return name;
}

std::string Upper(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

constexpr double kDegrees = 180.0 / std::numbers::pi;

}  // namespace

bool TDxfDocument::Start(int version, std::string& error) {
  *this = TDxfDocument();
  if (version == 12) {
    version_ = 12;
  } else {
    error = "DXF version " + std::to_string(version) + " is not written by this module; version 12 is";
    return false;
  }
  lineTypes_["CONTINUOUS"] = {"Solid line", {}};
  lineTypes_["DASHED"] = {"Dashed __ __ __", {0.5, -0.25}};
  lineTypes_["DOT"] = {"Dotted . . . .", {0.0, -0.25}};
  lineTypes_["DASHDOT"] = {"Dash dot __ . __", {0.5, -0.25, 0.0, -0.25}};
  layers_["0"] = TLayer{};
  styles_["STANDARD"] = "txt";
  return true;
}

void TDxfDocument::SetHeader(const TDxfOutHeader& header) {
  header_ = header;
  hasHeader_ = true;
}

void TDxfDocument::SetLayers(const TDxfOutLayer* head) {
  if (!head) return;
  // The nodes lie one after another; a next offset that does not name the following node ends
  // the list, so no walk leaves the block.
  const auto* base = reinterpret_cast<const std::uint8_t*>(head);
  std::uint32_t offset = 0;
  for (int i = 0; i < 32767; ++i) {
    TDxfOutLayer node;
    std::memcpy(&node, base + offset, sizeof node);
    const std::string name = CleanName(FieldText(node.name, sizeof node.name));
    if (!name.empty()) {
      TLayer& layer = layers_[name];
      layer.colour = node.colour >= 1 && node.colour <= 255 ? node.colour : 7;
      layer.visible = node.visible != 0;
    }
    if (node.next != offset + sizeof(TDxfOutLayer)) break;
    offset = node.next;
  }
}

void TDxfDocument::SetMove(const TDxfOutMoveVector& move) {
  move_[0] = std::isfinite(move.x) ? move.x : 0.0;
  move_[1] = std::isfinite(move.y) ? move.y : 0.0;
  move_[2] = std::isfinite(move.z) ? move.z : 0.0;
  moveOn_ = move_[0] != 0.0 || move_[1] != 0.0 || move_[2] != 0.0;
}

bool TDxfDocument::AddDimStyle(const TDxfOutDimStyle& style, int number, std::string& error) {
  if (number < 1) {
    error = "dimension style number " + std::to_string(number) + " is not valid";
    return false;
  }
  dimStyles_[number] = style;
  const std::string font = FieldText(style.font, sizeof style.font);
  if (!font.empty()) AddStyle(Upper(font), font);
  return true;
}

void TDxfDocument::AddComplexLineType(const TDxfOutLineType& lineType) {
  const std::string name = CleanName(Upper(FieldText(lineType.name, sizeof lineType.name)));
  if (name.empty()) return;
  lineTypes_.try_emplace(name, TLineType{"Line type " + std::to_string(lineType.number), {}});
}

void TDxfDocument::AddLineType(const std::string& rawName, const std::string& definition) {
  const std::string name = CleanName(Upper(rawName));
  if (name.empty()) return;
  // The ".lin" form: "A,dash,gap,..." (an optional "*name,description" line before it).
  TLineType lineType{name, {}};
  std::string pattern = definition;
  if (const auto line = pattern.find('\n'); line != std::string::npos) {
    const std::string first = pattern.substr(0, line);
    if (const auto comma = first.find(','); comma != std::string::npos) lineType.description = first.substr(comma + 1);
    pattern = pattern.substr(line + 1);
  }
  std::size_t at = pattern.find(',');
  if (pattern.empty() || (pattern[0] != 'A' && pattern[0] != 'a') || at == std::string::npos) {
    lineTypes_.try_emplace(name, lineType);
    return;
  }
  while (at != std::string::npos && lineType.dashes.size() < 12) {
    const std::size_t end = pattern.find(',', at + 1);
    const std::string item = pattern.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1);
    char* stop = nullptr;
    const double value = std::strtod(item.c_str(), &stop);
    if (stop == item.c_str() || !std::isfinite(value)) break;
    lineType.dashes.push_back(value);
    at = end;
  }
  lineTypes_[name] = lineType;
}

void TDxfDocument::AddStyle(const std::string& name, const std::string& font) {
  const std::string clean = CleanName(Upper(name));
  if (!clean.empty()) styles_[clean] = font.empty() ? "txt" : font;
}

bool TDxfDocument::OpenBlock(const std::string& name) {
  // A leading "*" marks an anonymous block (the dimensions' "*D" n).
  const bool anonymous = name.starts_with("*");
  const std::string clean = anonymous ? "*" + CleanName(name.substr(1)) : CleanName(name);
  if (clean == "*") return false;
  if (clean.empty()) return false;
  for (const TBlock& block : blocks_)
    if (block.name == clean) return false;
  for (const TBlock& block : open_)
    if (block.name == clean) return false;
  open_.push_back({clean, {}});
  return true;
}

void TDxfDocument::CloseBlock() {
  if (open_.empty()) return;
  blocks_.push_back(std::move(open_.back()));
  open_.pop_back();
}

std::string& TDxfDocument::Target() { return open_.empty() ? entities_ : open_.back().text; }

void TDxfDocument::Point(TGroupWriter& out, int code, const TDxfPoint& p, bool moved) {
  const float values[3] = {p.x, p.y, p.z};
  for (int axis = 0; axis < 3; ++axis) {
    const bool shift = moved && moveOn_ && open_.empty() && move_[axis] != 0.0;
    out.Text(code + 10 * axis, shift ? FormatReal(values[axis] + move_[axis], koord_)
                                     : FormatStoredReal(values[axis], koord_));
  }
}

void TDxfDocument::Length(TGroupWriter& out, int code, float value) {
  out.Text(code, FormatStoredReal(value, koord_));
}

// The angle came as a single-precision real: its degrees are written to that precision, so that
// 30 degrees reads 30, not the float's binary noise.
void TDxfDocument::Angle(TGroupWriter& out, int code, float radians) {
  const double degrees = std::isfinite(radians) ? radians * kDegrees : 0.0;
  out.Text(code, FormatStoredReal(static_cast<float>(degrees), grad_));
}

std::string TDxfDocument::LayerName(const char* field, std::size_t size) {
  std::string name = CleanName(FieldText(field, size));
  if (name.empty()) name = "0";
  layers_.try_emplace(name);
  return name;
}

std::string TDxfDocument::LineTypeName(const char* field, std::size_t size) {
  const std::string name = CleanName(Upper(FieldText(field, size)));
  if (name.empty() || name == "BYLAYER") return {};
  if (name == "BYBLOCK") return name;
  // A name no table entry defines is written as a solid line of that name, so the file stays whole.
  lineTypes_.try_emplace(name, TLineType{name, {}});
  return name;
}

std::string TDxfDocument::StyleName(const char* field, std::size_t size) {
  std::string name = CleanName(Upper(FieldText(field, size)));
  if (name.empty()) name = "STANDARD";
  styles_.try_emplace(name, "txt");
  return name;
}

void TDxfDocument::Common(TGroupWriter& out, const char* type, const TDxfOutEntity& entity) {
  out.Text(0, type);
  out.Text(8, LayerName(entity.layer, sizeof entity.layer));
  if (const std::string lineType = LineTypeName(entity.lineType, sizeof entity.lineType); !lineType.empty())
    out.Text(6, lineType);
  if (entity.colour >= 0 && entity.colour <= 255) out.Int(62, entity.colour);
  if (std::isfinite(entity.thickness) && entity.thickness != 0.0f) Length(out, 39, entity.thickness);
}

namespace {
bool Extruded(const TDxfOutEntity& entity) {
  const TDxfPoint& e = entity.extrusion;
  return entity.hasExtrusion == 1 && std::isfinite(e.x) && std::isfinite(e.y) && std::isfinite(e.z) &&
         (e.x != 0.0f || e.y != 0.0f || e.z != 1.0f) && (e.x != 0.0f || e.y != 0.0f || e.z != 0.0f);
}
}  // namespace

void TDxfDocument::WriteVertexList(TGroupWriter& out, const TDxfOutEntity& entity,
                                   const std::vector<TDxfPoint>& points, int flags) {
  Common(out, "POLYLINE", entity);
  out.Int(66, 1);
  Point(out, 10, TDxfPoint{0, 0, 0}, false);
  out.Int(70, flags);
  for (const TDxfPoint& p : points) {
    out.Text(0, "VERTEX");
    out.Text(8, LayerName(entity.layer, sizeof entity.layer));
    Point(out, 10, p, true);
    out.Int(70, 32);
  }
  out.Text(0, "SEQEND");
  out.Text(8, LayerName(entity.layer, sizeof entity.layer));
}

bool TDxfDocument::AddEntity(const TDxfOutEntity& entity) {
  if (version_ == 0) return false;
  std::string text;
  TGroupWriter out(text);
  if (entity.kind == kHatchBoundary) {
    boundaryNext_ = true;
    return true;
  }
  if (boundaryNext_) {
    // Version 12 has no hatch: the program sends hatches as lines there, so the boundary that
    // was announced for one is not drawn twice.
    boundaryNext_ = false;
    return true;
  }
  if (entity.kind == kHatchPattern) return true;
  if (!WriteKind(out, entity)) return false;
  Target() += text;
  return true;
}

bool TDxfDocument::WriteKind(TGroupWriter& out, const TDxfOutEntity& entity) {
  const bool extruded = Extruded(entity);
  const auto extrusion = [&] {
    if (extruded) Point(out, 210, entity.extrusion, false);
  };
  switch (entity.kind) {
    case kLine: {
      const auto body = BodyOf<TDxfLineBody>(entity);
      Common(out, "LINE", entity);
      Point(out, 10, body.start, true);
      Point(out, 11, body.end, true);
      extrusion();
      return true;
    }
    case kPoint: {
      const auto body = BodyOf<TDxfPointBody>(entity);
      Common(out, "POINT", entity);
      Point(out, 10, body.position, true);
      extrusion();
      return true;
    }
    case kCircle:
    case kArc: {
      const auto body = BodyOf<TDxfCircleBody>(entity);
      if (!std::isfinite(body.radius) || body.radius <= 0.0f) return false;
      Common(out, entity.kind == kCircle ? "CIRCLE" : "ARC", entity);
      Point(out, 10, body.centre, true);
      Length(out, 40, body.radius);
      if (entity.kind == kArc) {
        Angle(out, 50, body.startAngle);
        Angle(out, 51, body.endAngle);
      }
      extrusion();
      return true;
    }
    case kEllipse: {
      // Version 12 has no ellipse: a 3D polyline through 64 steps of its parameter range.
      const auto body = BodyOf<TDxfEllipseBody>(entity);
      const double ratio = std::fabs(body.ratio);
      double from = body.startParameter, to = body.endParameter;
      if (!std::isfinite(from) || !std::isfinite(to) || !std::isfinite(ratio)) return false;
      if (to <= from) to += 2.0 * std::numbers::pi;
      const bool closed = std::fabs(to - from - 2.0 * std::numbers::pi) < 1e-6;
      const double ax = body.majorAxis.x, ay = body.majorAxis.y, az = body.majorAxis.z;
      // The minor axis: the extrusion crossed with the major axis, scaled by the ratio.
      const TDxfPoint n = extruded ? entity.extrusion : TDxfPoint{0, 0, 1};
      double bx = n.y * az - n.z * ay, by = n.z * ax - n.x * az, bz = n.x * ay - n.y * ax;
      const double bl = std::sqrt(bx * bx + by * by + bz * bz);
      const double al = std::sqrt(ax * ax + ay * ay + az * az);
      if (bl == 0.0 || al == 0.0) return false;
      bx *= ratio * al / bl, by *= ratio * al / bl, bz *= ratio * al / bl;
      std::vector<TDxfPoint> points;
      const int steps = 64;
      for (int i = 0; i <= steps - (closed ? 1 : 0); ++i) {
        const double t = from + (to - from) * i / steps;
        points.push_back(TDxfPoint{static_cast<float>(body.centre.x + ax * std::cos(t) + bx * std::sin(t)),
                                   static_cast<float>(body.centre.y + ay * std::cos(t) + by * std::sin(t)),
                                   static_cast<float>(body.centre.z + az * std::cos(t) + bz * std::sin(t))});
      }
      WriteVertexList(out, entity, points, 8 | (closed ? 1 : 0));
      return true;
    }
    case kSpline: {
      // Version 12 has no spline: a 3D polyline through its fit or control points.
      const auto body = BodyOf<TDxfSplineBody>(entity);
      const int count = std::abs(static_cast<int>(body.pointCount));
      if (count < 2 || body.knotCount < 0) return false;
      const std::size_t blockSize = sizeof(TDxfOutEntity) + count * sizeof(TDxfPointNode) +
                                    (body.knotCount + (body.hasWeights ? count : 0)) * sizeof(TDxfValueNode);
      std::vector<TDxfPointNode> nodes;
      if (!ReadList(entity, body.points, count, blockSize, nodes)) return false;
      std::vector<TDxfPoint> points;
      for (const auto& node : nodes) points.push_back(node.point);
      WriteVertexList(out, entity, points, 8 | ((body.flags & 1) ? 1 : 0));
      return true;
    }
    case kText:
    case kAttDef: {
      const bool text = entity.kind == kText;
      const auto body = BodyOf<TDxfTextBody>(entity);
      const auto def = BodyOf<TDxfAttDefBody>(entity);
      std::string tag;
      if (!text) {
        tag = CleanName(FieldText(def.firstText, sizeof def.firstText));
        for (char& c : tag)
          if (c == ' ') c = '_';
        if (tag.empty()) return false;
      }
      Common(out, text ? "TEXT" : "ATTDEF", entity);
      Point(out, 10, body.insertion, true);
      Length(out, 40, body.height > 0.0f && std::isfinite(body.height) ? body.height : 1.0f);
      if (text)
        out.Text(1, FieldText(body.text, sizeof body.text));
      else
        out.Text(1, FieldText(def.secondText, sizeof def.secondText));
      if (!text) {
        out.Text(3, tag);
        out.Text(2, tag);
        out.Int(70, 0);
      }
      if (body.rotation != 0.0f) Angle(out, 50, body.rotation);
      if (body.widthFactor > 0.0f && body.widthFactor != 1.0f && std::isfinite(body.widthFactor))
        Length(out, 41, body.widthFactor);
      if (body.slant != 0.0f) Angle(out, 51, body.slant);
      out.Text(7, text ? StyleName(body.style, sizeof body.style) : StyleName(def.style, sizeof def.style));
      extrusion();
      return true;
    }
    case kInsert: {
      const auto body = BodyOf<TDxfInsertBody>(entity);
      const std::string field = FieldText(body.block, sizeof body.block);
      const std::string name = field.starts_with("*") ? "*" + CleanName(field.substr(1)) : CleanName(field);
      if (name.empty() || name == "*") return false;
      Common(out, "INSERT", entity);
      if (body.attributesFollow == 1) out.Int(66, 1);
      out.Text(2, name);
      Point(out, 10, body.insertion, true);
      const auto scale = [](float v) { return std::isfinite(v) && v != 0.0f ? v : 1.0f; };
      if (scale(body.xScale) != 1.0f) Length(out, 41, scale(body.xScale));
      if (scale(body.yScale) != 1.0f) Length(out, 42, scale(body.yScale));
      if (scale(body.zScale) != 1.0f) Length(out, 43, scale(body.zScale));
      if (body.rotation != 0.0f) Angle(out, 50, body.rotation);
      extrusion();
      return true;
    }
    case kAttrib: {
      const auto body = BodyOf<TDxfAttribBody>(entity);
      std::string tag = CleanName(FieldText(body.tag, sizeof body.tag));
      for (char& c : tag)
        if (c == ' ') c = '_';
      if (tag.empty()) return false;
      Common(out, "ATTRIB", entity);
      Point(out, 10, body.insertion, true);
      Length(out, 40, body.height > 0.0f && std::isfinite(body.height) ? body.height : 1.0f);
      out.Text(1, FieldText(body.value, sizeof body.value));
      out.Text(2, tag);
      out.Int(70, 0);
      if (body.rotation != 0.0f) Angle(out, 50, body.rotation);
      if (body.widthFactor > 0.0f && body.widthFactor != 1.0f && std::isfinite(body.widthFactor))
        Length(out, 41, body.widthFactor);
      if (body.slant != 0.0f) Angle(out, 51, body.slant);
      out.Text(7, StyleName(body.style, sizeof body.style));
      return true;
    }
    case kSeqEnd:
      out.Text(0, "SEQEND");
      out.Text(8, LayerName(entity.layer, sizeof entity.layer));
      return true;
    case kPolyline: {
      const auto body = BodyOf<TDxfPolylineBody>(entity);
      const bool face = (body.flags & 64) != 0;
      if (face && (body.vertexCount < 1 || body.faceCount < 1)) return false;
      Common(out, "POLYLINE", entity);
      out.Int(66, 1);
      const TDxfPoint elevation{0, 0, (body.flags & 8) || face ? 0.0f : body.elevation};
      Point(out, 10, elevation, false);
      out.Int(70, body.flags & (1 | 8 | 64));
      if (face) {
        out.Int(71, body.vertexCount);
        out.Int(72, body.faceCount);
      }
      extrusion();
      return true;
    }
    case kVertex: {
      const auto body = BodyOf<TDxfVertexBody>(entity);
      const bool faceRecord = body.flags == 128;
      if (faceRecord && (body.cornerCount < 3 || body.cornerCount > 4)) return false;
      out.Text(0, "VERTEX");
      out.Text(8, LayerName(entity.layer, sizeof entity.layer));
      Point(out, 10, body.position, !faceRecord);
      if ((body.flags == 0 || body.flags == 32) && body.bulge != 0.0f && std::isfinite(body.bulge))
        out.Text(42, FormatStoredReal(body.bulge, -1));
      out.Int(70, body.flags);
      if (faceRecord)
        for (int i = 0; i < body.cornerCount; ++i) out.Int(71 + i, body.corners[i]);
      return true;
    }
    case kFace: {
      const auto body = BodyOf<TDxfFaceBody>(entity);
      Common(out, "3DFACE", entity);
      for (int i = 0; i < 4; ++i) Point(out, 10 + i, body.corners[i], true);
      if (body.invisibleEdges & 15) out.Int(70, body.invisibleEdges & 15);
      return true;
    }
    case kDimension: {
      const auto body = BodyOf<TDxfDimensionBody>(entity);
      Common(out, "DIMENSION", entity);
      if (body.block > 0) out.Text(2, "*D" + std::to_string(body.block));
      out.Text(3, dimStyles_.count(body.style) ? "VXD" + std::to_string(body.style) : "STANDARD");
      Point(out, 10, body.definition3, true);
      Point(out, 11, body.textPosition, true);
      out.Int(70, (body.flags & (1 | 32 | 128)) | 32);
      Point(out, 13, body.definition1, true);
      Point(out, 14, body.definition2, true);
      if (body.rotation != 0.0f) Angle(out, 50, body.rotation);
      return true;
    }
    case kLwPolyline: {
      // Version 12 has no light-weight polyline: a polyline with its vertices.
      const auto body = BodyOf<TDxfLwPolylineBody>(entity);
      if (body.vertexCount < 1 || body.vertexCount > 1000000) return false;
      const std::size_t blockSize = sizeof(TDxfOutEntity) + body.vertexCount * sizeof(TDxfLwVertexNode);
      std::vector<TDxfLwVertexNode> nodes;
      if (!ReadList(entity, body.vertices, body.vertexCount, blockSize, nodes)) return false;
      const int widths = body.widthKind % 10;
      Common(out, "POLYLINE", entity);
      out.Int(66, 1);
      Point(out, 10, TDxfPoint{0, 0, body.elevation}, false);
      out.Int(70, body.closed == 1 ? 1 : 0);
      if (widths == 1 && body.constantWidth != 0.0f) {
        Length(out, 40, body.constantWidth);
        Length(out, 41, body.constantWidth);
      }
      extrusion();
      for (const auto& node : nodes) {
        out.Text(0, "VERTEX");
        out.Text(8, LayerName(entity.layer, sizeof entity.layer));
        Point(out, 10, TDxfPoint{node.x, node.y, body.elevation}, true);
        if (widths == 2) {
          Length(out, 40, node.startWidth);
          Length(out, 41, node.endWidth);
        }
        if (node.bulge != 0.0f && std::isfinite(node.bulge)) out.Text(42, FormatStoredReal(node.bulge, -1));
        out.Int(70, 0);
      }
      out.Text(0, "SEQEND");
      out.Text(8, LayerName(entity.layer, sizeof entity.layer));
      return true;
    }
    default:
      return false;
  }
}

std::string TDxfDocument::Text() {
  while (!open_.empty()) CloseBlock();
  std::string text;
  TGroupWriter out(text);
  const auto section = [&](const char* name) {
    out.Text(0, "SECTION");
    out.Text(2, name);
  };
  section("HEADER");
  out.Text(9, "$ACADVER");
  out.Text(1, "AC1009");
  out.Text(9, "$DWGCODEPAGE");
  out.Text(3, "ANSI_1250");
  out.Text(9, "$INSBASE");
  Point(out, 10, TDxfPoint{0, 0, 0}, false);
  if (hasHeader_) {
    out.Text(9, "$EXTMIN");
    Point(out, 10, header_.extMin, false);
    out.Text(9, "$EXTMAX");
    Point(out, 10, header_.extMax, false);
    out.Text(9, "$LIMMIN");
    out.Text(10, FormatStoredReal(header_.planExtents[0], koord_));
    out.Text(20, FormatStoredReal(header_.planExtents[1], koord_));
    out.Text(9, "$LIMMAX");
    out.Text(10, FormatStoredReal(header_.planExtents[2], koord_));
    out.Text(20, FormatStoredReal(header_.planExtents[3], koord_));
    out.Text(9, "$LUNITS");
    out.Int(70, header_.unitFormat >= 1 && header_.unitFormat <= 5 ? header_.unitFormat : 2);
  }
  out.Text(0, "ENDSEC");

  section("TABLES");
  const auto table = [&](const char* name, std::size_t count) {
    out.Text(0, "TABLE");
    out.Text(2, name);
    out.Int(70, static_cast<long>(count));
  };
  table("LTYPE", lineTypes_.size());
  for (const auto& [name, lineType] : lineTypes_) {
    out.Text(0, "LTYPE");
    out.Text(2, name);
    out.Int(70, 0);
    out.Text(3, lineType.description);
    out.Int(72, 65);
    out.Int(73, static_cast<long>(lineType.dashes.size()));
    double total = 0.0;
    for (double dash : lineType.dashes) total += std::fabs(dash);
    out.Real(40, total, -1);
    for (double dash : lineType.dashes) out.Real(49, dash, -1);
  }
  out.Text(0, "ENDTAB");
  table("LAYER", layers_.size());
  for (const auto& [name, layer] : layers_) {
    out.Text(0, "LAYER");
    out.Text(2, name);
    out.Int(70, 0);
    out.Int(62, layer.visible ? layer.colour : -layer.colour);
    out.Text(6, "CONTINUOUS");
  }
  out.Text(0, "ENDTAB");
  table("STYLE", styles_.size());
  for (const auto& [name, font] : styles_) {
    out.Text(0, "STYLE");
    out.Text(2, name);
    out.Int(70, 0);
    out.Real(40, 0.0, -1);
    out.Real(41, 1.0, -1);
    out.Real(50, 0.0, -1);
    out.Int(71, 0);
    out.Real(42, 2.5, -1);
    out.Text(3, font);
    out.Text(4, "");
  }
  out.Text(0, "ENDTAB");
  table("APPID", 1);
  out.Text(0, "APPID");
  out.Text(2, "ACAD");
  out.Int(70, 0);
  out.Text(0, "ENDTAB");
  table("DIMSTYLE", dimStyles_.size() + 1);
  out.Text(0, "DIMSTYLE");
  out.Text(2, "STANDARD");
  out.Int(70, 0);
  for (const auto& [number, style] : dimStyles_) {
    out.Text(0, "DIMSTYLE");
    out.Text(2, "VXD" + std::to_string(number));
    out.Int(70, 0);
    const auto real = [&](int code, float value) { out.Text(code, FormatStoredReal(std::isfinite(value) ? value : 0.0f, koord_)); };
    real(41, style.arrowSize);
    real(42, style.dimexo);
    real(43, style.dimdli);
    real(44, style.dimexe);
    real(47, style.tolPlus);
    real(48, style.tolMinus);
    real(140, style.textHeight);
    real(147, style.textGap);
    out.Int(71, style.dimtol ? 1 : 0);
    out.Int(72, style.dimlim ? 1 : 0);
    out.Int(73, style.dimtih ? 1 : 0);
    out.Int(74, style.dimtoh ? 1 : 0);
    out.Int(75, style.dimse1 ? 1 : 0);
    out.Int(76, style.dimse2 ? 1 : 0);
    out.Int(77, style.dimtad ? 1 : 0);
    const auto colour = [](std::int16_t c) { return c >= 0 && c <= 256 ? c : 0; };
    out.Int(176, colour(style.dimColour));
    out.Int(177, colour(style.tickColour));
    out.Int(178, colour(style.textColour));
  }
  out.Text(0, "ENDTAB");
  out.Text(0, "ENDSEC");

  section("BLOCKS");
  for (const TBlock& block : blocks_) {
    out.Text(0, "BLOCK");
    out.Text(8, "0");
    out.Text(2, block.name);
    out.Int(70, block.name.starts_with("*") ? 1 : 0);
    Point(out, 10, TDxfPoint{0, 0, 0}, false);
    out.Text(3, block.name);
    text += block.text;
    out.Text(0, "ENDBLK");
    out.Text(8, "0");
  }
  out.Text(0, "ENDSEC");
  section("ENTITIES");
  text += entities_;
  out.Text(0, "ENDSEC");
  out.Text(0, "EOF");
  return text;
}

}  // namespace kv::dxf
