// The parts row of a wall dimension: its openings measured edge to edge or centre to centre with
// their width and height texts, their sill texts, and the recesses with their own width
// dimension, depth dimension and label.
#include "display/generators/wall_dimension_parts.h"

#include <algorithm>
#include <cmath>

#include "database/records/child_records.h"
#include "database/store/record_store.h"
#include "display/generators/wall_dimension_generator.h"
#include "foundation/text/short_string.h"
#include "geometry/constants.h"
#include "geometry/single.h"
#include "geometry/wall_axis.h"
#include "geometry/wall_side.h"

namespace kv {

namespace {

// Bits of MidType, tested one by one, so they combine: kMidCentres measures centre to centre, and
// the others, read only in that mode, put the size texts in front of the face, carry the middle
// line out to the row, and carry it across the wall.
constexpr std::int16_t kMidCentres = 1, kMidInFront = 2, kMidToRow = 4, kMidAcrossWall = 8;
// The bits of Recess form two groups. The first four choose the upper label line and the next
// three the lower one; within a group the first set bit in the tested order wins.
constexpr std::int16_t kRecessVertical = 2, kRecessHorizontal = 4, kRecessVoid = 8, kRecessNormal = 16;
constexpr std::int16_t kRecessCeiling = 32, kRecessLow = 64, kRecessHigh = 128;
// Inclusive range: points of kinds 4 to 7 go to RecessDimension and take no part in the chain of
// segments.
constexpr std::int16_t kFirstRecessKind = 4, kLastRecessKind = 7;
constexpr double kQuarter = HalfPi;

TShortString Joined(std::initializer_list<std::string_view> pieces) {
  TShortString s;
  for (std::string_view piece : pieces) AppendLongString(s, kShortStringMax, piece);
  return s;
}

}  // namespace

// Measures the wider size text before any points exist to place it between, because PartsRow needs
// it to choose how long the line carrying the texts must be.
float TWallDimDrawer::OpeningTextWidth(const TWallDimSub& point) {
  const TShortString width = WallDimLengthText(WallDimFaceLength(layout_, point.EndPos(), point.StartPos()));
  const TShortString height = WallDimLengthText(Single(double{point.Top()} - point.Bottom()));
  return std::max(WallDimTextWidth(font_, layout_, width), WallDimTextWidth(font_, layout_, height));
}

// Puts the width above the segment P-Q (slot 1) and the height below it (slot 3). The wider of the
// two is returned, for the caller's test of whether the delimiters still fit.
float TWallDimDrawer::OpeningSizeTexts(const TWallDimSub& point, const TVec3& p, const TVec3& q) {
  const TShortString width = WallDimLengthText(WallDimOpeningWidth(dim_, layout_, point, p, q));
  const TShortString height = WallDimLengthText(WallDimOpeningHeight(dim_, point));
  const TWallDimTextPlace above =
      WallDimTextBeside(dim_, layout_, font_, width, p, q, true, point.SlotFlags(1), point.SlotOffset(1), point.SlotTurn(1));
  const TWallDimTextPlace below =
      WallDimTextBeside(dim_, layout_, font_, height, p, q, false, point.SlotFlags(3), point.SlotOffset(3), point.SlotTurn(3));
  // Owner is given the place and direction without hand placement, while TextAt draws the place
  // with it.
  if (above.shown) Owner(1, 2, point.Own(), above.anchor, above.baseAngle);
  TextAt(above, dim_.WidthColor);
  if (below.shown) Owner(3, 2, point.Own(), below.anchor, below.baseAngle);
  TextAt(below, dim_.HeightColor);
  return std::max(above.width, below.width);
}

// Uses slot 4. A text moved by hand is drawn as one string, so that label and value move and turn
// together; otherwise the two are separate texts on either side of the anchor.
void TWallDimDrawer::SillText(const TWallDimSub& point) {
  const std::int16_t flags = point.SlotFlags(4);
  if ((flags & kSlotShown) == 0 || (flags & kSlotSuppressed) != 0) return;
  TVec3 k{};
  float r = 0;
  WallDimSillAnchor(dim_, layout_, point, k, r);
  const TShortString value = WallDimLengthText(Single(double{point.Bottom()} - point.SillLevel()));
  Owner(4, 2, point.Own(), k, r);
  if ((flags & kSlotByHand) != 0) {
    Text(Joined({dim_.BRHString.View(), " ", value.View()}), WallDimRotatedOffset(k, point.SlotOffset(4), r),
         dim_.BRHColor, double{r} + point.SlotTurn(4));
    return;
  }
  // Leaves a gap of h/3 on each side of the anchor: with h 3 and a label 12 wide, the label runs
  // from -13 to -1 and the value starts at +1.
  const double h = layout_.height;
  const double labelWidth = WallDimTextWidth(font_, layout_, dim_.BRHString);
  Text(dim_.BRHString, WallDimPolar(k, -(h / 3 + labelWidth), r), dim_.BRHColor, r);
  Text(value, WallDimPolar(k, h / 3, r), dim_.BRHColor, r);
}

// Draws up to three independent parts: the width dimension (slot 1, with the height in slot 3),
// the depth dimension (slot 2) and the label (slot 4). The label needs no shown bit; it appears
// unless it is suppressed.
void TWallDimDrawer::RecessDimension(const TWallDimSub& point) {
  const double h = layout_.height, e1 = layout_.e1, b = layout_.fitWidth;
  const double overshoot = double{dim_.Overshut} * layout_.size;
  const bool always = (dim_.DelimType & kWallDimDelimitersAlways) != 0;
  TWallDimRecessFrame frame = WallDimRecessFrame(layout_, point);
  const std::int16_t widthFlags = point.SlotFlags(1), depthFlags = point.SlotFlags(2), labelFlags = point.SlotFlags(4);
  const std::int16_t recess = point.Recess();
  const TShortString widthText =
      WallDimLengthText(ArcLengthToChord(layout_.axis, Single(std::fabs(double{point.EndPos()} - point.StartPos()))));
  const TShortString heightText = WallDimLengthText(Single(double{point.Top()} - point.Bottom()));
  const TShortString depthText = WallDimLengthText(std::fabs(point.Depth()));

  // The label is part of this condition because on an arc the ends moved here stay in the frame
  // that WallDimRecessLabelAnchor receives further down.
  if ((widthFlags & kSlotShown) != 0 || (depthFlags & kSlotShown) != 0 || (labelFlags & kSlotSuppressed) == 0) {
    if (!layout_.straight) {
      // On an arc both ends are dropped onto the line through the face point F in direction a, so
      // the dimension line is straight and touches the face at the recess's middle.
      frame.pa = WallDimFoot(frame.pa, frame.f, frame.a);
      frame.pb = WallDimFoot(frame.pb, frame.f, frame.a);
    }
    const TVec3 w1 = WallDimPolar(frame.pb, point.LineInset(), frame.n);
    const TVec3 w2 = WallDimPolar(frame.pa, point.LineInset(), frame.n);
    if ((widthFlags & kSlotShown) != 0) {
      Line(w1, w2, dim_.color, overshoot);
      for (const TVec3& w : {w1, w2}) Line(WallDimPolar(w, e1, frame.n), WallDimPolar(w, -e1, frame.n), dim_.color);
      const TWallDimTextPlace above = WallDimTextBeside(dim_, layout_, font_, widthText, w1, w2, true, widthFlags,
                                                        point.SlotOffset(1), point.SlotTurn(1));
      if (above.shown) Owner(1, 2, point.Own(), above.anchor, above.baseAngle);
      TextAt(above, dim_.WidthColor);
      double w = above.width;
      // Only void and normal recesses show their height here; the fit test below then has to allow
      // for the wider of the two texts.
      if ((recess & (kRecessVoid | kRecessNormal)) != 0) {
        const TWallDimTextPlace below = WallDimTextBeside(dim_, layout_, font_, heightText, w1, w2, false,
                                                          point.SlotFlags(3), point.SlotOffset(3), point.SlotTurn(3));
        w = std::max(w, double{below.width});
        if (below.shown) Owner(3, 2, point.Own(), below.anchor, below.baseAngle);
        TextAt(below, dim_.HeightColor);
      }
      if (b + w < WallDimDistance(w1, w2) || always) {
        Delimiter(w1, false, frame.r);
        Delimiter(w2, true, frame.r);
      }
    }
  }

  if ((depthFlags & kSlotShown) != 0 && (recess & kRecessVoid) == 0) {
    const float edge = frame.exchanged ? point.StartPos() : point.EndPos();
    const TVec3 e = WallDimFacePoint(layout_, edge);
    double u = frame.n, r = frame.r;
    // The normal of an arc turns with the position, so the frame's direction, valid at the middle,
    // is replaced by the one from axis to face at this edge.
    if (!layout_.straight) {
      u = WallDimAngle(WallDimAxisPoint(layout_, edge), e);
      r = NormaliseReadingAngle(Single(u + kQuarter));
    }
    const double depth = point.Depth();
    TVec3 r1, r2;
    // The sign tells which face the recess is cut from. With width 0.3, depth 0.1 runs from the
    // opposite face at -0.3 to -0.2, and depth -0.1 from -0.1 to the dimensioned face at 0. Either
    // way r1 to r2 points along u, which the delimiter directions below rely on.
    if (depth >= 0) {
      r1 = WallDimPolar(e, -double{layout_.axis.width}, u);
      r2 = WallDimPolar(r1, depth, u);
    } else {
      r2 = e;
      r1 = WallDimPolar(e, depth, u);
    }
    r1 = WallDimPolar(r1, point.SillTextGap(), r);
    r2 = WallDimPolar(r2, point.SillTextGap(), r);
    Line(r1, r2, dim_.color, overshoot);
    for (const TVec3& x : {r1, r2}) Line(WallDimPolar(x, e1, r), WallDimPolar(x, -e1, r), dim_.color);
    // The text stands across this line, so its height h, not its width, is what must fit beside
    // the delimiters.
    if (b + h < WallDimDistance(r1, r2) || always) {
      Delimiter(r1, false, frame.n);
      Delimiter(r2, true, frame.n);
    }
    if ((depthFlags & kSlotSuppressed) == 0) {
      // Starts the text h beside the line's middle and lowers it by half its height, so that it is
      // centred on the middle.
      TVec3 at = WallDimPolar(WallDimPolar(WallDimMiddle(r1, r2), h, r), -h / 2, r + kQuarter);
      double angle = r;
      Owner(2, 2, point.Own(), at, r);
      if ((depthFlags & kSlotByHand) != 0) {
        at = WallDimRotatedOffset(at, point.SlotOffset(2), r);
        angle = r + point.SlotTurn(2);
      }
      Text(depthText, at, dim_.HeightColor, angle);
    }
  }

  if ((labelFlags & kSlotSuppressed) != 0) return;
  double r2 = NormaliseReadingAngle(Single(frame.n + kQuarter));
  const TVec3 k = WallDimRecessLabelAnchor(dim_, layout_, frame);
  TShortString line1;
  // Each kind shows the two sizes that describe it: width/depth, depth/height, or width/height for
  // void and normal. With none of the bits set the line stays empty.
  if ((recess & kRecessVertical) != 0) {
    line1 = Joined({dim_.VertRecStr.View(), widthText.View(), "/", depthText.View()});
  } else if ((recess & kRecessHorizontal) != 0) {
    line1 = Joined({dim_.HorzRecStr.View(), depthText.View(), "/", heightText.View()});
  } else if ((recess & kRecessVoid) != 0) {
    line1 = Joined({dim_.VoidRecStr.View(), widthText.View(), "/", heightText.View()});
  } else if ((recess & kRecessNormal) != 0) {
    line1 = Joined({dim_.NormRecStr.View(), widthText.View(), "/", heightText.View()});
  }
  // Measured from the base of the axis, unlike SillText, which measures from the point's own sill
  // level.
  const TShortString sill = WallDimLengthText(Single(double{point.Bottom()} - layout_.axis.base));
  TShortString line2;
  bool second = true;
  if ((recess & kRecessCeiling) != 0) {
    line2 = dim_.CeilRecStr;
  } else if ((recess & kRecessLow) != 0) {
    line2 = Joined({dim_.LowRecStr.View(), sill.View(), dim_.FlorRecStr.View()});
  } else if ((recess & kRecessHigh) != 0) {
    line2 = Joined({dim_.HighRecStr.View(), sill.View(), dim_.FlorRecStr.View()});
  } else {
    second = false;
  }
  const double w1 = WallDimTextWidth(font_, layout_, line1);
  TVec3 t1;
  // With two lines the lower one is placed first and is the one Owner and the hand placement refer
  // to; a single line takes that role itself.
  if (second) {
    const double w2 = WallDimTextWidth(font_, layout_, line2);
    TVec3 t2 = WallDimPolar(WallDimPolar(k, -1.3 * h, r2 + kQuarter), -w2 / 2, r2);
    Owner(4, 2, point.Own(), t2, r2);
    if ((labelFlags & kSlotByHand) != 0) {
      t2 = WallDimRotatedOffset(t2, point.SlotOffset(4), r2);
      r2 += point.SlotTurn(4);
    }
    Text(line2, t2, dim_.RecessColor, r2);
    // Derived from t2 and r2 after any hand placement, so the upper line follows the lower.
    // Unmoved, it is centred on the anchor: with w2 10 and w1 6, t2 starts at -5 and t1 at -5 + 2
    // = -3.
    t1 = WallDimPolar(WallDimPolar(t2, 1.3 * h, r2 + kQuarter), (w2 - w1) / 2, r2);
  } else {
    t1 = WallDimPolar(k, -w1 / 2, r2);
    Owner(4, 2, point.Own(), t1, r2);
    if ((labelFlags & kSlotByHand) != 0) {
      t1 = WallDimRotatedOffset(t1, point.SlotOffset(4), r2);
      r2 += point.SlotTurn(4);
    }
  }
  Text(line1, t1, dim_.RecessColor, r2);
}

// Walks the chain of points while p and t0 hold the point and along position where the last
// finished segment ended. Every segment starts there and must move both on together; recesses
// leave them alone.
void TWallDimDrawer::PartsRow() {
  const float d = layout_.parts;
  const double h = layout_.height, width = layout_.axis.width;
  const bool centres = (dim_.MidType & kMidCentres) != 0;
  TVec3 p = WallDimRowPoint(layout_, d, layout_.axis.back);
  if (centres) Extension(layout_.axis.back, d);
  BaseLine(d);
  chained_ = true;
  firstSegment_ = true;
  rowChain_ = 2;
  float t0 = layout_.axis.back;
  TWallDimSub last;
  InitWallDimSub(last);
  TRecordStore& store = RecordStoreOf(dim_);
  // Bounds the walk, so a chain whose addresses run in a circle still ends.
  const std::int32_t limit = StoreWalkLimit(store);
  TEntityAddress at = PartsChainHead(dim_);
  for (std::int32_t i = 0; i < limit && !IsNilAddress(at); ++i) {
    TWallDimSub point;
    InitWallDimSub(point);
    if (!ReadWallDimSubIn(point, at, store)) {
      ReportStoreError(kWallDimPartsReadError);
      break;
    }
    // Remembered before the test for a nil Next: the record that ends the chain is not dimensioned
    // as an opening but handed to LastSegment. After a read error, last is still the last point
    // read successfully.
    last = point;
    if (IsNilAddress(point.Next())) break;
    // Advanced before the skips below, so that a point passed over does not stall the walk.
    at = point.Next();
    if (point.Dimensioned() == 0) continue;
    if (point.Kind() >= kFirstRecessKind && point.Kind() <= kLastRecessKind) {
      RecessDimension(point);
      continue;
    }
    if (centres) {
      const float m = Single((double{point.EndPos()} + point.StartPos()) / 2);
      const double c = double{OpeningTextWidth(point)} + 3 * h;
      double a1, a2, q, e;
      // Distances from the face, positive in front: a1 to a2 is the stretch carrying the size
      // texts, q and e the ends of the line drawn. With width 4, h 3 and c 12, texts behind the
      // wall span -16 to -4, and a line across the wall runs from -16 to 1.
      if ((dim_.MidType & kMidInFront) != 0) {
        a1 = 0;
        a2 = c;
        q = (dim_.MidType & kMidAcrossWall) ? -width - h / 3 : 0;
        e = c;
      } else {
        a1 = -c - width;
        a2 = -width;
        q = -c - width;
        e = (dim_.MidType & kMidAcrossWall) ? h / 3 : -width;
      }
      // Replaces the near end so that the line passes the row by e1. The absolute value is needed
      // because the signs are turned just below when d is negative.
      if ((dim_.MidType & kMidToRow) != 0) e = std::fabs(double{d}) + layout_.e1;
      if (d < 0) {
        a1 = -a1;
        a2 = -a2;
        q = -q;
        e = -e;
      }
      OpeningSizeTexts(point, WallDimNormalPoint(dim_, layout_, Single(a1), m),
                       WallDimNormalPoint(dim_, layout_, Single(a2), m));
      const TVec3 qm = WallDimRowPoint(layout_, d, m);
      // Raised for this one SegmentText call and cleared at once, so that it does not reach the
      // closing segment.
      middleLine_ = (dim_.MidType & kMidToRow) != 0;
      const float w = SegmentText(p, qm, d, m, t0, point, 5);
      middleLine_ = false;
      ChainedDelimiters(p, qm, w, d, t0, m);
      const TVec3 across = WallDimNormalPoint(dim_, layout_, Single(q), m);
      // A middle line that reaches the row also serves as its extension line; otherwise the two
      // are drawn separately.
      if ((dim_.MidType & kMidToRow) == 0) {
        Extension(m, d);
        Line(WallDimNormalPoint(dim_, layout_, Single(e), m), across, dim_.color);
      } else {
        Line(WallDimRowPoint(layout_, Single(e), m), across, dim_.color);
      }
      p = qm;
      t0 = m;
    } else {
      // An opening gives up to two segments: the wall before it, then the opening itself. From t0
      // 0, an opening from 2 to 3 gives 0-2 and 2-3. One that starts exactly at t0 skips the
      // first, so no segment of zero length is drawn.
      const float edgeB = point.StartPos(), edgeA = point.EndPos();
      if (t0 != edgeB) {
        const TVec3 q = WallDimRowPoint(layout_, d, edgeB);
        const float w = SegmentText(p, q, d, edgeB, t0, point, 5);
        ChainedDelimiters(p, q, w, d, t0, edgeB);
        Extension(t0, d);
        p = q;
        t0 = edgeB;
      }
      if (t0 != edgeA) {
        const TVec3 q = WallDimRowPoint(layout_, d, edgeA);
        TVec3 tp = p, tq = q;
        // On an arc the texts are set along a line parallel to the chord through the row's point
        // midway, while the delimiters stay at the true ends p and q.
        if (!layout_.straight) {
          const TVec3 through = WallDimRowPoint(layout_, d, Single((double{edgeA} + t0) / 2));
          const double direction = WallDimAngle(p, q);
          tp = WallDimFoot(p, through, direction);
          tq = WallDimFoot(q, through, direction);
        }
        const float w = OpeningSizeTexts(point, tp, tq);
        ChainedDelimiters(p, q, w, d, t0, edgeA);
        Extension(t0, d);
        p = q;
        t0 = edgeA;
      }
    }
    SillText(point);
  }
  // Closes the row from where the walk stopped; without openings that is from the back of the
  // axis. The final argument is true for edge to edge rows, where the extension at a segment's
  // start is drawn only once that segment is done.
  LastSegment(p, t0, d, last, !centres);
}

}  // namespace kv
