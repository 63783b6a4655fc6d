/*
 * Checks the texts of the form drawing:layer:number that name an entity, first as plain text and
 * then against a stored drawing. The text tests need no drawing and compare how TCADID and
 * ParseCadId treat missing or malformed parts. The fixture tests number entities, build the text
 * from their records and look it up again, so that writing and reading are held to the same
 * format. Lookup failures come back as statuses, but a number that cannot be read is thrown.
 */
#include "automation/server/cad_id.h"

#include <gtest/gtest.h>

#include <cstring>

#include "database/access/entity_access.h"
#include "database/layers/layer_names.h"
#include "database/layers/layers.h"
#include "database/records/wall_items.h"
#include "database/testing/drawing_fixture.h"
#include "foundation/core/system_variables.h"
#include "foundation/text/number_text.h"

namespace kv {
namespace {

TEST(CadIdText, PartsAreTakenApartAndRebuilt) {
  TCADID id("HOUSE:WALLS:17");
  EXPECT_EQ(id.DrawingPart(), "HOUSE");
  EXPECT_EQ(id.LayerPart(), "WALLS");
  EXPECT_EQ(id.NumberPart(), 17);

  // With one colon TCADID answers an empty layer, while ParseCadId below gives WALLS for the same
  // text. Setting a part rebuilds all three, so the missing number is written out as -1.
  TCADID noNumber("HOUSE:WALLS");
  EXPECT_EQ(noNumber.LayerPart(), "");
  EXPECT_EQ(noNumber.NumberPart(), -1);
  noNumber.SetLayerPart("ROOF");
  EXPECT_EQ(noNumber.GetText(), "HOUSE:ROOF:-1");

  // Without a colon DrawingPart is empty, yet the rebuild keeps X in the drawing's place: number 5
  // gives X::5 with an empty layer between.
  TCADID bare("X");
  EXPECT_EQ(bare.DrawingPart(), "");
  bare.SetNumberPart(5);
  EXPECT_EQ(bare.GetText(), "X::5");
}

TEST(CadIdText, ParseGivesWhatIsThere) {
  struct Case {
    const char* text;
    const char* drawing;
    const char* layer;
    std::int32_t number;
  } cases[] = {{"HOUSE:WALLS:17", "HOUSE", "WALLS", 17},
               {"HOUSE:WALLS", "HOUSE", "WALLS", -1},
               {"HOUSE", "", "", -1},
               {"D:L:-3", "D", "L", -3}};
  for (const Case& c : cases) {
    std::string drawing, layer;
    // Starts at 0 so that an expected -1 proves the parser wrote the number itself.
    std::int32_t number = 0;
    ParseCadId(c.text, drawing, layer, number);
    EXPECT_EQ(drawing, c.drawing) << c.text;
    EXPECT_EQ(layer, c.layer) << c.text;
    EXPECT_EQ(number, c.number) << c.text;
  }
}

TEST(CadIdText, NumberThatIsNoIntegerIsAConversionError) {
  std::string drawing, layer;
  std::int32_t number = 0;
  // A fourth part is neither dropped nor joined to the layer; it makes the number unreadable.
  EXPECT_THROW(ParseCadId("A:B:C:1", drawing, layer, number), EConvertError);
  EXPECT_THROW(ParseCadId("A:B:x", drawing, layer, number), EConvertError);
  EXPECT_THROW(TCADID("A:B:1.5").NumberPart(), EConvertError);
}

class CadIdDrawing : public ::testing::Test {
 protected:
  CadIdDrawing() : d(2) {
    Sys().drawingName = "HOUSE";
    Rename(d.layers[0], "WALLS");
  }
  void Rename(TEntityAddress address, const char* name) {
    TLayerRecord layer = d.Layer(address);
    // The record's name has a fixed width and is filled up with blanks. Without this step the tail
    // of a longer old name would stay behind the new one.
    std::memset(layer.name, ' ', kLayerNameSize);
    std::memcpy(layer.name, name, std::min<std::size_t>(std::strlen(name), kLayerNameSize));
    // The change was made in a local copy and counts only once it is written back.
    WriteLayer(layer);
  }
  TEntityRecord Numbered(TEntityAddress layer, float x) {
    TEntityRecord r;
    ReadEntity(r, d.AddLine(layer, x));
    EnsureEntityNumber(r);
    return r;
  }
  testing::TDrawingFixture d;
};

TEST_F(CadIdDrawing, BuiltFromTheRecordAndFoundAgain) {
  TEntityRecord first = Numbered(d.layers[0], 1);
  TEntityRecord line = first;
  // The first line and these 16 give 1 + 16 = 17 numbers, and line ends as the last one added.
  for (int i = 0; i < 16; ++i) line = Numbered(d.layers[0], 2.0f + i);
  ASSERT_EQ(line.index, 17);
  EXPECT_EQ(CadIdFromEntity(line), "HOUSE:WALLS:17");

  TLayerRecord current;
  // Read before the lookups, to be compared at the end with the layer that is current after them.
  ReadCurrentLayer(current);
  TEntityRecord found;
  // The drawing part matches HOUSE in lower case; the layer is given exactly as stored, so nothing
  // is shown here about its case.
  EXPECT_EQ(FindEntityByCadId("house:WALLS:17", found), kCadIdFound);
  EXPECT_EQ(AddressKey(found.addr), AddressKey(line.addr));
  // Found again through the index, and after the entity was deleted not any more.
  EXPECT_EQ(FindEntityByCadId("HOUSE:WALLS:1", found), kCadIdFound);
  EXPECT_EQ(AddressKey(found.addr), AddressKey(first.addr));
  ASSERT_TRUE(DeleteEntity(line));
  EXPECT_EQ(FindEntityByCadId("HOUSE:WALLS:17", found), kCadIdNoEntity);

  TLayerRecord after;
  ReadCurrentLayer(after);
  EXPECT_EQ(AddressKey(after.addr), AddressKey(current.addr)) << "the current layer is not switched";
}

TEST_F(CadIdDrawing, LookupStatuses) {
  Numbered(d.layers[1], 1);
  TEntityRecord found;
  EXPECT_EQ(FindEntityByCadId("", found), kCadIdEmpty);
  // Layer and number do exist here, so only the drawing part can cause this status. The next lines
  // likewise spoil one part at a time.
  EXPECT_EQ(FindEntityByCadId("OTHER:L1:1", found), kCadIdOtherDrawing);
  EXPECT_EQ(FindEntityByCadId("HOUSE:NONE:1", found), kCadIdNoLayer);
  EXPECT_EQ(FindEntityByCadId("HOUSE:L1:2", found), kCadIdNoEntity);
  EXPECT_EQ(FindEntityByCadId("HOUSE:L1", found), kCadIdNoEntity) << "no number looks for -1";
  EXPECT_EQ(FindEntityByCadId("HOUSE:L1:1", found), kCadIdFound);
  EXPECT_THROW(FindEntityByCadId("HOUSE:L1:one", found), EConvertError);
}

TEST_F(CadIdDrawing, FreshLayerNameGivesNoCadId) {
  Rename(d.layers[1], "INVALID*");
  const TEntityRecord line = Numbered(d.layers[1], 1);
  // The line has a number, but its layer's name yields no id. A nil layer address ends the same
  // way, and FireEntityEvent sends nothing for such an empty text.
  EXPECT_EQ(CadIdFromEntity(line), "");
  TEntityRecord unlayered = line;
  SetNilAddress(unlayered.layer);
  EXPECT_EQ(CadIdFromEntity(unlayered), "");
}

TEST_F(CadIdDrawing, LongLayerNameIsTheLayerPart) {
  const char* longName = "Obvodove zdi prizemi";
  TLayerRecord layer = d.Layer(d.layers[1]);
  ShortenLayerName(longName, layer.name);
  WriteLayer(layer);
  // The record holds only the shortened name, and the full one is set separately. The id must
  // carry the full name, blanks included, and still lead back to the line.
  SetLayerLongName(d.layers[1], longName);
  const TEntityRecord line = Numbered(d.layers[1], 1);
  EXPECT_EQ(CadIdFromEntity(line), std::string("HOUSE:") + longName + ":1");
  TEntityRecord found;
  EXPECT_EQ(FindEntityByCadId(CadIdFromEntity(line), found), kCadIdFound);
}

TEST_F(CadIdDrawing, OpeningIsFoundThroughItsWall) {
  TEntityRecord wall;
  wall.type = TEntityType::wall;
  wall.Bound = testing::TDrawingFixture::StraightAxis(0, 200);
  ASSERT_TRUE(AddEntity(wall, CurrentEntityStyle(), d.layers[0]));
  EnsureEntityNumber(wall);
  TEntityRecord opening;
  opening.type = TEntityType::wallOpen;
  opening.Bound = testing::TDrawingFixture::StraightAxis(50, 40);
  ASSERT_TRUE(AddWallItem(opening, wall));
  ASSERT_TRUE(UpdateEntity(wall));
  // The opening was never passed to EnsureEntityNumber, so this makes sure that it has a number of
  // its own before the id is put together with the layer of its wall.
  ASSERT_GT(opening.index, wall.index);
  TEntityRecord found;
  EXPECT_EQ(FindEntityByCadId("HOUSE:WALLS:" + std::to_string(opening.index), found), kCadIdFound);
  EXPECT_EQ(found.type, TEntityType::wallOpen);
}

}  // namespace
}  // namespace kv
