/*
 * Drives the drawing and layer objects the way a client does: by member name, with a vector of
 * argument slots that also carries the answers. Call looks the member up in the interface's table
 * and invokes it, Out picks one typed answer from the returned slots, and the results are then
 * checked against the records in the fixture's drawing. Events raised on the way go to a recording
 * sink, so tests can compare what the client heard with what was stored. The services, connection
 * info and object table are process-wide, so the fixture sets them up before each test and empties
 * them afterwards.
 */
#include "automation/objects/drawing_object.h"

#include <gtest/gtest.h>

#include <optional>

#include "automation/automation_services.h"
#include "automation/objects/entity_classes.h"
#include "automation/objects/value_objects.h"
#include "automation/server/cad_id.h"
#include "automation/server/conn_info.h"
#include "automation/server/object_table.h"
#include "database/access/entity_access.h"
#include "database/drawing/drawing_header.h"
#include "database/drawing/drawing_settings.h"
#include "database/layers/layer_names.h"
#include "database/layers/layers.h"
#include "database/records/path_chains.h"
#include "database/selection/selection_sets.h"
#include "database/symbols/symbol_defs.h"
#include "database/testing/drawing_fixture.h"
#include "foundation/core/system_variables.h"
#include "platform/files/files.h"
#include "foundation/text/text_builders.h"
#include "symbols/library/symbol_paths.h"
#include "symbols/lists/symbol_list_file.h"

namespace kv {
namespace {

// Stands in for the client's end of the connection: each event is kept as one line in the order of
// arrival.
class TDrawingEventSink final : public TEventSink {
 public:
  bool CallEvent(std::string_view event, const std::vector<TAutoValue>& args) override {
    std::string line(event);
    // Only string arguments join the line, each after a blank, so a created entity reads
    // "OnEntityCreated " plus its CADID; arguments of other types leave no trace.
    for (const TAutoValue& a : args)
      if (const auto* s = std::get_if<std::string>(&a)) line += " " + *s;
    heard.push_back(line);
    return true;
  }
  const std::string& Owner() const override { return owner; }
  std::vector<std::string> heard;
  std::string owner = ":1.9";
};

// The drawing has two layers, L0 and L1, and the name HOUSE, which becomes the first part of
// CADIDs such as HOUSE:L0:999.
class DrawingObject : public ::testing::Test {
 protected:
  DrawingObject() : d(2) {
    Sys().drawingName = "HOUSE";
    InstallAutomationServices();
    drawing = CreateAutomationObject("KvDrawing");
    sink = std::make_shared<TDrawingEventSink>();
    // The sink is connected before the drawing is exported under its owner name; Call passes the
    // same name as the caller.
    ComConnInfo().Sink = sink;
    ExportAutomationObject(drawing, sink->owner);
  }
  // The connection info and the object table outlive the fixture, so both are emptied here;
  // otherwise the next test would start with this one's sink and objects.
  ~DrawingObject() override {
    ComConnInfo().Sink.reset();
    ClearAutomationObjects();
  }
  // Answers the whole slot vector after the call, so a result sits at its parameter's index:
  // Draw_Line takes two points and a colour in slots 0 to 2 and answers the CADID in slot 3. With
  // no object given, the call goes to the drawing.
  std::vector<TAutoValue> Call(std::string_view member, std::vector<TAutoValue> args = {},
                               TAutoObject* on = nullptr, std::string_view iface = "IKvDrawing") {
    const TMemberDecl* decl = FindAutomationMember(iface, member);
    EXPECT_NE(decl, nullptr) << member;
    if (!decl) return {};
    // Callers give only the leading arguments; the slots up to the declared count are added empty
    // for the answers.
    args.resize(decl->params.size());
    for (std::size_t i = 0; i < args.size(); ++i) {
      // An in-out parameter the test left out goes in as an empty object reference instead of an
      // empty slot; one that was given stays as it is.
      if (decl->params[i].dir == TParamDir::inOut && std::holds_alternative<std::monostate>(args[i])) args[i] = TObjectRef{};
    }
    TAutoCall call{sink->owner, std::move(args)};
    InvokeAutomationMember(on ? *on : *drawing, *decl, call);
    return call.args;
  }
  static TObjectRef Point(float x, float y, float z) {
    auto p = std::make_shared<TKvPoint>();
    p->x = x;
    p->y = y;
    p->z = z;
    return ObjectResult(p);
  }
  // A slot that is missing or holds another type gives the type's default (false, 0, an empty
  // string) instead of throwing, so T must match the slot's type exactly, for instance
  // std::int16_t and not int.
  template <class T>
  static T Out(const std::vector<TAutoValue>& slots, std::size_t i) {
    return i < slots.size() && std::holds_alternative<T>(slots[i]) ? std::get<T>(slots[i]) : T{};
  }
  // The entity a CADID names, or an empty record.
  static TEntityRecord Named(const std::string& cadId) {
    TEntityRecord r;
    // Whatever a failed lookup left in the record is dropped, so callers see either the entity
    // found or a default record.
    if (FindEntityByCadId(cadId, r) != kCadIdFound) r = TEntityRecord{};
    return r;
  }
  // Puts the line straight into the database, without Draw_Line. The entity number has to be
  // ensured before the CADID is built from the record.
  std::string NumberedLine(TEntityAddress layer, float x) {
    TEntityRecord r;
    ReadEntity(r, d.AddLine(layer, x));
    EnsureEntityNumber(r);
    return CadIdFromEntity(r);
  }
  // Gives the full fixed-width name with its padding, so comparisons need the blanks: "L1" comes
  // back as "L1" and six blanks.
  static std::string CurrentLayerName() {
    TLayerRecord layer;
    return ReadCurrentLayer(layer) ? std::string(layer.name, kLayerNameSize) : std::string();
  }
  testing::TDrawingFixture d;
  std::shared_ptr<TAutoObject> drawing;
  std::shared_ptr<TDrawingEventSink> sink;
};

// A line of one metre in colour 4 answers its CADID, which the client has heard of already; a
// colour outside 0..15 keeps the style's.
TEST_F(DrawingObject, DrawLineAnswersTheCadIdTheClientHeardOf) {
  const std::string id = Out<std::string>(
      Call("Draw_Line", {Point(0, 0, 0), Point(100, 0, 0), std::int16_t{4}}), 3);
  ASSERT_FALSE(id.empty());
  EXPECT_EQ(sink->heard, (std::vector<std::string>{"OnEntityCreated " + id}));
  const TEntityRecord line = Named(id);
  EXPECT_EQ(line.type, TEntityType::line3);
  // Client lengths are centimetres and stored ones 32 to the inch: 100 / 2.54 * 32 = 1259.8425.
  EXPECT_NEAR(line.pt2.x, 1259.8425, 1e-3);
  EXPECT_EQ(line.color, 4);
  std::vector<TAutoValue> found = Call("Get_Entity", {id});
  ASSERT_TRUE(Out<bool>(found, 2));
  EXPECT_EQ(Out<TObjectRef>(found, 1).object->CoClass(), "KvLine");
  EXPECT_EQ(Out<std::int16_t>(Call("Get_EntityType", {id}), 1), 8);
  EXPECT_EQ(Out<std::int16_t>(Call("Get_EntityType", {std::string("HOUSE:L0:999")}), 1), 0);

  // The style gets a colour different from the first line's 4, so the fallback for 99 can be told
  // from a leftover value.
  CurrentEntityStyle().color = 2;
  const std::string other = Out<std::string>(Call("Draw_Line", {Point(0, 0, 0), Point(0, 10, 0), std::int16_t{99}}), 3);
  EXPECT_EQ(Named(other).color, 2);
  EXPECT_EQ(Out<std::int16_t>(Call("Get_NumberOfEntities", {true}), 1), 2);
  Call("Delete_Entity", {other});
  EXPECT_EQ(sink->heard.back(), "OnEntityDeleted " + other);
  EXPECT_EQ(Out<std::int16_t>(Call("Get_NumberOfEntities", {false}), 1), 1);
}

// Names up to 8 characters are padded with blanks before the check, which takes the padding for
// none of the name; longer ones get a "~" short name and keep the whole as long name.
TEST_F(DrawingObject, CreateLayerChecksPadsAndShortensNames) {
  // The rows share one drawing and their order matters: "a" answers 2 only because "A" was made
  // before it, which also shows that case is ignored. An empty name pads to eight blanks and so
  // answers 3 like the blank one, while the blank inside "B C" is not padding and answers 1.
  const struct {
    std::string name;
    std::int16_t code;
  } cases[] = {{"A", 0}, {"a", 2}, {"        ", 3}, {"", 3}, {"A*", 1}, {"B C", 1}, {"DLOUHEJMENO1", 0}};
  for (const auto& c : cases) {
    const std::vector<TAutoValue> out = Call("Create_Layer", {c.name, std::int16_t{99}});
    EXPECT_EQ(Out<std::int16_t>(out, 3), c.code) << c.name;
    // A layer object comes back only with code 0.
    EXPECT_EQ(Out<TObjectRef>(out, 2).nil, c.code != 0) << c.name;
  }
  EXPECT_EQ(Out<std::int16_t>(Call("Set_CurrentLayer", {std::string("A")}), 1), 0);
  EXPECT_EQ(Out<std::string>(Call("Get_CurrentLayerName"), 0), "A       ");
  TLayerRecord a;
  ReadCurrentLayer(a);
  EXPECT_EQ(a.color, 99) << "stored without clamping";
  EXPECT_EQ(Out<std::int16_t>(Call("Set_CurrentLayer", {std::string("NIC")}), 1), 1);
  // The layer is found by its long name, although the current layer's name then reads as the short
  // one.
  EXPECT_EQ(Out<std::int16_t>(Call("Set_CurrentLayer", {std::string("DLOUHEJMENO1")}), 1), 0);
  const std::string shortName = Out<std::string>(Call("Get_CurrentLayerName"), 0);
  EXPECT_EQ(shortName.size(), 8u);
  EXPECT_NE(shortName.find('~'), std::string::npos) << shortName;
  TShortString longName;
  EXPECT_TRUE(GetLayerLongName(DrawingSettings().CurrentLayer(), longName));
  EXPECT_EQ(longName.Str(), "DLOUHEJMENO1");
}

// Set_Colour on the layer object brings the value into 1..15, so 0 is stored as 1 and 20 as 15,
// whereas Create_Layer stores what it is given.
TEST_F(DrawingObject, TheLayerObjectSwitchesAndClampsItsColour) {
  const std::vector<TAutoValue> made = Call("Create_Layer", {std::string("B"), std::int16_t{3}});
  auto layer = Out<TObjectRef>(made, 2).object;
  ASSERT_TRUE(layer);
  const auto colour = [&] { return Out<std::int16_t>(Call("Get_Colour", {}, layer.get(), "IKvLayer"), 0); };
  EXPECT_EQ(colour(), 3);
  for (const auto& [given, stored] : {std::pair{0, 1}, std::pair{20, 15}, std::pair{7, 7}}) {
    Call("Set_Colour", {std::int16_t(given)}, layer.get(), "IKvLayer");
    EXPECT_EQ(colour(), stored);
  }
  const TEntityAddress b = static_cast<TKvLayer&>(*layer).LayerAddress();
  Call("Switch", {false}, layer.get(), "IKvLayer");
  EXPECT_FALSE(IsLayerVisible(b));
  Call("Switch", {true}, layer.get(), "IKvLayer");
  // The layer is switched on again and made current first, so that its staying visible after the
  // last call can only come from that call being refused.
  MakeLayerCurrent(b, false);
  Call("Switch", {false}, layer.get(), "IKvLayer");
  EXPECT_TRUE(IsLayerVisible(b)) << "the current layer is never switched off";
}

// A copy answers its own CADID on the target layer, which stays current; a move renumbers the
// entity there.
TEST_F(DrawingObject, MoveAndCopyEntitiesToAnotherLayer) {
  const std::string first = NumberedLine(d.layers[0], 1);
  const std::string second = NumberedLine(d.layers[0], 2);
  // Only the events of the copy are to be compared below.
  sink->heard.clear();
  const std::string copy = Out<std::string>(Call("Move_Entity", {first, std::string("L1"), true}), 3);
  ASSERT_FALSE(copy.empty());
  EXPECT_EQ(TCADID(copy).LayerPart(), "L1");
  // The x of the first point tells the lines apart: 1 for the copied one, 2 for the moved one.
  EXPECT_EQ(Named(copy).pt1.x, 1);
  EXPECT_EQ(CurrentLayerName(), "L1      ");
  EXPECT_EQ(sink->heard, (std::vector<std::string>{"OnEntityCreated " + copy}));
  EXPECT_FALSE(Named(first).addr.block < 0) << "the source stays";
  const std::string moved = Out<std::string>(Call("Move_Entity", {second, std::string("L1"), false}), 3);
  EXPECT_EQ(TCADID(moved).LayerPart(), "L1");
  EXPECT_EQ(Named(moved).pt1.x, 2);
  // An unknown target layer answers an empty CADID.
  EXPECT_EQ(Out<std::string>(Call("Move_Entity", {first, std::string("NIC"), true}), 3), "");
}

// The walks: over the current layer or every visible layer, and over a selection set, whose next
// member comes from the set of the last first call whatever number the client gives.
TEST_F(DrawingObject, WalksOverLayersAndSelectionSets) {
  NumberedLine(d.layers[0], 1);
  NumberedLine(d.layers[1], 2);
  NumberedLine(d.layers[1], 3);
  // Collects the x of each entity in walking order, reading the record through the object handed
  // out.
  const auto walk = [&](bool onlyCurrent) {
    std::vector<float> xs;
    std::vector<TAutoValue> out = Call("Get_FirstEntity", {onlyCurrent});
    while (Out<bool>(out, 2)) {
      TEntityRecord r;
      static_cast<TKvEntity&>(*Out<TObjectRef>(out, 1).object).ReadLive(r);
      xs.push_back(r.pt1.x);
      out = Call("Get_NextEntity");
      // Get_NextEntity has no input, so its object and flag are in slots 0 and 1; an empty slot in
      // front moves them to 1 and 2, where the loop reads Get_FirstEntity's answers.
      out.insert(out.begin(), TAutoValue{});
    }
    return xs;
  };
  EXPECT_EQ(walk(true), (std::vector<float>{1}));
  EXPECT_EQ(walk(false), (std::vector<float>{1, 2, 3}));

  TEntityRecord r;
  // Set 3 gets two new lines, at x 12 and 13, so the first call and one next call use it up.
  for (float x : {2.0f, 3.0f}) {
    ReadEntity(r, d.AddLine(d.layers[0], x + 10));
    AddToSelectionSet(3, r);
  }
  std::vector<TAutoValue> out = Call("Get_FirstSelEntity", {std::int16_t{3}});
  EXPECT_TRUE(Out<bool>(out, 2));
  out = Call("Get_NextSelEntity", {std::int16_t{9}});
  EXPECT_TRUE(Out<bool>(out, 2)) << "the set of the first call";
  out = Call("Get_NextSelEntity", {std::int16_t{3}});
  EXPECT_FALSE(Out<bool>(out, 2));
  // The list holds both members even though the cursor's walk of the set has already ended.
  auto list = std::dynamic_pointer_cast<TKvEntities>(Out<TObjectRef>(Call("Get_SelEntities", {std::int16_t{3}}), 1).object);
  ASSERT_TRUE(list);
  EXPECT_EQ(list->entries.size(), 2u);
  // After Init a next call without a new first call finds no member.
  Call("Init");
  EXPECT_FALSE(Out<bool>(Call("Get_NextSelEntity", {std::int16_t{3}}), 2));
}

// Sets, reads and deletes an attribute of the drawing itself. Slots 0 to 12 carry its name, type
// and other fields, and slot 13 the answer: 0 when done, 1 when there is no such attribute.
TEST_F(DrawingObject, TheDrawingsOwnAttributes) {
  std::vector<TAutoValue> set(14);
  set[0] = std::string("PROJEKT");
  set[1] = std::int16_t{2};  // a string
  set[2] = true;
  set[3] = std::uint8_t{0};
  set[4] = TObjectRef{};
  set[5] = std::int16_t{1};
  for (std::size_t i : {6u, 7u, 8u, 9u}) set[i] = 1.0;
  set[10] = TVariantValue{std::string("Dům")};
  set[11] = TVariantValue{};
  set[12] = TVariantValue{};
  EXPECT_EQ(Out<std::int16_t>(Call("Set_Attribute", set), 13), 0);
  // The name is found regardless of case, and the string comes back in slot 10, where it was set.
  std::vector<TAutoValue> got = Call("Get_Attribute", {std::string("projekt")});
  EXPECT_EQ(Out<std::int16_t>(got, 13), 0);
  EXPECT_EQ(Out<std::int16_t>(got, 1), 2);
  EXPECT_EQ(std::get<std::string>(Out<TVariantValue>(got, 10)), "Dům");
  EXPECT_EQ(Out<std::int16_t>(Call("Get_Attribute", {std::string("JINY")}), 13), 1);
  EXPECT_EQ(Out<std::int16_t>(Call("Delete_Attribute", {std::string("PROJEKT")}), 1), 0);
  EXPECT_EQ(Out<std::int16_t>(Call("Delete_Attribute", {std::string("PROJEKT")}), 1), 1);
}

// An arrow of one metre stands with its tip on the second point; a layer that refuses it leaves no
// number, no event and an empty CADID.
TEST_F(DrawingObject, ArrowsAndARefusedArrow) {
  const std::string id =
      Out<std::string>(Call("Draw_Arrow", {Point(0, 0, 0), Point(100, 0, 0), std::int16_t{3}}), 3);
  ASSERT_FALSE(id.empty());
  EXPECT_EQ(sink->heard, (std::vector<std::string>{"OnEntityCreated " + id}));
  const TEntityRecord arrow = Named(id);
  EXPECT_EQ(arrow.type, TEntityType::polyline);
  EXPECT_TRUE(arrow.pclos);
  EXPECT_EQ(arrow.color, 3);
  std::vector<TVec3> points;
  TPathCursor v;
  // The chain is followed from the first vertex until the one flagged last; a nil address or an
  // unreadable vertex ends it too.
  for (TEntityAddress at = arrow.firstVertex; !IsNilAddress(at) && ReadPathVertex(v, at, arrow.firstVertex); at = v.next) {
    points.push_back(v.pnt);
    if (v.last) break;
  }
  ASSERT_EQ(points.size(), 5u);
  EXPECT_NEAR(points[1].x, 1259.84, 0.01);
  // The head's corner lies at 60 % of the length, 755.9, and a tenth of the length, 125.98, to the
  // side.
  EXPECT_NEAR(points[2].x, 1259.84 * 0.6, 0.01);
  EXPECT_NEAR(points[2].y, -125.98, 0.01);

  sink->heard.clear();
  TLayerRecord layer;
  ReadCurrentLayer(layer);
  // This flag makes the layer refuse new entities. It has to be written back, since drawing works
  // from the stored layer and not from this local copy.
  layer.owneratr = true;
  WriteLayer(layer);
  const std::int32_t count = layer.cnt;
  EXPECT_EQ(Out<std::string>(Call("Draw_Arrow", {Point(0, 0, 0), Point(100, 0, 0), std::int16_t{3}}), 3), "");
  EXPECT_EQ(Out<std::string>(Call("Draw_Line", {Point(0, 0, 0), Point(100, 0, 0), std::int16_t{3}}), 3), "");
  EXPECT_TRUE(sink->heard.empty());
  ReadCurrentLayer(layer);
  EXPECT_EQ(layer.cnt, count);
}

// The definition is made of the entities found (an unknown CADID is skipped), one file is written
// under the name with the symbol extension and listed; that file existing answers 2.
TEST_F(DrawingObject, CreateSymbolDefWritesOneFileAndListsIt) {
  const std::string a = NumberedLine(d.layers[0], 1), b = NumberedLine(d.layers[0], 2);
  const std::string list = d.Folder().Path("DVERE.LST");
  // The list file must exist before the definition can be entered in it.
  ASSERT_TRUE(WriteSymbolList(list, NewSymbolListLines(4, 3, {})));
  // The extension given here is replaced, not extended: the file becomes DOOR plus the symbol
  // extension, as the two file checks below confirm.
  const std::string name = d.Folder().Path("DOOR.SM6");
  const std::vector<TAutoValue> args = {name, list, std::vector<std::string>{a, "HOUSE:L0:999", b},
                                        Point(0, 0, 0), false};
  std::vector<TAutoValue> out = Call("Create_SymbolDef", args);
  ASSERT_EQ(Out<std::int16_t>(out, 6), 0);
  auto def = std::dynamic_pointer_cast<TKvSymbolDef>(Out<TObjectRef>(out, 5).object);
  ASSERT_TRUE(def);
  TSymbolDefRecord record;
  ASSERT_TRUE(ReadSymbolDef(record, def->GetHandle()));
  std::int32_t members = 0;
  // Follows the definition's own chain of entities; the two lines are counted and the unknown
  // CADID between them has added nothing.
  for (TEntityAddress at = record.first; !IsNilAddress(at);) {
    TEntityRecord r;
    if (!ReadEntity(r, at)) break;
    ++members;
    at = r.next;
  }
  EXPECT_EQ(members, 2);
  // The extension is the message file's.
  TShortString extension;
  AssignMessageText(extension, kShortStringMax, kSymbolFileExtension);
  EXPECT_TRUE(platform::FileExists(d.Folder().Path("DOOR") + extension.Str()));
  EXPECT_FALSE(platform::FileExists(name + extension.Str()));
  TSymbolListText text;
  ASSERT_TRUE(OpenSymbolList(list, text));
  // The new entry is on the last line of the list.
  EXPECT_NE(text.lines.back().find("DOOR"), std::string::npos) << text.lines.back();
  EXPECT_EQ(SelectionSetCount(kSymbolDefinitionSet), 2) << "the working set keeps the sources";

  // The same arguments again now meet the file written by the first call.
  out = Call("Create_SymbolDef", args);
  EXPECT_EQ(Out<std::int16_t>(out, 6), 2);
  EXPECT_TRUE(Out<TObjectRef>(out, 5).nil);
  // With the grid shown the answer is 1 although the file still exists, so this condition is
  // tested before the file. It is switched off again for the call that follows.
  SymbolGlobals().SetGridShown(true);
  EXPECT_EQ(Out<std::int16_t>(Call("Create_SymbolDef", args), 6), 1);
  SymbolGlobals().SetGridShown(false);
  // With DelEnts the sources go.
  sink->heard.clear();
  // A new name avoids the existing file, and the last argument asks for the sources to be deleted.
  EXPECT_EQ(Out<std::int16_t>(Call("Create_SymbolDef", {d.Folder().Path("DOOR2"), list, std::vector<std::string>{a, b},
                                                        Point(0, 0, 0), true}),
                              6),
            0);
  // The two source lines were all the layer held, so its count drops to zero, and the deletions
  // are reported in the order of the CADIDs given.
  EXPECT_EQ(d.Layer(d.layers[0]).cnt, 0);
  EXPECT_EQ(sink->heard, (std::vector<std::string>{"OnEntityDeleted " + a, "OnEntityDeleted " + b}));
}

}  // namespace
}  // namespace kv
