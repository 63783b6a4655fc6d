/*
 * Builds small drawings in a test fixture, walks them through entity filters, and compares the
 * names met, in order, with the names expected. Entities go in through helpers that tie a readable
 * name to each stored address, and a filter is initialised, narrowed by setters and then driven by
 * the first/next pair until an address no longer reads. The later tests damage links, delete
 * entities during a walk, or turn filters into byte images and back. Many walks carry a step cap,
 * so a walk that fails to end shows up as a failed expectation and not as a hang.
 */
#include "database/access/entity_filter.h"

#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "database/access/entity_access.h"
#include "database/drawing/drawing_state.h"
#include "database/layers/layers.h"
#include "database/records/attributes.h"
#include "database/records/entity_io.h"
#include "database/selection/selection_sets.h"
#include "database/store/record_chains.h"
#include "database/store/record_store.h"
#include "database/store/stored_bytes.h"
#include "database/testing/drawing_fixture.h"
#include "database/testing/fake_ports.h"
#include "database/testing/invariants.h"
#include "foundation/core/system_variables.h"
#include "foundation/core/trace.h"

namespace kv {
namespace {

using testing::TDrawingFixture;

// Turns an address into a map key. The colon keeps the two numbers apart: {7, 64} gives "7:64",
// which no other block and offset can produce.
std::string Key(TEntityAddress a) { return std::to_string(a.block) + ":" + std::to_string(a.offset); }

// Keeps two maps in step: names leads from an address key to a test name, at leads from the name
// back to the address. Both are filled only by Add, so an entity stored directly with AddEntity
// has no name here.
class EntityFilterTest : public ::testing::Test {
 protected:
  // The tests index d.layers from 0 to 3, so the drawing must offer at least four layers.
  EntityFilterTest() : d(4) {}

  // Takes the record by value, so the caller's copy never learns its address; use the return value
  // or Read. AddEntity has to run first, because r.addr is read from the record it was given.
  // EXPECT is used because gtest's ASSERT macros cannot return from a function with a result.
  TEntityAddress Add(const std::string& name, TEntityRecord r, TEntityAddress layer) {
    EXPECT_TRUE(AddEntity(r, CurrentEntityStyle(), layer)) << name;
    names[Key(r.addr)] = name;
    at[name] = r.addr;
    return r.addr;
  }

  // The two heights give the line the z span that the z range cases test against; left out, the
  // line lies flat at z 0.
  TEntityAddress AddLine(const std::string& name, TEntityAddress layer, float z1 = 0, float z2 = 0) {
    TEntityRecord r = TDrawingFixture::Line(0, 0);
    r.pt1.z = z1;
    r.pt2.z = z2;
    return Add(name, r, layer);
  }

  // The names of what the filter walks (at most 500 steps).
  std::vector<std::string> Walk(TEntityFilter& f) {
    std::vector<std::string> walked;
    TEntityRecord r;
    // ReadEntity does two jobs here: it loads the record that NextFilteredEntity needs, and its
    // failure on the address after the last entity ends the loop. The size test comes second, so a
    // walk that runs in a circle stops with exactly 500 names, a number the cycle test looks for.
    for (TEntityAddress a = FirstFilteredEntity(f); ReadEntity(r, a) && walked.size() < 500;
         a = NextFilteredEntity(r, f)) {
      // The count check keeps operator[] from inserting an empty name. An entity the fixture did
      // not name appears as its address key, which makes a stray one visible in the failure
      // message.
      walked.push_back(names.count(Key(a)) ? names[Key(a)] : Key(a));
    }
    return walked;
  }

  // Returns a fresh copy from the store. Records kept from before an Add can hold outdated links,
  // and a change to the copy reaches the drawing only when it is written back.
  TEntityRecord Read(const std::string& name) {
    TEntityRecord r;
    EXPECT_TRUE(ReadEntity(r, at[name])) << name;
    return r;
  }

  // A failed ASSERT leaves only this helper, not the test that called it. The record is read
  // before it is written, so that the other layer fields keep their values.
  void SetVisible(TEntityAddress address, bool on) {
    TLayerRecord layer;
    ASSERT_TRUE(ReadLayer(address, layer));
    layer.Visible = on;
    ASSERT_TRUE(WriteLayer(layer));
  }

  TDrawingFixture d;
  std::map<std::string, std::string> names;
  std::map<std::string, TEntityAddress> at;
};

// Layer 0 (current) holds a line from z 0 to 10, a circle from 0 to 5, a point at 20, a carcass and
// a tagged line; layer 1 is hidden and holds a wall and an opening, both from 0 to 100; layer 2 is
// owned and holds a line; layer 3 is empty. Sets 3 and 4 hold a few of them.
TEST_F(EntityFilterTest, ScopesAndRestrictions) {
  // The window and polygon cases get their answer from the inside map filled below, not from
  // geometry. The same object keeps the boxes and the polygon it was handed, which are checked
  // after the table.
  testing::FakeEntityWindows windows;
  const TEntityAddress l0 = d.layers[0], l1 = d.layers[1], l2 = d.layers[2], l3 = d.layers[3];
  AddLine("line", l0, 0, 10);
  TEntityRecord circle;
  circle.type = TEntityType::circle;
  circle.Radius = 1;
  circle.base = 0;
  circle.hite = 5;
  Add("circle", circle, l0);
  TEntityRecord point;
  point.type = TEntityType::pt;
  point.mrkpnt = {0, 0, 20};
  Add("point", point, l0);
  TEntityRecord carcass;
  carcass.type = TEntityType::rohbau;
  carcass.hite = 1;
  Add("carcass", carcass, l0);
  AddLine("tagged", l0);
  // The tag is added to a copy read back after Add. AddAttribute updates the chain ends in that
  // copy, so WriteEntityHeader has to follow or the stored entity would not know its attribute.
  TEntityRecord tagged = Read("tagged");
  TAttributeRecord tag;
  InitAttribute(tag, kAttrInteger);
  tag.name = "Tag";
  ASSERT_TRUE(AddAttribute(tag, tagged.attrHead, tagged.attrTail));
  ASSERT_TRUE(WriteEntityHeader(tagged));
  TEntityRecord wall;
  wall.type = TEntityType::wall;
  wall.Bound.base = 0;
  wall.Bound.hite = 100;
  SetNilAddress(wall.firstItem);
  SetNilAddress(wall.lastItem);
  Add("wall", wall, l1);
  TEntityRecord opening;
  opening.type = TEntityType::wallOpen;
  opening.Bound.base = 0;
  opening.Bound.hite = 100;
  Add("opening", opening, l1);
  AddLine("locked", l2);
  SetVisible(l1, false);
  // The user name is set before the claim, since a claim needs somebody to own the layer. From
  // here on layer 2 counts as locked in the cases below.
  Sys().userName = "ANNA";
  TLayerRecord owned;
  ASSERT_TRUE(ReadLayer(l2, owned));
  ASSERT_TRUE(ClaimLayer(owned));
  // The order differs on purpose from the order in the layers: the set case expects wall, locked,
  // line, which proves that a set is walked in the order it was filled.
  for (const char* name : {"wall", "locked", "line"}) {
    TEntityRecord r = Read(name);
    ASSERT_TRUE(AddToSelectionSet(3, r));
  }
  windows.inside[Key(at["circle"])] = true;
  windows.inside[Key(at["wall"])] = true;
  // The shoelace sum over these corners is -100 + 0 + 0 - 100 = -200, negative and hence
  // clockwise. SetFilterPolygon reorders this very array, so it cannot be const, and its new order
  // is checked further down.
  TVec3 polygon[4] = {{10, 10, 0}, {10, 0, 0}, {0, 0, 0}, {0, 10, 0}};  // clockwise

  using V = std::vector<std::string>;
  const V layer0 = {"line", "circle", "point", "carcass", "tagged"};
  // One row of the table: set narrows a freshly initialised filter, and expected lists the names
  // in walking order.
  struct Case {
    const char* what;
    std::function<void(TEntityFilter&)> set;
    V expected;
  };
  // Scopes 12 and 22 split what scope 2 finds: of its eight entities, "locked" goes to 12 and the
  // other seven to 22, hidden layer included. Allowed types add up, as 30 and 5 together give two
  // kinds. In the z cases the carcass passes whatever the range, while the line from 0 to 10 fails
  // 11..50 and passes -10..0 by touching at 0.
  const Case cases[] = {
      {"the current layer", [](TEntityFilter&) {}, layer0},
      {"an empty layer", [&](TEntityFilter& f) { SetFilterLayer(f, l3); }, {}},
      {"a hidden layer by itself", [&](TEntityFilter& f) { SetFilterLayer(f, l1); }, {"wall", "opening"}},
      {"visible layers", [](TEntityFilter& f) { SetFilterScope(f, 1); },
       {"line", "circle", "point", "carcass", "tagged", "locked"}},
      {"all layers", [](TEntityFilter& f) { SetFilterScope(f, 2); },
       {"line", "circle", "point", "carcass", "tagged", "wall", "opening", "locked"}},
      {"locked layers", [](TEntityFilter& f) { SetFilterScope(f, 12); }, {"locked"}},
      {"editable layers", [](TEntityFilter& f) { SetFilterScope(f, 22); },
       {"line", "circle", "point", "carcass", "tagged", "wall", "opening"}},
      {"editable only", [](TEntityFilter& f) { SetFilterScope(f, 1); SetFilterEditableOnly(f); }, layer0},
      {"locked and editable only", [](TEntityFilter& f) { SetFilterScope(f, 12); SetFilterEditableOnly(f); }, {}},
      {"a chain", [&](TEntityFilter& f) { SetFilterChain(f, at["point"]); }, {"point", "carcass", "tagged"}},
      {"a selection set", [](TEntityFilter& f) { SetFilterSelectionSet(f, 3); }, {"wall", "locked", "line"}},
      {"an empty set", [](TEntityFilter& f) { SetFilterSelectionSet(f, 4); }, {}},
      {"scope 5", [](TEntityFilter& f) { SetFilterScope(f, 5); }, {}},
      {"lines", [](TEntityFilter& f) { SetFilterScope(f, 2); FilterAllowType(f, 1); }, {"line", "tagged", "locked"}},
      {"carcasses and points",
       [](TEntityFilter& f) { SetFilterScope(f, 2); FilterAllowType(f, 30); FilterAllowType(f, 5); },
       {"point", "carcass"}},
      {"types of a set", [](TEntityFilter& f) { SetFilterSelectionSet(f, 3); FilterAllowType(f, 32); }, {"wall"}},
      {"z 11..50", [](TEntityFilter& f) { SetFilterScope(f, 2); SetFilterZRange(f, 11, 50); },
       {"point", "carcass", "wall", "opening"}},
      // The wall needs an overlap with its open height range; the opening takes the touch.
      {"z -10..0", [](TEntityFilter& f) { SetFilterScope(f, 2); SetFilterZRange(f, -10, 0); },
       {"line", "circle", "carcass", "tagged", "opening", "locked"}},
      {"z -10..-1", [](TEntityFilter& f) { SetFilterZRange(f, -10, -1); }, {"carcass"}},
      {"attribute", [](TEntityFilter& f) { SetFilterScope(f, 2); SetFilterAttributeName(f, "TAG"); }, {"tagged"}},
      {"window", [](TEntityFilter& f) { SetFilterScope(f, 2); SetFilterWindow(f, {5, 5, 0}, {-5, -5, 0}); },
       {"circle", "wall"}},
      {"polygon", [&](TEntityFilter& f) { SetFilterScope(f, 2); SetFilterPolygon(f, polygon, 4); },
       {"circle", "wall"}},
      {"type and window", [](TEntityFilter& f) { SetFilterScope(f, 2); FilterAllowType(f, 2); SetFilterWindow(f, {}, {}); },
       {"circle"}},
      {"single", [&](TEntityFilter& f) { SetFilterSingle(f, Read("circle")); }, {"circle"}},
  };
  for (const Case& c : cases) {
    // Each case needs its own filter, because restrictions stay in force once set and would leak
    // into the next row.
    TEntityFilter f;
    InitEntityFilter(f);
    c.set(f);
    EXPECT_EQ(Walk(f), c.expected) << c.what;
  }

  // The window's corners were ordered; the polygon was turned counter-clockwise from its lowest
  // point, and its box handed on.
  ASSERT_FALSE(windows.polygon.empty());
  // Turned round and started at its lowest point, the array now begins (0, 0), (10, 0), where it
  // began (10, 10), (10, 0).
  EXPECT_EQ(polygon[0].x, 0);
  EXPECT_EQ(polygon[0].y, 0);
  EXPECT_EQ(polygon[1].x, 10);
  EXPECT_EQ(polygon[1].y, 0);
  // The first box comes from the "window" row, the first in the table to set an area. Its corners
  // {5, 5} and {-5, -5} were given high to low, so -5 as the first x and 5 as the second y show
  // that they were sorted.
  EXPECT_EQ(windows.boxes.front().first.x, -5);
  EXPECT_EQ(windows.boxes.front().second.y, 5);
  // Scope 2 closed every visited layer's group.
  for (const char* name : {"tagged", "opening", "locked"}) EXPECT_TRUE(Read(name).last) << name;
  // The carcass is followed by the tagged line in layer 0, so closing the group at the layer's end
  // must leave it unmarked.
  EXPECT_FALSE(Read("carcass").last);

  // Marked entities are skipped when asked.
  SetEntityMark(Read("circle"), true);
  TEntityFilter f;
  InitEntityFilter(f);
  SetFilterSkipMarked(f);
  EXPECT_EQ(Walk(f), (V{"line", "point", "carcass", "tagged"}));
  // The record-only tests.
  f = TEntityFilter();
  // Starts again from a blank filter, otherwise the skipping of marked entities would still apply
  // to the circle tested below.
  InitEntityFilter(f);
  FilterAllowType(f, 1);
  EXPECT_TRUE(EntityPassesFilter(Read("line"), f));
  EXPECT_FALSE(EntityPassesFilter(Read("circle"), f));
  EXPECT_FALSE(EntityPassesFilter(Read("locked"), f));  // another layer in scope 0
  // Only the scope changes; the restriction to type 1 stays, and "locked" is a line, so it now
  // passes.
  SetFilterScope(f, 2);
  EXPECT_TRUE(EntityPassesFilter(Read("locked"), f));
  // "locked" was added without heights and lies at z 0, below the range 1..2.
  SetFilterZRange(f, 1, 2);
  EXPECT_FALSE(EntityPassesFilter(Read("locked"), f));
  // All layers for commands: the visible, editable ones.
  SetCommandsOnAllLayers(true);
  // Layer 1 is hidden, layer 2 is locked and layer 3 is empty, which leaves exactly the entities
  // of layer 0. With the setting off, the same call falls back to scope 0, the current layer.
  InitEntityFilterAllLayers(f);
  EXPECT_EQ(Walk(f), layer0);
  SetCommandsOnAllLayers(false);
  InitEntityFilterAllLayers(f);
  EXPECT_EQ(FilterScope(f), 0);
}

TEST_F(EntityFilterTest, GroupsSinglesAndTheLayerEnd) {
  const TEntityAddress l0 = d.layers[0];
  for (const char* name : {"a", "b", "c", "d", "e"}) AddLine(name, l0);
  // The two end marks cut the chain into the groups a, then b c d, then e, which has no end mark
  // yet.
  SetGroupEnd(DrawingStore(), at["a"], true);
  SetGroupEnd(DrawingStore(), at["d"], true);
  TEntityFilter f;
  InitEntityFilter(f);
  // The group is named by a middle member. The filter has to go back to the entity after the
  // previous end mark, b, and stop at the end mark on d.
  SetFilterGroup(f, Read("c"));
  EXPECT_EQ(Walk(f), (std::vector<std::string>{"b", "c", "d"}));
  InitEntityFilter(f);
  // The entity given is itself an end mark and has nothing before it, so its group is just itself.
  SetFilterGroup(f, Read("a"));
  EXPECT_EQ(Walk(f), (std::vector<std::string>{"a"}));
  InitEntityFilter(f);
  SetFilterSingle(f, Read("b"));
  EXPECT_EQ(Walk(f), (std::vector<std::string>{"b"}));

  // Copying every entity of the layer into the layer: each original is met once, no copy is.
  InitEntityFilter(f);
  // The loop below appends one copy per entity met. Without this stop the walk would reach the
  // copies, copy those too, and run on until the cap of 50.
  SetFilterStopAtLayerEnd(f);
  std::vector<std::string> walked;
  TEntityRecord r;
  for (TEntityAddress a = FirstFilteredEntity(f); ReadEntity(r, a) && walked.size() < 50; a = NextFilteredEntity(r, f)) {
    walked.push_back(names[Key(a)]);
    TEntityRecord copy = TDrawingFixture::Line(5, 5);
    ASSERT_TRUE(AddEntity(copy, CurrentEntityStyle(), l0));
  }
  EXPECT_EQ(walked, (std::vector<std::string>{"a", "b", "c", "d", "e"}));
  // Five originals and five copies: the copies did go into the layer although the walk passed none
  // of them.
  EXPECT_EQ(d.Layer(l0).cnt, 10);

  // Group closing over all layers, and its suppression.
  SetGroupEnd(DrawingStore(), d.Layer(l0).last, false);
  SetGroupClosingSuppressed(true);
  CloseAllLayerGroups();
  EXPECT_FALSE(IsStoredGroupEnd(DrawingStore(), d.Layer(l0).last));
  SetGroupClosingSuppressed(false);
  CloseAllLayerGroups();
  EXPECT_TRUE(IsStoredGroupEnd(DrawingStore(), d.Layer(l0).last));
}

// An insert is matched by attributes that hang on the members of its symbol definition. The fakes
// supply the path: symbol name to definition address, then definition address to first member,
// from where the next links lead on.
TEST_F(EntityFilterTest, SymbolInsertsAreSearchedThroughTheirPolylineMembers) {
  testing::FakeSymbolDefs definitions;
  testing::FakeSymbolMembers members;
  TRecordStore& s = DrawingStore();
  // Two members outside any layer: a line and a polyline, both with attributes.
  auto member = [&](TEntityType type, const char* attribute) {
    TEntityRecord r;
    r.type = type;
    r.store = &s;
    SetNilAddress(r.firstVertex);
    SetNilAddress(r.lastVertex);
    SetNilAddress(r.firstVoid);
    SetNilAddress(r.lastVoid);
    // The number of pieces depends on the entity type, so the type must be set before the
    // allocation. The returned record has its address and attribute chain only in memory; the
    // caller writes it once its links are final.
    EXPECT_TRUE(AllocRecordChain(s, r.addr, TEntityPieceCount(r), true));
    TAttributeRecord a;
    InitAttribute(a, kAttrInteger);
    a.name = attribute;
    EXPECT_TRUE(AddAttribute(a, r.attrHead, r.attrTail));
    return r;
  };
  TEntityRecord line = member(TEntityType::line, "OnLine");
  TEntityRecord poly = member(TEntityType::polyline, "OnPoly");
  // The link can be set only after both members are allocated, and it must be in place before the
  // records are written.
  line.next = poly.addr;
  ASSERT_TRUE(WriteEntityRecord(line));
  ASSERT_TRUE(WriteEntityRecord(poly));
  // Serves as a lookup key that the two fakes share; no record is created at this address here.
  const TEntityAddress definition{7, 64};
  definitions.definitions["door"] = definition;
  members.members[Key(definition)] = line.addr;
  TEntityRecord insert;
  insert.type = TEntityType::symbol;
  insert.symname = "door";
  // The definition must be registered before this Add: the check below expects the stored insert
  // to carry the address that belongs to "door".
  Add("insert", insert, d.layers[0]);
  ASSERT_TRUE(SameAddress(Read("insert").defAddr, definition));
  AddLine("plain", d.layers[0]);
  // "onpoly" finds the insert through the polyline, whatever the case of the letters. "OnLine"
  // finds nothing although a member carries it, because that member is a line.
  for (const auto& [name, expected] : std::vector<std::pair<const char*, std::vector<std::string>>>{
           {"onpoly", {"insert"}}, {"OnLine", {}}, {"nothing", {}}}) {
    TEntityFilter f;
    InitEntityFilter(f);
    SetFilterAttributeName(f, name);
    EXPECT_EQ(Walk(f), expected) << name;
  }
  // A definition that cannot be read: the insert's own chain counts.
  members.members.clear();
  TEntityRecord r = Read("insert");
  TAttributeRecord own;
  InitAttribute(own, kAttrInteger);
  own.name = "OnPoly";
  ASSERT_TRUE(AddAttribute(own, r.attrHead, r.attrTail));
  ASSERT_TRUE(WriteEntityHeader(r));
  TEntityFilter f;
  InitEntityFilter(f);
  SetFilterAttributeName(f, "onpoly");
  EXPECT_EQ(Walk(f), (std::vector<std::string>{"insert"}));
}

// A command deletes each entity it is given, and adds new ones as it goes: the walk goes on with
// the successor, in a layer's chain as in a selection set, and meets every entity once.
TEST_F(EntityFilterTest, AWalkMayDeleteWhatItWasJustGiven) {
  // The numbers pick the kind of walk: 0 a whole layer, 3 a chain from a given entity, 4 a
  // selection set.
  for (const int scope : {0, 3, 4}) {
    std::vector<std::string> all;
    for (int i = 0; i < 20; ++i) {
      const std::string name = "e" + std::to_string(scope) + "-" + std::to_string(i);
      // Alternates between two layers, so a layer or chain walk should meet ten of the twenty
      // entities, while the set holds all twenty in the order they were added.
      AddLine(name, d.layers[i % 2]);
      all.push_back(name);
      TEntityRecord r = Read(name);
      ASSERT_TRUE(AddToSelectionSet(5, r));
    }
    // Layer 0 holds the even ones, layer 1 the odd ones (after what earlier rounds left there).
    std::vector<std::string> expected;
    TEntityFilter f;
    InitEntityFilter(f);
    if (scope == 4) {
      SetFilterSelectionSet(f, 5);
      expected = all;
    } else {
      if (scope == 0) SetFilterLayer(f, d.layers[0]);
      // Layer 1 still holds the odd entities of the first round, which walked layer 0 only.
      // Starting at e3-1, the first one added in this round, leaves them out.
      if (scope == 3) SetFilterChain(f, at["e3-1"]);
      // Steps through one layer's share: 0, 2, up to 18 for layer 0, or 1, 3, up to 19 for the
      // chain in layer 1.
      for (int i = scope == 0 ? 0 : 1; i < 20; i += 2) expected.push_back(all[static_cast<std::size_t>(i)]);
    }
    FilterAllowType(f, 1);  // read every candidate
    std::vector<std::string> walked;
    TEntityRecord r;
    for (TEntityAddress a = FirstFilteredEntity(f); ReadEntity(r, a) && walked.size() < 100;
         a = NextFilteredEntity(r, f)) {
      walked.push_back(names[Key(a)]);
      // The record r is deleted before it is handed to NextFilteredEntity, so the walk cannot
      // depend on reading it from the store again. Adding an entity straight afterwards also gives
      // the store a chance to use the freed space.
      ASSERT_TRUE(DeleteEntity(r));
      TEntityRecord fresh = TDrawingFixture::Line(9, 9);
      fresh.type = TEntityType::circle;  // not walked again by the type test
      ASSERT_TRUE(AddEntity(fresh, CurrentEntityStyle(), d.layers[2]));
    }
    EXPECT_EQ(walked, expected) << scope;
    // Checked twice: once right after the deletions, while set 5 still exists, and once after it
    // is cleared. Clearing also matters for the next round, whose set walk expects just its own
    // twenty entities.
    EXPECT_EQ(testing::TInvariantChecker().Check(), "") << scope;
    ClearSelectionSet(5);
    EXPECT_EQ(testing::TInvariantChecker().Check(), "") << scope;
  }
}

TEST_F(EntityFilterTest, ChainFaultsAreReportedWhileTracing) {
  std::vector<std::string> traced;
  Hooks().trace = [&](std::string_view line) { traced.emplace_back(line); };
  InitTrace();
  SetTraceChannel(kTraceStore, true);
  const TEntityAddress a = AddLine("a", d.layers[0]);
  const TEntityAddress b = AddLine("b", d.layers[0]);
  // Only the backward link of b is damaged; it points to b itself instead of a. The forward links
  // are whole, so the walk still gives both lines, and the fault shows in the trace alone.
  SetStoredPrev(DrawingStore(), b, b);
  TEntityFilter f;
  InitEntityFilter(f);
  EXPECT_EQ(Walk(f), (std::vector<std::string>{"a", "b"}));
  SetTraceChannel(kTraceStore, false);
  int reported = 0;
  // rfind with position 0 can match only at the start of the line, so this is a prefix test, and
  // its result adds 1 or 0. Exactly one report is expected for the one damaged link.
  for (const std::string& line : traced) reported += line.rfind("220{6576}", 0) == 0;
  EXPECT_EQ(reported, 1);
  (void)a;
}

TEST_F(EntityFilterTest, LinkCyclesEndEveryWalk) {
  for (int i = 0; i < 3; ++i) AddLine("x" + std::to_string(i), d.layers[0]);
  // The chain now runs x0, x1, x2, x0 and so on, with no nil link to end it.
  SetStoredNext(DrawingStore(), at["x2"], at["x0"]);
  TLayerRecord second;
  ASSERT_TRUE(ReadLayer(d.layers[1], second));
  second.next = d.layers[0];  // the layer list runs round too
  ASSERT_TRUE(WriteLayer(second));
  for (const std::int16_t scope : {0, 1, 2}) {
    TEntityFilter f;
    InitEntityFilter(f);
    SetFilterScope(f, scope);
    // Walk itself gives up at 500 names, so a smaller size proves that the filter ended the walk.
    EXPECT_LT(Walk(f).size(), 500u) << scope;
    FilterAllowType(f, 2);  // rejecting every candidate: the bound ends the walk inside one call
    EXPECT_TRUE(Walk(f).empty()) << scope;
  }
}

// A filter is written as a fixed-size byte image with the polygon points in a second buffer, and
// read back. The offsets used here belong to the stored layout, so changing one breaks images
// already written.
TEST_F(EntityFilterTest, ImagesRoundTripWithoutPointers) {
  TVec3 points[5] = {{0, 0, 0}, {4, 0, 0}, {4, 4, 1}, {0, 4, 0}, {2, 6, 0}};
  TEntityFilter f;
  InitEntityFilter(f);
  SetFilterScope(f, 21);
  SetFilterChain(f, TEntityAddress{2, 64});
  // The calls for scope, chain and set compete for one scope field and the last one wins: offset 6
  // is expected to hold 4, not the 21 set first.
  SetFilterSelectionSet(f, 7);
  SetFilterWindow(f, {1, 2, 0}, {-3, 4, 0});
  SetFilterStopAtLayerEnd(f);
  FilterAllowType(f, 37);
  SetFilterAttributeName(f, "a very long attribute name");
  SetFilterPolygon(f, points, 5);
  SetFilterCrossing(f);
  SetFilterEditableOnly(f);
  SetFilterZRange(f, -1, 2);
  std::uint8_t image[kFilterImageSize];
  std::uint8_t buffer[kFilterPointBufferSize] = {};
  WriteFilterImage(f, image, buffer);
  EXPECT_EQ(GetU32(image, 0), 0u);    // the store
  EXPECT_EQ(GetU32(image, 140), 0u);  // the point buffer
  EXPECT_EQ(GetI16(image, 6), 4);
  EXPECT_EQ(image[57 + 37], 1);
  EXPECT_EQ(image[99], 12);
  // The name is cut to twelve characters, the last being the space after "long"; the byte before
  // it, at 99, holds the length.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(image + 100), 12), "a very long ");
  EXPECT_EQ(GetI16(image, 114), 5);
  // A point takes three floats of 4 bytes, so the third begins at 24 and its z lies at 32. These
  // points already run counter-clockwise from (0, 0), so normalising leaves their order as it was.
  EXPECT_EQ(GetF32(buffer, 12 * 2 + 8), 1.0f);  // the third point after normalising: (4, 4, 1)

  TEntityFilter back;
  TVec3 pointBuffer[kMaxFilterPolygonPoints];
  // The caller provides the memory for the points, and the filter read back points into it, so
  // pointBuffer must live as long as that filter is used. The store pointer is set to the current
  // drawing's store, since the image holds only zeros there.
  ASSERT_TRUE(ReadFilterImage(image, buffer, back, pointBuffer));
  EXPECT_EQ(back.store, &DrawingStore());
  EXPECT_EQ(back.polygonPoints, pointBuffer);
  std::uint8_t again[kFilterImageSize];
  std::uint8_t againPoints[kFilterPointBufferSize] = {};
  WriteFilterImage(back, again, againPoints);
  // Writing the filter that was read must give the same bytes, which covers every stored field
  // without naming each one.
  EXPECT_EQ(std::memcmp(image, again, kFilterImageSize), 0);
  EXPECT_EQ(std::memcmp(buffer, againPoints, kFilterPointBufferSize), 0);
  // Without a polygon the point buffer is left alone.
  InitEntityFilter(f);
  std::memset(againPoints, 0x5A, kFilterPointBufferSize);
  WriteFilterImage(f, again, againPoints);
  EXPECT_EQ(againPoints[0], 0x5A);
  // Every byte of the image is written: over leftovers it is the image written over zeros, for a
  // full name and a short one.
  for (const char* name : {"a very long attribute name", "ab"}) {
    // The short name is the harder case: "ab" leaves ten of the twelve characters unused, and they
    // must be written as well. A byte skipped by the writer would be 0 in one image and 0xA5 in
    // the other.
    SetFilterAttributeName(back, name);
    std::uint8_t clean[kFilterImageSize] = {};
    std::uint8_t dirty[kFilterImageSize];
    std::memset(dirty, 0xA5, kFilterImageSize);
    WriteFilterImage(back, clean, againPoints);
    WriteFilterImage(back, dirty, againPoints);
    EXPECT_EQ(std::memcmp(clean, dirty, kFilterImageSize), 0) << name;
  }
}

TEST_F(EntityFilterTest, ForgedImagesAreRefusedAndOddOnesWalkSafely) {
  for (int i = 0; i < 10; ++i) AddLine("y" + std::to_string(i), d.layers[i % 2]);
  TEntityFilter f;
  InitEntityFilter(f);
  std::uint8_t good[kFilterImageSize];
  std::uint8_t points[kFilterPointBufferSize] = {};
  WriteFilterImage(f, good, points);
  // Each patch spoils a single field of an otherwise good image, so a refusal can only come from
  // that field.
  struct Forgery {
    const char* what;
    std::function<void(std::uint8_t*)> patch;
  };
  // The values sit just past the limits: sets run from 0 to 15, polygons have at most 36 points,
  // names at most 12 characters. Stored addresses must lie inside the store at a multiple of 32,
  // which rules out offsets 33 and 4095 as well as blocks 5000 and -7.
  const Forgery forgeries[] = {
      {"negative scope", [](std::uint8_t* p) { PutI16(p, 6, -1); }},
      {"scope 5", [](std::uint8_t* p) { PutI16(p, 6, 5); }},
      {"scope 29", [](std::uint8_t* p) { PutI16(p, 6, 29); }},
      {"set 16", [](std::uint8_t* p) { PutI16(p, 12, 16); }},
      {"set -1", [](std::uint8_t* p) { PutI16(p, 12, -1); }},
      {"37 polygon points", [](std::uint8_t* p) { PutI16(p, 114, 37); }},
      {"negative polygon count", [](std::uint8_t* p) { PutI16(p, 114, -2); }},
      {"13-character name", [](std::uint8_t* p) { p[99] = 13; }},
      {"255-character name", [](std::uint8_t* p) { p[99] = 255; }},
      {"chain start off the store", [](std::uint8_t* p) { PutAddress(p, 8, {5000, 32}); }},
      {"chain start between slots", [](std::uint8_t* p) { PutAddress(p, 8, {1, 33}); }},
      {"set cursor off the store", [](std::uint8_t* p) { PutAddress(p, 14, {-7, 32}); }},
      {"layer end between slots", [](std::uint8_t* p) { PutAddress(p, 48, {1, 4095}); }},
      {"layer at a negative offset", [](std::uint8_t* p) { PutAddress(p, 52, {1, -32}); }},
  };
  TEntityFilter kept = f;
  // A marker value: finding 17 again after a refused read shows that the target's scope was not
  // overwritten.
  kept.scope = 17;
  for (const Forgery& forgery : forgeries) {
    std::uint8_t image[kFilterImageSize];
    std::memcpy(image, good, kFilterImageSize);
    forgery.patch(image);
    TEntityFilter target = kept;
    TVec3 buffer[kMaxFilterPolygonPoints];
    EXPECT_FALSE(ReadFilterImage(image, points, target, buffer)) << forgery.what;
    EXPECT_EQ(target.scope, 17) << forgery.what;
  }

  // Images whose fields pass but point anywhere: random addresses, flags and cursors. Every walk
  // ends, and reads nothing outside the store's pages.
  std::mt19937 random(7);
  const auto anyAddress = [&]() {
    // Gives blocks from -1 to 2 and offsets from 0 to 4064 in steps of 32, so some addresses miss
    // the store and others hit a slot that may hold anything. Braces evaluate from left to right,
    // which keeps the random sequence the same on every run.
    return TEntityAddress{static_cast<std::int16_t>(random() % 4 - 1), static_cast<std::int16_t>(32 * (random() % 128))};
  };
  int accepted = 0;
  for (int i = 0; i < 300; ++i) {
    std::uint8_t image[kFilterImageSize];
    // Fills the whole image with noise first, then overwrites the fields that are checked with
    // values mostly in range. In the opposite order the noise would destroy them and nearly every
    // image would be refused.
    for (std::uint8_t& b : image) b = static_cast<std::uint8_t>(random());
    for (std::uint8_t& b : points) b = static_cast<std::uint8_t>(random());
    PutI16(image, 6, static_cast<std::int16_t>(random() % 30));
    PutI16(image, 12, static_cast<std::int16_t>(random() % 16));
    PutI16(image, 114, static_cast<std::int16_t>(random() % 37));
    image[99] = static_cast<std::uint8_t>(random() % 13);
    PutI16(image, 18, static_cast<std::int16_t>(random() % 20 - 5));
    for (const int offset : {8, 14, 48, 52}) PutAddress(image, offset, anyAddress());
    TEntityFilter walk;
    TVec3 buffer[kMaxFilterPolygonPoints];
    // A refusal is a proper outcome here, as scopes such as 5 and 29 can still be drawn. Only
    // accepted images are walked and counted.
    if (!ReadFilterImage(image, points, walk, buffer)) continue;
    ++accepted;
    TEntityRecord r;
    int steps = 0;
    for (TEntityAddress a = FirstFilteredEntity(walk); ReadEntity(r, a) && steps < 2000; a = NextFilteredEntity(r, walk)) {
      ++steps;
    }
    // The drawing was given just ten lines, so reaching 2000 steps would mean a walk that goes
    // round in circles.
    EXPECT_LT(steps, 2000) << i;
  }
  // Guards the test itself: if nearly all images were refused, the loop would pass without walking
  // anything.
  EXPECT_GT(accepted, 100);
}

}  // namespace
}  // namespace kv
