/*
 * Computes axis-aligned boxes for single entities, for the entities a filter selects, for layers
 * and for the whole drawing. EntityExtents picks the method by type: direct formulas, the corner
 * frames of texts and dimensions, the stored boxes of symbols and reference drawings, or the
 * points the vectoriser reports. Boxes of entities are merged into layer boxes, which are written
 * back to the layer records. The box of the drawing is merged from those stored layer boxes, so it
 * is only as current as they are unless a recompute is asked for.
 */
#include "database/access/extents.h"

#include <algorithm>
#include <cmath>

#include "database/access/entity_filter.h"
#include "database/drawing/drawing_state.h"
#include "database/layers/layers.h"
#include "database/ports/annotation.h"
#include "database/ports/display.h"
#include "database/ports/render.h"
#include "database/records/attributes.h"
#include "database/records/entity_io.h"
#include "database/records/text_records.h"
#include "database/store/record_store.h"
#include "database/symbols/symbol_defs.h"
#include "foundation/text/text_builders.h"
#include "geometry/angles.h"
#include "geometry/constants.h"
#include "geometry/lines.h"
#include "geometry/matrices.h"
#include "geometry/polygon_orientation.h"
#include "geometry/single.h"

namespace kv {
namespace {

// Addresses inside a record, such as defAddr and attrHead, are looked up in the store the record
// names; a record without one belongs to the drawing's store.
TRecordStore& StoreOfRecord(const TEntityRecord& record) { return record.store ? *record.store : DrawingStore(); }

// Base and height may come in either order: 5 and 2 give z from 2 to 5.
void SetZRange(float a, float b, TVec3& min, TVec3& max) {
  min.z = std::min(a, b);
  max.z = std::max(a, b);
}

// The box of points, the first setting it.
class TBoxBuilder {
 public:
  void Add(const TVec3& p) {
    // The first point replaces the zero box instead of widening it; otherwise the origin would
    // belong to every result.
    if (empty_) {
      min_ = max_ = p;
      empty_ = false;
      return;
    }
    MinVec(p, min_);
    MaxVec(p, max_);
  }
  // Zero while nothing was added.
  void Take(TVec3& min, TVec3& max) const {
    min = min_;
    max = max_;
  }

 private:
  bool empty_ = true;
  TVec3 min_{}, max_{};
};

// The eight corners of the box carried by the matrix, boxed again.
void TransformedBox(const TVec3& lo, const TVec3& hi, const TMat4& m, TVec3& min, TVec3& max) {
  TBoxBuilder box;
  for (int i = 0; i < 8; ++i) {
    // The three low bits of i choose between lo and hi for x, y and z: i = 5 gives hi.x, lo.y,
    // hi.z. All eight corners are needed, because after a rotation a different one can be the
    // outermost.
    const TVec3 corner{(i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z};
    box.Add(TransformPoint(corner, m));
  }
  box.Take(min, max);
}

// The fallback for an insert without a usable box: a box of no size at the place where the matrix
// puts the origin.
void TransformedOrigin(const TMat4& m, TVec3& min, TVec3& max) { min = max = TransformPoint(ZeroVec, m); }

// An entity for which the vectoriser reports no point gets a zero box.
void VectorisedExtents(const TEntityRecord& record, TVec3& min, TVec3& max) {
  TDisplayContext context;
  VectoriserPort().InitDisplayContext(context, TDisplayContextKind::bounds);
  TBoxBuilder box;
  VectoriserPort().ProbeEntity(context, record,
                               [&box](const TVec3& p, const TMat4& m) { box.Add(TransformPoint(p, m)); });
  box.Take(min, max);
}

TVec3 Along(const TVec3& p, const TVec3& d, float length) {
  return {Single(p.x + double{length} * d.x), Single(p.y + double{length} * d.y), p.z};
}

}  // namespace

// ---- One entity --------------------------------------------------------------------------------

void ArcExtents(const TVec3& centre, TVec3& min, TVec3& max, float endAngle, float startAngle, float radius) {
  // The end angle comes before the start angle in the parameter list, so callers must mind the
  // order. The box of the two end points is widened by each axis extreme the sweep passes. Centre
  // (0, 0), radius 10, from 45 to 135 degrees: the ends give x from -7.07 to 7.07 and y = 7.07,
  // and passing 90 degrees raises max.y to 10.
  TVec3 start, end;
  // Starting from the centre gives both ends its z, since AddPolar is handed only x and y to fill.
  start = end = centre;
  AddPolar(centre, radius, startAngle, start.x, start.y);
  AddPolar(centre, radius, endAngle, end.x, end.y);
  min = max = start;
  MinVec(end, min);
  MaxVec(end, max);
  if (AngleInSweep(0, startAngle, endAngle)) max.x = std::max(max.x, Single(double{centre.x} + radius));
  if (AngleInSweep(HalfPi, startAngle, endAngle)) max.y = std::max(max.y, Single(double{centre.y} + radius));
  if (AngleInSweep(Pi, startAngle, endAngle)) min.x = std::min(min.x, Single(double{centre.x} - radius));
  if (AngleInSweep(ThreeHalfPi, startAngle, endAngle)) min.y = std::min(min.y, Single(double{centre.y} - radius));
}

void SymbolInsertExtents(const TEntityRecord& record, TVec3& min, TVec3& max) {
  TSymbolDefRecord definition;
  if (!ReadSymbolDefIn(StoreOfRecord(record), definition, record.defAddr)) {
    TransformedOrigin(record.modmat, min, max);
    return;
  }
  // The box stored with the definition is used, without a walk over its entities. Boxing the
  // turned box again can make the result larger than what is drawn.
  TransformedBox(definition.min, definition.max, record.modmat, min, max);
}

void ReferenceDrawingExtents(const TEntityRecord& record, TVec3& min, TVec3& max) {
  TRecordStore& store = StoreOfRecord(record);
  TAttributeRecord lo, hi;
  // A box with one corner only is no box: the drawing counts as having none.
  if (!FindAttributeIn(store, record.attrHead, kReferenceMinAttribute, lo) || lo.typ != kAttrPoint ||
      !FindAttributeIn(store, record.attrHead, kReferenceMaxAttribute, hi) || hi.typ != kAttrPoint) {
    TransformedOrigin(record.modmat, min, max);
    return;
  }
  TransformedBox(lo.Pnt, hi.Pnt, record.modmat, min, max);
}

void EntityExtents(const TEntityRecord& record, TVec3& min, TVec3& max) {
  // Set before the range check, so an unknown type yields a zero box and not whatever the caller
  // had in min and max.
  min = max = ZeroVec;
  const int type = static_cast<int>(record.type);
  if (type < 1 || type > kMaxEntityType) return;
  switch (record.type) {
    case TEntityType::line:
    case TEntityType::line3:
      min = max = record.pt1;
      MinVec(record.pt2, min);
      MaxVec(record.pt2, max);
      return;
    case TEntityType::circle: {
      // A negative radius counts by its size: centre 5 and radius -3 give 2 to 8.
      const double r = std::fabs(double{record.Radius});
      min = {Single(record.Center.x - r), Single(record.Center.y - r), 0};
      max = {Single(record.Center.x + r), Single(record.Center.y + r), 0};
      SetZRange(record.base, record.hite, min, max);
      return;
    }
    case TEntityType::arc:
      ArcExtents(record.Center, min, max, record.Endang, record.Startang, std::fabs(record.Radius));
      SetZRange(record.base, record.hite, min, max);
      return;
    case TEntityType::bezier:
    case TEntityType::bSpline: {
      // Such a curve stays within the hull of its control points, so their box contains it, though
      // it may be larger than the curve itself.
      min = max = record.control[0];
      // The stored count is capped at the size of the array, so a larger number cannot lead the
      // loop past its end.
      const int n = std::min<int>(record.num, kMaxControlPoints);
      for (int i = 1; i < n; ++i) {
        MinVec(record.control[i], min);
        MaxVec(record.control[i], max);
      }
      SetZRange(record.base, record.hite, min, max);
      return;
    }
    case TEntityType::pt:
      min = max = record.mrkpnt;
      return;
    case TEntityType::chars: {
      // A copy is needed because TextFrame writes the font number into the record it is given, and
      // this one is const.
      TEntityRecord text = record;
      TVec3 c[4];
      TextFrame(text, c[0], c[1], c[2], c[3]);
      min = max = c[0];
      for (int i = 1; i < 4; ++i) {
        MinVec(c[i], min);
        MaxVec(c[i], max);
      }
      SetZRange(record.base, record.hite, min, max);
      return;
    }
    case TEntityType::disTxt: {
      TCornerList points;
      DimensionFrame(record, points, false, false);
      min = max = points[0];
      // Only the first four points are filled when both flags are false. The others have zero x
      // and y and would pull the box to the origin.
      for (int i = 1; i < 4; ++i) {
        MinVec(points[i], min);
        MaxVec(points[i], max);
      }
      SetZRange(record.base, record.hite, min, max);
      return;
    }
    case TEntityType::symbol: SymbolInsertExtents(record, min, max); return;
    case TEntityType::xref: ReferenceDrawingExtents(record, min, max); return;
    case TEntityType::property: {
      TEntityRecord text;
      MakeTextFromRecord(record, text);
      // The property is boxed as the text made from it, by a second pass through this method.
      EntityExtents(text, min, max);
      return;
    }
    default: VectorisedExtents(record, min, max); return;
  }
}

void ExtentsAccumulator(const TEntityRecord& record, TExtentsAccumulator& accumulator) {
  TVec3 min, max;
  EntityExtents(record, min, max);
  if (accumulator.first) {
    accumulator.min = min;
    accumulator.max = max;
    accumulator.first = false;
    return;
  }
  MinVec(min, accumulator.min);
  MaxVec(max, accumulator.max);
}

// ---- Frames ------------------------------------------------------------------------------------

void TextFrame(TEntityRecord& record, TVec3& c1, TVec3& c2, TVec3& c3, TVec3& c4) {
  TLogFont font;
  // The font is read only when the record has a font number. If that number is zero or the
  // attribute cannot be read, a null font goes on to the corner calculation.
  const bool windows = record.WinFontNum != 0 && TextMeasurePort().ReadLogFontAttribute(record, font);
  TextFrameCorners(record, windows ? &font : nullptr, c1, c2, c3, c4);
}

void TextFrameCorners(TEntityRecord& record, const TLogFont* windowsFont, TVec3& c1, TVec3& c2, TVec3& c3,
                      TVec3& c4) {
  // The lookup shortens and lower-cases the name it is given; the record keeps its own.
  TShortString name = record.font;
  // Must precede the measuring, which takes the number just stored. The caller's record keeps that
  // number afterwards.
  record.fontNum = VectorFontPort().FindVectorFont(name);
  const double w = TextMeasurePort().MeasureTextWidth(record.txt, record.fontNum, windowsFont, record.aspect,
                                                      record.txtsiz);
  // The baseline follows ang, while the sides follow ang less the slant. With both zero, size 10
  // and width 50, a text starting at (0, 0) has the corners (0, 0), (50, 0), (50, 10), (0, 10). A
  // positive slant moves the upper two to the right.
  const double angle = record.ang, up = double{record.ang} - record.slant;
  const double ux = record.txtsiz * std::cos(up), uy = record.txtsiz * std::sin(up);
  c1 = record.start;
  c2 = {Single(c1.x + w * std::cos(angle)), Single(c1.y + w * std::sin(angle)), 0};
  c3 = {Single(c2.x - uy), Single(c2.y + ux), 0};
  c4 = {Single(c1.x - uy), Single(c1.y + ux), 0};
  c1.z = c2.z = c3.z = c4.z = record.base;
}

void ClearCornerList(TCornerList& points) {
  for (TVec3& p : points) p = ZeroVec;
}

// Points 0 and 1 are the measured points, 2 and 3 their projections on the dimension line; the
// midpoints and extension points follow only on request, and slots not asked for keep zero x and
// y.
void DimensionFrame(const TEntityRecord& record, TCornerList& points, bool withMidpoints, bool withExtensionPoints) {
  ClearCornerList(points);
  // Zero also serves the types the switch does not name, so their dimension line is horizontal.
  float angle = 0;
  switch (record.dmtype) {
    case 1: angle = HalfPi; break;
    case 2: angle = DirectionAngle(record.dmpt2, record.dmpt1); break;
    case 3: angle = record.dmang; break;
    default: break;
  }
  const TVec3 through = record.dmpt3;
  // The dimension line is given by dmpt3 and a second point 100 units further along the angle.
  TVec3 second = through;
  AddPolar(through, 100, angle, second.x, second.y);
  points[0] = {record.dmpt1.x, record.dmpt1.y, 0};
  points[1] = {record.dmpt2.x, record.dmpt2.y, 0};
  // For a vertical dimension with points (0, 0) and (0, 50) and dmpt3 at (20, 0), the projections
  // are (20, 0) and (20, 50).
  points[2] = ProjectPointOnSegmentCopy(through, second, points[0]);
  points[3] = ProjectPointOnSegmentCopy(through, second, points[1]);
  if (withMidpoints) {
    points[4] = MidPoint(points[0], points[1]);
    points[5] = MidPoint(points[2], points[3]);
  }
  if (withExtensionPoints) {
    // One direction, from the first measured point towards the dimension line, serves both sides.
    const TVec3 d = NormaliseVec({Single(double{points[2].x} - points[0].x), Single(double{points[2].y} - points[0].y), 0});
    // The offsets are crossed over: dmexo2 belongs to the first point and dmexo1 to the second.
    // Points 8 and 9 then run past the dimension line by dmexe.
    points[6] = Along(points[0], d, record.dmexo2);
    points[7] = Along(points[1], d, record.dmexo1);
    points[8] = Along(points[2], d, record.dmexe);
    points[9] = Along(points[3], d, record.dmexe);
  }
  // Comes last because it overwrites the z of every slot, whatever the steps above put there.
  for (TVec3& p : points) p.z = record.base;
}

// ---- Small helpers -----------------------------------------------------------------------------

float TextWidthOf(const TShortString& text, std::int16_t font, float height, float aspect) {
  std::int16_t widths[256];
  VectorFontPort().GetVectorFontWidths(font, widths);
  std::int16_t cellHeight = 0, blankWidth = 0;
  VectorFontPort().GetVectorFontMetrics(font, cellHeight, blankWidth);
  // The cell height is a divisor below, so a font that reports zero gives a width of zero.
  if (cellHeight == 0) return 0.0f;
  long sum = 0;
  // The cast keeps codes above 127 from becoming negative indexes where char is signed.
  for (int i = 0; i < text.len; ++i) sum += widths[static_cast<std::uint8_t>(text.ch[i])];
  // An aspect of practically zero counts as 1. The width is divided by it: widths adding up to 60,
  // height 5, cell height 20 and aspect 2 give 60 * 5 / 20 / 2 = 7.5.
  const double a = std::fabs(double{aspect}) > 1e-6 ? double{aspect} : 1.0;
  return Single(double(sum) * height / cellHeight / a);
}

// An empty text counts as blank too.
bool IsBlankShortString(const TShortString& text) {
  for (int i = 0; i < text.len; ++i) {
    if (text.ch[i] != ' ') return false;
  }
  return true;
}

// ---- Filters, layers, the drawing --------------------------------------------------------------

void GetEntityExtents(TEntityFilter& filter, TVec3& min, TVec3& max) {
  TRecordStore& store = filter.store ? *filter.store : DrawingStore();
  TExtentsAccumulator box;
  TEntityRecord record;
  // The walk ends at the first address that cannot be read. The next address is sought from the
  // record just read, so the loop body must leave that record unchanged.
  for (TEntityAddress a = FirstFilteredEntity(filter); ReadEntityFrom(record, a, store);
       a = NextFilteredEntity(record, filter)) {
    ExtentsAccumulator(record, box);
  }
  min = box.min;
  max = box.max;
}

void UpdateLayerExtents() {
  // The limit bounds the walk, so a chain of layers that leads back to itself still ends.
  const std::int32_t limit = StoreWalkLimit(DrawingStore());
  TEntityAddress at = DrawingState().firstLayer;
  for (std::int32_t i = 0; i < limit && !IsNilAddress(at); ++i) {
    TLayerRecord layer;
    if (!ReadLayer(at, layer)) break;
    TEntityFilter filter;
    InitEntityFilter(filter);
    SetFilterLayer(filter, layer.addr);
    // The box goes straight into the layer record, which has to be written back before the walk
    // moves on.
    GetEntityExtents(filter, layer.min, layer.max);
    WriteLayer(layer);
    at = layer.next;
  }
  SetGaugeHighlight(false);
}

void GetDrawingExtents(TVec3& min, TVec3& max, TVec3& centre, bool recompute) {
  // Must run before the loop, which reads the stored boxes and does not look at entities.
  if (recompute) UpdateLayerExtents();
  min = max = ZeroVec;
  bool first = true;
  const std::int32_t limit = StoreWalkLimit(DrawingStore());
  TEntityAddress at = DrawingState().firstLayer;
  for (std::int32_t i = 0; i < limit && !IsNilAddress(at); ++i) {
    TLayerRecord layer;
    if (!ReadLayer(at, layer)) break;
    // Advanced before the test below; otherwise a skipped layer would be read again until the
    // limit ran out.
    at = layer.next;
    // Hidden layers and layers without entities do not count towards the box of the drawing.
    if (!layer.Visible || layer.cnt <= 0) continue;
    if (first) {
      min = layer.min;
      max = layer.max;
      first = false;
    } else {
      MinVec(layer.min, min);
      MaxVec(layer.max, max);
    }
  }
  // If no layer contributed, first is still true here and tells the port that min and max hold no
  // box yet. The centre is taken afterwards, so that it takes the images into account.
  RasterImagePort().ExtendExtentsByImages(first, min, max);
  centre = MidPoint(min, max);
}

}  // namespace kv
