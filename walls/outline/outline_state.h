#pragma once
// Where a walk over a wall's plan outline stands: one plain block the caller owns and passes to
// every call, copied in and out by value, so a walk allocates nothing and may be dropped at any
// step. The wall's item chain must not change during a walk.
#include <cstdint>
#include <type_traits>

#include "database/store/entity_address.h"
#include "geometry/vectors.h"
#include "geometry/wall_axis.h"

namespace kv {

// Segment classes, written into user0 of every record the full outline yields.
inline constexpr std::int16_t kOutlineClassLabel = 0;
inline constexpr std::int16_t kOutlineClassWall = 1;
inline constexpr std::int16_t kOutlineClassOpening = 2;
inline constexpr std::int16_t kOutlineClassOpeningUncut = 3;
inline constexpr std::int16_t kOutlineClassProfileMirror = 4;

// The plan cut height above the wall's base: one metre.
inline constexpr float kDefaultCutHeight = 1259.84f;

inline constexpr int kWallLayerEntries = 20;
inline constexpr int kOutlineFolderMax = 8;
inline constexpr int kProfilePointsMax = 36;

// One line of a wall's inner layers, or one end of a filled layer.
struct TWallLayerEntry {
  std::uint8_t kind = 0;     // 0 end of list, 1 a layer line, 2 a filled layer's start, 3 its end
  std::uint8_t pending = 0;  // a gap was set since the last output
  float across = 0;          // from the axis centre line
  float gap = 0;             // along offset from the current opening's back where the line stops
  float start = 0, end = 0;  // the along range still to draw
  TEntityAddress member;     // the symbol member that gives the style
};

// A folder name of at most 8 characters, zero-terminated.
struct TOutlineFolder {
  char text[kOutlineFolderMax + 1] = {};
};

// The jamb profile of the current opening while its symbol's members are walked.
struct TProfileWalk {
  std::uint8_t walking = 0;
  TEntityAddress member;   // the next member of the profile symbol
  TEntityAddress polygon;  // the member that outlines the profile
  float scale = 1;
  TMat4 matrix1{}, matrix2{};  // the opening's frame, and the same with the along direction flipped
  std::int16_t pointCount = 0;
  TVec3 points[kProfilePointsMax]{};
  std::uint8_t closingEdge = 0;  // the edge from the last point to the first counts
  std::uint8_t rereadMirror = 0; // the member just yielded is yielded again through matrix2
  std::uint8_t edgeVisible[kProfilePointsMax]{};  // the edge from this point is drawn
  TEntityAddress current;        // the member just read
  std::int32_t membersRead = 0;  // bounds the walk over a damaged chain
  std::uint8_t layerLinesDue = 0;  // the profile set the layer gaps; their lines are given next
};

// The style an opening's generic lines take from the opening.
struct TOpeningStyle {
  std::int16_t colour = 0, lineType = 0, width = 0, attributes = 0;
  float factor = 0, overshoot = 0;
};

struct TWallOutlineState {
  std::int16_t step = 0;        // 0: finished
  std::int16_t returnStep = 0;  // the step after the working box is given
  TEntityAddress cursor;        // the next item of the wall's chain
  std::int32_t itemsRead = 0;   // bounds the chain walk by the store's slot count (a damaged chain may cycle)
  std::uint8_t singleItem = 0;  // BeginOpeningOutline: that opening alone
  // Switches, set by Begin; callers change them before the first Next.
  std::uint8_t showOpeningSymbol = 1;
  std::uint8_t genericOpeningLines = 1;
  std::uint8_t windowProfile = 1;
  std::uint8_t profileMarkedLines = 1;
  std::uint8_t profileAllLines = 1;
  std::uint8_t wallSides = 1;
  std::uint8_t wallLabel = 0;
  std::uint8_t layerLines = 0;
  std::uint8_t cutTest = 0;
  float cutHeight = kDefaultCutHeight;
  TAxisBox box{};      // the part of the wall not yet given
  TAxisBox workBox{};  // the piece being given
  std::int16_t boxStep = 0;
  TWallAxis endCap{}, endCap2{}, startCap{}, startCap2{};
  TWallAxis opening{};  // the current opening's axis (the wall's at Begin)
  float openingDepth = 0;
  std::uint8_t recessAtMin = 0;
  float cornerAcross = 0;
  std::uint8_t cornerAtStart = 0;
  TProfileWalk profile;
  TOutlineFolder doorProfileFolder, windowProfileFolder;
  std::uint8_t drawGeneric = 0;
  TMat4 openingMatrix{};
  TOpeningStyle openingStyle;
  float openingLength = 0;
  std::int16_t openingKind = 0;
  TWallLayerEntry layers[kWallLayerEntries];
  TOutlineFolder doorPlanFolder, windowPlanFolder, wallLayerFolder;
};

static_assert(std::is_trivially_copyable_v<TWallOutlineState>, "the outline state is copied as a plain block");
// Callers keep the block on their stack; a change of its size is a change of every caller's frame.
static_assert(sizeof(TWallOutlineState) == 1576, "the outline state's size is pinned");

}  // namespace kv
