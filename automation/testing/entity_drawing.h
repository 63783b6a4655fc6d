#pragma once
// A drawing holding an entity of every type that has an automation class, numbered on layer L0
// so that each has a CADID: the tests of the entity classes, the bus tests and the fuzzing of the
// calls take their objects from it.
//
//   kv::testing::TAutomationDrawing d;
//   auto line = EntityObjectFor(d.Of(TEntityType::line));
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "automation/automation_services.h"
#include "automation/objects/entity_object.h"
#include "database/access/entity_access.h"
#include "database/records/holes.h"
#include "database/records/path_chains.h"
#include "database/testing/path_builder.h"
#include "database/testing/symbol_fixture.h"
#include "foundation/core/system_variables.h"
#include "walls/testing/wall_fixture.h"

namespace kv::testing {

// One metre and half a metre in drawing units.
inline constexpr float kMetre = 1259.8425f;
inline constexpr float kHalfMetre = 629.92f;

class TAutomationDrawing : public TWallFixture {
 public:
  TAutomationDrawing() {
    Sys().drawingName = "HOUSE";
    InstallAutomationServices();
    TEntityRecord r;

    r = New(TEntityType::line);
    r.pt2 = {32, 0, 0};
    Add(r);
    for (TEntityType t : {TEntityType::line3, TEntityType::auxline}) {
      r = New(t);
      r.pt1 = {1, 1, 1};
      r.pt2 = {2, 2, 2};
      Add(r);
    }
    for (TEntityType t : {TEntityType::circle, TEntityType::arc}) {
      r = New(t);
      r.Center = {1, 2, 0};
      r.Radius = 40;
      r.Startang = 0.5f;
      r.Endang = 2;
      r.CCW = true;
      r.hite = 10;
      Add(r);
    }
    for (TEntityType t : {TEntityType::bezier, TEntityType::bSpline}) {
      r = New(t);
      r.ordr = 3;
      r.num = 3;
      r.control[0] = {1, 0, 0};
      r.control[1] = {2, 1, 0};
      r.control[2] = {3, 0, 0};
      Add(r);
    }
    r = New(TEntityType::pt);
    r.mrkpnt = {5, 6, 7};
    r.mrkvec = {0, 0, 1};
    r.mrktyp = 2;
    r.mrksiz = 3;
    Add(r);
    r = New(TEntityType::ellipse);
    r.cent = {10, 10, 0};
    r.rads = {40, 20, 0};
    r.ang3 = 1;
    Add(r);
    r = New(TEntityType::chars);
    r.start = {3, 4, 0};
    r.txt = TShortString("Kavrel");
    r.font = TShortString("ROMAN");
    r.txtsiz = 10;
    r.aspect = 1;
    Add(r);
    r = New(TEntityType::disTxt);
    r.dmpt1 = {0, 0, 0};
    r.dmpt2 = {100, 0, 0};
    r.dmpt3 = {50, 20, 0};
    r.dmtxtpt = {50, 25, 0};
    r.dmtxtsz = 8;
    r.dmfont = TShortString("ROMAN");
    Add(r);

    // Solids: radii of one metre where a member answers in centimetres.
    r = New(TEntityType::cylin3d);
    r.rad = kMetre;
    r.cylLen = kHalfMetre;
    r.division = 12;
    r.modmat.m[0] = r.modmat.m[5] = r.modmat.m[10] = r.modmat.m[15] = 1;
    r.modmat.m[12] = kMetre;
    Add(r);
    r = New(TEntityType::cone3d);
    r.rad = 40;
    r.cent = {1, 2, 3};
    Add(r);
    r = New(TEntityType::torus3d);
    r.rad1 = 50;
    r.rad2 = 10;
    r.bang1 = 0.25f;
    r.bang2 = 0.5f;
    Add(r);
    r = New(TEntityType::dome3d);
    r.rad = kMetre;
    Add(r);
    r = New(TEntityType::arc3d);
    r.rad = 40;
    Add(r);
    r = New(TEntityType::trunc3d);
    r.rad1 = 30;
    r.rad2 = 20;
    r.cent = {4, 5, 6};
    Add(r);
    r = New(TEntityType::skewbox);
    r.spnt1 = {0, 0, 0};
    r.spnt2 = {kMetre, 0, 0};
    r.spnt3 = {kMetre, kMetre, 0};
    r.spnt4 = {0, kMetre, 0};
    Add(r);
    r = New(TEntityType::bezsurf);
    for (int i = 0; i < 16; ++i) r.bez[i / 4][i % 4] = {float(i % 4), float(i / 4), float(i)};
    r.sdiv = r.tdiv = 4;
    Add(r);
    r = New(TEntityType::contour);
    r.cnpnt = 3;
    r.cknot[0] = {1, 1, 0};
    r.cknot[1] = {5, 2, 0};
    r.cknot[2] = {9, 1, 0};
    r.ctang1 = {1, 0, 0};
    r.ctang2 = {0, 1, 0};
    r.cdivs = 8;
    Add(r);

    // A slab of 100 x 50 cm, 1 cm thick, and a polygon with a hole.
    r = New(TEntityType::slab3d);
    SetRectangle(r, kMetre, kHalfMetre);
    r.thick = {0, 0, 12.598f};
    r.slab = true;
    Add(r);
    r = New(TEntityType::polygon);
    SetRectangle(r, 100, 100);
    Add(r);
    TEntityRecord hole;
    hole.npnts = 3;
    hole.poly[0] = {10, 10, 0};
    hole.poly[1] = {20, 10, 0};
    hole.poly[2] = {10, 20, 0};
    if (!AddHoleRecord(r, hole)) Stop("a hole");
    records[TEntityType::hole3d] = hole;
    records[TEntityType::polygon] = Fresh(r);

    // Paths: a polyline with a vertex one metre along x, a revolution surface's profile.
    r = New(TEntityType::polyline);
    const TPathChain path = BuildPath({{0, 0}, {kMetre, 0}, {kMetre, kMetre, 0.5f}});
    r.firstVertex = path.head;
    r.lastVertex = path.tail;
    Add(r);
    r = New(TEntityType::revsurf);
    const TPathChain profile = BuildPath({{kMetre, 0}, {kMetre, kHalfMetre}});
    r.firstVertex = profile.head;
    r.lastVertex = profile.tail;
    r.division1 = 8;
    r.division2 = 2;
    r.eang = 6.25f;
    Add(r);

    // A wall 24 units wide along x, a sill window (kind 3) and a door on it, a wall dimension.
    TEntityRecord wall = AddWall(AlongX(0, 2 * kMetre, 24));
    TEntityRecord item = Opening(wall, 3, 100, kHalfMetre);
    item.color = 1;
    opening = AddItem(wall, item);
    item = Opening(wall, 1, 1000, 300);
    item.color = 1;
    door = AddItem(wall, item);
    TEntityRecord window = Fresh(opening);
    window.Bound.base = 90;
    window.Bound.hite = 200;
    window.Depth = 12;
    UpdateEntity(window);
    TEntityRecord entrance = Fresh(door);
    entrance.Bound.base = 10;
    entrance.Bound.hite = 210;
    UpdateEntity(entrance);
    opening = Fresh(opening);
    door = Fresh(door);
    wall = Fresh(wall);
    EnsureEntityNumber(wall);
    records[TEntityType::wall] = Fresh(wall);
    records[TEntityType::wallOpen] = opening;
    r = New(TEntityType::wallDim);
    Add(r);

    // A definition of three lines and an insert of it.
    definition = TSymbolFixture::Define("door");
    for (float x : {1.0f, 2.0f, 3.0f}) TSymbolFixture::AddMember(definition, Line(x, 0));
    r = TSymbolFixture::Insert("door");
    r.modmat.m[12] = 7;
    Add(r);
  }

  // The stored record of the type, as it is now.
  TEntityRecord Of(TEntityType type) const { return Fresh(records.at(type)); }

  std::map<TEntityType, TEntityRecord> records;
  TEntityRecord opening, door;
  TEntityAddress definition;

 private:
  static TEntityRecord New(TEntityType type) {
    TEntityRecord r;
    r.type = type;
    return r;
  }
  static void SetRectangle(TEntityRecord& r, float a, float b) {
    r.npnts = 4;
    r.poly[0] = {0, 0, 0};
    r.poly[1] = {a, 0, 0};
    r.poly[2] = {a, b, 0};
    r.poly[3] = {0, b, 0};
    for (bool& edge : r.isln) edge = true;
    SetNilAddress(r.firstHole);
    SetNilAddress(r.lastHole);
  }
  void Add(TEntityRecord& r) {
    if (!AddEntity(r, CurrentEntityStyle(), layers[0])) Stop("an entity");
    EnsureEntityNumber(r);
    records[r.type] = Fresh(r);
  }
  [[noreturn]] static void Stop(const char* what) {
    std::fprintf(stderr, "TAutomationDrawing: %s cannot be stored\n", what);
    std::abort();
  }
};

}  // namespace kv::testing
