#pragma once
// The display context: one record that drives every walk of the vectorisers (drawing, probing,
// faces): where the output goes, how points are projected, how deep symbols nest, how many
// segments curves get, which colours are drawn and whether the user asked to break off. It is
// filled by value on the caller's stack by one of the display's initialisation variants, changed
// field by field where a caller needs to, and passed to every vectoriser and callback.
//
// The members carry the values of the common initialisation that do not come from the view or the
// drawing settings.
#include <cstdint>

#include "foundation/ports/engine.h"
#include "geometry/vectors.h"

namespace kv {

// The kind of walk a context was made for (the initialisation variant that filled it).
enum class TDisplayContextKind : std::uint8_t {
  screen,      // drawing on the screen
  pick,        // the distance of entities from a picked point
  bounds,      // extents: no projection, 16 segments to a full circle
  selectTest,  // window, crossing and fence tests
  plain,       // the view as it is
  echo,        // rubber-band echo
  plot,        // plotting
};

// projKind values.
inline constexpr std::int16_t kProjectionPlan = 0;
inline constexpr std::int16_t kProjectionPerspective = 3;

// sectionFlags bits.
inline constexpr std::uint16_t kSectionBelowGround = 1;  // below z = 0 in colour 9
inline constexpr std::uint16_t kSectionCutBelow = 2;
inline constexpr std::uint16_t kSectionCutAbove = 4;

struct TDisplayContext {
  TDisplayContextKind kind = TDisplayContextKind::plain;
  void* targetData = nullptr;  // the plot stream record, or a distance probe's nearest-distance record
  std::int16_t projKind = kProjectionPlan;  // 0 plan, 3 perspective, else parallel by the current transform
  std::int16_t nestDepth = 0;               // symbol inserts and reference drawings entered
  std::int16_t xformDepth = 0;              // non-zero: points pass the current transform even in plan
  std::int16_t symDepthLimit = 5;
  std::int16_t thinLines = 0;  // non-zero: no width copies
  std::int16_t curveSegs = 0;
  std::int16_t solidSegs = 0;
  std::int16_t minSegs = 0;
  std::int16_t maxSegs = 36;
  std::int16_t minSymbolPix = 0;  // smaller symbols are drawn as their box; 0 never
  std::int16_t minTextPix = 0;    // lower texts are drawn as placeholders; 0 never
  std::uint16_t colourFilter[16] = {};  // bit n % 16 of word n / 16: colour n is drawn
  std::int16_t breakState = kBreakNone;  // what CheckBreak answered (foundation/ports/engine.h)
  // The break port asks to be called only every breakStride polls; breakCountdown counts them.
  std::int16_t breakStride = 1;
  std::int16_t breakCountdown = 0;
  std::int16_t textBoxStyle = 0;
  std::uint16_t sectionFlags = 0;
  std::uint16_t wallFlags = 0;
  std::int16_t xrefColour = 0;    // 0 keep
  std::int16_t xrefLineType = 0;  // 0 keep
  std::uint8_t drawContents = 1;
  std::uint8_t checkBreak = 0;
  // Entities and curve pieces whose output cannot reach the screen window are passed over before
  // they are generated (the screen variant sets it; clearing it draws everything and lets the
  // clipping drop what lies outside, the same pixels).
  std::uint8_t cullOutside = 0;
  std::uint8_t screenTarget = 0;
  std::uint8_t markPoints = 0;
  std::uint8_t symbolContents = 1;
  std::uint8_t symbolInsertMark = 0;
  std::uint8_t markFlagA = 0;
  std::uint8_t markFlagB = 0;
  std::uint8_t attributeTexts = 0;
  std::uint8_t widthCopies = 0;
  std::uint8_t overshoot = 0;
  std::uint8_t lineTypes = 0;
  std::uint8_t sectionBox = 0;
  std::uint8_t snapFlag = 0;
  std::uint8_t textBoxes = 0;
  std::uint8_t symbolBoxes = 0;
  std::uint8_t viewFlagC = 0;
  std::uint8_t fixedSegments = 0;
  std::uint8_t curveFlag = 1;
  std::uint8_t curveBodies = 1;
  std::uint8_t markCentres = 0;
  std::uint8_t drawingFlagD = 0;
  std::uint8_t hatching = 0;
  std::uint8_t colourFilterOn = 0;
  std::uint8_t plotTarget = 0;
  std::uint8_t faceStore = 0;
  std::uint8_t viewFlagE = 0;
  std::uint8_t viewFlagF = 0;
  std::uint8_t directText = 1;
  std::uint8_t bulgeArcs = 1;
  std::uint8_t drawPoints = 1;
  std::uint8_t planShortcuts = 1;
  std::uint8_t highlight = 0;
  std::uint8_t drawingFlagG = 0;
  std::uint8_t drawingFlagH = 0;
  std::uint8_t deviceMarkers = 0;
  std::uint8_t xrefOverride = 0;
  std::uint8_t probeFlag = 0;
  std::uint8_t insideXref = 0;
  // The view state's second projection switch, which picking reads to tell a plan from a view.
  std::uint8_t secondProjection = 0;
  float curveDensity = 0;
  float tolerance = 1e-6f;
  float pixelSize = 0;
  float widthStep = 0;
  float textFactor = 0;
  float nearDist = 0;
  float xrefFactor = 384.0f;
  TVec3 viewMin{}, viewMax{};
  TVec3 cutMin{}, cutMax{};
  TMat4 viewMatrix{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
};

// Whether colour n passes the context's colour filter (always when the filter is off).
// The poll of a long walk: with checkBreak set and no break yet, breakState := CheckBreak, asked
// only every breakStride polls (the first poll of a context always asks). True while a break is
// pending.
inline bool PollUserBreak(TDisplayContext& context) {
  if (context.checkBreak && context.breakState == kBreakNone) {
    if (--context.breakCountdown <= 0) {
      context.breakCountdown = context.breakStride;
      context.breakState = static_cast<std::int16_t>(BreakPort().CheckBreak());
    }
  }
  return context.breakState != kBreakNone;
}

inline bool ColourPassesFilter(const TDisplayContext& context, std::int16_t colour) {
  if (!context.colourFilterOn) return true;
  if (colour < 0 || colour > 255) return false;
  return (context.colourFilter[colour / 16] >> (colour % 16)) & 1;
}

}  // namespace kv
