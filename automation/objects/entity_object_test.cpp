/*
 * Drives entity objects the way a client would, against a fixture drawing whose records and layers
 * can be read back afterwards. Calls go by member name through the automation member table, and
 * the result is checked both in the returned arguments and in the stored record. Events take the
 * other direction: database operations and the Fire functions reach a recording sink that is set
 * in the shared connection info. That sink and the table of exported objects are global state, so
 * a test that expects events must call Connect before it touches an entity. The last tests cover
 * the refusals: a reused address, an unfinished layer name and a value that does not convert.
 */
#include "automation/objects/entity_object.h"

#include <gtest/gtest.h>

#include <cstring>

#include "automation/automation_services.h"
#include "automation/objects/value_objects.h"
#include "automation/server/cad_id.h"
#include "automation/server/conn_info.h"
#include "automation/server/event_functions.h"
#include "automation/server/object_table.h"
#include "database/access/entity_access.h"
#include "database/layers/layers.h"
#include "database/ports/automation.h"
#include "database/testing/drawing_fixture.h"
#include "foundation/core/system_variables.h"

namespace kv {
namespace {

// Records the events; answers with failure once `failFrom` events were heard.
class TRecordingSink final : public TEventSink {
 public:
  // Flattens an event to one line: its name, then each string and 16-bit argument after a space.
  // Arguments of other types leave no trace in the line, so a test cannot notice them here.
  bool CallEvent(std::string_view event, const std::vector<TAutoValue>& args) override {
    std::string line(event);
    for (const TAutoValue& a : args) {
      if (const auto* s = std::get_if<std::string>(&a)) line += " " + *s;
      if (const auto* n = std::get_if<std::int16_t>(&a)) line += " " + std::to_string(*n);
    }
    heard.push_back(line);
    // The size is taken after the push, so the event that fails is recorded too: with failFrom 1
    // the first event gives 1 <= 1 and succeeds, the second gives 2 <= 1 and fails, and both are
    // in heard.
    return static_cast<int>(heard.size()) <= failFrom;
  }
  const std::string& Owner() const override { return owner; }
  std::vector<std::string> heard;
  int failFrom = 1000;
  std::string owner = ":1.7";
};

class AutomationEntities : public ::testing::Test {
 protected:
  // The drawing name becomes the first part of each CADID; with layer L0 and entity number 1 the
  // tests expect "HOUSE:L0:1".
  AutomationEntities() : d(2) {
    Sys().drawingName = "HOUSE";
    InstallAutomationServices();
  }
  // The object table outlives a test. Objects left in it would make HasAutomationClients true at
  // the start of the test that expects no clients.
  ~AutomationEntities() override { ClearAutomationObjects(); }
  // A line numbered on layer L0, with a client holding an object so that events are sent.
  TEntityRecord Line(float x) {
    TEntityRecord r;
    ReadEntity(r, d.AddLine(d.layers[0], x));
    // The number has to be in the record before an object is bound to it, because the object later
    // recognises its entity by type and number.
    EnsureEntityNumber(r);
    return r;
  }
  // Looks the member up in IKvEntity only, so members of the derived interfaces cannot be called
  // with it. The arguments are returned after the call, out values included; a test may pass just
  // the leading ones, as Get_Attribute does with its name, and still read the result at index 13.
  std::vector<TAutoValue> Call(TAutoObject& object, std::string_view member, std::vector<TAutoValue> args = {}) {
    const TMemberDecl* decl = FindAutomationMember("IKvEntity", member);
    EXPECT_NE(decl, nullptr) << member;
    TAutoCall call{":1.7", std::move(args)};
    InvokeAutomationMember(object, *decl, call);
    return call.args;
  }
  std::shared_ptr<TRecordingSink> Connect() {
    auto sink = std::make_shared<TRecordingSink>();
    ComConnInfo().Sink = sink;
    // A sink alone is not enough: events are sent only while a client holds an object, so one is
    // exported under the sink's own owner name.
    ExportAutomationObject(std::make_shared<TAutoObject>("KavrelComServer"), sink->owner);
    return sink;
  }
  testing::TDrawingFixture d;
};

TEST_F(AutomationEntities, ClientHearsCreatedAndDeletedLines) {
  auto sink = Connect();
  TEntityRecord line = Line(1);
  ASSERT_TRUE(DeleteEntity(line));
  EXPECT_EQ(sink->heard, (std::vector<std::string>{"OnEntityCreated HOUSE:L0:1", "OnEntityDeleted HOUSE:L0:1"}));
}

// The creation of the first line is heard, that of the second fails and the sink is dropped. Both
// deletions then go through unheard, which leaves two lines in heard and no entity on the layer.
TEST_F(AutomationEntities, FailingClientIsDroppedAndTheEraseGoesOn) {
  auto sink = Connect();
  sink->failFrom = 1;
  TEntityRecord first = Line(1);
  TEntityRecord second = Line(2);  // the client failed on this one's event
  // Only the connection's reference is gone; the local shared pointer keeps the recorder alive for
  // the count below.
  EXPECT_EQ(ComConnInfo().Sink, nullptr);
  ASSERT_TRUE(DeleteEntity(second));
  ASSERT_TRUE(DeleteEntity(first));
  EXPECT_EQ(sink->heard.size(), 2u);
  EXPECT_EQ(d.Layer(d.layers[0]).cnt, 0);
}

TEST_F(AutomationEntities, EventsAndTheirNumbers) {
  auto sink = Connect();
  // The name goes out with its padding: eight characters, the separating space and the number give
  // seven spaces between "L1" and "2". The next call, with state 5, has no counterpart in the
  // expected list because it sends nothing.
  FireLayerStateChanged("L1      ", kEventLayerOff);
  FireLayerStateChanged("L1", 5);
  FireDisplayModeChanged(1, 1);
  TEntityRecord none;
  // A cancelled pick needs no entity, so the empty record is enough and "CANCELLED" stands in
  // place of the CADID.
  FireEntityEvent(none, kEventEntityClicked, true);
  FireEntityEvent(none, kEventEntityCreated, false);  // no layer: no CADID, no event
  FireDrawingClosed(kEventDrawingClosed, true, "HOUSE.VX6", "");
  FireQuit(kEventQuit);
  EXPECT_EQ(sink->heard, (std::vector<std::string>{"OnLayerStateChanged L1       2", "OnDisplayModeChanged 1 1",
                                                   "OnEntityClicked CANCELLED", "OnDrawingClosed HOUSE.VX6 ",
                                                   "OnQuit"}));
}

TEST_F(AutomationEntities, WithoutObjectsTheSendersBuildNothing) {
  EXPECT_FALSE(AutomationPort().HasAutomationClients());
  auto object = std::make_shared<TAutoObject>("KvPoint");
  const std::uint32_t id = ExportAutomationObject(object, ":1.9");
  EXPECT_TRUE(AutomationPort().HasAutomationClients());
  EXPECT_FALSE(ReleaseAutomationObject(id, ":1.10")) << "not the owner's";
  int ended = 0;
  SetLastObjectReleased([&] { ++ended; });
  EXPECT_TRUE(ReleaseAutomationObject(id, ":1.9"));
  EXPECT_EQ(ended, 1);
  EXPECT_FALSE(AutomationPort().HasAutomationClients());
  // Numbers are never given again.
  EXPECT_GT(ExportAutomationObject(std::make_shared<TAutoObject>("KvPoint"), ":1.9"), id);
  // The result counts the objects released for that owner: just the second one, as the first was
  // released above.
  EXPECT_EQ(ReleaseAutomationOwner(":1.9"), 1);
}

TEST_F(AutomationEntities, EntityMembersReadAndWriteTheRecord) {
  TEntityRecord line = Line(1);
  auto object = EntityObjectFor(line);
  EXPECT_EQ(object->CoClass(), "KvLine");
  EXPECT_EQ(std::get<std::string>(Call(*object, "CADID")[0]), "HOUSE:L0:1");

  Call(*object, "Set_Colour", {std::int16_t{20}});
  EXPECT_EQ(std::get<std::int16_t>(Call(*object, "Get_Colour")[0]), 20) << "stored unchecked";
  Call(*object, "Set_LineProps", {std::int16_t{3}, std::int16_t{2}, 0.1, 4.0});
  const auto props = Call(*object, "Get_LineProps");
  EXPECT_EQ(std::get<std::int16_t>(props[0]), 3);
  EXPECT_EQ(std::get<std::int16_t>(props[1]), 2);
  // The record holds a float, so 0.1 comes back as the double nearest to 0.1f, about
  // 0.10000000149, and a comparison with 0.1 would fail.
  EXPECT_EQ(std::get<double>(props[2]), double{0.1f});
  EXPECT_EQ(std::get<std::int16_t>(Call(*object, "Get_EntType")[0]), 1);
}

// The last argument carries the result: 0 for done, 1 for a record that cannot be read, 2 for an
// attribute that is not there. The name is found whatever its case, as "Cena", "CENA" and "cena"
// show.
TEST_F(AutomationEntities, AttributeResultCodes) {
  TEntityRecord line = Line(1);
  auto object = EntityObjectFor(line);
  // By position: 0 the name, 1 the type, 10 to 12 the three VARIANTs, of which a real uses the
  // first, and 13 the result code.
  std::vector<TAutoValue> set = {std::string("Cena"), std::int16_t{kAttrReal}, true, std::uint8_t{0}, TObjectRef{},
                                 std::int16_t{4}, 10.0, 0.0, 0.0, 1.0, TVariantValue{12.5}, TVariantValue{},
                                 TVariantValue{}, std::int16_t{0}};
  EXPECT_EQ(std::get<std::int16_t>(Call(*object, "Set_Attribute", set)[13]), 0);
  auto got = Call(*object, "Get_Attribute", {std::string("CENA")});
  EXPECT_EQ(std::get<std::int16_t>(got[13]), 0);
  EXPECT_EQ(std::get<std::int16_t>(got[1]), kAttrReal);
  EXPECT_EQ(std::get<double>(std::get<TVariantValue>(got[10])), 12.5);
  EXPECT_FALSE(std::get<TObjectRef>(got[4]).nil);
  EXPECT_EQ(std::get<std::int16_t>(Call(*object, "Get_Attribute", {std::string("Jine")})[13]), 2);
  EXPECT_EQ(std::get<std::int16_t>(Call(*object, "Delete_Attribute", {std::string("cena")})[1]), 0);
  EXPECT_EQ(std::get<std::int16_t>(Call(*object, "Delete_Attribute", {std::string("cena")})[1]), 2);

  // A client's own object addresses no record: unreadable.
  auto unbound = CreateAutomationObject("KvEntity");
  EXPECT_EQ(std::get<std::int16_t>(Call(*unbound, "Get_Attribute", {std::string("Cena")})[13]), 1);
}

TEST_F(AutomationEntities, DeletedEntityAndReusedAddressAreNotRead) {
  TEntityRecord line = Line(1);
  auto object = EntityObjectFor(line);
  // Deleting through the object also makes it forget its record. Get_Colour then leaves its
  // argument at 0, while the CADID still answers because the object keeps that text itself.
  Call(*object, "Delete");
  EXPECT_EQ(d.Layer(d.layers[0]).cnt, 0);
  EXPECT_EQ(std::get<std::int16_t>(Call(*object, "Get_Colour")[0]), 0) << "left untouched";
  EXPECT_EQ(std::get<std::string>(Call(*object, "CADID")[0]), "HOUSE:L0:1");

  // Another object of the same entity, whose record is deleted behind its back and whose address
  // then holds another line: it does not take the stranger for its own.
  TEntityRecord second = Line(2);
  auto stale = EntityObjectFor(second);
  ASSERT_TRUE(DeleteEntity(second));
  TEntityRecord stranger = Line(3);
  stranger.color = 9;
  UpdateEntity(stranger);
  // Reuse of the address is not required: the checks below hold either way, but only with a reused
  // address do they exercise the comparison of type and number.
  if (AddressKey(stranger.addr) == AddressKey(second.addr)) SUCCEED() << "the address was reused";
  Call(*stale, "Set_Colour", {std::int16_t{5}});
  TEntityRecord reread;
  ReadEntity(reread, stranger.addr);
  EXPECT_EQ(reread.color, 9);
  EXPECT_EQ(std::get<std::int16_t>(Call(*stale, "Get_EntType")[0]), 0);
}

// A circle comes back as "KvArc", since circles and arcs share a class. The first entity of the
// layer has no predecessor and gets a nil reference, not a failure.
TEST_F(AutomationEntities, NeighboursComeAsTheirClasses) {
  TEntityRecord first = Line(1);
  TEntityRecord circle;
  circle.type = TEntityType::circle;
  circle.Radius = 5;
  ASSERT_TRUE(AddEntity(circle, CurrentEntityStyle(), d.layers[0]));
  EnsureEntityNumber(circle);
  auto object = EntityObjectFor(first);
  auto next = std::get<TObjectRef>(Call(*object, "Get_NextEntity")[0]);
  ASSERT_FALSE(next.nil);
  EXPECT_EQ(next.object->CoClass(), "KvArc");
  EXPECT_TRUE(std::get<TObjectRef>(Call(*object, "Get_PrevEntity")[0]).nil);
  TEntityRecord xref;
  xref.type = TEntityType::xref;
  EXPECT_EQ(EntityClassName(xref.type), "KvEntity");
}

TEST_F(AutomationEntities, FreshLayerNameSendsNothing) {
  auto sink = Connect();
  TLayerRecord layer = d.Layer(d.layers[1]);
  // A layer that still bears this name gives its entities no usable CADID, so neither the creation
  // nor the deletion is reported although a client is connected.
  std::memcpy(layer.name, "INVALID*", kLayerNameSize);
  WriteLayer(layer);
  TEntityRecord r;
  ReadEntity(r, d.AddLine(d.layers[1], 1));
  EnsureEntityNumber(r);
  ASSERT_TRUE(DeleteEntity(r));
  EXPECT_TRUE(sink->heard.empty());
}

// A value that does not convert is the member's failure, with the conversion's message.
TEST_F(AutomationEntities, ConversionErrorIsAFailedCall) {
  TEntityRecord line = Line(1);
  auto object = EntityObjectFor(line);
  std::vector<TAutoValue> set = {std::string("Pocet"), std::int16_t{kAttrInteger}, false, std::uint8_t{0}, TObjectRef{},
                                 std::int16_t{1}, 1.0, 0.0, 0.0, 1.0, TVariantValue{std::string("deset")},
                                 TVariantValue{}, TVariantValue{}, std::int16_t{0}};
  try {
    Call(*object, "Set_Attribute", set);
    ADD_FAILURE();
  } catch (const EAutomation& e) {
    EXPECT_EQ(e.Kind(), EAutomation::TKind::failed);
    EXPECT_NE(std::string(e.what()).find("deset"), std::string::npos) << e.what();
  }
  // Read again from the store, since the local record dates from before the call. A nil attribute
  // head shows that the value is converted before an attribute is added.
  TEntityRecord stored;
  ReadEntity(stored, line.addr);
  EXPECT_TRUE(IsNilAddress(stored.attrHead)) << "no attribute was added";
}

}  // namespace
}  // namespace kv
