/*
 * Turns fixed-layout drawing records into the text of a DXF file of version 12, 13, 14 or 2000.
 * Start comes first; AddEntity then formats each record at once and appends it to the innermost
 * open block or, with none open, to the model space. Layers, line types and styles that entities
 * name are added to the tables on the way, so the tables are written only when Text puts the file
 * together. Versions with handles go through TextWithHandles, which also writes owners, block
 * records and the objects section. The move vector is applied while points are formatted, so it
 * has to be set before the entities it should shift.
 */
#include "drivers/rududow/dxf_document.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <numbers>

namespace kv::dxf {
namespace {

using namespace dxfout;

// The bytes are copied out rather than cast, so the record's alignment does not matter. Body has
// to be trivially copyable and no larger than entity.body.
template <class Body>
Body BodyOf(const TDxfOutEntity& entity) {
  Body body;
  std::memcpy(&body, entity.body, sizeof(Body));
  return body;
}

// A list node the record's offset names, when it lies inside the block the counts describe.
template <class Node>
bool NodeAt(const TDxfOutEntity& entity, std::uint32_t offset, std::size_t blockSize, Node& node) {
  // Offsets count from the start of the record, and a node may not overlap the record itself.
  // Testing offset > blockSize first keeps the unsigned subtraction from wrapping. In a block of
  // 500 bytes with nodes of 16, offset 484 passes and 485 fails.
  if (offset < sizeof(TDxfOutEntity) || offset > blockSize || blockSize - offset < sizeof(Node)) return false;
  std::memcpy(&node, reinterpret_cast<const std::uint8_t*>(&entity) + offset, sizeof(Node));
  return true;
}

// Reads count nodes from the list starting at offset; false when the list ends early or leaves
// the block.
template <class Node>
bool ReadList(const TDxfOutEntity& entity, std::uint32_t offset, int count, std::size_t blockSize,
              std::vector<Node>& nodes) {
  // The count bounds the walk, so a list whose next offsets run in a circle still ends. The last
  // node's next is not looked at. On failure the nodes read so far stay in the vector, so callers
  // must go by the result.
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
  // Each bad byte becomes one underscore, so different names can meet: "A/B" and "A:B" both give
  // "A_B". The star is replaced too, which is why the callers that allow anonymous blocks take a
  // leading star off first. A zero byte is also replaced, because strchr finds the string's own
  // end.
  for (char& c : name)
    if (std::strchr("<>/\\\":;?*|=`", c) || static_cast<unsigned char>(c) < 32) c = '_';
  return name;
}

// Only the ASCII letters change; accented letters keep their case, so names that differ only there
// stay two table entries.
std::string Upper(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

constexpr double kDegrees = 180.0 / std::numbers::pi;
// Room for the header, the tables of version 12 and the sections' frames around the entities.
constexpr std::size_t kFileFrameReserve = 64 * 1024;
constexpr std::size_t kEntityTextReserve = std::size_t{32} << 20;

bool Writable(int version, std::string& error) {
  if (version == 12 || version == 13 || version == 14 || version == 2000) return true;
  error = "DXF version " + std::to_string(version) + " cannot be written: versions 12, 13, 14 and 2000 can";
  return false;
}

}  // namespace

// Whatever the document held is dropped even when the version is then refused. The reset has to
// come before TakeVersion, which puts handles and table entries into the new document.
bool TDxfDocument::Start(int version, std::string& error) {
  *this = TDxfDocument();
  if (!Writable(version, error)) return false;
  // Address space only: pages are taken as the entities fill them, and a large drawing's text is
  // not copied over and over while it grows.
  entities_.reserve(kEntityTextReserve);
  TakeVersion(version);
  // In the patterns a positive number is a dash, a negative one a gap and 0 a dot. The table
  // writers add up the absolute values for the pattern length: DASHDOT gives 0.5 + 0.25 + 0 + 0.25
  // = 1.
  lineTypes_["CONTINUOUS"] = {"Solid line", {}};
  lineTypes_["DASHED"] = {"Dashed __ __ __", {0.5, -0.25}};
  lineTypes_["DOT"] = {"Dotted . . . .", {0.0, -0.25}};
  lineTypes_["DASHDOT"] = {"Dash dot __ . __", {0.5, -0.25, 0.0, -0.25}};
  // LayerName and StyleName fall back to "0" and "STANDARD" for blank fields, and the block frames
  // are written on layer "0", so both names belong in the tables from the start.
  layers_["0"] = TLayer{};
  styles_["STANDARD"] = "txt";
  return true;
}

// Entity text is formatted for one version as it arrives, with or without handles and subclass
// markers, and cannot be converted later. Layers, styles and line types set before the change are
// kept. Before Start the call fails as well, because Empty is false without a version.
bool TDxfDocument::ChangeVersion(int version, std::string& error) {
  if (!Writable(version, error)) return false;
  if (!Empty()) {
    error = "the DXF version cannot change once entities or blocks are written";
    return false;
  }
  TakeVersion(version);
  return true;
}

// Table entries do not count as content; a block that is open but still has no entities does.
bool TDxfDocument::Empty() const { return version_ != 0 && entities_.empty() && open_.empty() && blocks_.empty(); }

void TDxfDocument::TakeVersion(int version) {
  version_ = version;
  if (Handles()) {
    // The two layouts' record handles are made once. A change from 2000 to 12 and on to 14 finds
    // them already there and keeps them.
    if (modelRecord_.empty()) {
      modelRecord_ = NewHandle();
      paperRecord_ = NewHandle();
    }
    lineTypes_.try_emplace("BYBLOCK", TLineType{"", {}});
    lineTypes_.try_emplace("BYLAYER", TLineType{"", {}});
  } else {
    // Version 12 names them in entities only, never in its table.
    lineTypes_.erase("BYBLOCK");
    lineTypes_.erase("BYLAYER");
  }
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
  // The node at offset 0 is read without a check, so head must point to at least one whole node. A
  // next of 0 ends the list, since it cannot equal the following node's offset.
  for (int i = 0; i < 32767; ++i) {
    TDxfOutLayer node;
    std::memcpy(&node, base + offset, sizeof node);
    const std::string name = CleanName(FieldText(node.name, sizeof node.name));
    if (!name.empty()) {
      // A layer already known, perhaps added by an entity with default values, is overwritten. Two
      // names that are equal after cleaning share one entry, and the later one wins. Colours
      // outside 1 to 255 become 7.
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
  // With all three parts zero the move is off, and coordinates are formatted straight from their
  // stored floats. Points already written are not changed by a later call.
  moveOn_ = move_[0] != 0.0 || move_[1] != 0.0 || move_[2] != 0.0;
}

bool TDxfDocument::AddDimStyle(const TDxfOutDimStyle& style, int number, std::string& error) {
  if (number < 1) {
    error = "dimension style number " + std::to_string(number) + " is not valid";
    return false;
  }
  // A number used twice replaces the earlier style. The tables name it "VXD" and the number, and a
  // dimension finds it only if it was added before the dimension's record.
  dimStyles_[number] = style;
  const std::string font = FieldText(style.font, sizeof style.font);
  // The dimension's font also becomes a text style, under the font's own name in capitals.
  if (!font.empty()) AddStyle(Upper(font), font);
  return true;
}

void TDxfDocument::AddComplexLineType(const TDxfOutLineType& lineType) {
  const std::string name = CleanName(Upper(FieldText(lineType.name, sizeof lineType.name)));
  if (name.empty()) return;
  // Only the name and number are taken over, without dashes, so the type is drawn as a solid line.
  // An entry already present, which may have a real pattern, is left as it is.
  lineTypes_.try_emplace(name, TLineType{"Line type " + std::to_string(lineType.number), {}});
}

void TDxfDocument::AddLineType(const std::string& rawName, const std::string& definition) {
  const std::string name = CleanName(Upper(rawName));
  if (name.empty()) return;
  // The ".lin" form: "A,dash,gap,..." (an optional "*name,description" line before it).
  TLineType lineType{name, {}};
  std::string pattern = definition;
  // For "*FENCE,Garden fence" and a second line "A,0.5,-0.25", the description becomes "Garden
  // fence" and the pattern the second line. Without a comma in the first line the name stays as
  // description.
  if (const auto line = pattern.find('\n'); line != std::string::npos) {
    const std::string first = pattern.substr(0, line);
    if (const auto comma = first.find(','); comma != std::string::npos) lineType.description = first.substr(comma + 1);
    pattern = pattern.substr(line + 1);
  }
  std::size_t at = pattern.find(',');
  // A definition that is not of the "A," form still gives the name a solid entry, but does not
  // replace one already there. A readable definition, at the end of the method, does replace it,
  // even a type set up by Start.
  if (pattern.empty() || (pattern[0] != 'A' && pattern[0] != 'a') || at == std::string::npos) {
    lineTypes_.try_emplace(name, lineType);
    return;
  }
  // Each turn reads the text between two commas. In "A,0.5,-0.25" the first comma is at 1 and the
  // next at 5, which gives 0.5; then no further comma is found, so -0.25 is the last item.
  while (at != std::string::npos && lineType.dashes.size() < 12) {
    const std::size_t end = pattern.find(',', at + 1);
    const std::string item = pattern.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1);
    char* stop = nullptr;
    const double value = std::strtod(item.c_str(), &stop);
    // An item that does not begin with a number, or is not finite, ends the list. The dashes
    // before it are kept.
    if (stop == item.c_str() || !std::isfinite(value)) break;
    lineType.dashes.push_back(value);
    at = end;
  }
  lineTypes_[name] = lineType;
}

void TDxfDocument::AddStyle(const std::string& name, const std::string& font) {
  const std::string clean = CleanName(Upper(name));
  // A style added again gets the new font, also when an entity had already brought it in with
  // "txt".
  if (!clean.empty()) styles_[clean] = font.empty() ? "txt" : font;
}

// Blocks still open are not found, and upper and lower case count as different.
bool TDxfDocument::HasBlock(const std::string& name) const {
  for (const TBlock& block : blocks_)
    if (block.name == name) return true;
  return false;
}

// Handles are upper-case hexadecimal without leading zeros: 255 gives "FF" and 256 gives "100".
// Each call uses a number up, whether or not the text it was meant for is kept.
std::string TDxfDocument::NewHandle() {
  char text[20];
  std::snprintf(text, sizeof text, "%X", nextHandle_++);
  return text;
}

void TDxfDocument::Point2(TGroupWriter& out, int code, float x, float y) {
  const float values[2] = {x, y};
  for (int axis = 0; axis < 2; ++axis) {
    // Only points in the model space are moved. A block's contents stay put because its insert is
    // moved already: with a move of 100, a point at 5 in a block inserted at 0 lands at 105, and
    // moving both would give 205.
    const bool shift = moveOn_ && open_.empty() && move_[axis] != 0.0;
    out.Text(code + 10 * axis,
             shift ? FormatReal(values[axis] + move_[axis], koord_) : FormatStoredReal(values[axis], koord_));
  }
}

// Returns false for an empty name, a lone star or a name already in use, be it by a finished or an
// open block. No block is opened then, so the entities that follow go where they went before.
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
  // The block record's handle is fixed now, because the entities written into the block name it as
  // their owner long before the record itself is written.
  open_.push_back({clean, {}, Handles() ? NewHandle() : std::string()});
  return true;
}

void TDxfDocument::CloseBlock() {
  if (open_.empty()) return;
  // The sequence has to be ended while its text is still in reach, or the block would hold a
  // polyline without its end. With nested blocks the inner one is finished first and so stands
  // earlier in the file.
  CloseSequence(open_.back().text, open_.back().sequence);
  blocks_.push_back(std::move(open_.back()));
  open_.pop_back();
}

std::string& TDxfDocument::Target() { return open_.empty() ? entities_ : open_.back().text; }

// The model space and each open block have a sequence of their own, so opening a block does not
// disturb a polyline still waiting for vertices outside it.
TDxfDocument::TSequence& TDxfDocument::Sequence() { return open_.empty() ? modelSequence_ : open_.back().sequence; }

void TDxfDocument::CloseSequence(std::string& text, TSequence& sequence) {
  // Kind 0 is no sequence, 1 a polyline taking vertices and 2 an insert taking attributes. Calling
  // this with nothing open is harmless, so AddEntity can do it before any ordinary record.
  if (sequence.kind == 0) return;
  TGroupWriter out(text);
  out.Text(0, "SEQEND");
  if (Handles()) {
    Handle(out, 5);
    out.Text(330, sequence.owner);
    out.Text(100, "AcDbEntity");
  }
  out.Text(8, sequence.layer.empty() ? "0" : sequence.layer);
  sequence = TSequence{};
}

void TDxfDocument::Point(TGroupWriter& out, int code, const TDxfPoint& p, bool moved) {
  const float values[3] = {p.x, p.y, p.z};
  for (int axis = 0; axis < 3; ++axis) {
    // The moved flag is false for directions, elevations and other values that are not places in
    // the drawing. An axis whose move is 0 keeps the plain formatting of its stored float, so
    // moving in x alone leaves the text of y and z unchanged.
    const bool shift = moved && moveOn_ && open_.empty() && move_[axis] != 0.0;
    out.Text(code + 10 * axis,
             shift ? FormatReal(values[axis] + move_[axis], koord_) : FormatStoredReal(values[axis], koord_));
  }
}

void TDxfDocument::Length(TGroupWriter& out, int code, float value) { out.Text(code, FormatStoredReal(value, koord_)); }

// The angle came as a single-precision real: its degrees are written to that precision, so that
// 30 degrees reads 30, not the float's binary noise.
void TDxfDocument::Angle(TGroupWriter& out, int code, float radians) {
  // An angle that is not finite is written as 0.
  const double degrees = std::isfinite(radians) ? radians * kDegrees : 0.0;
  out.Text(code, FormatStoredReal(static_cast<float>(degrees), grad_));
}

std::string TDxfDocument::LayerName(const char* field, std::size_t size) {
  // Records come in runs on one layer: the last name found is kept.
  const std::string raw = FieldText(field, size);
  // The comparison uses the raw field, before cleaning, so a hit saves both the cleaning and the
  // table lookup. The cached name is empty only before the first call, because a blank field turns
  // into "0".
  if (raw == lastLayerField_ && !lastLayer_.empty()) return lastLayer_;
  std::string name = CleanName(raw);
  if (name.empty()) name = "0";
  // A layer first met in an entity gets a table entry with default values; SetLayers can still set
  // its colour later.
  layers_.try_emplace(name);
  lastLayerField_ = raw;
  lastLayer_ = name;
  return name;
}

std::string TDxfDocument::LineTypeName(const char* field, std::size_t size) {
  const std::string name = CleanName(Upper(FieldText(field, size)));
  // An empty result tells the caller to write no group 6, which in DXF means by layer.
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

// The handle is returned as well as written, so the caller can name it as owner in the groups that
// follow.
std::string TDxfDocument::Handle(TGroupWriter& out, int code) {
  std::string handle = NewHandle();
  out.Text(code, handle);
  return handle;
}

std::string TDxfDocument::Owner() const { return open_.empty() ? modelRecord_ : open_.back().record; }

void TDxfDocument::Common(TGroupWriter& out, const char* type, const TDxfOutEntity& entity, const char* subclass,
                          bool thickness) {
  out.Text(0, type);
  if (Handles()) {
    // The handle is remembered as the parent for vertices or attributes to come. Sub does not
    // touch it, so it stays the parent's while its children are written.
    lastHandle_ = Handle(out, 5);
    out.Text(330, Owner());
    out.Text(100, "AcDbEntity");
  }
  out.Text(8, LayerName(entity.layer, sizeof entity.layer));
  if (const std::string lineType = LineTypeName(entity.lineType, sizeof entity.lineType); !lineType.empty())
    out.Text(6, lineType);
  // A value outside 0 to 255 writes no colour, and the entity then takes its layer's.
  if (entity.colour >= 0 && entity.colour <= 255) out.Int(62, entity.colour);
  // The line type scale belongs to the common entity data and has to stand before the subclass
  // marker, while the thickness belongs to the subclass and comes after it. Version 12 gets no
  // scale, and a scale of 1 is left out as the default.
  if (Handles() && std::isfinite(entity.lineTypeScale) && entity.lineTypeScale > 0.0f &&
      entity.lineTypeScale != 1.0f)
    Length(out, 48, entity.lineTypeScale);
  if (Handles() && subclass) out.Text(100, subclass);
  if (thickness && std::isfinite(entity.thickness) && entity.thickness != 0.0f) Length(out, 39, entity.thickness);
}

void TDxfDocument::Sub(TGroupWriter& out, const char* type, const TDxfOutEntity& entity, const char* subclass,
                       const char* subclass2) {
  out.Text(0, type);
  if (Handles()) {
    Handle(out, 5);
    // A child names its polyline or insert as owner. Without one on record the owner falls back to
    // the space or block being written.
    out.Text(330, Sequence().owner.empty() ? Owner() : Sequence().owner);
    out.Text(100, "AcDbEntity");
  }
  out.Text(8, LayerName(entity.layer, sizeof entity.layer));
  if (Handles() && subclass) out.Text(100, subclass);
  if (Handles() && subclass2) out.Text(100, subclass2);
}

namespace {
bool Extruded(const TDxfOutEntity& entity) {
  const TDxfPoint& e = entity.extrusion;
  // The direction (0, 0, 1) is the DXF default and is not worth writing; a zero vector gives no
  // direction at all. Both count as not extruded.
  return entity.hasExtrusion == 1 && std::isfinite(e.x) && std::isfinite(e.y) && std::isfinite(e.z) &&
         (e.x != 0.0f || e.y != 0.0f || e.z != 1.0f) && (e.x != 0.0f || e.y != 0.0f || e.z != 0.0f);
}
}  // namespace

void TDxfDocument::WriteVertexList(TGroupWriter& out, const TDxfOutEntity& entity, const std::vector<TDxfPoint>& points,
                                   int flags) {
  Common(out, "POLYLINE", entity, "AcDb3dPolyline");
  const std::string owner = lastHandle_;
  out.Int(66, 1);
  Point(out, 10, TDxfPoint{0, 0, 0}, false);
  out.Int(70, flags);
  // Only the owner is set, for the vertices and the end mark. The kind stays 0, as the end is
  // written here and AddEntity must not add a second one.
  Sequence().owner = owner;
  for (const TDxfPoint& p : points) {
    Sub(out, "VERTEX", entity, "AcDbVertex", "AcDb3dPolylineVertex");
    Point(out, 10, p, true);
    // Bit 32 marks a vertex of a 3D polyline, matching bit 8 that the callers set in the
    // polyline's own flags.
    out.Int(70, 32);
  }
  Sub(out, "SEQEND", entity, nullptr, nullptr);
  Sequence() = TSequence{};
}

bool TDxfDocument::AddEntity(const TDxfOutEntity& entity) {
  if (version_ == 0) return false;
  // A vertex belongs to a polyline, an attribute to an insert, an end to either: sent elsewhere
  // they are skipped. Any other record ends a sequence left open.
  const int sequence = Sequence().kind;
  if ((entity.kind == kVertex && sequence != 1) || (entity.kind == kAttrib && sequence != 2) ||
      (entity.kind == kSeqEnd && sequence == 0))
    return false;
  // The end mark goes straight to the target, ahead of this record's text, and stays there even if
  // the record is then refused.
  if (entity.kind != kVertex && entity.kind != kAttrib && entity.kind != kSeqEnd) CloseSequence(Target(), Sequence());
  // The record is formatted into a string of its own and joined to the target only on success, so
  // a refused one leaves no half-written entity. Handles it took are not given back.
  std::string text;
  TGroupWriter out(text);
  if (entity.kind == kHatchBoundary) {
    // This record only announces that the next one is a hatch boundary. Nothing is written for it.
    boundaryNext_ = true;
    return true;
  }
  if (boundaryNext_) {
    // Versions 12 and 13 have no hatch: the program sends hatches as lines there, so the boundary
    // that was announced for one is not drawn twice. From 14 on it is kept for the pattern after it.
    boundaryNext_ = false;
    hasBoundary_ = HasHatch() && KeepBoundary(entity);
    return hasBoundary_;
  }
  if (entity.kind == kHatchPattern) {
    if (!HasHatch() || !hasBoundary_) return false;
    // A boundary serves one pattern. It is given up before the hatch is written, so a second
    // pattern, or another try after a failure, needs a new boundary.
    hasBoundary_ = false;
    if (!WriteHatch(out, entity)) return false;
    Target() += text;
    return true;
  }
  if (!WriteKind(out, entity)) return false;
  Target() += text;
  return true;
}

// Writes one record of an ordinary kind and returns false, for AddEntity to drop the text, when
// the kind is unknown or its data cannot make a valid entity. Polylines and inserts with
// attributes also open a sequence here, which decides what AddEntity accepts next.
bool TDxfDocument::WriteKind(TGroupWriter& out, const TDxfOutEntity& entity) {
  const bool extruded = Extruded(entity);
  const auto extrusion = [&] {
    if (extruded) Point(out, 210, entity.extrusion, false);
  };
  switch (entity.kind) {
    case kLine: {
      const auto body = BodyOf<TDxfLineBody>(entity);
      Common(out, "LINE", entity, "AcDbLine");
      Point(out, 10, body.start, true);
      Point(out, 11, body.end, true);
      extrusion();
      return true;
    }
    case kPoint: {
      const auto body = BodyOf<TDxfPointBody>(entity);
      Common(out, "POINT", entity, "AcDbPoint");
      Point(out, 10, body.position, true);
      extrusion();
      return true;
    }
    case kCircle:
    case kArc: {
      const auto body = BodyOf<TDxfCircleBody>(entity);
      if (!std::isfinite(body.radius) || body.radius <= 0.0f) return false;
      Common(out, entity.kind == kCircle ? "CIRCLE" : "ARC", entity, "AcDbCircle");
      Point(out, 10, body.centre, true);
      Length(out, 40, body.radius);
      extrusion();
      if (entity.kind == kArc) {
        // An arc is stored as a circle with angles added, so its second marker stands between the
        // circle's groups, the extrusion included, and the two angles.
        if (Handles()) out.Text(100, "AcDbArc");
        Angle(out, 50, body.startAngle);
        Angle(out, 51, body.endAngle);
      }
      return true;
    }
    case kEllipse: {
      const auto body = BodyOf<TDxfEllipseBody>(entity);
      if (Handles()) {
        const float ratio = std::fabs(body.ratio);
        // The ratio is minor to major axis, so DXF allows nothing above 1. The sign is dropped
        // first.
        if (!std::isfinite(ratio) || ratio <= 0.0f || ratio > 1.0f) return false;
        if (body.majorAxis.x == 0.0f && body.majorAxis.y == 0.0f && body.majorAxis.z == 0.0f) return false;
        Common(out, "ELLIPSE", entity, "AcDbEllipse", false);
        Point(out, 10, body.centre, true);
        // The major axis is given relative to the centre; moving it too would change the ellipse's
        // size and direction.
        Point(out, 11, body.majorAxis, false);
        extrusion();
        Length(out, 40, ratio);
        // The parameters are written with -1 instead of koord_, so the setting for coordinates
        // does not apply to them. Bulges, knots and weights are treated the same way.
        out.Text(41, FormatStoredReal(body.startParameter, -1));
        out.Text(42, FormatStoredReal(body.endParameter, -1));
        return true;
      }
      // Version 12 has no ellipse: a 3D polyline through 64 steps of its parameter range.
      const double ratio = std::fabs(body.ratio);
      double from = body.startParameter, to = body.endParameter;
      if (!std::isfinite(from) || !std::isfinite(to) || !std::isfinite(ratio)) return false;
      // A range that ends at or before its start runs on through the full turn: from 5.5 to 0.5
      // becomes 5.5 to about 6.78. Equal ends give one whole turn and so a closed curve.
      if (to <= from) to += 2.0 * std::numbers::pi;
      const bool closed = std::fabs(to - from - 2.0 * std::numbers::pi) < 1e-6;
      const double ax = body.majorAxis.x, ay = body.majorAxis.y, az = body.majorAxis.z;
      // The minor axis: the extrusion crossed with the major axis, scaled by the ratio.
      const TDxfPoint n = extruded ? entity.extrusion : TDxfPoint{0, 0, 1};
      // With extrusion (0, 0, 1), major axis (2, 0, 0) and ratio 0.5, the cross product is (0, 2,
      // 0), and scaling it by 0.5 * 2 / 2 gives the minor axis (0, 1, 0). Axes that are zero or
      // parallel give no plane and are refused.
      double bx = n.y * az - n.z * ay, by = n.z * ax - n.x * az, bz = n.x * ay - n.y * ax;
      const double bl = std::sqrt(bx * bx + by * by + bz * bz);
      const double al = std::sqrt(ax * ax + ay * ay + az * az);
      if (bl == 0.0 || al == 0.0) return false;
      bx *= ratio * al / bl, by *= ratio * al / bl, bz *= ratio * al / bl;
      std::vector<TDxfPoint> points;
      const int steps = 64;
      // An open arc gets 65 points, both ends included. A closed one gets 64, because the last
      // would repeat the first and the closed flag joins them.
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
      // The sign tells which points these are: negative for control points, positive for fit
      // points. The number of nodes is the absolute value.
      const int count = std::abs(static_cast<int>(body.pointCount));
      if (count < 2 || body.knotCount < 0) return false;
      // The block is the record followed by the points, the knots and, if there are any, one
      // weight per point. Every offset in the three lists is checked against this size, so it has
      // to match how the sender lays the block out.
      const std::size_t blockSize = sizeof(TDxfOutEntity) + count * sizeof(TDxfPointNode) +
                                    (body.knotCount + (body.hasWeights ? count : 0)) * sizeof(TDxfValueNode);
      std::vector<TDxfPointNode> nodes;
      if (!ReadList(entity, body.points, count, blockSize, nodes)) return false;
      if (Handles()) return WriteSpline(out, entity, body, nodes, blockSize);
      std::vector<TDxfPoint> points;
      for (const auto& node : nodes) points.push_back(node.point);
      WriteVertexList(out, entity, points, 8 | ((body.flags & 1) ? 1 : 0));
      return true;
    }
    case kText:
    case kAttDef: {
      const bool text = entity.kind == kText;
      const auto body = BodyOf<TDxfTextBody>(entity);
      // Both bodies are views of the same bytes. Insertion, height, rotation, width factor and
      // slant are read through the text body for attribute definitions too, so the two layouts
      // have to agree on those fields.
      const auto def = BodyOf<TDxfAttDefBody>(entity);
      std::string tag;
      if (!text) {
        tag = CleanName(FieldText(def.firstText, sizeof def.firstText));
        // A DXF tag has no spaces, so "PART NO" becomes "PART_NO". An ATTRIB's tag is changed in
        // the same way, which keeps it equal to its definition's tag.
        for (char& c : tag)
          if (c == ' ') c = '_';
        if (tag.empty()) return false;
      }
      Common(out, text ? "TEXT" : "ATTDEF", entity, "AcDbText");
      Point(out, 10, body.insertion, true);
      Length(out, 40, body.height > 0.0f && std::isfinite(body.height) ? body.height : 1.0f);
      if (text)
        out.Text(1, FieldText(body.text, sizeof body.text));
      else
        out.Text(1, FieldText(def.secondText, sizeof def.secondText));
      if (body.rotation != 0.0f) Angle(out, 50, body.rotation);
      if (body.widthFactor > 0.0f && body.widthFactor != 1.0f && std::isfinite(body.widthFactor))
        Length(out, 41, body.widthFactor);
      if (body.slant != 0.0f) Angle(out, 51, body.slant);
      out.Text(7, text ? StyleName(body.style, sizeof body.style) : StyleName(def.style, sizeof def.style));
      extrusion();
      // DXF gives a TEXT the marker "AcDbText" twice, once before its data from Common and once
      // here. An attribute definition has its own marker here instead, ahead of its tag and
      // prompt.
      if (Handles()) out.Text(100, text ? "AcDbText" : "AcDbAttributeDefinition");
      if (!text) {
        out.Text(3, tag);
        out.Text(2, tag);
        out.Int(70, 0);
      }
      return true;
    }
    case kInsert: {
      const auto body = BodyOf<TDxfInsertBody>(entity);
      const std::string field = FieldText(body.block, sizeof body.block);
      const std::string name = field.starts_with("*") ? "*" + CleanName(field.substr(1)) : CleanName(field);
      if (name.empty() || name == "*") return false;
      Common(out, "INSERT", entity, "AcDbBlockReference", false);
      if (body.attributesFollow == 1) {
        out.Int(66, 1);
        // From here attributes are accepted until an end record or any other record. The handle
        // just written by Common is their owner, and the layer is kept for an end mark that has to
        // be added later.
        Sequence() = TSequence{2, lastHandle_, LayerName(entity.layer, sizeof entity.layer)};
      }
      out.Text(2, name);
      Point(out, 10, body.insertion, true);
      // A scale of 0 or one that is not finite is taken as 1, and 1 is the default that is not
      // written.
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
      // The attribute belongs to the insert before it, not to the block being written.
      const std::string saved = lastHandle_;
      out.Text(0, "ATTRIB");
      if (Handles()) {
        Handle(out, 5);
        out.Text(330, Sequence().owner);
        out.Text(100, "AcDbEntity");
      }
      out.Text(8, LayerName(entity.layer, sizeof entity.layer));
      if (const std::string lineType = LineTypeName(entity.lineType, sizeof entity.lineType); !lineType.empty())
        out.Text(6, lineType);
      if (entity.colour >= 0 && entity.colour <= 255) out.Int(62, entity.colour);
      if (Handles()) out.Text(100, "AcDbText");
      Point(out, 10, body.insertion, true);
      Length(out, 40, body.height > 0.0f && std::isfinite(body.height) ? body.height : 1.0f);
      out.Text(1, FieldText(body.value, sizeof body.value));
      if (body.rotation != 0.0f) Angle(out, 50, body.rotation);
      if (body.widthFactor > 0.0f && body.widthFactor != 1.0f && std::isfinite(body.widthFactor))
        Length(out, 41, body.widthFactor);
      if (body.slant != 0.0f) Angle(out, 51, body.slant);
      out.Text(7, StyleName(body.style, sizeof body.style));
      if (Handles()) out.Text(100, "AcDbAttribute");
      out.Text(2, tag);
      out.Int(70, 0);
      lastHandle_ = saved;
      return true;
    }
    case kSeqEnd:
      Sub(out, "SEQEND", entity, nullptr, nullptr);
      // Clearing the sequence makes AddEntity refuse vertices and attributes that come after the
      // end.
      Sequence() = TSequence{};
      return true;
    case kPolyline: {
      const auto body = BodyOf<TDxfPolylineBody>(entity);
      const bool face = (body.flags & 64) != 0;
      // A polyface mesh has to state how many vertices and faces follow, so one without either is
      // refused. Its vertices are then refused too, as no sequence was opened.
      if (face && (body.vertexCount < 1 || body.faceCount < 1)) return false;
      Common(out, "POLYLINE", entity,
             face               ? "AcDbPolyFaceMesh"
             : (body.flags & 8) ? "AcDb3dPolyline"
                                : "AcDb2dPolyline");
      Sequence() = TSequence{1, lastHandle_, LayerName(entity.layer, sizeof entity.layer)};
      out.Int(66, 1);
      // Only a flat 2D polyline has an elevation; in a 3D polyline or a mesh each vertex carries
      // its own z.
      const TDxfPoint elevation{0, 0, (body.flags & 8) || face ? 0.0f : body.elevation};
      Point(out, 10, elevation, false);
      // Only closed (1), 3D (8) and polyface (64) are passed on. Flags of 5, for example, are
      // written as 1.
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
      // In a polyface mesh, vertices with flag 192 are places and those with 128 are faces that
      // list vertex numbers. A face's own point is no place in the drawing and is therefore not
      // moved.
      const bool faceRecord = body.flags == 128;
      if (faceRecord && (body.cornerCount < 3 || body.cornerCount > 4)) return false;
      if (faceRecord)
        Sub(out, "VERTEX", entity, "AcDbVertex", "AcDbFaceRecord");
      else
        Sub(out, "VERTEX", entity, "AcDbVertex",
            body.flags == 192  ? "AcDbPolyFaceMeshVertex"
            : body.flags == 32 ? "AcDb3dPolylineVertex"
                               : "AcDb2dVertex");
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
      Common(out, "3DFACE", entity, "AcDbFace", false);
      // Each corner has its own first digit: corner 2 goes to groups 12, 22 and 32.
      for (int i = 0; i < 4; ++i) Point(out, 10 + i, body.corners[i], true);
      // Each of the low four bits hides one edge; higher bits are dropped, and the group is left
      // out when no edge is hidden.
      if (body.invisibleEdges & 15) out.Int(70, body.invisibleEdges & 15);
      return true;
    }
    case kDimension: {
      const auto body = BodyOf<TDxfDimensionBody>(entity);
      const std::string block = "*D" + std::to_string(body.block);
      // With handles the dimension's drawn block has to exist and be closed before this record
      // comes, since HasBlock does not see open blocks. Version 12 accepts a dimension without
      // one.
      if (Handles() && (body.block <= 0 || !HasBlock(block))) return false;
      const bool aligned = (body.flags & 1) != 0;
      Common(out, "DIMENSION", entity, "AcDbDimension", false);
      if (body.block > 0) out.Text(2, block);
      Point(out, 10, body.definition3, true);
      Point(out, 11, body.textPosition, true);
      // Bit 32 is always set, and of the others only 1 and 128 are let through: 0 is written as 32
      // and 129 as 161.
      out.Int(70, (body.flags & (1 | 32 | 128)) | 32);
      // A style number that was not added falls back to STANDARD, which the table writers put in
      // themselves, so the name always has an entry.
      out.Text(3, dimStyles_.count(body.style) ? "VXD" + std::to_string(body.style) : "STANDARD");
      if (Handles()) out.Text(100, "AcDbAlignedDimension");
      Point(out, 13, body.definition1, true);
      Point(out, 14, body.definition2, true);
      if (!aligned && (body.rotation != 0.0f || Handles())) Angle(out, 50, body.rotation);
      if (Handles() && !aligned) out.Text(100, "AcDbRotatedDimension");
      return true;
    }
    case kLwPolyline: {
      // Versions 12 and 13 have no light-weight polyline: a polyline with its vertices.
      const auto body = BodyOf<TDxfLwPolylineBody>(entity);
      // The count is limited before it is multiplied into a block size.
      if (body.vertexCount < 1 || body.vertexCount > 1000000) return false;
      const std::size_t blockSize = sizeof(TDxfOutEntity) + body.vertexCount * sizeof(TDxfLwVertexNode);
      std::vector<TDxfLwVertexNode> nodes;
      if (!ReadList(entity, body.vertices, body.vertexCount, blockSize, nodes)) return false;
      // Only the last digit counts: 1 means one width for the whole line, 2 a start and end width
      // at each vertex. A value of 12 is thus treated as 2.
      const int widths = body.widthKind % 10;
      if (HasLwPolyline()) {
        Common(out, "LWPOLYLINE", entity, "AcDbPolyline");
        out.Int(90, body.vertexCount);
        out.Int(70, body.closed == 1 ? 1 : 0);
        if (widths == 1) Length(out, 43, body.constantWidth);
        if (body.elevation != 0.0f) Length(out, 38, body.elevation);
        for (const auto& node : nodes) {
          Point2(out, 10, node.x, node.y);
          if (widths == 2) {
            Length(out, 40, node.startWidth);
            Length(out, 41, node.endWidth);
          }
          if (node.bulge != 0.0f && std::isfinite(node.bulge)) out.Text(42, FormatStoredReal(node.bulge, -1));
        }
        extrusion();
        return true;
      }
      Common(out, "POLYLINE", entity, "AcDb2dPolyline");
      // As in WriteVertexList, only the owner is set, because the whole polyline up to its end
      // mark is written in this one call.
      Sequence().owner = lastHandle_;
      out.Int(66, 1);
      Point(out, 10, TDxfPoint{0, 0, body.elevation}, false);
      out.Int(70, body.closed == 1 ? 1 : 0);
      if (widths == 1 && body.constantWidth != 0.0f) {
        Length(out, 40, body.constantWidth);
        Length(out, 41, body.constantWidth);
      }
      extrusion();
      for (const auto& node : nodes) {
        Sub(out, "VERTEX", entity, "AcDbVertex", "AcDb2dVertex");
        // The light-weight form states the elevation once, while here each vertex repeats it as
        // its z.
        Point(out, 10, TDxfPoint{node.x, node.y, body.elevation}, true);
        if (widths == 2) {
          Length(out, 40, node.startWidth);
          Length(out, 41, node.endWidth);
        }
        if (node.bulge != 0.0f && std::isfinite(node.bulge)) out.Text(42, FormatStoredReal(node.bulge, -1));
        out.Int(70, 0);
      }
      Sub(out, "SEQEND", entity, nullptr, nullptr);
      Sequence() = TSequence{};
      return true;
    }
    default:
      return false;
  }
}

// Finishes what is still open before writing, so this changes the document: entities added after a
// save go to the model space, even if a block was open before it.
std::string TDxfDocument::Text() {
  while (!open_.empty()) CloseBlock();
  CloseSequence(entities_, modelSequence_);
  if (Handles()) return TextWithHandles();
  std::string text;
  // One allocation for the whole file: growing it through the entities would copy them again
  // and again.
  std::size_t blockBytes = 0;
  for (const TBlock& block : blocks_) blockBytes += block.text.size();
  text.reserve(entities_.size() + blockBytes + kFileFrameReserve);
  // The writer and the += lines below append to the same string in turn, so the order of these
  // statements is the order of the file.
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
    // Formats outside 1 to 5 are written as 2, decimal units.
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
    // Group 40 is the length of one repeat of the pattern, gaps counted as positive: DASHED gives
    // 0.75 with two items in group 73.
    out.Real(40, total, -1);
    for (double dash : lineType.dashes) out.Real(49, dash, -1);
  }
  out.Text(0, "ENDTAB");
  table("LAYER", layers_.size());
  for (const auto& [name, layer] : layers_) {
    out.Text(0, "LAYER");
    out.Text(2, name);
    out.Int(70, 0);
    // DXF marks a layer that is switched off by a negative colour, so a hidden layer of colour 3
    // is written as -3.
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
  // One more than the styles added, for the STANDARD written first.
  table("DIMSTYLE", dimStyles_.size() + 1);
  out.Text(0, "DIMSTYLE");
  out.Text(2, "STANDARD");
  out.Int(70, 0);
  for (const auto& [number, style] : dimStyles_) {
    out.Text(0, "DIMSTYLE");
    out.Text(2, "VXD" + std::to_string(number));
    out.Int(70, 0);
    const auto real = [&](int code, float value) {
      out.Text(code, FormatStoredReal(std::isfinite(value) ? value : 0.0f, koord_));
    };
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
    // A colour is 0 for by block, 1 to 255, or 256 for by layer; anything else becomes 0.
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
    // Flag 1 marks an anonymous block, such as a dimension's "*D5".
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

bool TDxfDocument::WriteSpline(TGroupWriter& out, const TDxfOutEntity& entity, const TDxfSplineBody& body,
                               const std::vector<TDxfPointNode>& points, std::size_t blockSize) {
  const bool control = body.pointCount < 0;
  const int count = static_cast<int>(points.size());
  if (body.degree < 1 || body.degree > 25) return false;
  std::vector<TDxfValueNode> knots, weights;
  if (!ReadList(entity, body.knots, body.knotCount, blockSize, knots)) return false;
  // Control points need count + degree + 1 knots; weights, when given, one per point.
  if (control && static_cast<int>(knots.size()) != count + body.degree + 1) return false;
  // Weights belong to control points only, so a spline that brings them with fit points is
  // refused.
  if (body.hasWeights && (!control || !ReadList(entity, body.weights, count, blockSize, weights))) return false;
  Common(out, "SPLINE", entity, "AcDbSpline", false);
  Point(out, 210, Extruded(entity) ? entity.extrusion : TDxfPoint{0, 0, 1}, false);
  int flags = body.flags & (1 | 2 | 4 | 8 | 16);
  // Weights make the spline rational, which is bit 4. It is set here even if the record's own
  // flags left it out.
  if (!weights.empty()) flags |= 4;
  out.Int(70, flags);
  out.Int(71, body.degree);
  // For fit points both counts are written as 0 and the knots are left out, though their list
  // still had to be readable.
  out.Int(72, control ? static_cast<long>(knots.size()) : 0);
  out.Int(73, control ? count : 0);
  out.Int(74, control ? 0 : count);
  if (control) {
    for (const auto& knot : knots) out.Text(40, FormatStoredReal(knot.value, -1));
    for (const auto& weight : weights) out.Text(41, FormatStoredReal(weight.value, -1));
    for (const auto& p : points) Point(out, 10, p.point, true);
  } else {
    for (const auto& p : points) Point(out, 11, p.point, true);
  }
  return true;
}

// Keeps a circle, a face or a light-weight polyline as geometry for the pattern record that
// follows; any other kind is refused. Nothing is written yet, so the hatch uses the move vector in
// force when its pattern arrives.
bool TDxfDocument::KeepBoundary(const TDxfOutEntity& entity) {
  boundary_ = TBoundary{};
  if (entity.kind == kCircle) {
    const auto body = BodyOf<TDxfCircleBody>(entity);
    if (!std::isfinite(body.radius) || body.radius <= 0.0f) return false;
    boundary_.circle = true;
    boundary_.cx = body.centre.x;
    boundary_.cy = body.centre.y;
    boundary_.radius = body.radius;
    return true;
  }
  if (entity.kind == kFace) {
    // The face's corners, the fourth left out where it repeats the third (a triangle).
    const auto body = BodyOf<TDxfFaceBody>(entity);
    for (int i = 0; i < 4; ++i) {
      const TDxfPoint& p = body.corners[i];
      if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
      if (i == 3 && p.x == body.corners[2].x && p.y == body.corners[2].y) break;
      boundary_.vertices.push_back(TDxfLwVertexNode{p.x, p.y, p.z, 0, 0, 0, 0});
    }
    return true;
  }
  if (entity.kind != kLwPolyline) return false;
  const auto body = BodyOf<TDxfLwPolylineBody>(entity);
  // Two vertices are enough, because two arcs between them can enclose an area.
  if (body.vertexCount < 2 || body.vertexCount > 1000000) return false;
  const std::size_t blockSize = sizeof(TDxfOutEntity) + body.vertexCount * sizeof(TDxfLwVertexNode);
  // A list that breaks off may leave some vertices behind, but the false result clears
  // hasBoundary_, so WriteHatch does not get to use them.
  return ReadList(entity, body.vertices, body.vertexCount, blockSize, boundary_.vertices);
}

bool TDxfDocument::WriteHatch(TGroupWriter& out, const TDxfOutEntity& entity) {
  auto body = std::make_unique<TDxfHatchBody>();
  std::memcpy(body.get(), entity.body, sizeof(TDxfHatchBody));
  // The counts are checked before they are used as limits for the body's arrays, and before
  // anything is written.
  if (body->familyCount < 0 || body->familyCount > kMaxHatchFamilies) return false;
  for (int i = 0; i < body->familyCount; ++i)
    if (body->dashCount[i] < 0 || body->dashCount[i] > kMaxHatchDashes) return false;
  std::string pattern = CleanName(Upper(FieldText(body->pattern, sizeof body->pattern)));
  if (pattern.empty()) pattern = "SOLID";
  const bool solid = pattern == "SOLID";
  // Any pattern other than SOLID has to bring its own line families, since the file holds the
  // lines and not just the name.
  if (!solid && body->familyCount == 0) return false;
  Common(out, "HATCH", entity, "AcDbHatch", false);
  Point(out, 10, TDxfPoint{0, 0, 0}, false);
  Point(out, 210, Extruded(entity) ? entity.extrusion : TDxfPoint{0, 0, 1}, false);
  out.Text(2, pattern);
  out.Int(70, solid ? 1 : 0);
  out.Int(71, 0);
  out.Int(91, 1);
  if (boundary_.circle) {
    // A circle is written as a path with a single edge of type 2, an arc, running from 0 to 360
    // degrees.
    out.Int(92, 1);
    out.Int(93, 1);
    out.Int(72, 2);
    Point2(out, 10, boundary_.cx, boundary_.cy);
    Length(out, 40, boundary_.radius);
    out.Text(50, "0");
    out.Text(51, "360");
    out.Int(73, 1);
  } else {
    bool bulges = false;
    // Group 72 says for the whole path whether bulges follow, so one curved side makes every
    // vertex carry a group 42, straight ones with 0.
    for (const auto& v : boundary_.vertices) bulges |= v.bulge != 0.0f && std::isfinite(v.bulge);
    // The value 3 is an external path (1) given as a polyline (2). It is always written as closed,
    // whatever the boundary record said.
    out.Int(92, 3);
    out.Int(72, bulges ? 1 : 0);
    out.Int(73, 1);
    out.Int(93, static_cast<long>(boundary_.vertices.size()));
    for (const auto& v : boundary_.vertices) {
      Point2(out, 10, v.x, v.y);
      if (bulges) out.Text(42, FormatStoredReal(std::isfinite(v.bulge) ? v.bulge : 0.0f, -1));
    }
  }
  out.Int(97, 0);
  out.Int(75, 0);
  out.Int(76, 1);
  if (!solid) {
    Angle(out, 52, body->angle);
    // The scale comes in percent: 250 is written as 2.5. A scale that is zero, negative or not
    // finite becomes 1.
    out.Text(41, FormatStoredReal(std::isfinite(body->scale) && body->scale > 0.0f ? body->scale / 100.0f : 1.0f, -1));
    out.Int(77, 0);
    out.Int(78, body->familyCount);
    for (int i = 0; i < body->familyCount; ++i) {
      Angle(out, 53, body->lineAngle[i]);
      Length(out, 43, body->basePoint[i][0]);
      Length(out, 44, body->basePoint[i][1]);
      Length(out, 45, body->offset[i][0]);
      Length(out, 46, body->offset[i][1]);
      out.Int(79, body->dashCount[i]);
      for (int d = 0; d < body->dashCount[i]; ++d) Length(out, 49, body->dash[i][d]);
    }
  }
  out.Int(98, 0);
  return true;
}

// Writes the whole file for versions 13, 14 and 2000. Tables, blocks and objects are built first
// in strings of their own, because the header stands at the front of the file but has to name a
// handle beyond all those used after it.
std::string TDxfDocument::TextWithHandles() {
  // The tables' handles follow the entities'; a second save hands out the same ones.
  const unsigned firstFree = nextHandle_;
  std::string tables, blocks, objects;
  TGroupWriter out(tables);
  const auto table = [&](const char* name, std::size_t count) {
    out.Text(0, "TABLE");
    out.Text(2, name);
    const std::string handle = Handle(out, 5);
    out.Text(330, "0");
    out.Text(100, "AcDbSymbolTable");
    out.Int(70, static_cast<long>(count));
    // The table's handle goes back to the caller, whose records name it as their owner.
    return handle;
  };
  const auto record = [&](const char* type, const std::string& owner, const char* subclass, const std::string& name) {
    out.Text(0, type);
    // A dimension style has its handle in group 105, not in 5 as the other records do.
    Handle(out, std::strcmp(type, "DIMSTYLE") == 0 ? 105 : 5);
    out.Text(330, owner);
    out.Text(100, "AcDbSymbolTableRecord");
    out.Text(100, subclass);
    out.Text(2, name);
    out.Int(70, 0);
  };
  out.Text(0, "SECTION");
  out.Text(2, "TABLES");
  std::string owner = table("VPORT", 1);
  record("VPORT", owner, "AcDbViewportTableRecord", "*ACTIVE");
  out.Text(10, "0");
  out.Text(20, "0");
  out.Text(11, "1");
  out.Text(21, "1");
  // The view's centre and height come from the program's header; without one the view is centred
  // on 0 with height 1.
  out.Text(12, hasHeader_ ? FormatStoredReal(header_.viewCentre.x, koord_) : "0");
  out.Text(22, hasHeader_ ? FormatStoredReal(header_.viewCentre.y, koord_) : "0");
  out.Text(40, hasHeader_ && header_.viewHeight > 0.0f ? FormatStoredReal(header_.viewHeight, koord_) : "1");
  out.Text(41, "1");
  out.Text(0, "ENDTAB");
  owner = table("LTYPE", lineTypes_.size());
  for (const auto& [name, lineType] : lineTypes_) {
    // Inside the document these two names are kept in capitals, as LineTypeName compares them;
    // only the table shows them in mixed case.
    record("LTYPE", owner, "AcDbLinetypeTableRecord",
           name == "BYBLOCK"   ? "ByBlock"
           : name == "BYLAYER" ? "ByLayer"
                               : name);
    out.Text(3, lineType.description);
    out.Int(72, 65);
    out.Int(73, static_cast<long>(lineType.dashes.size()));
    double total = 0.0;
    for (double dash : lineType.dashes) total += std::fabs(dash);
    out.Real(40, total, -1);
    for (double dash : lineType.dashes) {
      out.Real(49, dash, -1);
      // Each dash is followed by a 0 in group 74: no shape or text is set into the line.
      out.Int(74, 0);
    }
  }
  out.Text(0, "ENDTAB");
  owner = table("LAYER", layers_.size());
  for (const auto& [name, layer] : layers_) {
    record("LAYER", owner, "AcDbLayerTableRecord", name);
    out.Int(62, layer.visible ? layer.colour : -layer.colour);
    out.Text(6, "CONTINUOUS");
  }
  out.Text(0, "ENDTAB");
  owner = table("STYLE", styles_.size());
  for (const auto& [name, font] : styles_) {
    record("STYLE", owner, "AcDbTextStyleTableRecord", name);
    out.Text(40, "0");
    out.Text(41, "1");
    out.Text(50, "0");
    out.Int(71, 0);
    out.Text(42, "2.5");
    out.Text(3, font);
    out.Text(4, "");
  }
  out.Text(0, "ENDTAB");
  table("VIEW", 0);
  out.Text(0, "ENDTAB");
  table("UCS", 0);
  out.Text(0, "ENDTAB");
  owner = table("APPID", 1);
  record("APPID", owner, "AcDbRegAppTableRecord", "ACAD");
  out.Text(0, "ENDTAB");
  owner = table("DIMSTYLE", dimStyles_.size() + 1);
  if (version_ == 2000) out.Text(100, "AcDbDimStyleTable");
  record("DIMSTYLE", owner, "AcDbDimStyleTableRecord", "STANDARD");
  for (const auto& [number, style] : dimStyles_) {
    record("DIMSTYLE", owner, "AcDbDimStyleTableRecord", "VXD" + std::to_string(number));
    const auto real = [&](int code, float value) {
      out.Text(code, FormatStoredReal(std::isfinite(value) ? value : 0.0f, koord_));
    };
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
  // Two more than the document's own blocks, for the model space and the paper space.
  owner = table("BLOCK_RECORD", blocks_.size() + 2);
  const auto blockRecord = [&](const std::string& handle, const std::string& name) {
    out.Text(0, "BLOCK_RECORD");
    // These handles were made earlier, and the entities already name them as owners. Taking new
    // ones here would leave those entities pointing at nothing.
    out.Text(5, handle);
    out.Text(330, owner);
    out.Text(100, "AcDbSymbolTableRecord");
    out.Text(100, "AcDbBlockTableRecord");
    out.Text(2, name);
  };
  blockRecord(modelRecord_, "*Model_Space");
  blockRecord(paperRecord_, "*Paper_Space");
  for (const TBlock& block : blocks_) blockRecord(block.record, block.name);
  out.Text(0, "ENDTAB");
  out.Text(0, "ENDSEC");

  TGroupWriter b(blocks);
  b.Text(0, "SECTION");
  b.Text(2, "BLOCKS");
  const auto block = [&](const std::string& record, const std::string& name, bool paper, const std::string& text) {
    b.Text(0, "BLOCK");
    // The block's start and its end are objects of their own, each with a handle, and both are
    // owned by the block's record.
    Handle(b, 5);
    b.Text(330, record);
    b.Text(100, "AcDbEntity");
    if (paper) b.Int(67, 1);
    b.Text(8, "0");
    b.Text(100, "AcDbBlockBegin");
    b.Text(2, name);
    // The two layouts' names also begin with a star, but they are not anonymous blocks and get 0.
    b.Int(70, name.starts_with("*") && !name.starts_with("*Model") && !name.starts_with("*Paper") ? 1 : 0);
    Point(b, 10, TDxfPoint{0, 0, 0}, false);
    b.Text(3, name);
    b.Text(1, "");
    blocks += text;
    b.Text(0, "ENDBLK");
    Handle(b, 5);
    b.Text(330, record);
    b.Text(100, "AcDbEntity");
    if (paper) b.Int(67, 1);
    b.Text(8, "0");
    b.Text(100, "AcDbBlockEnd");
  };
  // Both layouts are written as empty blocks. The model space's entities stand in the ENTITIES
  // section and belong to it through their owner handle.
  block(modelRecord_, "*Model_Space", false, {});
  block(paperRecord_, "*Paper_Space", true, {});
  for (const TBlock& each : blocks_) block(each.record, each.name, false, each.text);
  b.Text(0, "ENDSEC");

  TGroupWriter o(objects);
  o.Text(0, "SECTION");
  o.Text(2, "OBJECTS");
  const std::string root = NewHandle();
  const std::string groups = NewHandle();
  // The root dictionary has owner 0 and a single entry, ACAD_GROUP, which points to the second
  // dictionary; that one is empty and names the root as its owner.
  o.Text(0, "DICTIONARY");
  o.Text(5, root);
  o.Text(330, "0");
  o.Text(100, "AcDbDictionary");
  o.Int(281, 1);
  o.Text(3, "ACAD_GROUP");
  o.Text(350, groups);
  o.Text(0, "DICTIONARY");
  o.Text(5, groups);
  o.Text(330, root);
  o.Text(100, "AcDbDictionary");
  o.Int(281, 1);
  o.Text(0, "ENDSEC");

  std::string text;
  text.reserve(tables.size() + blocks.size() + entities_.size() + objects.size() + kFileFrameReserve);
  TGroupWriter h(text);
  h.Text(0, "SECTION");
  h.Text(2, "HEADER");
  h.Text(9, "$ACADVER");
  // AC1012, AC1014 and AC1015 are the format names of versions 13, 14 and 2000.
  h.Text(1, version_ == 13 ? "AC1012" : version_ == 14 ? "AC1014" : "AC1015");
  h.Text(9, "$DWGCODEPAGE");
  h.Text(3, "ANSI_1250");
  h.Text(9, "$HANDSEED");
  // Taken after the tables, blocks and objects have their handles, so the seed is larger than any
  // handle in the file.
  h.Text(5, NewHandle());
  h.Text(9, "$INSBASE");
  Point(h, 10, TDxfPoint{0, 0, 0}, false);
  if (hasHeader_) {
    h.Text(9, "$EXTMIN");
    Point(h, 10, header_.extMin, false);
    h.Text(9, "$EXTMAX");
    Point(h, 10, header_.extMax, false);
    h.Text(9, "$LIMMIN");
    h.Text(10, FormatStoredReal(header_.planExtents[0], koord_));
    h.Text(20, FormatStoredReal(header_.planExtents[1], koord_));
    h.Text(9, "$LIMMAX");
    h.Text(10, FormatStoredReal(header_.planExtents[2], koord_));
    h.Text(20, FormatStoredReal(header_.planExtents[3], koord_));
    h.Text(9, "$LUNITS");
    h.Int(70, header_.unitFormat >= 1 && header_.unitFormat <= 5 ? header_.unitFormat : 2);
  }
  h.Text(0, "ENDSEC");
  h.Text(0, "SECTION");
  h.Text(2, "CLASSES");
  h.Text(0, "ENDSEC");
  // The parts join in the order DXF expects: header, classes, tables, blocks, entities, objects.
  text += tables;
  text += blocks;
  h.Text(0, "SECTION");
  h.Text(2, "ENTITIES");
  text += entities_;
  h.Text(0, "ENDSEC");
  text += objects;
  h.Text(0, "EOF");
  // Entities added after this save take numbers that its tables had used. They do not clash, since
  // the next save builds the tables anew and numbers them after all entities.
  nextHandle_ = firstFree;
  return text;
}

}  // namespace kv::dxf
