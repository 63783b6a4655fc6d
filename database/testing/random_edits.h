#pragma once
// Random edit steps over a drawing of a few layers (a TDrawingFixture's), for soak tests: add an
// entity of any type that stands in a layer chain, with its children (polygons and slabs with
// holes, polylines with vertices and voids, surfaces of revolution with vertices, walls with
// openings, junctions, roof links and dimension links, wall dimensions with their points) and
// attributes; move one; change one (a header field, a body field, its membership of a set 0..7,
// an attribute added or removed, a child added or removed); delete one.
//
// A step is a small value: what to do, to which entity (the layer's index among the generator's
// layers and the entity's position in that layer's chain), and a seed for the values it writes,
// so a step can be printed, kept and applied again to an equal drawing. The generator makes
// steps that fit the drawing as it is when asked.
//
// Steps are applied through TEditOperations, whose default runs the plain database operations. A
// test that journals edits derives from it and puts the journalled operations in (bracketing each
// step, journalling a creation, a move, a change's before-image, a deletion); everything else a
// step does goes through the database's own functions.
//
// Coordinates, lengths and moves are multiples of 1/8 unit below 2^12, so moving a point there
// and back is exact; only geometry that is not axis-aligned (diagonal and curved walls, turned
// inserts) gathers rounding when it moves.
//
//   kv::testing::TDrawingFixture d(3);
//   kv::testing::TRandomEdits edits(42, d.layers);
//   for (int i = 0; i < 500; ++i) {
//     const kv::testing::TEditStep step = edits.Next();
//     ASSERT_TRUE(edits.Apply(step)) << kv::testing::DescribeEditStep(step);
//   }
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "database/access/entity_access.h"
#include "database/drawing/drawing_state.h"
#include "database/layers/layers.h"
#include "database/records/attributes.h"
#include "database/records/entity_init.h"
#include "database/records/entity_io.h"
#include "database/records/entity_transform.h"
#include "database/records/holes.h"
#include "database/records/path_chains.h"
#include "database/records/sub_contours.h"
#include "database/records/wall_dim_subs.h"
#include "database/records/wall_items.h"
#include "database/selection/selection_sets.h"
#include "database/store/record_store.h"
#include "database/testing/sample_entities.h"
#include "geometry/constants.h"
#include "geometry/matrices.h"
#include "geometry/wall_axis.h"

namespace kv::testing {

// ---- Steps -----------------------------------------------------------------------------------------

enum class TEditKind : std::uint8_t { add, move, change, remove };

enum class TChangeKind : std::uint8_t {
  header,           // a style, visibility or user field, or the hatched flag
  body,             // a field of the type's geometry
  selection,        // membership of one of the sets 0..7, turned over
  addAttribute,
  removeAttribute,  // the first, second or last
  addChild,         // a hole, vertex, sub-contour, wall item or dimension point
  removeChild,
};

struct TEditStep {
  TEditKind kind = TEditKind::add;
  int layer = 0;     // index into the generator's layers
  int position = 0;  // in the layer's chain, 0 the first (move, change, remove)
  TEntityType type = TEntityType::none;  // add: the new entity's; otherwise the one found there
  TChangeKind change = TChangeKind::header;
  TVec3 offset{};          // move
  std::uint32_t seed = 0;  // the values the step writes
};

inline const char* EditKindName(TEditKind kind) {
  static const char* const names[] = {"add", "move", "change", "remove"};
  return names[static_cast<int>(kind)];
}

inline const char* ChangeKindName(TChangeKind kind) {
  static const char* const names[] = {"header",           "body",     "selection",   "add attribute",
                                      "remove attribute", "add child", "remove child"};
  return names[static_cast<int>(kind)];
}

inline std::string DescribeEditStep(const TEditStep& s) {
  std::string text = EditKindName(s.kind);
  if (s.kind == TEditKind::change) text += std::string(" (") + ChangeKindName(s.change) + ")";
  text += " type " + std::to_string(static_cast<int>(s.type)) + " layer " + std::to_string(s.layer);
  if (s.kind != TEditKind::add) text += " position " + std::to_string(s.position);
  if (s.kind == TEditKind::move) {
    text += " by (" + std::to_string(s.offset.x) + ", " + std::to_string(s.offset.y) + ", " +
            std::to_string(s.offset.z) + ")";
  }
  return text + " seed " + std::to_string(s.seed);
}

// ---- Operations --------------------------------------------------------------------------------------

// What applying a step calls at the points where an editing command journals. The default uses
// the plain database operations and journals nothing.
class TEditOperations {
 public:
  virtual ~TEditOperations() = default;
  virtual void BeginStep(const TEditStep&) {}
  virtual void EndStep(const TEditStep&, bool /*applied*/) {}
  // Appends the new record, with its own style, to the layer's chain; its children and attributes
  // follow through the database functions.
  virtual bool Add(TEntityRecord& record, TEntityAddress layer) {
    TEntityStyle style;
    SaveEntityStyle(style, record);
    return AddEntity(record, style, layer);
  }
  // The new entity is complete: children, attributes and its number are stored.
  virtual void Added(TEntityRecord&) {}
  // Moves the entity (its children and visible attributes with it) and writes it back.
  virtual bool Move(TEntityRecord& record, const TVec3& offset) {
    return MoveEntity(record, offset) && UpdateEntity(record);
  }
  // Before anything of the entity, its children or its attributes changes.
  virtual void BeforeChange(TEntityRecord&) {}
  virtual bool Remove(TEntityRecord& record) { return DeleteEntity(record); }
};

inline TEditOperations& PlainEditOperations() {
  static TEditOperations operations;
  return operations;
}

// ---- Values ------------------------------------------------------------------------------------------

using TEditRandom = std::mt19937;

namespace edit_detail {

inline unsigned Pick(TEditRandom& rng, unsigned n) { return static_cast<unsigned>(rng() % n); }
inline bool Chance(TEditRandom& rng, unsigned n) { return Pick(rng, n) == 0; }
inline std::int16_t Small(TEditRandom& rng, int lo, int hi) {
  return static_cast<std::int16_t>(lo + static_cast<int>(Pick(rng, static_cast<unsigned>(hi - lo + 1))));
}
// A multiple of 1/8 in [lo, hi).
inline float Grid(TEditRandom& rng, int lo, int hi) {
  return static_cast<float>(lo) + static_cast<float>(Pick(rng, static_cast<unsigned>((hi - lo) * 8))) / 8.0f;
}
inline TVec3 Plan(TEditRandom& rng, float z = 0) { return {Grid(rng, 0, 1000), Grid(rng, 0, 1000), z}; }
inline TVec3 Space(TEditRandom& rng) { return {Grid(rng, 0, 1000), Grid(rng, 0, 1000), Grid(rng, 0, 300)}; }
inline float Angle(TEditRandom& rng) { return Grid(rng, 0, 6); }
inline std::string Letters(TEditRandom& rng, int lo, int hi) {
  std::string text(static_cast<std::size_t>(Small(rng, lo, hi)), ' ');
  for (char& c : text) c = static_cast<char>('A' + Pick(rng, 26));
  return text;
}
inline void Chars(char* field, int n, TEditRandom& rng) {
  for (int i = 0; i < n; ++i) field[i] = static_cast<char>('a' + Pick(rng, 26));
}

// A turned, scaled and moved matrix as inserts and solids hold it (the fourth column as stored).
inline TMat4 Placement(TEditRandom& rng) {
  TMat4 m = MakeRotation(2, Angle(rng));
  ScaleMatrix(m, Grid(rng, 1, 3), Grid(rng, 1, 3), Grid(rng, 1, 3));
  TranslateMatrix(m, Grid(rng, 0, 1000), Grid(rng, 0, 1000), Grid(rng, 0, 100));
  m.m[3] = m.m[7] = m.m[11] = 0;
  m.m[15] = 1;
  return m;
}

// A straight axis, mostly along x or y, at times diagonal; at times an arc.
inline void WallAxis(TWallAxis& axis, TEditRandom& rng) {
  const TVec3 p = Plan(rng, Grid(rng, 0, 20));
  const float length = Grid(rng, 100, 900);
  const float top = p.z + Grid(rng, 100, 300);
  switch (Pick(rng, 4)) {
    case 0: MakeLineAxis(axis, p, {p.x + length, p.y, top}); break;
    case 1: MakeLineAxis(axis, p, {p.x, p.y + length, top}); break;
    case 2: MakeLineAxis(axis, p, {p.x + 0.6f * length, p.y + 0.8f * length, top}); break;
    default: {
      const float a = Angle(rng);
      MakeArcAxis(axis, p, Grid(rng, 100, 500), a, a + Grid(rng, 1, 3));
      SetAxisTop(axis, top);
      break;
    }
  }
  SetAxisWidth(axis, Grid(rng, 4, 40));
}

inline void SetLayerName(char (&field)[kLayerNameLength], TEditRandom& rng) {
  SetName8(field, "L" + std::to_string(Pick(rng, 4)));
  for (char& c : field) c = c == 0 ? ' ' : c;
}

inline void RandomHeights(TEntityRecord& r, TEditRandom& rng) {
  r.base = Grid(rng, 0, 50);
  r.hite = r.base + Grid(rng, 1, 300);
}

// Every field the type stores, on the values' grids.
inline void RandomBody(TEntityRecord& r, TEditRandom& rng) {
  switch (r.type) {
    case TEntityType::line:
      r.pt1 = Plan(rng);
      r.pt2 = Plan(rng);
      break;
    case TEntityType::line3:
    case TEntityType::auxline:
      r.pt1 = Space(rng);
      r.pt2 = Space(rng);
      break;
    case TEntityType::circle:
    case TEntityType::arc:
      RandomHeights(r, rng);
      r.Center = Plan(rng, r.base);
      r.Radius = Grid(rng, 1, 300);
      if (r.type == TEntityType::arc) {
        r.Startang = Angle(rng);
        r.Endang = r.Startang + Grid(rng, 1, 5);
        r.CCW = true;
      }
      break;
    case TEntityType::bezier:
    case TEntityType::bSpline:
      RandomHeights(r, rng);
      r.num = Small(rng, 3, 8);
      r.ordr = r.type == TEntityType::bSpline ? 3 : 0;
      for (int i = 0; i < r.num; ++i) r.control[i] = Plan(rng, r.base);
      break;
    case TEntityType::pt:
      r.mrkpnt = Space(rng);
      r.mrkvec = {Grid(rng, 0, 2), Grid(rng, 0, 2), 0};
      r.mrktyp = Small(rng, 0, 5);
      r.mrksiz = Small(rng, 1, 20);
      break;
    case TEntityType::ellipse:
      RandomHeights(r, rng);
      r.cent = Plan(rng);
      r.rads = {Grid(rng, 1, 200), Grid(rng, 1, 200), 0};
      r.ang1 = Angle(rng);
      r.ang2 = Angle(rng);
      r.ang3 = Angle(rng);
      break;
    case TEntityType::chars:
      RandomHeights(r, rng);
      r.start = Plan(rng);
      r.txtsiz = Grid(rng, 8, 64);
      r.ang = Angle(rng);
      r.slant = Grid(rng, 0, 1);
      r.aspect = Grid(rng, 1, 2);
      r.txt = TShortString(Letters(rng, 1, 60));
      break;
    case TEntityType::disTxt:
      RandomHeights(r, rng);
      for (TVec3* p : {&r.dmpt1, &r.dmpt2, &r.dmpt3, &r.dmtxtpt, &r.frstpt}) *p = Plan(rng, r.base);
      r.dmtype = Small(rng, 0, 3);
      r.dmang = Angle(rng);
      r.dmtxtsz = Grid(rng, 8, 40);
      r.dmldr = Chance(rng, 2);
      r.dmlpts = r.dmldr ? Small(rng, 1, 5) : 0;
      for (int i = 0; i < r.dmlpts; ++i) r.dmldrpt[i] = Plan(rng, r.base);
      break;
    case TEntityType::symbol:
    case TEntityType::xref:
      r.symname = TShortString((r.type == TEntityType::symbol ? "SYM" : "REF") + std::to_string(Pick(rng, 20)));
      r.modmat = Placement(rng);
      break;
    case TEntityType::arc3d:
    case TEntityType::cylin3d:
    case TEntityType::cone3d:
    case TEntityType::trunc3d:
    case TEntityType::torus3d:
    case TEntityType::dome3d:
      r.modmat = Placement(rng);
      r.division = Small(rng, 4, 64);
      r.division1 = Small(rng, 4, 32);
      r.division2 = Small(rng, 4, 32);
      r.rad = Grid(rng, 1, 100);
      r.rad1 = Grid(rng, 1, 100);
      r.rad2 = Grid(rng, 1, 100);
      r.cylLen = Grid(rng, 1, 300);
      r.cent = Space(rng);
      r.bang = r.bang1 = r.bang2 = 0;
      r.eang = Grid(rng, 1, 6);
      r.eang1 = Grid(rng, 1, 6);
      r.eang2 = Grid(rng, 1, 3);
      r.clos = Chance(rng, 2);
      break;
    case TEntityType::polygon:
    case TEntityType::slab3d: {
      r.npnts = Small(rng, 3, kMaxPolygonVertices);
      const float z = Grid(rng, 0, 100);
      for (int i = 0; i < r.npnts; ++i) {
        r.poly[i] = Plan(rng, z);
        r.isln[i] = !Chance(rng, 4);
      }
      r.thick = {r.poly[0].x, r.poly[0].y, z + Grid(rng, 1, 100)};
      r.convex = Chance(rng, 2);
      r.slab = r.type == TEntityType::slab3d;
      break;
    }
    case TEntityType::property:
      for (int i = 0; i < 12; ++i) r.propData[Pick(rng, kPropertyDataSize)] = static_cast<std::uint8_t>(rng());
      r.ent_num = Small(rng, 0, 999);
      Chars(r.material1, kMaterialLength, rng);
      Chars(r.material3, kMaterialLength, rng);
      r.dim = 'A';
      r.direc = 'B';
      Chars(r.block, 2, rng);
      Chars(r.room, 2, rng);
      r.prop_strt = Space(rng);
      r.prop_ang = Angle(rng);
      r.prop_size = Grid(rng, 8, 40);
      r.prop_str = TShortString(Letters(rng, 0, kPropertyTextMax));
      break;
    case TEntityType::contour:
      r.cnpnt = Small(rng, 2, kMaxContourKnots);
      for (int i = 0; i < r.cnpnt; ++i) r.cknot[i] = Plan(rng);
      r.cmode = Small(rng, 0, 2);
      r.cdivs = Small(rng, 2, 16);
      r.cstiff = Grid(rng, 0, 1);
      r.ctang1 = {1, 0, 0};
      r.ctang2 = {0, 1, 0};
      break;
    case TEntityType::polyline:
      RandomHeights(r, rng);
      r.pclos = Chance(rng, 2);
      r.Voids = Chance(rng, 2);
      r.Cover = Chance(rng, 3);
      r.Typ = Small(rng, 0, 3);
      break;
    case TEntityType::bezsurf:
      for (auto& row : r.bez) {
        for (TVec3& p : row) p = Space(rng);
      }
      r.sdiv = Small(rng, 2, 10);
      r.tdiv = Small(rng, 2, 10);
      break;
    case TEntityType::skewbox:
      for (TVec3* p : {&r.spnt1, &r.spnt2, &r.spnt3, &r.spnt4}) *p = Space(rng);
      break;
    case TEntityType::revsurf:
      r.modmat = Placement(rng);
      r.bang = 0;
      r.eang = Grid(rng, 1, 6);
      r.division1 = Small(rng, 4, 32);
      r.division2 = Small(rng, 2, 8);
      r.typ = Small(rng, 0, 2);
      break;
    case TEntityType::rohbau:
      RandomHeights(r, rng);
      r.rbart = Small(rng, 0, 5);
      for (TVec3* p : {&r.rbFront1, &r.rbFront2, &r.rbBack1, &r.rbBack2}) *p = Space(rng);
      r.rbDepth = Grid(rng, 4, 40);
      break;
    case TEntityType::wall:
      WallAxis(r.Bound, rng);
      r.FloorOffset = Grid(rng, 0, 10);
      r.ExCenter = Grid(rng, 0, 10);
      break;
    case TEntityType::wallDim:
      WallAxis(r.Bound, rng);
      r.Typ = Small(rng, 0, 3);
      r.Normal = Plan(rng);
      r.ManPos = Plan(rng);
      r.InnerDist = Grid(rng, 0, 40);
      SetLayerName(r.WallLyr, rng);
      r.WallLyrIndex = Small(rng, 1, 99);
      break;
    default: break;
  }
}

// One field of the type's body, set to a value it did not hold.
inline void ChangeBodyField(TEntityRecord& r, TEditRandom& rng) {
  const bool first = Chance(rng, 2);
  auto differ = [&](float& field, int lo, int hi) {
    const float old = field;
    do field = Grid(rng, lo, hi);
    while (field == old);
  };
  auto move = [&](TVec3& p) { differ(p.x, 0, 1000); };
  switch (r.type) {
    case TEntityType::line:
    case TEntityType::line3:
    case TEntityType::auxline: move(first ? r.pt1 : r.pt2); break;
    case TEntityType::circle:
    case TEntityType::arc:
      if (first) {
        differ(r.Radius, 1, 300);
      } else {
        move(r.Center);
      }
      break;
    case TEntityType::bezier:
    case TEntityType::bSpline:
      // A control point more or less: the record's chain grows or shrinks.
      if (first && r.num < kMaxControlPoints) {
        r.control[r.num] = Plan(rng, r.base);
        ++r.num;
      } else {
        move(r.control[0]);
      }
      break;
    case TEntityType::pt: move(r.mrkpnt); break;
    case TEntityType::ellipse: first ? differ(r.rads.x, 1, 200) : move(r.cent); break;
    case TEntityType::chars: {
      const TShortString old = r.txt;
      while (r.txt == old) r.txt = TShortString(Letters(rng, 1, 80));
      break;
    }
    case TEntityType::disTxt: first ? differ(r.dmtxtsz, 8, 40) : move(r.dmpt2); break;
    case TEntityType::symbol:
    case TEntityType::xref:
    case TEntityType::arc3d:
    case TEntityType::cylin3d:
    case TEntityType::cone3d:
    case TEntityType::torus3d:
    case TEntityType::dome3d:
    case TEntityType::trunc3d:
    case TEntityType::revsurf: differ(r.modmat.m[12], 0, 1000); break;
    case TEntityType::polygon:
    case TEntityType::slab3d: {
      // A new vertex count: the chain grows or shrinks under the holes.
      const std::int16_t old = r.npnts;
      while (r.npnts == old) r.npnts = Small(rng, 3, kMaxPolygonVertices);
      for (int i = old; i < r.npnts; ++i) r.poly[i] = Plan(rng, r.poly[0].z);
      break;
    }
    case TEntityType::property: differ(r.prop_size, 8, 40); break;
    case TEntityType::contour: move(r.cknot[0]); break;
    case TEntityType::polyline: differ(r.hite, 400, 500); break;
    case TEntityType::bezsurf: move(r.bez[1][2]); break;
    case TEntityType::skewbox: move(r.spnt3); break;
    case TEntityType::rohbau: differ(r.rbDepth, 4, 40); break;
    case TEntityType::wall:
    case TEntityType::wallDim: differ(r.Bound.width, 4, 40); break;
    default: differ(r.ovrshut, 0, 16); break;
  }
}

// One field of the common header that the style, visibility and user words hold, set to a value
// it did not hold.
inline void ChangeHeaderField(TEntityRecord& r, TEditRandom& rng) {
  auto differ = [&](std::int16_t& field, int lo, int hi) {
    const std::int16_t old = field;
    while (field == old) field = Small(rng, lo, hi);
  };
  switch (Pick(rng, 11)) {
    case 0: differ(r.color, 1, 250); break;
    case 1: differ(r.linetype, 1, 12); break;
    case 2: differ(r.width, 1, 6); break;
    case 3: differ(r.attr, 0, 3); break;
    case 4: differ(r.visLvl, 0, 9); break;
    case 5: {
      const float old = r.factor;
      while (r.factor == old) r.factor = Grid(rng, 48, 768);
      break;
    }
    case 6: {
      const float old = r.ovrshut;
      while (r.ovrshut == old) r.ovrshut = Grid(rng, 0, 16);
      break;
    }
    case 7: differ(r.user0, 0, 99); break;  // 100 would mark a numbered group
    case 8: differ(r.user1, -500, 500); break;
    case 9: differ(r.user3, -500, 500); break;
    default: r.hatched = !r.hatched; break;
  }
}

inline TAttributeRecord MakeEditAttribute(TEditRandom& rng) {
  static const std::int16_t kinds[] = {kAttrInteger,  kAttrReal,  kAttrString,       kAttrDistance,
                                       kAttrAngle,    kAttrPoint, kAttrDatabaseLink, kAttrDynamicString};
  TAttributeRecord a;
  InitAttribute(a, kinds[Pick(rng, 8)]);
  a.name = TShortString("A" + std::to_string(Pick(rng, 40)));
  a.state = static_cast<std::uint8_t>(Pick(rng, 3));
  if (Chance(rng, 3)) {
    a.visible = 1;
    a.txtcolor = Small(rng, 1, 15);
    a.positn = Plan(rng);
    a.txtsize = Grid(rng, 8, 40);
    a.txtang = Angle(rng);
    a.txtslant = Grid(rng, 0, 1);
    a.txtaspect = Grid(rng, 1, 2);
  }
  switch (a.typ) {
    case kAttrInteger: a.Int = Small(rng, -1000, 1000); break;
    case kAttrReal: a.rl = Grid(rng, -100, 100); break;
    case kAttrDistance: a.Dis = Grid(rng, 0, 1000); break;
    case kAttrAngle: a.Ang = Angle(rng); break;
    case kAttrPoint: a.Pnt = Space(rng); break;
    case kAttrDatabaseLink:
      a.db_name = TShortString(Letters(rng, 1, 8));
      a.db_extension = "DBF";
      a.db_type = static_cast<std::uint8_t>(Pick(rng, 4));
      a.art_name = TShortString(Letters(rng, 1, 16));
      break;
    case kAttrDynamicString:
      a.font = "romanc";
      a.str = TShortString(Letters(rng, 0, kAttributeStringMax));
      break;
    default: a.str = TShortString(Letters(rng, 0, kAttributeStringMax)); break;
  }
  return a;
}

// ---- Children ------------------------------------------------------------------------------------------

inline constexpr int kMostChildren = 5;
inline constexpr int kMostVertices = 10;

inline int CountVoids(const TEntityRecord& owner) {
  int n = 0;
  TRecordStore& store = DrawingStore();
  for (TEntityAddress at = owner.firstVoid; !IsNilAddress(at) && n < StoreWalkLimit(store); ++n) {
    TEntityRecord sub;
    if (!ReadSubContour(sub, at, store)) break;
    at = sub.next;
  }
  return n;
}

inline int CountItems(const TEntityRecord& wall) {
  int n = 0;
  ForEachWallItem(wall, [&](const TEntityRecord&) { return ++n > 0; });
  return n;
}

inline int CountPoints(TEntityAddress head) {
  int n = 0;
  for (TEntityAddress at = head; !IsNilAddress(at) && n < StoreWalkLimit(DrawingStore()); ++n) {
    TWallDimSub sub;
    if (!ReadWallDimSub(sub, at)) break;
    at = sub.Next();
  }
  return n;
}

inline bool AppendVertex(TEntityAddress& head, TEntityAddress& tail, TEditRandom& rng) {
  TPathCursor cursor;
  InitPathCursor(cursor);
  cursor.pnt = Plan(rng, Grid(rng, 0, 20));
  cursor.tag = Small(rng, 0, 3);
  if (Chance(rng, 3)) {
    cursor.kind = kSegmentArc;
    cursor.bulge = Grid(rng, -1, 1);
  }
  return AppendPathVertex(cursor, head, tail);
}

inline bool AddHole(TEntityRecord& owner, TEditRandom& rng) {
  TEntityRecord hole;
  hole.npnts = Small(rng, 3, 12);
  const float z = owner.poly[0].z;
  for (int i = 0; i < hole.npnts; ++i) {
    hole.poly[i] = Plan(rng, z);
    hole.isln[i] = !Chance(rng, 4);
  }
  return AddHoleRecord(owner, hole);
}

inline bool AddVoid(TEntityRecord& owner, TEditRandom& rng) {
  TEntityRecord sub;
  if (!AddSubContour(owner, sub)) return false;
  const int vertices = Small(rng, 2, 5);
  for (int i = 0; i < vertices; ++i) {
    if (!AppendVertex(sub.firstVertex, sub.lastVertex, rng)) return false;
  }
  if (Chance(rng, 3)) {
    TAttributeRecord a = MakeEditAttribute(rng);
    if (!AddAttribute(a, sub.attrHead, sub.attrTail)) return false;
  }
  return WriteSubContour(sub);
}

inline bool AddItem(TEntityRecord& wall, TEditRandom& rng) {
  static const TEntityType kinds[] = {TEntityType::wallOpen, TEntityType::walljunc, TEntityType::wallRoof,
                                      TEntityType::wallDimLink};
  TEntityRecord item;
  InitEntityRecord(item, kinds[Pick(rng, 4)]);
  item.Bound = wall.Bound;
  // Somewhere along the wall, on the grid.
  const float length = wall.Bound.front - wall.Bound.back;
  const float start = wall.Bound.back + static_cast<float>(Pick(rng, 64)) / 64.0f * length;
  SetAxisStart(item.Bound, start);
  SetAxisEnd(item.Bound, start + length / 16.0f);
  switch (item.type) {
    case TEntityType::wallOpen:
      item.Kind = Small(rng, 0, 5);
      item.Depth = Grid(rng, 1, 30);
      item.FloorOffset = Grid(rng, 0, 100);
      break;
    case TEntityType::walljunc:
      item.Kind = Small(rng, 0, 2);
      item.Surf = wall.Bound;
      item.Surf.width = 0;
      SetLayerName(item.LyrNm, rng);
      item.Index = Small(rng, 1, 99);
      break;
    case TEntityType::wallRoof:
      item.plane1 = Grid(rng, -1, 1);
      item.plane2 = Grid(rng, -1, 1);
      item.plane3 = Grid(rng, 0, 1);
      item.plane4 = Grid(rng, 0, 300);
      SetLayerName(item.LyrNm, rng);
      item.Index = Small(rng, 1, 99);
      break;
    default:
      SetLayerName(item.LyrNm, rng);
      item.Index = Small(rng, 1, 99);
      break;
  }
  if (!AddWallItem(item, wall)) return false;
  // Attributes come after: the item starts with none of its own.
  if (Chance(rng, 3)) {
    TAttributeRecord a = MakeEditAttribute(rng);
    if (!AddAttribute(a, item.attrHead, item.attrTail) || !WriteEntityPieces(item)) return false;
  }
  return UpdateEntity(wall);
}

// A point in the chosen chain (1 or 2), kept in the chain's order.
inline bool AddDimensionPoint(TEntityRecord& dimension, bool second, TEditRandom& rng) {
  TEntityAddress& head = second ? dimension.firstSub2 : dimension.firstSub1;
  TEntityAddress& tail = second ? dimension.lastSub2 : dimension.lastSub1;
  TWallDimSub sub;
  InitWallDimSub(sub);
  sub.SetFirstPosition(Grid(rng, 0, 1000));
  sub.SetSecondPosition(Grid(rng, 0, 1000));
  sub.image.SetReal(24, Grid(rng, 0, 300));
  sub.image.SetShort(32, Small(rng, 0, 9));
  return InsertWallDimSubSorted(sub, head, tail) && UpdateEntity(dimension);
}

// The entity may take another child of one of its kinds (false for a type without child chains).
inline bool CanAddChild(const TEntityRecord& r) {
  switch (r.type) {
    case TEntityType::polygon:
    case TEntityType::slab3d: return CountHoles(r) < kMostChildren;
    case TEntityType::polyline:
      return CountVoids(r) < kMostChildren || CountPathVertices(r.firstVertex) < kMostVertices;
    case TEntityType::revsurf: return CountPathVertices(r.firstVertex) < kMostVertices;
    case TEntityType::wall: return CountItems(r) < kMostChildren;
    case TEntityType::wallDim:
      return CountPoints(r.firstSub1) < kMostChildren || CountPoints(r.firstSub2) < kMostChildren;
    default: return false;
  }
}

inline bool CanRemoveChild(const TEntityRecord& r) {
  switch (r.type) {
    case TEntityType::polygon:
    case TEntityType::slab3d: return !IsNilAddress(r.firstHole);
    case TEntityType::polyline: return !IsNilAddress(r.firstVoid) || CountPathVertices(r.firstVertex) > 2;
    case TEntityType::revsurf: return CountPathVertices(r.firstVertex) > 2;
    case TEntityType::wall: return !IsNilAddress(r.firstItem);
    case TEntityType::wallDim: return !IsNilAddress(r.firstSub1) || !IsNilAddress(r.firstSub2);
    default: return false;
  }
}

// A child of a kind the owner may still take; the owner is written back.
inline bool AddChild(TEntityRecord& r, TEditRandom& rng) {
  switch (r.type) {
    case TEntityType::polygon:
    case TEntityType::slab3d: return AddHole(r, rng);
    case TEntityType::polyline:
      if (CountVoids(r) < kMostChildren && (Chance(rng, 2) || CountPathVertices(r.firstVertex) >= kMostVertices)) {
        return AddVoid(r, rng);
      }
      return AppendVertex(r.firstVertex, r.lastVertex, rng) && UpdateEntity(r);
    case TEntityType::revsurf: return AppendVertex(r.firstVertex, r.lastVertex, rng) && UpdateEntity(r);
    case TEntityType::wall: return AddItem(r, rng);
    case TEntityType::wallDim: {
      const bool room1 = CountPoints(r.firstSub1) < kMostChildren;
      const bool room2 = CountPoints(r.firstSub2) < kMostChildren;
      return AddDimensionPoint(r, !room1 || (room2 && Chance(rng, 2)), rng);
    }
    default: return false;
  }
}

// The first, second or last child of one of the owner's chains; the owner is written back.
inline bool RemoveChild(TEntityRecord& r, TEditRandom& rng) {
  TRecordStore& store = DrawingStore();
  switch (r.type) {
    case TEntityType::polygon:
    case TEntityType::slab3d: {
      TEntityAddress at = Chance(rng, 2) ? r.firstHole : r.lastHole;
      TEntityRecord hole;
      if (!ReadHoleRecord(hole, at, store)) return false;
      DeleteHoleRecord(r, hole);
      break;
    }
    case TEntityType::polyline:
      if (!IsNilAddress(r.firstVoid) && (Chance(rng, 2) || CountPathVertices(r.firstVertex) <= 2)) {
        TEntityRecord sub;
        if (!ReadSubContour(sub, Chance(rng, 2) ? r.firstVoid : r.lastVoid, store) || !UnlinkSubContour(r, sub)) {
          return false;
        }
        break;
      }
      [[fallthrough]];
    case TEntityType::revsurf: {
      TPathCursor cursor;
      if (!ReadPathVertex(cursor, Chance(rng, 2) ? r.firstVertex : r.lastVertex, r.firstVertex) ||
          !UnlinkPathVertex(cursor, r.firstVertex, r.lastVertex)) {
        return false;
      }
      break;
    }
    case TEntityType::wall: {
      TEntityRecord item;
      if (!FetchEntity(item, Chance(rng, 2) ? r.firstItem : r.lastItem)) return false;
      UnlinkWallItem(item, r);
      break;
    }
    case TEntityType::wallDim: {
      const bool second = IsNilAddress(r.firstSub1) || (!IsNilAddress(r.firstSub2) && Chance(rng, 2));
      TEntityAddress& head = second ? r.firstSub2 : r.firstSub1;
      TEntityAddress& tail = second ? r.lastSub2 : r.lastSub1;
      TWallDimSub sub;
      if (!ReadWallDimSub(sub, Chance(rng, 2) ? head : tail)) return false;
      UnlinkWallDimSub(sub, head, tail);
      break;
    }
    default: return false;
  }
  return UpdateEntity(r);
}

// The address of the entity at the position of the layer's chain; nil past its end.
inline TEntityAddress EntityAtPosition(TEntityAddress layerAddress, int position) {
  TLayerRecord layer;
  if (position < 0 || !ReadLayer(layerAddress, layer)) return TEntityAddress{};
  TEntityAddress at = layer.first;
  for (int i = 0; i < position && !IsNilAddress(at); ++i) at = GetStoredNext(DrawingStore(), at);
  return at;
}

inline bool Reread(TEntityRecord& r) { return ReadEntity(r, r.addr); }

inline bool ApplyAdd(const TEditStep& step, TEntityAddress layer, TEditOperations& ops) {
  TEditRandom rng(step.seed);
  TEntityRecord r;
  InitEntityRecord(r, step.type);
  r.color = Small(rng, 1, 250);
  r.linetype = Small(rng, 1, 12);
  r.width = Small(rng, 1, 6);
  r.factor = Grid(rng, 48, 768);
  r.ovrshut = Chance(rng, 4) ? Grid(rng, 0, 16) : 0;
  RandomBody(r, rng);
  if (!ops.Add(r, layer)) return false;
  bool ok = true;
  switch (r.type) {
    case TEntityType::polygon:
    case TEntityType::slab3d:
      for (int i = Small(rng, 0, 3); ok && i > 0; --i) ok = AddHole(r, rng);
      break;
    case TEntityType::polyline:
    case TEntityType::revsurf: {
      for (int i = Small(rng, 2, 7); ok && i > 0; --i) ok = AppendVertex(r.firstVertex, r.lastVertex, rng);
      ok = ok && UpdateEntity(r);
      if (r.type == TEntityType::polyline) {
        for (int i = Small(rng, 0, 3); ok && i > 0; --i) ok = AddVoid(r, rng);
      }
      break;
    }
    case TEntityType::wall:
      for (int i = Small(rng, 0, 4); ok && i > 0; --i) ok = AddItem(r, rng);
      break;
    case TEntityType::wallDim:
      for (int i = Small(rng, 0, 4); ok && i > 0; --i) ok = AddDimensionPoint(r, Chance(rng, 2), rng);
      break;
    default: break;
  }
  ok = ok && Reread(r);
  for (int i = Small(rng, 0, 2); ok && i > 0; --i) {
    TAttributeRecord a = MakeEditAttribute(rng);
    ok = AddAttribute(a, r.attrHead, r.attrTail) && StoreEntity(r, false, false, false);
  }
  // Numbered, as a journal finds entities by their number.
  if (ok) EnsureEntityNumber(r);
  ok = ok && Reread(r);
  if (ok) ops.Added(r);
  return ok;
}

inline bool ApplyChange(const TEditStep& step, TEntityRecord& r, TEditOperations& ops) {
  TEditRandom rng(step.seed);
  ops.BeforeChange(r);
  if (!Reread(r)) return false;
  switch (step.change) {
    case TChangeKind::header:
      ChangeHeaderField(r, rng);
      return StoreEntity(r, false, false, false);
    case TChangeKind::body:
      ChangeBodyField(r, rng);
      return UpdateEntity(r);
    case TChangeKind::selection: {
      const int n = static_cast<int>(Pick(rng, 8));
      return IsInSelectionSet(n, r) ? RemoveFromSelectionSet(n, r) : AddToSelectionSet(n, r);
    }
    case TChangeKind::addAttribute: {
      TAttributeRecord a = MakeEditAttribute(rng);
      return AddAttribute(a, r.attrHead, r.attrTail) && StoreEntity(r, false, false, false);
    }
    case TChangeKind::removeAttribute: {
      TAttributeRecord a;
      if (!ReadAttribute(a, r.attrHead)) return false;
      switch (Pick(rng, 3)) {
        case 0: break;
        case 1:
          if (!IsNilAddress(a.next) && !ReadAttribute(a, a.next)) return false;
          break;
        default:
          if (!ReadAttribute(a, r.attrTail)) return false;
          break;
      }
      DeleteAttribute(a, r.attrHead, r.attrTail);
      return StoreEntity(r, false, false, false);
    }
    case TChangeKind::addChild: return AddChild(r, rng);
    case TChangeKind::removeChild: return RemoveChild(r, rng);
  }
  return false;
}

}  // namespace edit_detail

// The types of entities that stand in a layer chain: every stored type but the hole (28) and the
// wall items (33, 34, 36, 37), which live in their owners' chains, where the steps put them.
inline std::vector<TEntityType> EditEntityTypes() {
  std::vector<TEntityType> types;
  for (const TEntityType type : StoredEntityTypes()) {
    switch (type) {
      case TEntityType::hole3d:
      case TEntityType::wallOpen:
      case TEntityType::walljunc:
      case TEntityType::wallRoof:
      case TEntityType::wallDimLink: break;
      default: types.push_back(type); break;
    }
  }
  return types;
}

// Applies the step to the drawing; false when it does not fit the drawing (no entity of its type
// at its place) or an operation fails.
inline bool ApplyEditStep(const TEditStep& step, const std::vector<TEntityAddress>& layers,
                          TEditOperations& ops = PlainEditOperations()) {
  if (step.layer < 0 || static_cast<std::size_t>(step.layer) >= layers.size()) return false;
  const TEntityAddress layer = layers[static_cast<std::size_t>(step.layer)];
  ops.BeginStep(step);
  bool applied = false;
  if (step.kind == TEditKind::add) {
    applied = edit_detail::ApplyAdd(step, layer, ops);
  } else {
    TEntityRecord r;
    const TEntityAddress at = edit_detail::EntityAtPosition(layer, step.position);
    if (!IsNilAddress(at) && ReadEntity(r, at) && r.type == step.type) {
      switch (step.kind) {
        case TEditKind::move: applied = ops.Move(r, step.offset); break;
        case TEditKind::change: applied = edit_detail::ApplyChange(step, r, ops); break;
        default: applied = ops.Remove(r); break;
      }
    }
  }
  ops.EndStep(step, applied);
  return applied;
}

// ---- The generator -----------------------------------------------------------------------------------

class TRandomEdits {
 public:
  TRandomEdits(std::uint32_t seed, std::vector<TEntityAddress> layers) : rng_(seed), layers_(std::move(layers)) {}

  // The share of each kind of step, and the types add steps choose from.
  unsigned addWeight = 30, moveWeight = 20, changeWeight = 35, removeWeight = 15;
  std::vector<TEntityType> types = EditEntityTypes();

  const std::vector<TEntityAddress>& Layers() const { return layers_; }

  // A step that fits the drawing as it is now.
  TEditStep Next() {
    const unsigned total = addWeight + moveWeight + changeWeight + removeWeight;
    unsigned pick = edit_detail::Pick(rng_, total);
    if (pick < addWeight) return Next(TEditKind::add);
    pick -= addWeight;
    if (pick < moveWeight) return Next(TEditKind::move);
    pick -= moveWeight;
    return Next(pick < changeWeight ? TEditKind::change : TEditKind::remove);
  }

  // A step of the kind; an add while the drawing has no entity to take another kind.
  TEditStep Next(TEditKind kind) {
    TEditStep step;
    step.seed = static_cast<std::uint32_t>(rng_());
    if (kind != TEditKind::add) {
      TEntityRecord r;
      // A wall dimension follows its wall and does not move by itself: another entity moves.
      for (int attempt = 0; attempt < 20 && Choose(step, r); ++attempt) {
        step.kind = kind;
        step.type = r.type;
        if (kind == TEditKind::move && r.type == TEntityType::wallDim) continue;
        if (kind == TEditKind::move) step.offset = Offset();
        if (kind == TEditKind::change) step.change = ChangeFor(r);
        return step;
      }
    }
    step.kind = TEditKind::add;
    step.layer = static_cast<int>(edit_detail::Pick(rng_, static_cast<unsigned>(layers_.size())));
    step.position = 0;
    step.type = types[edit_detail::Pick(rng_, static_cast<unsigned>(types.size()))];
    return step;
  }

  bool Apply(const TEditStep& step, TEditOperations& ops = PlainEditOperations()) const {
    return ApplyEditStep(step, layers_, ops);
  }

 private:
  // Any entity of the layers, all equally likely: its place and its record. False when there is none.
  bool Choose(TEditStep& step, TEntityRecord& r) {
    std::vector<std::int32_t> counts;
    std::int64_t total = 0;
    for (const TEntityAddress layer : layers_) {
      TLayerRecord record;
      counts.push_back(ReadLayer(layer, record) ? record.cnt : 0);
      total += counts.back();
    }
    if (total <= 0) return false;
    std::int64_t n = static_cast<std::int64_t>(rng_() % static_cast<std::uint64_t>(total));
    for (std::size_t i = 0; i < counts.size(); ++i) {
      if (n < counts[i]) {
        step.layer = static_cast<int>(i);
        step.position = static_cast<int>(n);
        const TEntityAddress at = edit_detail::EntityAtPosition(layers_[i], step.position);
        return !IsNilAddress(at) && ReadEntity(r, at);
      }
      n -= counts[i];
    }
    return false;
  }

  TVec3 Offset() {
    TVec3 d{edit_detail::Grid(rng_, -200, 200), edit_detail::Grid(rng_, -200, 200), 0};
    if (d.x == 0) d.x = 0.125f;
    if (edit_detail::Chance(rng_, 4)) d.z = edit_detail::Grid(rng_, -20, 20);
    return d;
  }

  TChangeKind ChangeFor(const TEntityRecord& r) {
    std::vector<TChangeKind> kinds = {TChangeKind::header, TChangeKind::body, TChangeKind::body,
                                      TChangeKind::selection, TChangeKind::addAttribute};
    if (!IsNilAddress(r.attrHead)) kinds.push_back(TChangeKind::removeAttribute);
    if (edit_detail::CanAddChild(r)) kinds.insert(kinds.end(), 2, TChangeKind::addChild);
    if (edit_detail::CanRemoveChild(r)) kinds.insert(kinds.end(), 2, TChangeKind::removeChild);
    return kinds[edit_detail::Pick(rng_, static_cast<unsigned>(kinds.size()))];
  }

  TEditRandom rng_;
  std::vector<TEntityAddress> layers_;
};

}  // namespace kv::testing
