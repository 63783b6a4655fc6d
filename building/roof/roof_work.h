#pragma once
// The roof generator's working state: one per call, allocated at its start and freed on every
// path out. Its tables have fixed capacities and never grow during the sweep; indices run from 1
// as the outline's vertex and edge numbers do, slot 0 is not used.
#include <cstdint>

#include "database/records/entity_record.h"
#include "database/store/entity_address.h"
#include "geometry/vectors.h"

namespace kv {

inline constexpr int kRoofMaxVertices = 200;
inline constexpr int kRoofMaxSteps = 70;
inline constexpr int kRoofPlaneSlots = 600;
inline constexpr int kRoofMaxLines = 5400;
inline constexpr int kRoofMaxFingerprints = 600;
inline constexpr int kRoofFacePoints = 200;
// The outline's vertex count must lie in 3..kRoofMaxOutline.
inline constexpr int kRoofMaxOutline = 199;

// Attribute kinds of an edge.
inline constexpr std::int16_t kRoofEdgeDefault = 0;
inline constexpr std::int16_t kRoofEdgeGroup = 1;
inline constexpr std::int16_t kRoofEdgeSingle = 2;

// Vertex kinds; they are also the codes of the lines the vertex leaves behind.
inline constexpr std::int16_t kRoofConvex = 3;
inline constexpr std::int16_t kRoofReflex = 4;
inline constexpr std::int16_t kRoofReflexDone = 0;

// Line codes.
inline constexpr std::int16_t kRoofEave = 1;
inline constexpr std::int16_t kRoofRidge = 2;
inline constexpr std::int16_t kRoofHip = 3;
inline constexpr std::int16_t kRoofValley = 4;
inline constexpr std::int16_t kRoofSameSlope = 5;
inline constexpr std::int16_t kRoofBreak = 7;
inline constexpr std::int16_t kRoofRisingVertical = 251;

// Stamps written into the outline and every entity of its roof.
inline constexpr std::int16_t kRoofStampFirst = 5135;
inline constexpr std::int16_t kRoofStampSecond = 5137;

struct TRoofStep {
  float angle = 1.0f;   // radians
  float height = 0;     // drawing units
  bool pending = false;
};

// One row of the slope table. Rows follow the vertex slots: a vertex made by a split gets a copy
// of the row its edge came from.
struct TRoofSlopeRow {
  TRoofStep steps[kRoofMaxSteps + 1];
  std::int16_t kind = kRoofEdgeDefault;
  bool insertedVertical = false;
};

struct TRoofVertex {
  TVec3 v0{}, t{}, v1{};
  float best = 0;
  std::int16_t next = 0, prev = 0;
  std::int16_t active = 0, savedActive = 0;
  std::int16_t kind = kRoofConvex;
  bool finished = false;
  std::int16_t merge = 0;
  std::int16_t partnerA = 0, partnerB = 0;
  std::int16_t meet = 0;
  bool changed = false, changedCopy = false;
  std::int16_t edgeId = 0;
  std::int16_t step = 1;       // current slope step
  std::int16_t planeEdge = 0;  // the outline edge whose plane slots this vertex's edge uses
  TPlane plane{};              // a x + b y + c z = d, |(a, b, c)| = 1e7
};

struct TRoofPlaneSlot {
  TPlane plane{};  // a, b, c and the negated constant (a x + b y + c z + d = 0)
  bool stored = false;
  TVec3 baseStart{}, baseEnd{};
};

struct TRoofLine {
  TVec3 start{}, end{};
  std::int16_t code = 0;
  std::int16_t mark = 0;  // 0, 1 used, 3 in the current plane
  bool suppressed = false;
};

struct TRoofFingerprint {
  TVec3 sum{}, normal{};
};

struct TRoofWork {
  TRoofSlopeRow slopes[kRoofMaxVertices + 1];
  TRoofVertex vertices[kRoofMaxVertices + 1];
  TRoofPlaneSlot planes[kRoofPlaneSlots + 1];
  TRoofLine lines[kRoofMaxLines];
  std::int32_t lineCount = 0;
  TRoofFingerprint fingerprints[kRoofMaxFingerprints];
  std::int32_t fingerprintCount = 0;
  TVec3 face[kRoofFacePoints];
  std::int32_t faceCount = 0;

  std::int16_t n = 0;       // outline vertices
  std::int16_t count = 0;   // vertex slots in use, splits included
  double t = 0;             // point tolerance
  double sweepHeight = 1e12, lastHeight = -1e12, lastSlopeChange = 0;
  double nextSlopeChange = 1e12;
  bool slopeChangePending = false;
  float thickness = 0;
  bool eaveBottom = false;
  float area = 0;
  TEntityAddress faceLayer, lineLayer;
  bool verticalSlabs = false;
  std::int16_t user0 = 0, user1 = 0, user2 = 0;
  std::int16_t faceCode = 0;
  bool done = false, flatTop = false;
  bool nearTaken = false;  // the last step took the events just above the level
  std::int32_t iterations = 0;
  TEntityRecord outline;  // the copy for the inside test of flat tops
};

}  // namespace kv
