/*
 * Drives a DXF reader through its entry points in a fixed order, from opening a file to closing
 * it, and writes what comes back as text lines or, with text off, just counts the entities.
 * WalkDxfReader makes the calls and hands the entity records to TDump, which reads fields by byte
 * offset and follows the nested lists. Links are 32-bit offsets, not pointers: inside an entity
 * they count from the start of its record, in the other lists from the first record, and a link of
 * 0 ends the list. What the reader hands out goes back through the matching Free entry after its
 * last use.
 */
#include "drivers/rududor/reader_walk.h"

#include <array>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstring>
#include <vector>

namespace kv::dxf {

using namespace dxfin;

namespace {

// A list longer than this, or records nested deeper, means the module broke its bounds.
constexpr int kMaxNodes = 4'000'000;
constexpr int kMaxDepth = 20;

// Copies the bytes because fields may lie unaligned, such as a link at offset 26 or 46; a cast
// pointer would be undefined there. T must be trivially copyable.
template <class T>
T Get(const std::uint8_t* at) {
  T value;
  std::memcpy(&value, at, sizeof value);
  return value;
}

// Gathers the output and the entity count of one walk. With text_ false Line adds nothing, but
// entities still grows. indent_ is shared by the nested calls, so whoever lengthens it must
// restore it.
class TDump {
 public:
  explicit TDump(bool text) : text_(text) {}
  std::string out;
  std::int64_t entities = 0;

  void Line(const std::string& line) {
    if (text_) out += indent_ + line + "\n";
  }
  // Doubles are narrowed too, so 16777217 prints as 16777216, and two values that round to the
  // same float read alike. Infinities and NaN take the double branch.
  std::string Real(double v) {
    std::array<char, 64> b{};
    // A value a single-precision real can hold reads in its shortest form; any other as a double.
    const auto done = std::isfinite(v) && std::fabs(v) <= FLT_MAX
                          ? std::to_chars(b.data(), b.data() + b.size(), static_cast<float>(v))
                          : std::to_chars(b.data(), b.data() + b.size(), v);
    return std::string(b.data(), done.ptr);
  }
  std::string Point(const std::uint8_t* at) {
    return Real(Get<float>(at)) + " " + Real(Get<float>(at + 4)) + " " + Real(Get<float>(at + 8));
  }
  // A name that fills its field has no closing zero, so the search and the length both stop at
  // size.
  static std::string Field(const std::uint8_t* at, std::size_t size) {
    const void* end = std::memchr(at, 0, size);
    return std::string(reinterpret_cast<const char*>(at), end ? static_cast<const std::uint8_t*>(end) - at : size);
  }

  void Entity(const std::uint8_t* r, int depth, const TDxfReaderEntries* entries);

 private:
  // Walks a list whose head field lies at r + head, calling each(node).
  template <class F>
  void List(const std::uint8_t* r, std::size_t head, std::size_t nextAt, F each) {
    // Offsets count from r, not from the node that holds them: a link of 200 means r + 200
    // wherever it stands. The next link is read after each(node), so the callback must leave the
    // node alive. The node limit also ends a list that loops back on itself.
    std::uint32_t offset = Get<std::uint32_t>(r + head);
    for (int n = 0; offset != 0 && n < kMaxNodes; ++n) {
      const std::uint8_t* node = r + offset;
      each(node);
      offset = Get<std::uint32_t>(node + nextAt);
    }
  }
  void Texts(const char* name, const std::uint8_t* r, std::size_t head) {
    // Here the link comes first and the string follows at 4; in the point, value and vertex lists
    // the link comes after the data, at 12, 4 and 24.
    List(r, head, 0,
         [&](const std::uint8_t* node) { Line(std::string(name) + " \"" + Field(node + 4, kTextSize) + "\""); });
  }
  void Points(const char* name, const std::uint8_t* r, std::size_t head) {
    List(r, head, 12, [&](const std::uint8_t* node) { Line(std::string(name) + " " + Point(node)); });
  }
  void Values(const char* name, const std::uint8_t* r, std::size_t head) {
    List(r, head, 4, [&](const std::uint8_t* node) { Line(std::string(name) + " " + Real(Get<float>(node))); });
  }
  void Vertices(const std::uint8_t* r, std::size_t head) {
    List(r, head, 24, [&](const std::uint8_t* v) {
      Line("vertex " + Point(v) + " bulge " + Real(Get<float>(v + 12)) + " widths " + Real(Get<float>(v + 16)) + " " +
           Real(Get<float>(v + 20)));
    });
  }
  void Entities(const std::uint8_t* r, std::size_t head, int depth, const TDxfReaderEntries* entries) {
    // The nested record starts after the four-byte link, and its own offsets count from there, so
    // node + 4 becomes the new r.
    List(r, head, 0, [&](const std::uint8_t* node) { Entity(node + 4, depth + 1, entries); });
  }

  bool text_;
  std::string indent_;
};

std::string I16(const std::uint8_t* r, std::size_t at) { return std::to_string(Get<std::int16_t>(r + at)); }

// Prints the fields common to all kinds, then those of its kind, and recurses into the entities of
// inserts and dimensions. Entries may be null, and then an insert's base point is not asked for;
// the nested records are walked that way.
void TDump::Entity(const std::uint8_t* r, int depth, const TDxfReaderEntries* entries) {
  // The outermost record has depth 0, so depths 0 to 20 are walked. A deeper record is neither
  // printed nor counted.
  if (depth > kMaxDepth) return;
  ++entities;
  const std::int16_t kind = Get<std::int16_t>(r);
  if (!text_) {
    // Only the calls and the walk of the nested records, no text.
    if (kind == kInsert && entries) {
      std::uint8_t name[kOutputStringSize] = {};
      const std::string block = Field(r + at::kBlockName, kNameSize);
      // The length byte counts the closing zero as well: "DOOR" becomes 5, the four letters and a
      // 0, which the cleared buffer supplies.
      name[0] = static_cast<std::uint8_t>(block.size() + 1);
      std::memcpy(name + 1, block.data(), block.size());
      float base[3];
      entries->ReadBlockBase(base, name);
    }
    // Nested records are still visited with text off, so the entity count is the same in both
    // modes.
    if (kind == kInsert || kind == kDimension)
      Entities(r, kind == kInsert ? at::kBlockEntities : at::kDimensionEntities, depth, nullptr);
    return;
  }
  // The common head: kind at 0, colour at 2, two reals at 4 and 8, extrusion from 12 to 23, then
  // the line type name at 24 and the layer name at 58.
  Line("entity " + std::to_string(kind) + " colour " + I16(r, 2) + " thickness " + Real(Get<float>(r + 4)) +
       " ltscale " + Real(Get<float>(r + 8)) + " extrusion " + Point(r + 12) + " ltype \"" + Field(r + 24, kNameSize) +
       "\" layer \"" + Field(r + 58, kNameSize) + "\"");
  // Kept so that the caller's indentation is back when a nested record returns.
  const std::string saved = indent_;
  indent_ += "  ";
  const auto real = [&](const char* name, std::size_t at) { Line(std::string(name) + " " + Real(Get<float>(r + at))); };
  const auto point = [&](const char* name, std::size_t at) { Line(std::string(name) + " " + Point(r + at)); };
  const auto word = [&](const char* name, std::size_t at) { Line(std::string(name) + " " + I16(r, at)); };
  const auto field = [&](const char* name, std::size_t at, std::size_t size) {
    Line(std::string(name) + " \"" + Field(r + at, size) + "\"");
  };
  switch (kind) {
    case kLine:
    case kLine3d:
      point("start", at::kStart);
      point("end", at::kEnd);
      break;
    case kPoint:
      point("position", at::kPosition);
      break;
    case kCircle:
    case kArc:
      point("centre", at::kCentre);
      real("radius", at::kRadius);
      // An arc shares the circle's fields and adds two angles.
      if (kind == kArc) {
        real("start angle", at::kStartAngle);
        real("end angle", at::kEndAngle);
      }
      break;
    case kEllipse:
      point("centre", at::kCentre);
      point("major axis", at::kMajorAxis);
      real("start parameter", at::kStartParameter);
      real("end parameter", at::kEndParameter);
      real("ratio", at::kRatio);
      break;
    case kSpline:
      word("points", at::kPointCount);
      word("degree", at::kDegree);
      word("knots", at::kKnotCount);
      word("weighted", at::kHasWeights);
      word("flags", at::kSplineFlags);
      real("knot tolerance", at::kKnotTolerance);
      real("fit tolerance", at::kFitTolerance);
      real("control tolerance", at::kControlTolerance);
      point("start tangent", at::kStartTangent);
      point("end tangent", at::kEndTangent);
      // The counts printed above do not bound these lists: each runs to its zero link, so a count
      // that disagrees with its list shows in the output.
      Points("point", r, at::kSplinePoints);
      Values("knot", r, at::kKnots);
      Values("weight", r, at::kWeights);
      break;
    case kText:
    case kAttribute:
      point("point", at::kTextPoint);
      real("height", at::kTextHeight);
      real("rotation", at::kTextRotation);
      real("oblique", at::kTextOblique);
      real("width", at::kTextWidth);
      word("horizontal", at::kHorizontal);
      word("vertical", at::kVertical);
      // Both kinds share the placement fields above, but from here the layouts part: a text has
      // one list of strings, an attribute has two and three flags.
      if (kind == kText) {
        Texts("text", r, at::kTextList);
        field("style", at::kTextStyle, kTextSize);
      } else {
        word("visible", at::kVisible);
        word("not constant", at::kNotConstant);
        word("definition", at::kIsDefinition);
        Texts("first", r, at::kFirstText);
        Texts("second", r, at::kSecondText);
        field("style", at::kAttributeStyle, kTextSize);
      }
      break;
    case kMText:
      point("point", at::kTextPoint);
      real("width", at::kMTextWidth);
      real("height", at::kMTextHeight);
      real("oblique", at::kMTextOblique);
      real("width divisor", at::kMTextWidthDivisor);
      real("rotation", at::kMTextRotation);
      word("attachment", at::kAttachment);
      word("direction", at::kDrawingDirection);
      Texts("text", r, at::kMTextList);
      field("style", at::kMTextStyle, kTextSize);
      break;
    case kSolid:
      // The corners follow the common head directly, twelve bytes each: 92, 104, 116 and 128.
      for (int i = 0; i < 4; ++i) point("corner", 92 + 12 * i);
      break;
    case kFace:
      word("invisible", at::kInvisibleEdges);
      for (int i = 0; i < 4; ++i) point("corner", at::kCorners + 12 * i);
      break;
    case kInsert: {
      point("point", at::kInsertPoint);
      Line("scale " + Real(Get<float>(r + at::kScaleX)) + " " + Real(Get<float>(r + at::kScaleY)) + " " +
           Real(Get<float>(r + at::kScaleZ)));
      real("rotation", at::kInsertRotation);
      field("block", at::kBlockName, kNameSize);
      if (entries) {
        std::uint8_t name[kOutputStringSize] = {};
        const std::string block = Field(r + at::kBlockName, kNameSize);
        name[0] = static_cast<std::uint8_t>(block.size() + 1);
        std::memcpy(name + 1, block.data(), block.size());
        // Zeros are printed if the call writes nothing. The branch without text needs no such
        // start, as it does not read the base.
        float base[3] = {0, 0, 0};
        entries->ReadBlockBase(base, name);
        Line("ReadBlockBase " + Real(base[0]) + " " + Real(base[1]) + " " + Real(base[2]));
      }
      // The null entries keep inserts within this block from calling ReadBlockBase.
      Entities(r, at::kBlockEntities, depth, nullptr);
      break;
    }
    case kPolyline:
      // No vertex list is walked here; a vertex is an entity of its own and is printed by the
      // kVertex case.
      word("flags", at::kPolylineFlags);
      word("m", at::kMeshM);
      word("n", at::kMeshN);
      real("elevation", at::kElevation);
      break;
    case kVertex: {
      word("flags", at::kVertexFlags);
      point("point", at::kVertexPoint);
      real("bulge", at::kBulge);
      const int corners = Get<std::int16_t>(r + at::kFaceCorners);
      std::string line = "corners " + std::to_string(corners);
      // All four indices are printed whatever the corner count says.
      for (int i = 0; i < 4; ++i) line += " " + I16(r, at::kFaceIndices + 2 * i);
      Line(line);
      break;
    }
    case kDimension:
      point("offset", at::kDimensionOffset);
      word("code", at::kDimensionCode);
      field("style", at::kDimensionStyle, kTextSize);
      point("point 1", at::kDimPoint1);
      point("point 2", at::kDimPoint2);
      point("point 3", at::kDimPoint3);
      point("text point", at::kDimTextPoint);
      real("exo", at::kDimExo);
      real("exe", at::kDimExe);
      real("dli", at::kDimDli);
      real("text height", at::kDimTextHeight);
      real("tol plus", at::kDimTolPlus);
      real("tol minus", at::kDimTolMinus);
      real("angle", at::kDimAngle);
      real("overshoot", at::kDimOvershoot);
      real("text angle", at::kDimTextAngle);
      word("text colour", at::kDimTextColour);
      word("tick colour", at::kDimTickColour);
      // These flags are single bytes, unlike the 16-bit words above; to_string promotes them, so
      // they print as numbers and not as characters.
      Line("flags tih " + std::to_string(r[at::kDimTih]) + " toh " + std::to_string(r[at::kDimToh]) + " se1 " +
           std::to_string(r[at::kDimSe1]) + " se2 " + std::to_string(r[at::kDimSe2]) + " tad " +
           std::to_string(r[at::kDimTad]) + " lim " + std::to_string(r[at::kDimLim]) + " tol " +
           std::to_string(r[at::kDimTol]));
      Entities(r, at::kDimensionEntities, depth, nullptr);
      break;
    case kLeader:
      word("straight", at::kLeaderStraight);
      word("count", at::kLeaderCount);
      Points("point", r, at::kLeaderPoints);
      break;
    case kMLine:
      word("style", at::kMLineStyle);
      word("closed", at::kMLineClosed);
      word("elements", at::kMLineElements);
      word("vertices", at::kMLineVertices);
      // A segment holds two points in 24 bytes, its colour at 24 and the link at 26. An element
      // point below has one point, the colour at 12 and the link at 14.
      List(r, at::kMLineSegments, 26, [&](const std::uint8_t* s) {
        Line("segment " + Point(s) + " to " + Point(s + 12) + " colour " + std::to_string(Get<std::int16_t>(s + 24)));
      });
      List(r, at::kMLinePoints, 14, [&](const std::uint8_t* p) {
        Line("element point " + Point(p) + " colour " + std::to_string(Get<std::int16_t>(p + 12)));
      });
      break;
    case kLwPolyline:
      word("flags", at::kLwFlags);
      word("width kind", at::kWidthKind);
      real("constant width", at::kConstantWidth);
      real("elevation", at::kLwElevation);
      Vertices(r, at::kLwVertices);
      break;
    case kHatch:
      field("pattern", at::kHatchPattern, kNameSize);
      real("base", at::kHatchBase);
      real("angle", at::kHatchAngle);
      real("scale", at::kHatchScale);
      word("style", at::kHatchStyle);
      // A path node has its type at 0 and its link at 4; the rest depends on the type. Lines, arcs
      // and ellipses start their data at 8, and any type other than 0, 1 and 2 is read as a
      // polyline with a vertex list of its own.
      List(r, at::kHatchPaths, 4, [&](const std::uint8_t* p) {
        const int type = Get<std::int16_t>(p);
        if (type == 0)
          Line("path line " + Point(p + 8) + " to " + Point(p + 20));
        else if (type == 1)
          Line("path arc " + Point(p + 8) + " radius " + Real(Get<float>(p + 20)) + " angles " +
               Real(Get<float>(p + 24)) + " " + Real(Get<float>(p + 28)));
        else if (type == 2)
          Line("path ellipse " + Point(p + 8) + " axis " + Point(p + 20) + " parameters " + Real(Get<float>(p + 32)) +
               " " + Real(Get<float>(p + 36)) + " ratio " + Real(Get<float>(p + 40)));
        else {
          Line("path polyline closed " + std::to_string(Get<std::int16_t>(p + 12)));
          indent_ += "  ";
          // List wants the head as an offset from r, and the vertex links also count from r, not
          // from the path. A path at r + 300 thus gives a head of 324.
          List(r, static_cast<std::size_t>(p + 24 - r), 24,
               [&](const std::uint8_t* v) { Line("vertex " + Point(v) + " bulge " + Real(Get<float>(v + 12))); });
          indent_.resize(indent_.size() - 2);
        }
      });
      break;
    // A kind not listed shows its common line alone.
    default:
      break;
  }
  indent_ = saved;
}

// Builds the string form the entries are given: a length byte that counts the closing zero, the
// text, the zero. "/" becomes 2, '/', 0. The byte can say no more than 255, so at most 254
// characters are copied. The vector owns the bytes; a temporary one passed straight into a call
// lives until that call returns.
std::vector<std::uint8_t> Prefixed(const std::string& text) {
  std::vector<std::uint8_t> out(text.size() + 2, 0);
  out[0] = static_cast<std::uint8_t>(std::min<std::size_t>(text.size() + 1, 255));
  std::memcpy(out.data() + 1, text.data(), std::min<std::size_t>(text.size(), 254));
  return out;
}

}  // namespace

// The order of the calls matters: the factor is set before the header is read, and the scale and
// move vector before the blocks and entities. Returns the text and the entity count.
TWalkResult WalkDxfReader(const TDxfReaderEntries& e, const std::string& file, const TWalkOptions& options) {
  TDump d(options.text);
  char error[kErrorBufferSize] = {};
  // At most 253 characters of the path are passed on, so a longer path is cut.
  const auto name = Prefixed(file.substr(0, 253));
  const auto folder = Prefixed("/");
  const std::int32_t opened = e.InitAcad(name.data(), folder.data(), error);
  d.Line("InitAcad " + std::to_string(opened) + (opened == -1 ? std::string(" \"") + error + "\"" : ""));
  // After a failed open no other entry is called, CloseAll included.
  if (opened == -1) return {d.out, 0};
  e.SetDxfFactor(options.factor);
  TDxfHeaderInfo header{};
  const std::int32_t total = e.ReadHeaderInfo(error, &header);
  d.Line("ReadHeaderInfo " + std::to_string(total) + " version " + std::to_string(header.version) + " min " +
         d.Real(header.extMin[0]) + " " + d.Real(header.extMin[1]) + " max " + d.Real(header.extMax[0]) + " " +
         d.Real(header.extMax[1]));
  // Kept for SetMoveVec further down, which hands the same vector back when options.move is set.
  double move[3] = {0, 0, 0};
  e.GetMoveVec(move);
  d.Line("GetMoveVec " + d.Real(move[0]) + " " + d.Real(move[1]) + " " + d.Real(move[2]));
  // The assignment lists.
  TDxfLayerRecord* layers = nullptr;
  d.Line("GetAcadLayers " + std::to_string(e.GetAcadLayers(&layers)));
  if (layers) {
    const auto* base = reinterpret_cast<const std::uint8_t*>(layers);
    std::uint32_t offset = 0;
    // The first layer lies at offset 0 itself, so the loop reads a record before it tests the
    // link. TDump::List would take a starting offset of 0 for an empty list. The line type, font
    // and hatch loops work the same way.
    for (int n = 0; n < kMaxNodes; ++n) {
      const std::uint8_t* l = base + offset;
      d.Line("layer \"" + TDump::Field(l, kNameSize) + "\" colour " + I16(l, 34) + " on " + I16(l, 36) + " group " +
             I16(l, 38));
      offset = Get<std::uint32_t>(l + 40);
      if (offset == 0) break;
    }
  }
  // Called even when no list came back, as is FreeLineTypeMem; the font and hatch lists are
  // released just when there is one.
  e.FreeLayerMem(layers);
  TDxfLineTypeRecord* lineTypes = nullptr;
  d.Line("GetAcadLineTypes " + std::to_string(e.GetAcadLineTypes(&lineTypes)));
  std::vector<std::string> names;
  if (lineTypes) {
    const auto* base = reinterpret_cast<const std::uint8_t*>(lineTypes);
    std::uint32_t offset = 0;
    for (int n = 0; n < kMaxNodes; ++n) {
      // Names are copied out so that the list can be released before GetLtypeSeg is called for
      // each of them.
      names.push_back(TDump::Field(base + offset, kNameSize));
      offset = Get<std::uint32_t>(base + offset + 36);
      if (offset == 0) break;
    }
  }
  e.FreeLineTypeMem(lineTypes);
  for (const std::string& lineType : names) {
    std::uint8_t text[kOutputStringSize] = {};
    e.GetLtypeSeg(Prefixed(lineType).data(), text);
    // The first byte gives the length of the text after it. The cleared buffer makes an answer
    // that was never written read as empty.
    std::string seg(reinterpret_cast<const char*>(text + 1), text[0]);
    // A line break inside the answer would split the output line.
    for (char& c : seg)
      if (c == '\n') c = '|';
    d.Line("line type \"" + lineType + "\" \"" + seg + "\"");
  }
  names.clear();
  if (TDxfFontRecord* fonts = e.GetFontList()) {
    const auto* base = reinterpret_cast<const std::uint8_t*>(fonts);
    std::uint32_t offset = 0;
    for (int n = 0; n < kMaxNodes; ++n) {
      // In a font record the link comes first and the name lies at 4.
      names.push_back(TDump::Field(base + offset + 4, kTextSize));
      offset = Get<std::uint32_t>(base + offset);
      if (offset == 0) break;
    }
    e.FreeFontList(fonts);
  }
  for (const std::string& font : names) {
    std::uint8_t text[kOutputStringSize] = {};
    e.GetStyleFont(Prefixed(font).data(), text);
    d.Line("font \"" + font + "\" style \"" + std::string(reinterpret_cast<const char*>(text + 1), text[0]) + "\"");
  }
  if (TDxfHatchRecord* hatches = e.GetHatchList()) {
    const auto* base = reinterpret_cast<const std::uint8_t*>(hatches);
    std::uint32_t offset = 0;
    for (int n = 0; n < kMaxNodes; ++n) {
      d.Line("hatch pattern \"" + TDump::Field(base + offset, kNameSize) + "\"");
      offset = Get<std::uint32_t>(base + offset + 46);
      if (offset == 0) break;
    }
    e.FreeHatchList(hatches);
  }
  const double ltScale = e.GetLtScale();
  d.Line("GetLtScale " + d.Real(ltScale));
  // Hands back the scale just read, as a float. A double beyond the float range cannot be
  // converted with a defined result, so such a value, an infinity or a NaN becomes 1.
  e.SetLtScale(std::isfinite(ltScale) && std::fabs(ltScale) <= FLT_MAX ? static_cast<float>(ltScale) : 1.0f);
  for (std::int32_t selector : {1, 2}) {
    double extents[6] = {};
    e.GetMinMax(extents, selector);
    std::string line = "GetMinMax " + std::to_string(selector);
    for (double v : extents) line += " " + d.Real(v);
    d.Line(line);
  }
  if (options.move) e.SetMoveVec(move[0], move[1], move[2]);
  // Only a place for ReadBlocks and GetEntity to write to; its value is not read here.
  std::int16_t unused = 0;
  e.ReadBlocks(&unused);
  for (const char* space : {"*PAPER_SPACE", "*MODEL_SPACE"}) {
    const std::int32_t read = e.ReadSpace(Prefixed(space).data(), error);
    d.Line(std::string("ReadSpace ") + space + " " + std::to_string(read));
    // A space that cannot be read is reported and passed over, and the next one is still tried.
    if (read == -1) continue;
    for (std::int64_t n = 0; n < kMaxNodes; ++n) {
      TDxfEntityRecord* record = e.GetEntity(&unused);
      if (!record) break;
      // The one call that passes the entries, so ReadBlockBase is asked for top-level inserts
      // alone.
      d.Entity(reinterpret_cast<const std::uint8_t*>(record), 0, &e);
      if (record->kind == kLwPolyline) {
        // Asked right after a lightweight polyline, while its record is still held, and with text
        // off as well.
        if (TDxfEntityNode* hatches = e.hasAssociativeHatch()) {
          const auto* base = reinterpret_cast<const std::uint8_t*>(hatches);
          std::uint32_t offset = 0;
          for (int k = 0; k < kMaxNodes; ++k) {
            d.Line("bound hatch:");
            // The hatch record follows its four-byte link. It enters at depth 1 and adds to the
            // entity count.
            d.Entity(base + offset + 4, 1, nullptr);
            offset = Get<std::uint32_t>(base + offset);
            if (offset == 0) break;
          }
          e.FreeLwHatch(hatches);
        }
      }
      // Comes last in the round because the kind is still read from the record after it has been
      // printed.
      e.FreeEntity(record);
    }
  }
  d.Line("CloseAll " + std::to_string(e.CloseAll(error)));
  // The count takes in nested records and bound hatches, so it can exceed the number of records
  // GetEntity returned.
  return {d.out, d.entities};
}

}  // namespace kv::dxf
