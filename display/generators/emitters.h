#pragma once
// What the generators of the plain entities share: the plan test, the break poll, a 2D line with
// its two heights, and the arc emitters (plan arc pieces with their width copies, and arcs in a
// local frame, flat or swept upwards).
//
// An arc is stepped by index from its start angle, in double: whatever angles a drawing holds,
// every arc loop ends. A sweep of more than one turn draws one turn, non-finite angles draw no
// curve, and a start angle far beyond a turn is first reduced. A sweep that runs backwards keeps
// its one chord from start to end.
#include <cstdint>

#include "database/access/display_context.h"
#include "display/pipeline/vectoriser_callbacks.h"
#include "geometry/vectors.h"

namespace kv {

// Where a generator's output goes: the two callbacks (either may be nil), the output mode and the
// attributes handed on with every segment and marker.
struct TGeneratorOutput {
  TMarkerCallback marker = nullptr;
  TSegmentCallback segment = nullptr;
  std::int16_t mode = 0;
  TDrawAttributes attributes{};
};

// The callbacks and mode a generator was given, with the entity's drawing attributes.
TGeneratorOutput EntityOutput(const TDisplayContext& ctx, const TEntityRecord& entity, std::int16_t mode,
                              TMarkerCallback marker, TSegmentCallback segment);

inline constexpr std::int16_t kCharacteristicMark = 1;  // centres, ends, vertices, ticks
inline constexpr float kVanishing = 1e-6f;               // heights, radii and scales

void OutputSegment(TDisplayContext& ctx, const TGeneratorOutput& out, const TVec3& from, const TVec3& to,
                   const TMat4& matrix);
void OutputMarker(TDisplayContext& ctx, const TGeneratorOutput& out, const TVec3& point, std::int16_t kind,
                  const TMat4& matrix);

// The plan shortcut: nothing projected, no section box, and either the top level or a walk matrix
// that keeps the x-y plane flat.
bool IsPlanForm(const TDisplayContext& ctx, const TMat4& matrix);

// Asks CheckBreak when the context polls and no break is pending yet; whether one is pending now.
bool PollGeneratorBreak(TDisplayContext& ctx);


// Gives a byte of the context a value for a scope and puts the old one back after it.
class TContextByteOverride {
 public:
  TContextByteOverride(std::uint8_t& field, std::uint8_t value) : field_(field), saved_(field) { field_ = value; }
  ~TContextByteOverride() { field_ = saved_; }
  TContextByteOverride(const TContextByteOverride&) = delete;
  TContextByteOverride& operator=(const TContextByteOverride&) = delete;

 private:
  std::uint8_t& field_;
  std::uint8_t saved_;
};

// A 2D line from the height of `from` to the height of `to`: in plan one segment; in space the
// upright rectangle between the two heights, or its lower edge when they are equal.
void EmitPlanLine(TDisplayContext& ctx, const TVec3& from, const TVec3& to, const TGeneratorOutput& out,
                  const TMat4& matrix);

// The count itself when it is at least 1; below that the view's least count, 3 when that is below
// 1 too: a count from a damaged entity never leaves an arc without steps.
std::int16_t SegmentsPerTurn(std::int16_t count);

// The angles an arc is drawn over (see the top of this file); drawn is false for non-finite ones.
struct TArcSweep {
  double start = 0, end = 0;
  bool drawn = false;
};
TArcSweep DrawnArcSweep(double start, double end);
// The steps that fit before the end of a sweep; the chord to the end follows them. A step that
// would land within a millionth of itself of the end is that chord, so rounding never adds one
// of no length.
std::int64_t WholeArcSteps(double sweep, double step);

// One plan arc piece: counter-clockwise about the centre from start to end, one chord per step.
struct TArcPiece {
  float radius = 0;
  float centreX = 0, centreY = 0;
  double step = 0;
  double start = 0, end = 0;
};

// The angular step of a plan arc by its radius in pixels: 1.515 x^0.6442 / x, 0.294 rad at 100
// pixels (22 chords to a turn), 0.130 at 1000. Not a number for 0.
float ArcStepAngle(float radiusPixels);

// Points are taken through x and y of the matrix and handed on with the identity. With copies
// above 1 the piece is drawn 2 copies - 1 times, each offset by a multiple of the width step
// along the normals of its chords. Segments go straight to the view (DrawClippedSegment) when the
// context draws directly and no pattern of the line-type file is left for the segment callback
// (several copies, or a built-in line type), else to the segment callback. A step below a
// ten-thousandth of a turn is taken as that: a huge radius or curve density costs no more.
void EmitArcPiece(TDisplayContext& ctx, const TArcPiece& piece, std::int16_t copies, const TGeneratorOutput& out,
                  const TMat4& matrix);

// An arc about the z axis of a local frame (local x walk matrix), with its height when swept.
struct TLocalArc {
  TMat4 local{};
  float radius = 0;
  float start = 0, end = 0;
  float height = 0;
  // Below 1 the view's least count (view state offset 18) is taken, 3 when that is below 1 too.
  std::int16_t segmentsPerTurn = 0;
};

struct TFlatArcParts {
  bool curve = true;
  bool chord = false;  // from the first point to the last
  bool centreMarker = false;
  bool endMarkers = false;
};

struct TExtrudedArcParts {
  bool curve = true;
  bool closing = false;  // the chord at both heights
  bool axisMarkers = false;
  bool endMarkers = false;
  // In a plain plan view an upright swept arc shows only its top outline.
  bool planOutlineOnly = false;
};

// The arc in the plane z = 0 of its frame. The user's break is polled but does not stop it.
void EmitFlatArc(TDisplayContext& ctx, const TGeneratorOutput& out, const TMat4& matrix, const TLocalArc& arc,
                 const TFlatArcParts& parts);
// The arc swept from z = 0 to its height: both outlines and an upright at every point, or only the
// top outline when planOutlineOnly holds in a plain plan view of an upright frame. A break stops
// the steps; the end is still drawn.
void EmitExtrudedArc(TDisplayContext& ctx, const TGeneratorOutput& out, const TMat4& matrix, const TLocalArc& arc,
                     const TExtrudedArcParts& parts);

}  // namespace kv
