#pragma once
// The terrain model builder: survey points (contour lines and point entities of a selection, or a
// survey points file) become a regular grid of heights, estimated by inverse-distance weighting
// over the nearest points of eight sectors around each node, stored as triangles (polygons of
// three vertices) on the current layer and closed by vertical skirts down to a base level.
#include <cstdint>

#include "building/terrain/terrain_points.h"
#include "database/records/entity_record.h"
#include "foundation/text/short_string.h"
#include "geometry/vectors.h"

namespace kv {

inline constexpr std::int16_t kTerrainFromSelection = 1;
inline constexpr std::int16_t kTerrainFromFile = 2;
inline constexpr std::int16_t kTerrainFromList = 3;
inline constexpr std::int16_t kTerrainSelectionSet = 10;

// The errors the build returns.
inline constexpr std::int16_t kTerrainNoHeightDifference = 6720;
inline constexpr std::int16_t kTerrainTooFewPoints = 6721;
inline constexpr std::int16_t kTerrainFileNotOpened = 6723;
// A triangle the store refused ends the build with the store's own report.
inline constexpr std::int16_t kTerrainNotStored = 5041;

// Smaller extents in x or y make no model (one foot).
inline constexpr float kTerrainLeastExtent = 384;

struct TTerrainParams {
  std::int16_t source = kTerrainFromSelection;
  std::int16_t selectionSet = kTerrainSelectionSet;
  TShortString fileName;
  std::int16_t columns = kColumnsXYZ;
  float factor = 1;  // drawing units per file unit
  std::int16_t error = 0;
};

struct TTerrainEntry {
  TVec3 point{};
  double key = 0;
  std::uint8_t section = 0;
};

inline constexpr int kTerrainSectors = 8;
inline constexpr int kTerrainSectorEntries = 3;

// The neighbour state of one build: the collection's extent and counts, the node whose height is
// estimated, its sectors and the collected points.
struct TNearPoints {
  std::int16_t error = 0;
  float radius = 0;
  TVec3 node{};
  float exponent = 2;
  bool chained = false;  // some collected point continued a chain
  std::int32_t processed = 0;
  bool sectionPass = false;
  std::int32_t collected = 0;
  TVec3 min{1e20f, 1e20f, 1e20f};
  TVec3 max{-1e20f, -1e20f, -1e20f};
  std::int8_t count[kTerrainSectors] = {};
  TTerrainEntry entries[kTerrainSectors][kTerrainSectorEntries] = {};
  bool listAppend = false;
  TTerrainPointList list{kCollectedPointsStep};

  void ResetSectors();
};

// The settings of a build, as the view state holds them.
struct TTerrainSettings {
  std::int16_t nx = 20, ny = 20;
  bool sections = false;
  bool diagonalEdges = false;
  bool base = true;
  float baseDepth = 3840;
  std::uint8_t smoothing = 5;
  std::uint8_t diagonalSections = 1;
};
TTerrainSettings TerrainSettingsOfView();

// The types the collection takes: curves and lines (tessellated) and points.
bool TerrainUsesType(TEntityType type);

// p = 3 - 0.2 s above 5, else 3 - 0.25 (s - 1).
float TerrainExponent(int smoothing);
// 1..8 counter-clockwise from +x; the diagonals go to the even sectors, the node itself to 1.
int TerrainSector(double dx, double dy);
// The sort key of a point at 2D distance d from the node: d^p, d below 0.1 counting as 0.1.
double TerrainKey(double d, float exponent);

// The single sink of all points.
void AddTerrainPoint(const TVec3& point, bool chained, const TMat4& transform, TNearPoints& near);
// Feeds every point of the params' source to AddTerrainPoint; after it the source is the list.
bool CollectTerrainPoints(TNearPoints& near, TTerrainParams& params);
// The node's z from its sectors.
void EstimateNodeHeight(TNearPoints& near);
// The crossings of the section line start..end with the collected chains, densified by step.
void TerrainSection(const TVec3& start, const TVec3& end, TNearPoints& near, float step);

// How the grid pass finds each node's sectors.
enum class TTerrainSearch : std::uint8_t { indexed, plainScan };

// Builds and stores the mesh with the view state's settings.
void BuildTerrainModel(TTerrainParams& params, bool& cancelled, TTerrainSearch search = TTerrainSearch::indexed);
// The same with the settings given.
void BuildTerrainModelWith(TTerrainParams& params, const TTerrainSettings& settings, bool& cancelled,
                           TTerrainSearch search = TTerrainSearch::indexed);

}  // namespace kv
