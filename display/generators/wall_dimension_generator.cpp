// The set-up of a wall dimension's drawing, its part emitters, delimiters, extension and base
// lines, length texts with the fit rule, and the inner and outer rows.
#include "display/generators/wall_dimension_generator.h"

#include <cmath>
#include <cstring>
#include <string_view>

#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/view_state.h"
#include "database/ports/display.h"
#include "database/records/child_records.h"
#include "database/records/entity_init.h"
#include "database/records/text_records.h"
#include "database/store/record_store.h"
#include "database/undo/entity_journal.h"
#include "display/devices/gdt_device.h"
#include "display/generators/dimension_generators.h"
#include "display/generators/emitters.h"
#include "display/generators/wall_dimension_parts.h"
#include "display/pipeline/redraw.h"
#include "display/pipeline/vectorise.h"
#include "display/ports/annotation.h"
#include "display/ports/exchange.h"
#include "geometry/constants.h"
#include "geometry/single.h"

namespace kv {

namespace {

constexpr double kHalfTurn = Pi;

// A setting of the drawing changed for the time of a scope.
class TSavedUnitSystem {
 public:
  // The old system is saved whether or not the view switches units, so the destructor can restore
  // it without a condition.
  TSavedUnitSystem() : saved_(DrawingSettings().LengthUnitSystem()) {
    if (ViewState().WallDimUnitSwitch()) DrawingSettings().SetLengthUnitSystem(ViewState().WallDimUnitSystem());
  }
  ~TSavedUnitSystem() { DrawingSettings().SetLengthUnitSystem(saved_); }
  TSavedUnitSystem(const TSavedUnitSystem&) = delete;
  TSavedUnitSystem& operator=(const TSavedUnitSystem&) = delete;

 private:
  std::int16_t saved_;
};

// All of a wall dimension's output lies between one begin and one end of drawing on the device.
class TDeviceDrawing {
 public:
  // The device pointer is kept so that EndDraw reaches the same device that got BeginDraw, even if
  // the current device changes in between. Without a device both calls are left out.
  TDeviceDrawing() : device_(CurrentGraphicsDevice()) {
    if (device_) device_->BeginDraw();
  }
  ~TDeviceDrawing() {
    if (device_) device_->EndDraw();
  }
  TDeviceDrawing(const TDeviceDrawing&) = delete;
  TDeviceDrawing& operator=(const TDeviceDrawing&) = delete;

 private:
  TGdtDevice* device_;
};

// Sets the drawing's text part angle for a scope. Text holds one from before its record is
// initialised until the part has been emitted, so all of those steps run under the angle of that
// text.
class TSavedTextAngle {
 public:
  explicit TSavedTextAngle(float angle) : saved_(DrawingSettings().Real(kTextPartAngleAt)) {
    DrawingSettings().SetReal(kTextPartAngleAt, angle);
  }
  ~TSavedTextAngle() { DrawingSettings().SetReal(kTextPartAngleAt, saved_); }
  TSavedTextAngle(const TSavedTextAngle&) = delete;
  TSavedTextAngle& operator=(const TSavedTextAngle&) = delete;

 private:
  float saved_;
};

}  // namespace

TWallDimDrawer::TWallDimDrawer(TDisplayContext& ctx, const TEntityRecord& dim, std::int16_t mode,
                               TMarkerCallback marker, TSegmentCallback segment, const TMat4& matrix)
    : ctx_(ctx), dim_(dim), mode_(mode), marker_(marker), segment_(segment), matrix_(matrix) {}

// Fills the target, style, layout and font before any row, because the emitters read them from the
// members. Rows come in the order inner, parts, outer. The marker stands in when the dimension
// cannot be laid out or when no row is drawn.
void TWallDimDrawer::Run() {
  const TSavedUnitSystem units;
  const TDeviceDrawing drawing;
  target_ = DrawingSettings().Short(kDimensionTargetAt);
  style_ = CurrentEntityStyle();
  style_.linetype = 1;
  style_.width = 1;
  style_.attr = 0;
  // Line works the overshoot into the end points itself, so the style carries none.
  style_.ovrshut = 0;
  layout_ = WallDimLayout(dim_, ctx_.plotTarget != 0);
  if (!layout_.laidOut) {
    Marker();
    return;
  }
  font_ = WallDimFont(dim_);
  // A sink can take whole segments instead of lines, but only for a straight layout. Base lines,
  // extensions and delimiters are then skipped, and SegmentText and OuterRow report through
  // TakeSegment.
  segmentsTaken_ = sink_ != nullptr && layout_.straight && sink_->TakesSegments();
  bool drawn = false;
  if (WallDimRowDrawn(dim_, layout_, dim_.InnerType, layout_.inner)) {
    InnerRow();
    drawn = true;
  }
  if (WallDimRowDrawn(dim_, layout_, dim_.PartsType, layout_.parts)) {
    PartsRow();
    drawn = true;
  }
  if (WallDimRowDrawn(dim_, layout_, dim_.OuterType, layout_.outer)) {
    OuterRow();
    drawn = true;
  }
  if (!drawn) Marker();
}

// A full circle at the dimension's bound point, as large as a circle delimiter: a text height of
// 10 and a DelimSize of 0.5 give a radius of 2.5. A sink may decline it.
void TWallDimDrawer::Marker() {
  if (sink_ != nullptr && !sink_->TakesMarker()) return;
  const double radius = double{layout_.height} * dim_.DelimSize / 2;
  Arc(TVec3{dim_.Bound.vecx, dim_.Bound.vecy, dim_.Bound.base}, dim_.DelimColor, 0, 2 * kHalfTurn, radius);
}

// Line, Arc and Text all end here. A sink comes before the target setting, so with one set nothing
// is stored, exported or vectorised by this method. A text reaches the sink twice, first with its
// owner and then as an ordinary part.
void TWallDimDrawer::EmitPart(TEntityRecord& part) {
  if (sink_ != nullptr) {
    if (part.type == TEntityType::chars) sink_->Text(owner_, part);
    sink_->Part(part);
    return;
  }
  switch (target_) {
    case kDimensionPartsAdded:
    case kDimensionPartsAddedWithoutTexts: {
      TEntityStyle style;
      SaveEntityStyle(style, part);
      // A part that could not be added gets no journal entry and is not drawn, so undo never
      // refers to an entity that was not stored.
      if (!AddEntity(part, style, DrawingSettings().CurrentLayer())) return;
      JournalEntityCreated(part);
      // Text gave the part the dimension's own attribute chain, where the Windows font is kept, so
      // the font is copied for the entity now stored.
      if (part.type == TEntityType::chars && part.WinFontNum != 0) TextFontPort().CopyWindowsFont(dim_, part);
      DrawEntity(part, mode_, true);
      return;
    }
    case kDimensionPartsExported:
      if (part.type == TEntityType::chars && part.WinFontNum != 0) {
        // The length is bounded by the size of the array, so a face name that fills it without a
        // terminating zero is not read past its end.
        ExportWriterPort().ExportTextWithFace(
            part, std::string_view(font_.logFont.faceName, strnlen(font_.logFont.faceName, sizeof font_.logFont.faceName)));
      } else {
        ExportWriterPort().ExportEntityRecord(part);
      }
      return;
    default: {
      if (!ctx_.drawingFlagD) return;
      // A Windows font text carries the dimension's attribute chain; with attribute texts switched
      // off for this call, those attributes are not drawn again with each length text.
      const TContextByteOverride noAttributeTexts(ctx_.attributeTexts, 0);
      VectoriseEntity(ctx_, part, mode_, marker_, segment_, matrix_, mode_ == 0);
      return;
    }
  }
}

void TWallDimDrawer::Line(const TVec3& p, const TVec3& q, std::int16_t colour, double overshoot) {
  TEntityRecord part;
  InitEntityRecordIn(RecordStoreOf(dim_), part, TEntityType::line);
  ApplyEntityStyle(style_, part);
  part.color = colour;
  part.pt1 = p;
  part.pt2 = q;
  // Both ends move outwards along the line: (0, 0) to (100, 0) with an overshoot of 5 becomes (-5,
  // 0) to (105, 0).
  if (overshoot != 0) {
    const double a = WallDimAngle(p, q);
    part.pt1 = WallDimPolar(p, -overshoot, a);
    part.pt2 = WallDimPolar(q, overshoot, a);
  }
  // Set last, so that the heights of the points passed in or computed above do not matter.
  part.pt1.z = part.pt2.z = layout_.axis.base;
  EmitPart(part);
}

void TWallDimDrawer::Arc(const TVec3& centre, std::int16_t colour, double start, double end, double radius) {
  TEntityRecord part;
  InitEntityRecordIn(RecordStoreOf(dim_), part, TEntityType::arc);
  part.color = colour;
  part.Center = TVec3{centre.x, centre.y, dim_.Bound.base};
  // The sign is dropped because BaseLine can pass a negative radius for an axis whose dis is
  // negative.
  part.Radius = Single(std::fabs(radius));
  part.Startang = Single(start);
  part.Endang = Single(end);
  part.base = part.hite = dim_.Bound.base;
  EmitPart(part);
}

void TWallDimDrawer::Text(const TShortString& text, const TVec3& at, std::int16_t colour, double angle) {
  const TSavedTextAngle savedAngle(Single(angle));
  TEntityRecord part;
  InitEntityRecordIn(RecordStoreOf(dim_), part, TEntityType::chars);
  part.color = colour;
  part.txt = text;
  part.start = TVec3{at.x, at.y, dim_.Bound.base};
  part.base = part.hite = dim_.Bound.base;
  part.txtsiz = layout_.height;
  part.ang = Single(angle);
  // std::lround has no defined result for NaN or infinity, so a weight that is not finite counts
  // as 0.
  part.width = static_cast<std::int16_t>(std::lround(std::isfinite(dim_.TextWeight) ? dim_.TextWeight : 0.0f));
  part.slant = dim_.TextSlant;
  part.aspect = layout_.ratio;
  part.font = font_.name;
  part.fontNum = font_.number;
  if (font_.windows) {
    // The text reads its Windows font where the wall dimension keeps it.
    part.WinFontNum = 1;
    part.attrHead = dim_.attrHead;
    part.attrTail = dim_.attrTail;
  }
  // Comes after text, size, aspect and font are set, since the width depends on them.
  UpdateTextWidth(part);
  EmitPart(part);
}

void TWallDimDrawer::TextAt(const TWallDimTextPlace& place, std::int16_t colour) {
  if (place.shown) Text(place.text, place.start, colour, place.angle);
}

// Describes the text that is emitted next, so it must be called before TextAt. The serial grows
// with each call and tells texts apart that share a slot and chain.
void TWallDimDrawer::Owner(std::int16_t slot, std::int16_t chain, TEntityAddress point, const TVec3& anchor,
                           double baseAngle) {
  owner_.slot = slot;
  owner_.chain = chain;
  owner_.point = point;
  owner_.anchor = anchor;
  owner_.baseAngle = Single(baseAngle);
  ++owner_.serial;
}

// The vector (dx, dy) runs along the row with length l, and (-dy, dx) is its perpendicular. The
// low two bits of DelimType choose the shape; a value without a case draws nothing.
void TWallDimDrawer::Delimiter(const TVec3& p, bool end, double angle) {
  const double l = double{layout_.height} * dim_.DelimSize;
  const double dx = l * std::cos(angle), dy = l * std::sin(angle);
  const auto at = [&p](double x, double y) { return TVec3{Single(p.x + x), Single(p.y + y), p.z}; };
  switch (dim_.DelimType & 3) {
    case kWallDimArrows: {
      // The sign turns both strokes back into the segment. At angle 0 with l = 10 and ArrowFactor
      // 2, a start arrow runs from p to (10, 5) and (10, -5) relative to it, an end arrow to (-10,
      // 5) and (-10, -5).
      const double k = (end ? -1.0 : 1.0) * dim_.ArrowFactor / 2;
      const double bx = dx * k, by = dy * k;
      Line(p, at(bx - dy / 2, by + dx / 2), dim_.DelimColor);
      Line(p, at(bx + dy / 2, by - dx / 2), dim_.DelimColor);
      return;
    }
    case kWallDimTicks:
      // The tick is centred on p at 45 degrees to the row: at angle 0 with l = 10 it runs from (5,
      // 5) to (-5, -5).
      Line(at((dx - dy) / 2, (dx + dy) / 2), at(-(dx - dy) / 2, -(dx + dy) / 2), dim_.DelimColor);
      return;
    case kWallDimCircles: Arc(p, dim_.DelimColor, 0, 2 * kHalfTurn, l / 2); return;
    default: return;
  }
}

// Exact comparison works because the inner and outer rows pass on the layout's own distance
// unchanged.
bool TWallDimDrawer::NearestRow(float distance) const {
  switch (layout_.nearest) {
    case kWallDimInnerNearest: return distance == layout_.inner;
    case kWallDimPartsNearest: return distance == layout_.parts;
    case kWallDimOuterOnly: return distance == layout_.outer;
    default: return false;
  }
}

// Draws from offset g to offset e1, both measured from the row point along the direction u, which
// leads from the wall to the row.
void TWallDimDrawer::Extension(float along, float distance) {
  if (segmentsTaken_) return;
  const TVec3 d = WallDimRowPoint(layout_, distance, along);
  const TVec3 f = WallDimFacePoint(layout_, along);
  double u;
  if (layout_.straight) {
    // A straight wall takes the direction from its normal; on a curve it changes with the station,
    // so it is taken from the face point to the row point.
    u = std::atan2(double{dim_.Normal.y}, double{dim_.Normal.x});
  } else {
    u = WallDimAngle(f, d);
  }
  // Negative offsets lie towards the wall. With the face 50 away, e1 = 3 and e2 = 5, the line runs
  // from -3 to 3. In the nearest row, ExtType 1 starts it at -5, and ExtType 2 at -45, which
  // leaves a gap of 5 at the face.
  double g = -double{layout_.e1};
  if (NearestRow(distance)) {
    if ((dim_.ExtType & 3) == 1) g = -double{layout_.e2};
    if ((dim_.ExtType & 3) == 2) g = double{layout_.e2} - WallDimDistance(f, d);
  }
  Line(WallDimPolar(d, g, u), WallDimPolar(d, layout_.e1, u), dim_.color);
}

void TWallDimDrawer::BaseLine(float distance) {
  if (segmentsTaken_) return;
  const TWallAxis& axis = layout_.axis;
  const double overshoot = double{dim_.Overshut} * layout_.size;
  if (layout_.straight) {
    Line(WallDimRowPoint(layout_, distance, axis.back), WallDimRowPoint(layout_, distance, axis.front), dim_.color,
         overshoot);
    return;
  }
  const double half = axis.width / 2.0;
  const double radius = double{distance} + axis.dis + ((dim_.Orientation & 1) ? -half : half);
  // The overshoot becomes an angle here. It is negative when distance plus dis is negative, which
  // makes the swapped arc below grow at both ends too.
  const double delta = overshoot / (double{distance} + axis.dis);
  const double back = double{axis.back} / axis.dis, front = double{axis.front} / axis.dis;
  // Dividing by a negative dis reverses the order of the angles: with dis = -200, stations 0 and
  // 314 become 0 and -1.57. The front then has to be the start of the arc.
  if (axis.dis > 0) {
    Arc(TVec3{axis.vecx, axis.vecy, axis.base}, dim_.color, back - delta, front + delta, radius);
  } else {
    Arc(TVec3{axis.vecx, axis.vecy, axis.base}, dim_.color, front + delta, back - delta, radius);
  }
}

// Places the text of the stretch from t0 to t and returns the width that the caller sets against
// the segment's length. Note the order of the parameters: the end t comes before the start t0,
// while TakeSegment has them the other way round.
float TWallDimDrawer::SegmentText(const TVec3& p, const TVec3& q, float distance, float t, float t0,
                                  const TWallDimSub& settings, int slot) {
  const TWallDimTextPlace place = WallDimSegmentText(dim_, layout_, font_, p, q, distance, t, t0,
                                                     settings.SlotFlags(slot), settings.SlotOffset(slot),
                                                     settings.SlotTurn(slot));
  if (segmentsTaken_) {
    TakeSegment(p, q, distance, t0, t, place, settings.SlotFlags(slot));
    return place.width;
  }
  if (!place.shown) return place.width;
  // The owner has to be in place before TextAt, because EmitPart hands it to the sink together
  // with the text.
  Owner(static_cast<std::int16_t>(slot), rowChain_, settings.Own(), place.anchor, place.baseAngle);
  TextAt(place, dim_.WidthColor);
  return place.countedWidth;
}

void TWallDimDrawer::TakeSegment(const TVec3& p, const TVec3& q, float distance, float t0, float t,
                                 const TWallDimTextPlace& place, std::int16_t flags) {
  TWallDimRowSegment segment;
  segment.p = p;
  segment.q = q;
  segment.t0 = t0;
  segment.t = t;
  segment.distance = distance;
  // The row sets this flag before its first segment, and it is cleared below once it has been
  // copied.
  segment.first = firstSegment_;
  segment.nearest = NearestRow(distance);
  segment.textShown = place.shown;
  // A text exactly as wide as the segment still fits.
  segment.textFits = !(double{place.width} > WallDimDistance(p, q));
  segment.byHand = (flags & kSlotByHand) != 0 && place.shown;
  segment.textStart = place.start;
  segment.textAngle = place.angle;
  segment.baseAngle = place.baseAngle;
  segment.middleLine = middleLine_;
  firstSegment_ = false;
  sink_->Segment(segment);
}

// Neighbouring segments share a tick or circle, so only the start is drawn here and the end is
// left to the next segment or to LastSegment. Arrows point into their own segment, so both are
// drawn at once.
void TWallDimDrawer::ChainedDelimiters(const TVec3& p, const TVec3& q, float w, float distance, float t0, float t) {
  if (segmentsTaken_) return;
  const double length = WallDimDistance(p, q);
  // Equality counts as too tight: a fitWidth of 8 and a text of 20 need more than 28. Clearing
  // chained_ also keeps the next segment from drawing its start, so a tight segment has no tick or
  // circle at either end.
  if (double{layout_.fitWidth} + w >= length && (dim_.DelimType & kWallDimDelimitersAlways) == 0) {
    chained_ = false;
    return;
  }
  if ((dim_.DelimType & 3) == kWallDimArrows) {
    Delimiter(p, false, WallDimRowAngle(layout_, distance, t0));
    Delimiter(q, true, WallDimRowAngle(layout_, distance, t));
  } else if (chained_) {
    Delimiter(p, false, WallDimRowAngle(layout_, distance, t0));
  }
  chained_ = true;
}

// Closes a row with the stretch from the last edge to the front of the axis, using slot 5 of the
// given settings.
void TWallDimDrawer::LastSegment(TVec3 p, float t0, float distance, const TWallDimSub& settings,
                                 bool extensionAtStart) {
  const float front = layout_.axis.front;
  const bool arrows = (dim_.DelimType & 3) == kWallDimArrows;
  if (t0 != front) {
    const TVec3 q = WallDimRowPoint(layout_, distance, front);
    const float w = SegmentText(p, q, distance, front, t0, settings, 5);
    if (segmentsTaken_) return;
    const double length = WallDimDistance(p, q);
    // The opposite of the test in ChainedDelimiters, with the extra condition that the segment has
    // a length.
    if (length > 0 && (double{layout_.fitWidth} + w < length || (dim_.DelimType & kWallDimDelimitersAlways) != 0)) {
      if (chained_ || arrows) Delimiter(p, false, WallDimRowAngle(layout_, distance, t0));
      Delimiter(q, true, WallDimRowAngle(layout_, distance, front));
    }
    if (extensionAtStart) Extension(t0, distance);
    Extension(front, distance);
    return;
  }
  if (segmentsTaken_) return;
  // The row already ended at the front, so only the pending shared delimiter is missing; an arrow
  // there was drawn with the segment before.
  if (!arrows && chained_) Delimiter(p, false, WallDimRowAngle(layout_, distance, front));
  if (extensionAtStart) Extension(t0, distance);
}

// Walks the inner chain and draws a segment up to each new edge. With the axis from 0 to 100 and
// one point from 30 to 50 before the closing record, the segments are 0 to 30, 30 to 50 and, from
// LastSegment, 50 to 100.
void TWallDimDrawer::InnerRow() {
  const float d = layout_.inner;
  TVec3 p = WallDimRowPoint(layout_, d, layout_.axis.back);
  BaseLine(d);
  // Starts as true so that the first segment draws the delimiter at the back of the axis.
  chained_ = true;
  firstSegment_ = true;
  rowChain_ = 1;
  float t0 = layout_.axis.back;
  TWallDimSub last;
  // Initialised here so that LastSegment has settings to work with even if the chain is empty.
  InitWallDimSub(last);
  TRecordStore& store = RecordStoreOf(dim_);
  const std::int32_t limit = StoreWalkLimit(store);
  TEntityAddress at = InnerChainHead(dim_);
  // The limit ends the walk if the links form a loop.
  for (std::int32_t i = 0; i < limit && !IsNilAddress(at); ++i) {
    TWallDimSub point;
    InitWallDimSub(point);
    if (!ReadWallDimSubIn(point, at, store)) {
      // The walk stops, but the row is still closed with the settings of the last record that
      // could be read.
      ReportStoreError(kWallDimInnerReadError);
      break;
    }
    last = point;
    // The record without a successor adds no edges; its settings serve the closing segment, which
    // is why last is assigned before this test.
    if (IsNilAddress(point.Next())) break;
    at = point.Next();
    // Slot 5 belongs to the stretch before the point and slot 1 to the point itself.
    for (const auto& [edge, slot] : {std::pair{point.StartPos(), 5}, std::pair{point.EndPos(), 1}}) {
      // Edges that coincide would give a segment of no length, so they are passed over and t0
      // stays.
      if (t0 == edge) continue;
      const TVec3 q = WallDimRowPoint(layout_, d, edge);
      const float w = SegmentText(p, q, d, edge, t0, point, slot);
      ChainedDelimiters(p, q, w, d, t0, edge);
      // Only the start of each segment gets an extension line; LastSegment adds those at the final
      // edge and at the front.
      Extension(t0, d);
      p = q;
      t0 = edge;
    }
  }
  LastSegment(p, t0, d, last, true);
}

// One segment over the whole axis, with the text settings taken from the dimension record itself
// rather than from a chain.
void TWallDimDrawer::OuterRow() {
  const TWallAxis& axis = layout_.axis;
  if (axis.back == axis.front) return;
  const float d = layout_.outer;
  const TVec3 p = WallDimRowPoint(layout_, d, axis.back);
  const TVec3 q = WallDimRowPoint(layout_, d, axis.front);
  BaseLine(d);
  const TWallDimTextPlace place = WallDimSegmentText(dim_, layout_, font_, p, q, d, axis.front, axis.back,
                                                     dim_.ManText, dim_.ManPos, dim_.ManAngle);
  if (segmentsTaken_) {
    firstSegment_ = true;
    TakeSegment(p, q, d, axis.back, axis.front, place, dim_.ManText);
    return;
  }
  float w = place.width;
  if (place.shown) {
    // Chain 0 and an empty address mark a text that belongs to no chain point.
    Owner(1, 0, TEntityAddress{}, place.anchor, place.baseAngle);
    TextAt(place, dim_.WidthColor);
    w = place.countedWidth;
  }
  if (double{layout_.fitWidth} + w < WallDimDistance(p, q) || (dim_.DelimType & kWallDimDelimitersAlways) != 0) {
    Delimiter(p, false, WallDimRowAngle(layout_, d, axis.back));
    Delimiter(q, true, WallDimRowAngle(layout_, d, axis.front));
  }
  Extension(axis.back, d);
  Extension(axis.front, d);
}

void VectoriseWallDimension(TDisplayContext& ctx, const TEntityRecord& entity, std::int16_t mode,
                            TMarkerCallback marker, TSegmentCallback segment, const TMat4& matrix) {
  TWallDimDrawer(ctx, entity, mode, marker, segment, matrix).Run();
}

// Runs the same drawing code with a sink in place of a view. The null callbacks are not reached,
// because EmitPart returns once it has served the sink. The sink must be set before Run, which
// reads it to decide whether whole segments are taken.
void WalkWallDimension(const TEntityRecord& dim, TWallDimSink& sink) {
  TDisplayContext ctx;
  TWallDimDrawer drawer(ctx, dim, kDrawDraw, nullptr, nullptr, IdentityMatrix);
  drawer.SetSink(&sink);
  drawer.Run();
}

void RegisterWallDimensionGenerator() { RegisterDrawGenerator(TEntityType::wallDim, VectoriseWallDimension); }

}  // namespace kv
