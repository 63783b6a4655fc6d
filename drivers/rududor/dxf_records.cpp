// The records of the reader module, one entity at a time, in the layout of dxf_reader_abi.h.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "drivers/rududor/dxf_build.h"
#include "drivers/rududor/dxf_file.h"

namespace kv::dxf {
namespace {

// The value b.Node and b.Append are compared with below: a node that could not be added ends the
// list or drops the entity.
constexpr std::size_t kNone = std::string::npos;

// Converts a group's angle from degrees. The fallback is in degrees too, since it goes through the
// same multiplication: a missing end angle of 360 comes out as a full turn, not as 360 radians.
double Angle(const TView& view, int code, double fallback = 0) { return view.Real(code, fallback) * kRadians; }

}  // namespace

// Fills the fields shared by the entity kinds, at fixed offsets from the start of the record.
// BuildInto calls it before the fields of the kind, and BoundHatches calls it for hatches that are
// not built through BuildInto.
void TDxfFile::CommonPart(TBuilder& b, std::size_t at, const TView& view, std::int16_t kind) {
  b.I16(at, kind);
  const long colour = view.Int(62, 256);
  // 0 to 256 are kept and everything else becomes 256, by layer, which is also the value for a
  // missing group: -3 or 300 gives 256.
  b.I16(at + 2, colour >= 0 && colour <= 256 ? colour : 256);
  b.Length(at + 4, view.Real(39, 0));
  b.F32(at + 8, view.Real(48, 1.0));
  const double up[3] = {0, 0, 1};
  double extrusion[3];
  view.Point(210, extrusion, up);
  // A direction, so it is written with factor 1.0 and not with the drawing's factor.
  b.Vector(at + 12, extrusion, 1.0);
  b.Field(at + 24, kNameSize, Text(view.Str(6), kNameSize - 1));
  b.Field(at + 58, kNameSize, Text(view.Str(8, "0"), kNameSize - 1));
}

// Builds the record at offset 0 of a scratch buffer, with what it points to appended behind it,
// and hands out a block made by Keep. The scratch buffer moves from recordBytes_ into the builder
// and back, which saves an allocation for most small records.
TDxfEntityRecord* TDxfFile::BuildRecord(const TSpan& span) {
  TBuilder b(*this, true);
  // The bytes of the record before are built over: only the block handed out is new.
  b.bytes = std::move(recordBytes_);
  b.bytes.clear();
  b.Append(kEntityRecordSize);
  // Starts afresh for each record, because a block is listed once per record. listedBefore_ and
  // nestedLeft_ are not reset here: they count over the whole run of records.
  listed_.clear();
  std::vector<const TBlock*> path;
  // Both results count: BuildInto can refuse the entity, and the builder's own bad mark also drops
  // it.
  const bool built = BuildInto(b, 0, span, 0, path) && !b.bad;
  TDxfEntityRecord* record = built ? Keep<TDxfEntityRecord>(b.bytes) : nullptr;
  // A large block (an insert of a big block) is not kept for the small records after it.
  if (b.bytes.capacity() <= (std::size_t{1} << 20)) recordBytes_ = std::move(b.bytes);
  return record;
}

// Lists the block's entities by calling BuildInto for each, which calls back here for inserts and
// dimensions inside the block. Positions are kept as offsets into b.bytes, since the buffer may
// move in memory whenever it grows. Lists cut short by a bound keep the entities already built.
void TDxfFile::AppendBlock(TBuilder& b, std::size_t at, std::size_t head, const TBlock* block, int depth,
                           std::vector<const TBlock*>& path) {
  // A block met again inside itself, or nested past the bound, is cut; one listed before in
  // this record is not listed again.
  if (!block || depth >= kMaxBlockDepth || std::find(path.begin(), path.end(), block) != path.end()) return;
  // Separate from the path test above: path holds the blocks now open, listed_ those already given
  // anywhere in this record, so two inserts side by side share one listing.
  if (std::find(listed_.begin(), listed_.end(), block) != listed_.end()) return;
  // The block must be an element of blocks_, as the subtraction gives its index there.
  const std::size_t index = static_cast<std::size_t>(block - blocks_.data());
  // Sizes the marks at first use. A different number of blocks throws the old marks away.
  if (listedBefore_.size() != blocks_.size()) listedBefore_.assign(blocks_.size(), false);
  // Only a block given again in a later record draws on the bound.
  const bool again = listedBefore_[index];
  // With the allowance used up, a repeated insert still gets its record, but without the list of
  // entities.
  if (again && nestedLeft_ == 0) return;
  // Marked before the entities are built, so the listing counts as given even if it is cut short
  // further down.
  listedBefore_[index] = true;
  listed_.push_back(block);
  const std::size_t before = b.bytes.size();
  path.push_back(block);
  // The chain starts at the head field of the record, which is at + head from the start of the
  // buffer.
  TBuilder::TChain chain{at, at + head};
  for (const TSpan& span : block->entities) {
    if (b.full) break;
    // The state before the node is added: buffer length, place of the last link and whether the
    // chain has a node yet. Together they let a dropped entity be taken back completely.
    const std::size_t mark = b.bytes.size();
    const std::uint32_t lastNext = static_cast<std::uint32_t>(chain.lastNext);
    const bool any = chain.any;
    // An entity node has its link in the first 4 bytes and the record right after it, hence node +
    // 4 below.
    const std::size_t node = b.Node(chain, sizeof(TDxfEntityNode), 0);
    if (node == kNone) break;
    // The bad mark is put aside so that it tells about this one entity. Without that, one dropped
    // entity inside a block would drop the insert around it as well.
    const bool wasBad = b.bad;
    b.bad = false;
    // A full buffer also drops the entity in progress, since its own lists may be incomplete. For
    // nested blocks this takes away the inner insert as a whole, while the entities before it
    // stay.
    if (!BuildInto(b, node + 4, span, depth + 1, path) || b.bad || b.full) {
      // The dropped entity's node goes; the chain ends where it ended before.
      b.bytes.resize(mark);
      chain.lastNext = lastNext;
      chain.any = any;
      // The link to the removed node must be cleared too, or it would point past the end of the
      // list: it sits in the previous node, or in the head field when this was the first one.
      if (any)
        b.U32(lastNext, 0);
      else
        b.U32(chain.head, 0);
    }
    b.bad = wasBad;
    // Setting full stops the enclosing blocks' loops as well, so the record ends here instead of
    // going on with their remaining entities.
    if (again && b.bytes.size() - before >= nestedLeft_) {
      b.full = true;
      break;
    }
  }
  path.pop_back();
  // Charges what the listing added, nested blocks included. The smaller of the two values is taken
  // because the counter is unsigned: with 3 MiB left and 4 MiB added it ends at 0 instead of
  // wrapping round.
  if (again) nestedLeft_ -= std::min(nestedLeft_, b.bytes.size() - before);
}

// Writes one entity's fields into space already reserved at `at`, choosing them by kind. Depth 0
// is an entity of the drawing itself, whose points are moved; deeper ones belong to blocks and are
// only scaled. A false result leaves half-written bytes behind, which the caller must discard.
bool TDxfFile::BuildInto(TBuilder& b, std::size_t at, const TSpan& span, int depth, std::vector<const TBlock*>& path) {
  const std::string_view type = groups_[span.begin].Value();
  const std::int16_t kind = Kind(type);
  if (kind == 0) return false;
  // Belongs to this entity alone: the view gets its address, and the result at the end depends on
  // it.
  bool bad = false;
  // Made whole at once: the outer records' views keep pointing into it while a block nests.
  if (codeIndex_.empty()) codeIndex_.resize(kMaxBlockDepth + 1);
  TCodeIndex* index = nullptr;
  // Each depth has its own index, because the outer entity's view is still in use while the inner
  // ones are built. AppendBlock refuses depth 16, so the deepest call has depth 16 and uses the
  // last of the 17 entries.
  if (depth >= 0 && static_cast<std::size_t>(depth) < codeIndex_.size()) {
    index = &codeIndex_[static_cast<std::size_t>(depth)];
    index->Build(&groups_[span.begin], span.end - span.begin);
  }
  const TView view{&groups_[span.begin], span.end - span.begin, &bad, index};
  const bool top = depth == 0;
  // Points of entities inside blocks are not moved: their inserts place them.
  const auto point = [&](std::size_t field, int code, const double* fallback = nullptr) {
    double p[3];
    view.Point(code, p, fallback);
    if (top) {
      b.Place(at + field, p);
    } else {
      b.Vector(at + field, p, factor_);
    }
  };
  // The counterpart of point for a lone height: moved at the top, only scaled inside a block.
  const auto z = [&](std::size_t field, double value) {
    if (top)
      b.Z(at + field, value);
    else
      b.F32(at + field, value * factor_);
  };
  CommonPart(b, at, view, kind);
  switch (kind) {
    case kLine:
    case kLine3d:
      point(at::kStart, 10);
      point(at::kEnd, 11);
      break;
    case kPoint:
      point(at::kPosition, 10);
      break;
    case kCircle:
    case kArc:
      point(at::kCentre, 10);
      b.Length(at + at::kRadius, view.Real(40, 0));
      if (kind == kArc) {
        b.F32(at + at::kStartAngle, Angle(view, 50));
        // An arc without an end angle runs to 360 degrees.
        b.F32(at + at::kEndAngle, Angle(view, 51, 360));
      }
      break;
    case kEllipse: {
      point(at::kCentre, 10);
      double axis[3];
      view.Point(11, axis);
      // The major axis is given relative to the centre, so it is scaled but not moved.
      b.Vector(at + at::kMajorAxis, axis, factor_);
      // These are parameters already in radians, so they do not go through Angle; without them the
      // ellipse is a full one.
      b.F32(at + at::kStartParameter, view.Real(41, 0));
      b.F32(at + at::kEndParameter, view.Real(42, 2 * std::numbers::pi));
      b.F32(at + at::kRatio, view.Real(40, 1));
      break;
    }
    case kSpline: {
      // Points are remembered by group index, since their y and z are in the groups that follow;
      // knots and weights are single numbers. The limit of 32767 keeps the counts within the
      // 16-bit fields written below.
      std::vector<std::size_t> control, fit;
      std::vector<double> knots, weights;
      for (std::size_t k = 1; k < view.n; ++k) {
        const int code = view.g[k].code;
        if (code == 10 && control.size() < 32767)
          control.push_back(k);
        else if (code == 11 && fit.size() < 32767)
          fit.push_back(k);
        else if (code == 40 && knots.size() < 32767)
          knots.push_back(view.Real(&view.g[k], 0));
        else if (code == 41 && weights.size() < 32767)
          weights.push_back(view.Real(&view.g[k], 1));
      }
      // Fit points win when both kinds are present; the control points are then left out of the
      // record.
      const bool useFit = !fit.empty();
      const std::vector<std::size_t>& points = useFit ? fit : control;
      TBuilder::TChain chain{at, at + at::kSplinePoints};
      for (std::size_t k : points) {
        const std::size_t node = b.Node(chain, sizeof(TDxfPointNode), 12);
        if (node == kNone) return false;
        double p[3] = {view.Real(&view.g[k], 0), 0, 0};
        // A coordinate is taken only from its expected place: 20 and 30 behind a 10, 21 and 31
        // behind an 11. If it is missing it stays 0, and the next point's groups are not mistaken
        // for it.
        if (k + 1 < view.n && view.g[k + 1].code == view.g[k].code + 10) p[1] = view.Real(&view.g[k + 1], 0);
        if (k + 2 < view.n && view.g[k + 2].code == view.g[k].code + 20) p[2] = view.Real(&view.g[k + 2], 0);
        if (top)
          b.Place(node, p);
        else
          b.Vector(node, p, factor_);
      }
      TBuilder::TChain knotChain{at, at + at::kKnots};
      for (double knot : knots) {
        const std::size_t node = b.Node(knotChain, sizeof(TDxfValueNode), 4);
        if (node == kNone) return false;
        b.F32(node, knot);
      }
      // Weights go out only with control points and only when there is one for each: 5 weights for
      // 6 points are ignored altogether.
      const bool weighted = !useFit && !weights.empty() && weights.size() == control.size();
      if (weighted) {
        TBuilder::TChain weightChain{at, at + at::kWeights};
        for (double weight : weights) {
          const std::size_t node = b.Node(weightChain, sizeof(TDxfValueNode), 4);
          if (node == kNone) return false;
          b.F32(node, weight);
        }
      }
      b.F32(at + at::kKnotTolerance, view.Real(42, 0));
      b.F32(at + at::kFitTolerance, view.Real(44, 0));
      b.F32(at + at::kControlTolerance, view.Real(43, 0));
      double tangent[3];
      view.Point(12, tangent);
      b.Vector(at + at::kStartTangent, tangent, 1.0);
      view.Point(13, tangent);
      b.Vector(at + at::kEndTangent, tangent, 1.0);
      const long count = static_cast<long>(points.size());
      // The sign tells which points the list holds: 4 fit points give 4, 4 control points give -4.
      b.I16(at + at::kPointCount, useFit ? count : -count);
      b.I16(at + at::kDegree, view.Int(71, 3));
      b.I16(at + at::kKnotCount, static_cast<long>(knots.size()));
      b.I16(at + at::kHasWeights, weighted ? 1 : 0);
      b.I16(at + at::kSplineFlags, view.Int(70, 0));
      break;
    }
    case kText:
    case kAttribute: {
      const bool attribute = kind == kAttribute;
      const long horizontal = view.Int(72, 0);
      // The vertical alignment has code 74 in attributes and 73 in plain text.
      const long vertical = view.Int(attribute ? 74 : 73, 0);
      // An aligned text's reference is its alignment point; "aligned" and "fit" start at the first.
      const bool aligned =
          (horizontal != 0 || vertical != 0) && horizontal != 3 && horizontal != 5 && view.Find(11) != nullptr;
      point(at::kTextPoint, aligned ? 11 : 10);
      b.Length(at + at::kTextHeight, view.Real(40, 1));
      b.F32(at + at::kTextRotation, Angle(view, 50));
      b.F32(at + at::kTextOblique, Angle(view, 51));
      b.F32(at + at::kTextWidth, view.Real(41, 1));
      // Values outside the kept ones become 0. That covers 3 and 5, whose text starts at the first
      // point, and vertical 1.
      b.I16(at + at::kHorizontal, horizontal == 1 || horizontal == 2 || horizontal == 4 ? horizontal : 0);
      b.I16(at + at::kVertical, vertical == 2 || vertical == 3 ? vertical : 0);
      const std::string font = Text(FontOfStyle(view.Str(7)), kTextSize - 1);
      if (!attribute) {
        TBuilder::TChain chain{at, at + at::kTextList};
        b.TextNode(chain, Text(view.Str(1), kTextSize - 1));
        b.Field(at + at::kTextStyle, kTextSize, font);
        break;
      }
      const bool definition = type == "ATTDEF";
      const long flags = view.Int(70, 0);
      b.I16(at + at::kVisible, (flags & 1) ? 0 : 1);
      // The constant flag is looked at in a definition only; an attribute of an insert is reported
      // as not constant.
      b.I16(at + at::kNotConstant, definition && (flags & 2) ? 0 : 1);
      b.I16(at + at::kIsDefinition, definition ? 1 : 0);
      const std::string tag = Text(view.Str(2), kTextSize - 1);
      const std::string value = Text(view.Str(1), kTextSize - 1);
      TBuilder::TChain first{at, at + at::kFirstText};
      // The two lists change roles with the type: a definition gives its tag first and then its
      // value, an attribute its value first and then its tag.
      b.TextNode(first, definition ? tag : value);
      TBuilder::TChain second{at, at + at::kSecondText};
      b.TextNode(second, definition ? value : tag);
      b.Field(at + at::kAttributeStyle, kTextSize, font);
      break;
    }
    case kMText: {
      point(at::kTextPoint, 10);
      b.Length(at + at::kMTextWidth, std::fabs(view.Real(41, 0)));
      b.Length(at + at::kMTextHeight, view.Real(40, 1));
      b.F32(at + at::kMTextWidthDivisor, 1.0);
      double rotation = Angle(view, 50);
      // A direction vector takes precedence over the angle in 50, and atan2 already gives radians.
      // A vector with x and y both 0 has no angle in the plane, so the angle from 50 stays.
      if (view.Find(11)) {
        double direction[3];
        view.Point(11, direction);
        if (direction[0] != 0 || direction[1] != 0) rotation = std::atan2(direction[1], direction[0]);
      }
      b.F32(at + at::kMTextRotation, rotation);
      b.I16(at + at::kAttachment, view.Int(71, 1));
      b.I16(at + at::kDrawingDirection, view.Int(72, 1));
      TBuilder::TChain chain{at, at + at::kMTextList};
      // Long text is split into 3 groups with its last piece in a 1 group. Two passes put the
      // pieces in that order whatever their order in the file.
      for (std::size_t k = 1; k < view.n; ++k)
        if (view.g[k].code == 3) b.TextNode(chain, Text(view.g[k].Value(), kTextSize - 1));
      for (std::size_t k = 1; k < view.n; ++k)
        if (view.g[k].code == 1) b.TextNode(chain, Text(view.g[k].Value(), kTextSize - 1));
      b.Field(at + at::kMTextStyle, kTextSize, Text(FontOfStyle(view.Str(7)), kTextSize - 1));
      // Cut text is not delivered: when the buffer filled up, the whole entity is dropped.
      if (b.full) return false;
      break;
    }
    case kSolid:
    case kFace: {
      // The four corners follow one another, 12 bytes each, from a start that differs between the
      // two kinds.
      const std::size_t corners = kind == kFace ? at::kCorners : 92;
      if (kind == kFace) b.I16(at + at::kInvisibleEdges, view.Int(70, 0) & 15);
      double third[3];
      // Read first to serve as the fallback for the fourth corner: a shape with three corners gets
      // its third one twice.
      view.Point(12, third);
      point(corners, 10);
      point(corners + 12, 11);
      point(corners + 24, 12);
      point(corners + 36, 13, third);
      break;
    }
    case kInsert: {
      point(at::kInsertPoint, 10);
      b.F32(at + at::kScaleX, view.Real(41, 1));
      b.F32(at + at::kScaleY, view.Real(42, 1));
      b.F32(at + at::kScaleZ, view.Real(43, 1));
      b.F32(at + at::kInsertRotation, Angle(view, 50));
      const std::string_view name = view.Str(2);
      b.Field(at + at::kBlockName, kNameSize, Text(name, kNameSize - 1));
      // Must come before the block is listed. An insert dropped afterwards would leave its block
      // marked in listed_, and a later insert in the same record would then get no list although
      // none was delivered.
      if (bad) return false;
      AppendBlock(b, at, at::kBlockEntities, FindBlock(name), depth, path);
      break;
    }
    case kSeqEnd:
      break;
    case kPolyline:
      b.I16(at + at::kPolylineFlags, view.Int(70, 0));
      b.I16(at + at::kMeshM, view.Int(71, 0));
      b.I16(at + at::kMeshN, view.Int(72, 0));
      z(at::kElevation, view.Real(30, 0));
      break;
    case kVertex: {
      const long flags = view.Int(70, 0);
      b.I16(at + at::kVertexFlags, flags);
      // Flag 128 without 64 marks a vertex that describes a face by the numbers of its corners
      // rather than a place.
      const bool faceRecord = (flags & 128) && !(flags & 64);
      double p[3];
      view.Point(10, p);
      // A face record's position means nothing: it is not moved.
      if (top && !faceRecord)
        b.Place(at + at::kVertexPoint, p);
      else
        b.Vector(at + at::kVertexPoint, p, factor_);
      b.F32(at + at::kBulge, view.Real(42, 0));
      int corners = 0;
      for (int k = 0; k < 4; ++k) {
        const long index = view.Int(71 + k, 0);
        // The first 0 or missing index ends the face: 1, 2, 3 and no fourth give 3 corners.
        // Negative indices are kept with their sign.
        if (index == 0) break;
        b.I16(at + at::kFaceIndices + 2 * k, index);
        ++corners;
      }
      b.I16(at + at::kFaceCorners, corners);
      break;
    }
    case kLwPolyline: {
      // One width for the whole line. Widths found at the vertices take precedence over it in
      // kWidthKind below.
      const bool constant = view.Find(43) != nullptr;
      bool perVertex = false;
      const double elevation = view.Real(38, 0);
      TBuilder::TChain chain{at, at + at::kLwVertices};
      // The vertex that the width and bulge groups belong to. They follow its 10 group, so those
      // met before the first vertex are passed over.
      std::size_t node = kNone;
      for (std::size_t k = 1; k < view.n; ++k) {
        const int code = view.g[k].code;
        if (code == 10) {
          node = b.Node(chain, sizeof(TDxfLwVertex), 24);
          if (node == kNone) return false;
          // Vertices have no height of their own; each takes the polyline's elevation from 38.
          double p[3] = {view.Real(&view.g[k], 0), 0, elevation};
          if (k + 1 < view.n && view.g[k + 1].code == 20) p[1] = view.Real(&view.g[k + 1], 0);
          if (top)
            b.Place(node, p);
          else
            b.Vector(node, p, factor_);
        } else if (node != kNone && (code == 40 || code == 41)) {
          b.Length(node + (code == 40 ? 16 : 20), view.Real(&view.g[k], 0));
          perVertex = true;
        } else if (node != kNone && code == 42) {
          b.F32(node + 12, view.Real(&view.g[k], 0));
        }
      }
      b.I16(at + at::kLwFlags, view.Int(70, 0) & 1);
      b.I16(at + at::kWidthKind, perVertex ? 2 : constant ? 1 : 0);
      b.Length(at + at::kConstantWidth, view.Real(43, 0));
      z(at::kLwElevation, elevation);
      break;
    }
    case kHatch:
      if (!Hatch(b, at, view, true)) return false;
      break;
    case kDimension:
      if (!Dimension(b, at, view, depth, path)) return false;
      break;
    case kLeader: {
      b.I16(at + at::kLeaderStraight, view.Int(72, 0) == 0 ? 1 : 0);
      TBuilder::TChain chain{at, at + at::kLeaderPoints};
      long count = 0;
      // The count is written to a 16-bit field, so the list stops at 32767 points.
      for (std::size_t k = 1; k < view.n && count < 32767; ++k) {
        if (view.g[k].code != 10) continue;
        const std::size_t node = b.Node(chain, sizeof(TDxfPointNode), 12);
        if (node == kNone) return false;
        double p[3] = {view.Real(&view.g[k], 0), 0, 0};
        if (k + 1 < view.n && view.g[k + 1].code == 20) p[1] = view.Real(&view.g[k + 1], 0);
        if (k + 2 < view.n && view.g[k + 2].code == 30) p[2] = view.Real(&view.g[k + 2], 0);
        if (top)
          b.Place(node, p);
        else
          b.Vector(node, p, factor_);
        ++count;
      }
      b.I16(at + at::kLeaderCount, count);
      break;
    }
    case kMLine:
      if (!MLine(b, at, view)) return false;
      break;
    default:
      return false;
  }
  return !bad && !b.bad;
}

// Walks the boundary groups in file order and makes one list of path nodes of kind 0 line, 1 arc,
// 2 ellipse arc or 3 polyline. A polyline path becomes one node, while the edges of another path
// become one node each, so nodes are not the same as paths. BoundHatches passes withPaths false
// and gets just the pattern fields.
bool TDxfFile::Hatch(TBuilder& b, std::size_t at, const TView& view, bool withPaths) {
  b.Field(at + at::kHatchPattern, kNameSize, Text(view.Str(2), kNameSize - 1));
  // The elevation point comes first; later 10 groups are path points and seeds.
  const TGroup* elevation = view.Find(30);
  double base = view.Real(elevation, 0);
  if (b.Moved())
    b.Z(at + at::kHatchBase, base);
  else
    b.F32(at + at::kHatchBase, base * factor_);
  b.F32(at + at::kHatchAngle, Angle(view, 52));
  b.F32(at + at::kHatchScale, view.Real(41, 1));
  b.I16(at + at::kHatchStyle, view.Int(75, 0));
  if (!withPaths) return true;
  const TGroup* count = view.Find(91);
  if (!count) {
    // Style -1 marks a hatch without a usable boundary; the same value is set at the end when no
    // node was made.
    b.I16(at + at::kHatchStyle, -1);
    return true;
  }
  const double zValue = base;
  const bool moved = b.Moved();
  // Boundary points are two-dimensional in the file, so the hatch's elevation is their z.
  const auto place2 = [&](std::size_t field, double x, double y) {
    const double p[3] = {x, y, zValue};
    if (moved)
      b.Place(field, p);
    else
      b.Vector(field, p, factor_);
  };
  TBuilder::TChain paths{at, at + at::kHatchPaths};
  // Starts behind the path count, which leaves out the elevation point's groups before it. The
  // count's value itself is not used: the paths are told apart by their 92 groups.
  std::size_t k = static_cast<std::size_t>(count - view.g) + 1;
  int made = 0;
  // Each path: 92 flags; a polyline (flag 2) gives 72, 73, 93 and its vertices, any other path
  // 93 and its edges (72 type first). The boundary data ends at the style (75) or pattern (76).
  const auto real = [&](std::size_t i) { return i < view.n ? view.Real(&view.g[i], 0) : 0.0; };
  // Returns `to` when the code does not occur, so callers test the result against the end of their
  // range.
  const auto find = [&](std::size_t from, std::size_t to, int code) {
    for (std::size_t i = from; i < to; ++i)
      if (view.g[i].code == code) return i;
    return to;
  };
  while (k < view.n && view.g[k].code != 75 && view.g[k].code != 76) {
    if (view.g[k].code != 92) {
      ++k;
      continue;
    }
    const long flags = view.Int(&view.g[k], 0);
    // The path reaches to the next 92, 75 or 76. It is at least one group long, so k moves forward
    // on each round.
    std::size_t pathEnd = k + 1;
    while (pathEnd < view.n && view.g[pathEnd].code != 92 && view.g[pathEnd].code != 75 && view.g[pathEnd].code != 76)
      ++pathEnd;
    if (flags & 2) {
      const std::size_t node = b.Node(paths, kPathNodeSize, 4);
      if (node == kNone) return false;
      b.I16(node, 3);
      const std::size_t closed = find(k + 1, pathEnd, 73);
      b.I16(node + 12, closed < pathEnd ? view.Int(&view.g[closed], 0) & 1 : 0);
      TBuilder::TChain vertices{at, node + 24};
      std::size_t vertex = kNone;
      for (std::size_t i = k + 1; i < pathEnd; ++i) {
        if (view.g[i].code == 10) {
          vertex = b.Node(vertices, sizeof(TDxfLwVertex), 24);
          if (vertex == kNone) return false;
          // The y must be the very next group and still inside this path, otherwise it is 0.
          place2(vertex, real(i), i + 1 < pathEnd && view.g[i + 1].code == 20 ? real(i + 1) : 0);
        } else if (view.g[i].code == 42 && vertex != kNone) {
          b.F32(vertex + 12, real(i));
        }
      }
      ++made;
    } else {
      // Reads edge by edge. Here 72 is the edge type and begins a new edge; in the polyline branch
      // above it has another meaning and is not read.
      std::size_t i = k + 1;
      while (i < pathEnd) {
        if (view.g[i].code != 72) {
          ++i;
          continue;
        }
        const long edge = view.Int(&view.g[i], 0);
        std::size_t edgeEnd = i + 1;
        while (edgeEnd < pathEnd && view.g[edgeEnd].code != 72 && view.g[edgeEnd].code != 97) ++edgeEnd;
        // Looks within this edge alone, so a value missing here is not borrowed from the next
        // edge.
        const auto value = [&](int code, double fallback) {
          const std::size_t j = find(i + 1, edgeEnd, code);
          return j < edgeEnd ? real(j) : fallback;
        };
        // Edges of an unknown type are skipped and the rest of the path is still read.
        if (edge >= 1 && edge <= 4) {
          const std::size_t node = b.Node(paths, kPathNodeSize, 4);
          if (node == kNone) return false;
          ++made;
          if (edge == 1) {
            b.I16(node, 0);
            place2(node + 8, value(10, 0), value(20, 0));
            place2(node + 20, value(11, 0), value(21, 0));
          } else if (edge == 2 || edge == 3) {
            double start = value(50, 0) * kRadians, end = value(51, 360) * kRadians;
            // A clockwise edge gives its angles mirrored.
            if (value(73, 1) == 0) {
              const double from = start;
              start = -end;
              end = -from;
            }
            b.I16(node, edge == 2 ? 1 : 2);
            place2(node + 8, value(10, 0), value(20, 0));
            if (edge == 2) {
              b.Length(node + 20, value(40, 0));
              b.F32(node + 24, start);
              b.F32(node + 28, end);
            } else {
              // Relative to the centre like an ellipse entity's axis, hence scaled without being
              // placed.
              const double axis[3] = {value(11, 0), value(21, 0), 0};
              b.Vector(node + 20, axis, factor_);
              b.F32(node + 32, start);
              b.F32(node + 36, end);
              b.F32(node + 40, value(40, 1));
            }
          } else {
            // A spline edge: a polyline through its control points.
            b.I16(node, 3);
            TBuilder::TChain vertices{at, node + 24};
            for (std::size_t j = i + 1; j < edgeEnd; ++j) {
              if (view.g[j].code != 10) continue;
              const std::size_t vertex = b.Node(vertices, sizeof(TDxfLwVertex), 24);
              if (vertex == kNone) return false;
              place2(vertex, real(j), j + 1 < edgeEnd && view.g[j + 1].code == 20 ? real(j + 1) : 0);
            }
          }
        }
        i = edgeEnd;
      }
    }
    k = pathEnd;
  }
  if (made == 0) b.I16(at + at::kHatchStyle, -1);
  return true;
}

// Starts from the named dimension style, lays the entity's own overrides over it, writes the
// result and lists last the block holding the dimension's drawn parts.
bool TDxfFile::Dimension(TBuilder& b, std::size_t at, const TView& view, int depth, std::vector<const TBlock*>& path) {
  const bool top = depth == 0;
  double insert[3];
  view.Point(12, insert);
  if (top)
    b.Place(at + at::kDimensionOffset, insert);
  else
    b.Vector(at + at::kDimensionOffset, insert, factor_);
  // The low three bits are the type and the higher ones are flags: 33 gives type 1 and so code 2,
  // 32 gives type 0 and code 1. Types from 2 up give 0.
  const long type = view.Int(70, 0) & 7;
  b.I16(at + at::kDimensionCode, type == 0 ? 1 : type == 1 ? 2 : 0);
  // A copy, so that the overrides below stay with this dimension and do not change the style in
  // dimStyles_. An unknown style name leaves the built-in defaults.
  TDimStyle style;
  if (const auto found = dimStyles_.find(Upper(view.Str(3, "STANDARD"))); found != dimStyles_.end())
    style = found->second;
  // The overrides of the ACAD extended data: pairs of a 1070 code and its value.
  bool inAcad = false;
  for (std::size_t k = 1; k < view.n; ++k) {
    const TGroup& g = view.g[k];
    // A 1001 group names the application whose data follows, so another name ends the ACAD part.
    if (g.code == 1001) inAcad = g.Value() == "ACAD";
    if (!inAcad || g.code != 1070 || k + 1 >= view.n) continue;
    const long code = view.Int(&g, 0);
    const TGroup& v = view.g[k + 1];
    if (v.code != 1040 && v.code != 1070 && v.code != 1005) continue;
    // Steps over the value, which may itself be a 1070 group: in the pair 73, 0 the 0 must not be
    // read as the next code.
    ++k;
    double real = 0;
    // A value that does not parse leaves the style's own value in place. The integer is clamped
    // before the cast, because casting a double that does not fit an int is undefined.
    const bool number = v.code != 1005 && ParseReal(v.Value(), real);
    const int integer = number ? static_cast<int>(std::clamp(real, -32768.0, 32767.0)) : 0;
    switch (code) {
      case 40:
        if (number) style.scale = real;
        break;
      case 42:
        if (number) style.exo = real;
        break;
      case 43:
        if (number) style.dli = real;
        break;
      case 44:
        if (number) style.exe = real;
        break;
      case 46:
        if (number) style.dle = real;
        break;
      case 47:
        if (number) style.tp = real;
        break;
      case 48:
        if (number) style.tm = real;
        break;
      case 140:
        if (number) style.txt = real;
        break;
      case 71:
        if (number) style.tol = integer;
        break;
      case 72:
        if (number) style.lim = integer;
        break;
      case 73:
        if (number) style.tih = integer;
        break;
      case 74:
        if (number) style.toh = integer;
        break;
      case 75:
        if (number) style.se1 = integer;
        break;
      case 76:
        if (number) style.se2 = integer;
        break;
      case 77:
        if (number) style.tad = integer;
        break;
      case 176:
        if (number) style.clrd = integer;
        break;
      case 178:
        if (number) style.clrt = integer;
        break;
      case 340:
        if (v.code == 1005) style.textStyle = v.Value();
        break;
      default:
        break;
    }
  }
  std::string_view textStyle;
  // The style refers to its text style by handle, while FontOfStyle wants a name. An empty handle
  // is not compared, so it cannot match a style that has none.
  for (const TStyle& s : styles_)
    if (!style.textStyle.empty() && SameName(s.handle, style.textStyle)) textStyle = s.name;
  b.Field(at + at::kDimensionStyle, kTextSize, Text(FontOfStyle(textStyle), kTextSize - 1));
  const auto dimPoint = [&](std::size_t field, int code) {
    double p[3];
    view.Point(code, p);
    if (top)
      b.Place(at + field, p);
    else
      b.Vector(at + field, p, factor_);
  };
  dimPoint(at::kDimPoint1, 13);
  dimPoint(at::kDimPoint2, 14);
  dimPoint(at::kDimPoint3, 10);
  dimPoint(at::kDimTextPoint, 11);
  // A scale of 0 or less counts as 1. It multiplies the sizes but not the tolerances, which are
  // measured values: text of 0.18 at scale 10 goes out as 1.8, a tolerance of 0.1 stays 0.1.
  const double scale = style.scale > 0 ? style.scale : 1.0;
  b.Length(at + at::kDimExo, style.exo * scale);
  b.Length(at + at::kDimExe, style.exe * scale);
  b.Length(at + at::kDimDli, style.dli * scale);
  b.Length(at + at::kDimTextHeight, style.txt * scale);
  b.F32(at + at::kDimTolPlus, style.tp);
  b.F32(at + at::kDimTolMinus, style.tm);
  b.F32(at + at::kDimAngle, Angle(view, 50));
  b.Length(at + at::kDimOvershoot, style.dle * scale);
  b.F32(at + at::kDimTextAngle, Angle(view, 53));
  b.I16(at + at::kDimTextColour, style.clrt);
  b.I16(at + at::kDimTickColour, style.clrd);
  // One byte per switch, 1 for a value other than 0. So tad, which can hold larger numbers, is
  // reduced to on or off.
  const auto byte = [&](std::size_t field, int value) { b.bytes[at + field] = static_cast<std::uint8_t>(value != 0); };
  byte(at::kDimTih, style.tih);
  byte(at::kDimToh, style.toh);
  byte(at::kDimSe1, style.se1);
  byte(at::kDimSe2, style.se2);
  byte(at::kDimTad, style.tad);
  byte(at::kDimLim, style.lim);
  byte(at::kDimTol, style.tol);
  AppendBlock(b, at, at::kDimensionEntities, FindBlock(view.Str(2)), depth, path);
  return true;
}

// Collects the vertices with their offsets first and then writes two lists from them: the segments
// between neighbouring vertices, and the element points at the vertices.
bool TDxfFile::MLine(TBuilder& b, std::size_t at, const TView& view) {
  TMLineStyle style;
  // The handle is tried before the name. Its key begins with "#", which keeps handles and names
  // apart in the one map.
  if (const auto found = mlineStyles_.find("#" + std::string(view.Str(340))); found != mlineStyles_.end())
    style = found->second;
  else if (const auto named = mlineStyles_.find(Upper(view.Str(2))); named != mlineStyles_.end())
    style = named->second;
  const long flags = view.Int(71, 0);
  int styleFlags = style.flags & (2 | 16 | 32 | 64 | 256 | 512 | 1024);
  // The entity can switch off its style's caps, 4 at the start and 8 at the end: style flags 272
  // (16 and 256) with entity flags 5 leave 256.
  if (flags & 4) styleFlags &= ~(16 | 32 | 64);
  if (flags & 8) styleFlags &= ~(256 | 512 | 1024);
  b.I16(at + at::kMLineStyle, styleFlags);
  b.I16(at + at::kMLineClosed, (flags & 2) ? 1 : 0);
  // Vertex by vertex: the vertex (11), its direction (12) and miter (13), then per element its
  // parameters (74 and 41s), the first being the distance along the miter.
  struct TVertex {
    double p[3] = {0, 0, 0};
    double miter[3] = {0, 0, 0};
    std::vector<double> offsets;
  };
  std::vector<TVertex> vertices;
  bool newElement = false;
  for (std::size_t k = 1; k < view.n; ++k) {
    const int code = view.g[k].code;
    if (code == 11) {
      if (vertices.size() >= 32767) break;
      vertices.emplace_back();
      double* p = vertices.back().p;
      p[0] = view.Real(&view.g[k], 0);
      if (k + 1 < view.n && view.g[k + 1].code == 21) p[1] = view.Real(&view.g[k + 1], 0);
      if (k + 2 < view.n && view.g[k + 2].code == 31) p[2] = view.Real(&view.g[k + 2], 0);
    } else if (code == 13 && !vertices.empty()) {
      double* m = vertices.back().miter;
      m[0] = view.Real(&view.g[k], 0);
      if (k + 1 < view.n && view.g[k + 1].code == 23) m[1] = view.Real(&view.g[k + 1], 0);
      if (k + 2 < view.n && view.g[k + 2].code == 33) m[2] = view.Real(&view.g[k + 2], 0);
    } else if (code == 74 && !vertices.empty()) {
      // Each 74 begins the next element of the current vertex, with offset 0 until its 41 arrives.
      if (vertices.back().offsets.size() < 64) vertices.back().offsets.push_back(0);
      newElement = true;
    } else if (code == 41 && newElement && !vertices.empty() && !vertices.back().offsets.empty()) {
      vertices.back().offsets.back() = view.Real(&view.g[k], 0);
      newElement = false;
    }
  }
  // Vertices may carry different numbers of offsets. The largest number counts, and an element
  // missing at a vertex runs through the vertex itself.
  std::size_t elements = 0;
  for (const TVertex& v : vertices) elements = std::max(elements, v.offsets.size());
  b.I16(at + at::kMLineElements, static_cast<long>(elements));
  b.I16(at + at::kMLineVertices, static_cast<long>(vertices.size()));
  const auto colour = [&](std::size_t e) { return e < style.colours.size() ? style.colours[e] : 256; };
  const auto elementPoint = [&](const TVertex& v, std::size_t e, double out[3]) {
    const double offset = e < v.offsets.size() ? v.offsets[e] : 0.0;
    // Vertex (10, 0, 0) with miter (0, 1, 0) and offset -0.5 gives (10, -0.5, 0).
    for (int axis = 0; axis < 3; ++axis) out[axis] = v.p[axis] + v.miter[axis] * offset;
  };
  TBuilder::TChain segments{at, at + at::kMLineSegments};
  // Element by element, with one segment fewer than there are vertices: 3 vertices and 2 elements
  // give 4 segments. A closed line gets no closing segment here, just its flag. Writing v + 1 <
  // size keeps an empty list from wrapping below 0.
  for (std::size_t e = 0; e < elements; ++e)
    for (std::size_t v = 0; v + 1 < vertices.size(); ++v) {
      const std::size_t node = b.Node(segments, sizeof(TDxfSegmentNode), 26);
      if (node == kNone) return false;
      double p[3];
      elementPoint(vertices[v], e, p);
      b.Place(node, p);
      elementPoint(vertices[v + 1], e, p);
      b.Place(node + 12, p);
      b.I16(node + 24, colour(e));
    }
  TBuilder::TChain points{at, at + at::kMLinePoints};
  // The other way round from the segments: the elements of one vertex stand together, so 3
  // vertices and 2 elements give 6 points.
  for (const TVertex& v : vertices)
    for (std::size_t e = 0; e < elements; ++e) {
      const std::size_t node = b.Node(points, sizeof(TDxfElementPoint), 14);
      if (node == kNone) return false;
      double p[3];
      elementPoint(v, e, p);
      b.Place(node, p);
      b.I16(node + 12, colour(e));
    }
  return true;
}

// Depends on lastPolyline_, so it must be called before NextEntity moves on to another entity.
// Builds the hatches without their paths, as the polyline is their boundary.
TDxfEntityNode* TDxfFile::BoundHatches() {
  const auto found = boundHatches_.find(lastPolyline_);
  if (lastPolyline_ == static_cast<std::size_t>(-1) || found == boundHatches_.end()) return nullptr;
  TBuilder b(*this, true);
  TBuilder::TChain chain{0, 0};
  // The list is one block of nodes, each next counted from the block's start.
  for (std::size_t index : found->second) {
    const TSpan& span = entities_[index].span;
    bool bad = false;
    const TView view{&groups_[span.begin], span.end - span.begin, &bad};
    const std::size_t mark = b.bytes.size();
    // Appended without b.Node, so that nothing links to the node until its hatch has proved good;
    // a dropped one is then undone by shortening the buffer.
    const std::size_t node = b.Append(sizeof(TDxfEntityNode));
    if (node == kNone) break;
    b.bad = false;
    CommonPart(b, node + 4, view, kHatch);
    Hatch(b, node + 4, view, false);
    if (b.bad || bad) {
      b.bytes.resize(mark);
      continue;
    }
    // Links from the last good node: when the second of three hatches is dropped, the first one
    // points to the third.
    if (chain.any) b.U32(chain.lastNext, static_cast<std::uint32_t>(node));
    chain.lastNext = node;
    chain.any = true;
  }
  return Keep<TDxfEntityNode>(b.bytes);
}

}  // namespace kv::dxf
