#pragma once
// Where the pieces of a wall dimension (type 35) lie: the rules its drawing, its explosion into
// plain entities and the picking of its texts share, kept in one place so that the three agree.
//
// A wall dimension measures one face of a wall (the face at dis - width/2 when bit 0 of its
// Orientation is set, else at dis + width/2) with up to three rows parallel to it: the inner row
// through the junctions, the parts row through the openings and the outer row over the stretch.
// Every distance of the record is a multiple of its Size, so a record whose Size is not above 0
// (or not a number) has no layout: it is marked by a circle only.
//
// Positions along the wall are the axis' along values; the d-point at t is the point at distance d
// from the face, at along position t. All points lie at the axis' bottom z.
#include <cstdint>

#include "database/access/display_context.h"
#include "database/ports/annotation.h"
#include "database/records/entity_record.h"
#include "database/records/wall_dim_subs.h"
#include "display/ports/wall_dimensions.h"
#include "foundation/text/short_string.h"
#include "geometry/vectors.h"
#include "geometry/wall_axis.h"

namespace kv {

// The row nearest the wall (Typ bits 0-1).
inline constexpr std::int16_t kWallDimInnerNearest = 1;
inline constexpr std::int16_t kWallDimPartsNearest = 2;
inline constexpr std::int16_t kWallDimOuterOnly = 3;

// Delimiter kinds (DelimType bits 0-1) and the bit that keeps them on crowded segments.
inline constexpr std::int16_t kWallDimArrows = 0;
inline constexpr std::int16_t kWallDimTicks = 1;
inline constexpr std::int16_t kWallDimCircles = 2;
inline constexpr std::int16_t kWallDimNoDelimiters = 3;
inline constexpr std::int16_t kWallDimDelimitersAlways = 4;

// A text ratio this small counts as 1, as the text measuring takes it.
inline constexpr float kWallDimLeastTextRatio = 1e-6f;

// The working values of one wall dimension.
struct TWallDimLayout {
  bool laidOut = false;  // Size above 0 and finite: the rows can be placed
  TWallAxis axis{};      // the record's axis, its side bit taken from Orientation bit 0
  bool straight = true;
  float size = 0;        // S
  float scale = 0;       // s, the text scale
  float height = 0;      // h, the text height
  float ratio = 1;       // the width factor of the texts
  float e1 = 0, e2 = 0, e3 = 0;
  float inner = 0, parts = 0, outer = 0;  // dI, dP, dO, signed
  std::int16_t nearest = 0;               // Typ bits 0-1
  float readingAngle = 0;                 // rW: straight axes, from back to front; arcs 0
  float fitWidth = 0;                     // b, what the delimiters of a segment take
  // Straight axes: -1 when the record's Normal points against the axis normal (the side at minus
  // half the width is dimensioned), so that the rows lie where Normal points; else 1.
  float rowSign = 1;
};

// s and h by TextType; plot tells a plot (its scale is the plot's) from the screen.
void WallDimTextScale(const TEntityRecord& dim, bool plot, float& scale, float& height);
// e1, e2, e3 of the record (S its Size).
void WallDimExtensionLengths(const TEntityRecord& dim, float size, float& e1, float& e2, float& e3);
// dI, dP, dO; may widen e3 (parts row nearest with middle texts in front of the face).
void WallDimLineDistances(const TEntityRecord& dim, TWallDimLayout& layout);
// Everything above, for a drawing (plot false) or a plot.
TWallDimLayout WallDimLayout(const TEntityRecord& dim, bool plot);

// Whether the row of this type word and distance is drawn: its type is not 0 and it lies outwards,
// on a straight axis, or not beyond the centre of an arc.
bool WallDimRowDrawn(const TEntityRecord& dim, const TWallDimLayout& layout, std::int16_t type, float distance);

// Points and directions on the dimensioned face.
TVec3 WallDimFacePoint(const TWallDimLayout& layout, float along);
TVec3 WallDimRowPoint(const TWallDimLayout& layout, float distance, float along);
// The face point moved by distance along the record's Normal (arcs: as WallDimRowPoint).
TVec3 WallDimNormalPoint(const TEntityRecord& dim, const TWallDimLayout& layout, float distance, float along);
// The point on the axis itself at along.
TVec3 WallDimAxisPoint(const TWallDimLayout& layout, float along);
float WallDimRowAngle(const TWallDimLayout& layout, float distance, float along);
float WallDimFaceLength(const TWallDimLayout& layout, float a, float b);

// Small plane helpers of the layout (z of the first point kept).
TVec3 WallDimPolar(const TVec3& p, double distance, double angle);
TVec3 WallDimRotatedOffset(const TVec3& p, const TVec3& offset, double angle);
double WallDimAngle(const TVec3& from, const TVec3& to);
double WallDimDistance(const TVec3& a, const TVec3& b);
TVec3 WallDimMiddle(const TVec3& a, const TVec3& b);
TVec3 WallDimFoot(const TVec3& p, const TVec3& through, double angle);
// The angle into 0 .. 2pi.
double NormaliseAngle2Pi(double a);
// Both brought into 0 .. 2pi; they differ by less than pi/2 or more than 3pi/2.
bool AnglesReadAlike(double a, double b);

// The text font of a wall dimension's texts: the vector font's name and number, and the Windows
// font when the record carries one.
struct TWallDimTextFont {
  TShortString name;
  std::int16_t number = 0;
  bool windows = false;
  TLogFont logFont{};
};
TWallDimTextFont WallDimFont(const TEntityRecord& dim);
float WallDimTextWidth(const TWallDimTextFont& font, const TWallDimLayout& layout, const TShortString& text);
TShortString WallDimLengthText(float value);

// The length text of a segment of a row from P (along t0) to Q (along t): its value, whether it is
// drawn, where it starts and at which angle; countedWidth is what the fit rule counts. flags,
// offset and turn are the text slot's.
struct TWallDimTextPlace {
  TShortString text;
  bool shown = false;
  TVec3 start{};
  float angle = 0;
  float width = 0;
  float countedWidth = 0;
  TVec3 anchor{};      // where it starts without hand placement
  float baseAngle = 0;  // its direction without hand turn
};
TWallDimTextPlace WallDimSegmentText(const TEntityRecord& dim, const TWallDimLayout& layout, const TWallDimTextFont& font,
                                     const TVec3& p, const TVec3& q, float distance, float t, float t0,
                                     std::int16_t flags, const TVec3& offset, float turn);
// A text beside the segment P-Q, above it (at TextOffset) or below (at 0.8 h more).
TWallDimTextPlace WallDimTextBeside(const TEntityRecord& dim, const TWallDimLayout& layout, const TWallDimTextFont& font,
                                    const TShortString& text, const TVec3& p, const TVec3& q, bool above,
                                    std::int16_t flags, const TVec3& offset, float turn);

// The values of an opening's size texts: its width (by the points it stands between or along the
// face) and its height (from the sill level for doors and windows standing on it).
float WallDimOpeningWidth(const TEntityRecord& dim, const TWallDimLayout& layout, const TWallDimSub& point,
                          const TVec3& p, const TVec3& q);
float WallDimOpeningHeight(const TEntityRecord& dim, const TWallDimSub& point);

// The anchor and direction of an opening's sill text.
void WallDimSillAnchor(const TEntityRecord& dim, const TWallDimLayout& layout, const TWallDimSub& point, TVec3& anchor,
                       float& angle);

// The frame of a recess point: its ends PA, PB (exchanged so that PB to PA reads from the left),
// the direction of the ends, the reading direction r, the axis point M and face point F at its
// middle and the direction n from M to F.
struct TWallDimRecessFrame {
  TVec3 pa{}, pb{};
  bool exchanged = false;
  double a = 0, r = 0;
  TVec3 m{}, f{};
  double n = 0;
};
TWallDimRecessFrame WallDimRecessFrame(const TWallDimLayout& layout, const TWallDimSub& point);
// The anchor of a recess's label lines.
TVec3 WallDimRecessLabelAnchor(const TEntityRecord& dim, const TWallDimLayout& layout, const TWallDimRecessFrame& frame);


// The layout's side of TWallDimLayoutPort (the probe's distances and chain records).
TWallDimLayoutPort& WallDimLayoutService();

}  // namespace kv
