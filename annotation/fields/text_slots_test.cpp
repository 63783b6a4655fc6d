/*
 * Exercises the element text slots and the label helpers against a fixture drawing. A slot test
 * stores a one-metre square, writes slots to it by address and reads the element back before
 * looking at the result, since setting and deleting go by address and leave the caller's record as
 * it was. Sizes are multiples of one metre, so the expected texts can be worked out by hand. The
 * later tests cover component links, the turning of label frames and the info lines, with fakes in
 * place of the table lookup and the status line.
 */
#include "annotation/fields/text_slots.h"
#include "annotation/ports/catalogue.h"
#include "foundation/testing/port_fake.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <string>

#include "annotation/fields/testing/fields_fixture.h"
#include "database/drawing/database_links.h"
#include "database/drawing/id_blobs.h"
#include "database/layers/layers.h"
#include "database/records/attributes.h"
#include "foundation/testing/fake_ports.h"
#include "platform/text/codepages.h"

namespace kv {
namespace {

// About 1259.84 drawing units, the length that is expected to print as one metre: 4 * kMetre comes
// out as "4.0 m" and kMetre * kMetre as "1.00 m2".
constexpr float kMetre = 1000 / 0.79375f;

// Owns the fixture drawing, so the helpers below and the tests work on the same layers and the
// same store.
class TextSlots : public ::testing::Test {
 protected:
  // A closed square of one metre a side: area 1 m2, perimeter 4 m. The colour has to be stored
  // before a slot is set, because a slot takes its colour from the stored element.
  TEntityRecord Room() {
    TEntityRecord room = testing::TFieldsFixture::Polyline(testing::TFieldsFixture::Square(0, 0, kMetre), drawing_.layers[0]);
    room.color = 5;
    UpdateEntity(room);
    return room;
  }
  // Writes slot n with fixed text parameters that the tests compare against later. The setter has
  // no parameter for the state byte, so a state other than 0 needs a second pass: read the slot
  // back, change the byte and write the attribute. A failed ASSERT leaves only this helper; the
  // calling test goes on.
  void Slot(const TEntityRecord& room, int n, std::string_view text, std::uint8_t state = 0) {
    ASSERT_TRUE(SetComputedTextAttribute(room.addr, n, text, 0.25f, TVec3{1, 2, 0}, "ROMAN", 0.8f, 0.1f, 50));
    if (state == 0) return;
    TEntityRecord read;
    ReadEntity(read, room.addr);
    TAttributeRecord slot;
    ASSERT_TRUE(GetComputedTextAttribute(read, n, slot));
    slot.state = state;
    ASSERT_TRUE(WriteAttribute(slot));
  }
  // Goes through the address and not a record, so it shows what is stored now, also after a slot
  // was replaced or deleted.
  std::string Text(TEntityAddress room, int n) {
    TEntityRecord read;
    ReadEntity(read, room);
    TShortString text;
    GetComputedTextText(read, n, text);
    return text.Str();
  }
  // A record read before a slot was written does not know of it. Tests that pass a record to the
  // slot functions take a new one here first. EXPECT is used because ASSERT cannot stand in a
  // function that returns a value.
  static TEntityRecord Fresh(const TEntityRecord& room) {
    TEntityRecord read;
    EXPECT_TRUE(ReadEntity(read, room.addr));
    return read;
  }
  // Pieces in use in the drawing's store; equal counts before and after a series of calls show
  // that nothing was left behind.
  std::int32_t UsedSlots() const { return testing::UsedPieces(DrawingStore()); }

  testing::TFieldsFixture drawing_;
};

// The room table of the linked-name test: one record.
class TextSlotsRoomTable final : public testing::TPortFake<TTableLookupPort> {
 public:
  // Knows one key and one field; any other question returns 4 and leaves the value alone.
  int ReadTableField(std::string_view table, std::string_view, std::int32_t, std::string_view keyValue,
                     std::string_view field, std::string& value) override {
    // Keeps only the last question, the table without its folder. Without a separator find_last_of
    // gives npos, and npos + 1 is 0, so the whole name stays.
    asked = std::string(table.substr(table.find_last_of("/\\") + 1)) + "|" + std::string(keyValue) + "|" +
            std::string(field);
    if (keyValue != "Kuchyne" || field != "NAZEV") return 4;
    value = "Kuchyne s jidelnou";
    return 0;
  }
  std::string asked;
};

// Sets, replaces, reads and deletes slots, and checks at the end that the store is back at its
// starting count.
TEST_F(TextSlots, SetReadAndDeleteRoundTrip) {
  const TEntityRecord room = Room();
  // Counted after the room is stored, so the difference at the end can come only from the slots.
  const std::int32_t before = UsedSlots();
  // A Windows text is stored in the program's code page and cut at 80 characters.
  const std::string windows = "M\xedstnost \xe8." + std::string(90, 'x');
  // The text has 101 characters, 11 in front and 90 times x, so the cut at 80 leaves 69 of the x.
  Slot(room, 1, windows);
  Slot(room, 1, "Kuchyn\xec");  // replaces the slot
  Slot(room, 2, windows);

  TEntityRecord read;
  // The record in room predates the slots, so the attribute is looked up in a newly read one.
  ASSERT_TRUE(ReadEntity(read, room.addr));
  TAttributeRecord slot;
  ASSERT_TRUE(GetComputedTextAttribute(read, 2, slot));
  EXPECT_EQ(slot.name.Str(), MessageText(4681) + "2");
  EXPECT_EQ(slot.typ, kAttrDynamicString);
  EXPECT_EQ(slot.visible, 1);
  EXPECT_EQ(slot.txtcolor, 5);
  EXPECT_EQ(slot.font.Str(), "ROMAN");
  EXPECT_FLOAT_EQ(slot.txtsize, 50);
  EXPECT_FLOAT_EQ(slot.txtaspect, 0.8f);
  EXPECT_FLOAT_EQ(slot.txtslant, 0.1f);
  EXPECT_EQ(slot.positn.y, 2);
  EXPECT_EQ(slot.str.Str(), platform::AnsiToOem(windows).substr(0, 80));
  EXPECT_EQ(Text(room.addr, 1), platform::AnsiToOem("Kuchyn\xec"));
  EXPECT_FLOAT_EQ(GetComputedTextAngle(read, 2), 0.25f);
  // Slot 3 was never written: the angle falls back to 0 and the text to empty.
  EXPECT_FLOAT_EQ(GetComputedTextAngle(read, 3), 0);
  EXPECT_EQ(Text(room.addr, 3), "");

  EXPECT_TRUE(DeleteComputedTextAttribute(room.addr, 2));
  // The slot is gone after the first call, so a second delete has nothing to remove and reports
  // false.
  EXPECT_FALSE(DeleteComputedTextAttribute(room.addr, 2));
  EXPECT_TRUE(DeleteComputedTextAttribute(room.addr, 1));
  EXPECT_FALSE(DeleteComputedTextAttribute(TEntityAddress{}, 1));
  EXPECT_EQ(Text(room.addr, 1), "");
  EXPECT_EQ(UsedSlots(), before) << "every slot's pieces went back to the store";
}

// Slots 1 and 4 hold the same kinds of field as 2 and 3, which shows that the slot number and not
// the text decides what is refreshed.
TEST_F(TextSlots, UpdateRewritesTheUnlockedMeasureSlotsOnly) {
  const TEntityRecord room = Room();
  Slot(room, 1, "{dis:KG|x}");
  // The part after the bar is the value shown last; the update replaces "9 m2" by "1.00 m2" and
  // keeps the text around the field.
  Slot(room, 2, "Plocha {area:KF|9 m2}");
  Slot(room, 3, "Obvod {dis:KG|}");
  Slot(room, 4, "{area:KF|}");
  TEntityRecord element = Fresh(room);
  UpdateComputedTexts(element, 4 * kMetre, kMetre * kMetre);
  EXPECT_EQ(Text(room.addr, 1), "{dis:KG|x}");
  EXPECT_EQ(Text(room.addr, 2), "Plocha {area:KF|1.00 m2}");
  EXPECT_EQ(Text(room.addr, 3), "Obvod {dis:KG|4.0 m}");
  EXPECT_EQ(Text(room.addr, 4), "{area:KF|}");
  EXPECT_TRUE(SameAddress(element.attrTail, [&] {
    TEntityRecord read;
    ReadEntity(read, room.addr);
    return read.attrTail;
  }())) << "the caller's record is read again";
  TAttributeRecord slot;
  // The refresh rewrites the text only: angle, size and position are still those given by Slot.
  ASSERT_TRUE(GetComputedTextAttribute(element, 3, slot));
  EXPECT_FLOAT_EQ(slot.txtang, 0.25f);
  EXPECT_FLOAT_EQ(slot.txtsize, 50);
  EXPECT_EQ(slot.positn.x, 1);

  // A locked slot keeps its value; an unchanged one stays where it is.
  Slot(room, 2, "{area:KF|1.00 m2}", kSlotLocked);
  const std::int32_t used = UsedSlots();
  element = Fresh(room);
  // The area is doubled, so an unlocked slot 2 would now read "2.00 m2". The length is as before,
  // so slot 3 expands to the text it already has.
  UpdateComputedTexts(element, 4 * kMetre, 2 * kMetre * kMetre);
  EXPECT_EQ(Text(room.addr, 2), "{area:KF|1.00 m2}");
  UpdateComputedTexts(element, 4 * kMetre, 2 * kMetre * kMetre);
  EXPECT_EQ(UsedSlots(), used);

  // Nothing is recomputed on a layer that may not be edited.
  TLayerRecord layer = drawing_.Layer(drawing_.layers[0]);
  layer.owneratr = 1;
  WriteLayer(layer);
  element = Fresh(room);
  // Length 8 m would turn slot 3 into "8.0 m"; the old "4.0 m" shows that the layer stopped the
  // update.
  UpdateComputedTexts(element, 8 * kMetre, 9 * kMetre * kMetre);
  EXPECT_EQ(Text(room.addr, 3), "Obvod {dis:KG|4.0 m}");
}

// Walks through the three sources from the weakest to the strongest: first the drawing's text
// parameters alone, then label settings added, then an existing slot.
TEST_F(TextSlots, SettingsComeFromTheSlotThenTheLabelGroupThenTheDrawing) {
  TDrawingSettings& d = DrawingSettings();
  d.SetReal(settings_at::kTextHeight, 40);
  d.SetReal(settings_at::kTextAspect, 1);
  d.SetString(settings_at::kTextFont, kSettingsFontNameMax, "ISO");
  const TEntityRecord room = Room();
  TSlotTextSettings s;
  GetComputedTextSettings(room, 2, s);
  EXPECT_FLOAT_EQ(s.height, 40);
  EXPECT_EQ(s.font.Str(), "ISO");
  EXPECT_FLOAT_EQ(s.factor, 1);

  TIdBlobs9to18 blobs;
  DefaultIdBlobs9to18(blobs);
  const float h2 = 70, extra = 5, factor = 1.5f;
  // The blobs are plain bytes, so the floats are copied in at their offsets instead of being
  // assigned. The expected height is the sum of the first two, 70 + 5 = 75.
  std::memcpy(blobs.blob10.data() + 4, &h2, 4);
  std::memcpy(blobs.blob11.data() + 4, &extra, 4);
  std::memcpy(blobs.blob18.data() + 62, &factor, 4);
  ASSERT_TRUE(WriteIdBlobs9to18(blobs));
  GetComputedTextSettings(room, 3, s);
  EXPECT_FLOAT_EQ(s.height, 75);
  EXPECT_FLOAT_EQ(s.factor, 1.5f);
  EXPECT_EQ(s.font.Str(), "ISO");

  Slot(room, 3, "x");
  TEntityRecord read;
  ReadEntity(read, room.addr);
  GetComputedTextSettings(read, 3, s);
  EXPECT_FLOAT_EQ(s.height, 50);
  EXPECT_FLOAT_EQ(s.angle, 0.25f);
  EXPECT_EQ(s.font.Str(), "ROMAN");
  // Height, angle and font now come from the slot, but the factor is still the 1.5 of the label
  // settings, as a slot is written without one.
  EXPECT_FLOAT_EQ(s.factor, 1.5f);
}

TEST_F(TextSlots, ElementMeasuresAndComponentTexts) {
  const TEntityRecord room = Room();
  TShortString out;
  ExpandWithElementArea(room, TShortString("{area:KF|}"), out);
  EXPECT_EQ(out.Str(), "{area:KF|1.00 m2}");
  ExpandWithElementLength(room, TShortString("{dis:KG|}"), out);
  EXPECT_EQ(out.Str(), "{dis:KG|4.0 m}");
  TEntityRecord line = testing::TDrawingFixture::Line(0, 0);
  // The line has no length measure for this call. Since out still holds "{dis:KG|4.0 m}", the
  // check also proves that it is emptied.
  ExpandWithElementLength(line, TShortString("{dis:KG|}"), out);
  EXPECT_EQ(out.Str(), "");

  // The drawing's default links of the room and element kinds go to a new element.
  TDbLink link;
  link.table = "MISTN";
  link.extension = "DBF";
  link.key = "Kuchyne";
  ASSERT_TRUE(WriteDrawingDbLink(MessageText(2796), link, false));
  link.key = "P01";
  ASSERT_TRUE(WriteDrawingDbLink(MessageText(6065), link, false));
  TEntityRecord element = room;
  TShortString first, second;
  AttachDefaultComponentLinks(element, first, second);
  EXPECT_EQ(first.Str(), "") << "new entities get no links while the view state says so";
  ViewState().SetLinkNewEntities(true);
  // The links are read back below through room.addr, so they must have reached the stored element
  // and not just this record.
  AttachDefaultComponentLinks(element, first, second);
  EXPECT_EQ(first.Str(), "Kuchyne");
  EXPECT_EQ(second.Str(), "P01");
  GetElementComponentText(room.addr, out);
  EXPECT_EQ(out.Str(), "Kuchyne");
  GetElementLinkedComponentText(room.addr, out);
  EXPECT_EQ(out.Str(), "Kuchyne") << "no table answers: the key text";
  {
    // A link into a dBase table (source kind 1) shows the record's name.
    TextSlotsRoomTable table;
    // The key was last set to "P01" for the other kind and has to be put back.
    link.key = "Kuchyne";
    link.type = 1;
    ASSERT_TRUE(WriteEntityDbLink(element, link, MessageText(2796)));
    GetElementLinkedComponentText(room.addr, out);
    EXPECT_EQ(out.Str(), "Kuchyne s jidelnou");
    EXPECT_EQ(table.asked, "MISTN|Kuchyne|NAZEV");
  }
  GetElementSecondComponentText(room.addr, out);
  EXPECT_EQ(out.Str(), "P01");
  GetElementComponentText(TEntityAddress{}, out);
  EXPECT_EQ(out.Str(), "");
}

TEST_F(TextSlots, LabelFramesTurnToTheNearestEdgeAndStayReadable) {
  // The two points matter only when the angle points left. For 2 the direction from (-1, 1) to (0,
  // 0) is taken, which gives -pi/4: the replacement is not brought into 0..2pi. An angle of -0.5
  // becomes about 5.78, which lies past 3pi/2 and is kept.
  struct TCase {
    float angle, px, py, qx, qy, readable;
  } cases[] = {
      {0.5f, 0, 0, 1, 0, 0.5f},
      {-0.5f, 0, 0, 1, 0, static_cast<float>(2 * std::numbers::pi - 0.5)},
      {static_cast<float>(std::numbers::pi), 1, 0, 0, 0, 0},
      {1.5f, 0, 0, 0, 1, 1.5f},
      {2, 0, 0, -1, 1, static_cast<float>(-std::numbers::pi / 4)},
  };
  for (const TCase& c : cases) {
    float angle = c.angle;
    MakeAngleReadable(angle, TVec3{c.px, c.py, 0}, TVec3{c.qx, c.qy, 0});
    EXPECT_NEAR(angle, c.readable, 1e-5) << c.angle;
  }

  // A triangle whose edge nearest the point runs from (100, 100) down to (0, 0): its readable
  // direction is 45 degrees; a frame at 10 degrees turns by 35 about its first corner.
  const TEntityRecord room = testing::TFieldsFixture::Polyline({{0, 0}, {100, 0}, {100, 100}}, drawing_.layers[0]);
  TVec3 quad[4] = {{10, 0, 0}, {20, 0, 0}, {20, 5, 0}, {10, 5, 0}};
  TPathCursor edge;
  // The diagonal is about 14.1 from (40, 60), the other two edges 60. It runs at 225 degrees,
  // which points left, so its reverse, 45 degrees, is the answer.
  const float angle = AlignLabelToNearestEdge(room, TVec3{40, 60, 0}, edge, quad, 0.1745329f);
  EXPECT_NEAR(angle, std::numbers::pi / 4, 1e-5);
  // The cursor stands at the start of the edge found, the corner (100, 100).
  EXPECT_EQ(edge.pnt.x, 100);
  // The second corner lies 10 to the right of the first, so after the turn by 35 degrees its x is
  // 10 + 10 * cos 35, about 18.19.
  EXPECT_NEAR(quad[1].x, 10 + 10 * std::cos(std::numbers::pi / 4 - 0.1745329), 1e-3);
  EXPECT_EQ(quad[0].x, 10);
  // An arc edge leaves the frame alone.
  const TEntityRecord round = testing::TFieldsFixture::Polyline({{0, 0, 1}, {100, 0, 1}}, drawing_.layers[0]);
  TVec3 kept[4] = {{10, 0, 0}, {20, 0, 0}, {20, 5, 0}, {10, 5, 0}};
  EXPECT_EQ(AlignLabelToNearestEdge(round, TVec3{50, 60, 0}, edge, kept, 0), 0);
  EXPECT_EQ(kept[1].x, 20);
}

TEST_F(TextSlots, InfoLinesOfTheMeasures) {
  testing::FakeStatus status;
  testing::FakeInfoLine line;
  // The area goes in negative and is compared below with the text of the positive one.
  ShowLengthAndArea(4 * kMetre, -kMetre * kMetre);
  ShowVolumeAndArea(kMetre * kMetre, 3 * kMetre * kMetre * kMetre);
  // Stops the test here when a line is missing, as the entries are indexed below.
  ASSERT_EQ(status.calls.size(), 2U);
  TShortString length, area;
  FormatCurrentLength(length, 4 * kMetre);
  FormatCurrentArea(area, kMetre * kMetre);
  EXPECT_EQ(status.calls[0], "info " + MessageText(2795) + length.Str() + "  " + MessageText(6153) + " " + area.Str());
  // A search from the end limited to position 0 matches only at the start, so just the leading
  // message is compared.
  EXPECT_EQ(status.calls[1].rfind("info " + MessageText(6028), 0), 0U);
}

}  // namespace
}  // namespace kv
