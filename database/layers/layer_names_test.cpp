#include "database/layers/layer_names.h"

#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

#include "database/access/entity_access.h"
#include "database/drawing/message_attributes.h"
#include "database/layers/layer_list.h"
#include "database/layers/zone_layers.h"
#include "database/records/attributes.h"
#include "database/testing/drawing_fixture.h"
#include "database/testing/fake_ports.h"
#include "database/testing/invariants.h"
#include "foundation/testing/fake_ports.h"

namespace kv {
namespace {

using testing::TDrawingFixture;

std::string Name(const char (&name)[kLayerNameSize]) { return std::string(name, kLayerNameSize); }

std::string Trimmed(std::string name) {
  name.erase(name.find_last_not_of(' ') + 1);
  return name;
}

class LayerNamesTest : public ::testing::Test {
 protected:
  // A new layer named by the long name as ShortenLayerName shortens it, the long name kept.
  std::string AddLongNamed(const std::string& longName) {
    TLayerRecord layer;
    EXPECT_EQ(CreateLayer(layer), kCreateLayerOk);
    ShortenLayerName(longName, layer.name);
    WriteLayer(layer);
    SetLayerLongName(layer.addr, longName);
    return Trimmed(Name(layer.name));
  }

  // Every layer's trimmed, upper-cased 8-character name; a duplicate fails the test.
  std::vector<std::string> Names() {
    std::vector<std::string> names;
    std::set<std::string> seen;
    ForEachListLayer([&](TEntityAddress, const TLayerRecord& layer) {
      std::string name = Trimmed(Name(layer.name));
      for (char& c : name) c = UpCaseChar(c);
      EXPECT_TRUE(seen.insert(name).second) << "two layers named " << name;
      names.push_back(name);
      return true;
    });
    return names;
  }

  TDrawingFixture d{2};
  testing::FakeStatus status;
  testing::FakeInfoLine infoLine;
  testing::FakeLayerDisplay display;
};

TEST_F(LayerNamesTest, ALayerIsFoundByTheLongNameItKeeps) {
  const TEntityAddress ground = d.NewLayer("Ground~0");
  SetLayerLongName(ground, "GroundFloorWalls");
  TEntityAddress found;
  ASSERT_TRUE(FindLayerByName("GroundFloorWalls", found));
  EXPECT_EQ(found.block, ground.block);
  EXPECT_EQ(found.offset, ground.offset);
  EXPECT_FALSE(FindLayerByName("GroundFloorDoors", found));
  ASSERT_TRUE(FindLayerByName("ground~0", found)) << "a name with a tilde, without case";
  EXPECT_EQ(found.offset, ground.offset);
}

TEST_F(LayerNamesTest, TheNameChecks) {
  const TEntityAddress ground = d.NewLayer("Ground~0");
  SetLayerLongName(ground, "GroundFloorWalls");
  d.NewLayer("PLAIN~1");
  const struct {
    const char* name;
    const char* longName;
    int result;
  } cases[] = {
      {"NEW", "", kLayerNameValid},
      {"l0", "", kLayerNameTaken},        // without case
      {"L0      ", "", kLayerNameTaken},  // the padding is no part of the name
      {"A B", "", kLayerNameBadChar},
      {" AB", "", kLayerNameBadChar},
      {"A.B", "", kLayerNameBadChar},
      {"A*", "", kLayerNameBadChar},
      {"\x8e", "", kLayerNameBadChar},    // 127 and above
      {"", "", kLayerNameBlank},
      {"NEW", "Ground Floor", kLayerNameBadChar},
      {"", "x", kLayerNameBlank},
      // With a long name, a layer that has one is compared by it, exactly ...
      {"Ground~0", "GroundFloorWalls", kLayerNameTaken},
      {"Ground~0", "groundfloorwalls", kLayerNameValid},
      // ... and one without by its 8-character name.
      {"plain~1", "SomethingElse", kLayerNameTaken},
  };
  for (const auto& c : cases) {
    char name[kLayerNameSize];
    std::string padded(c.name);
    padded.resize(kLayerNameSize, ' ');
    std::memcpy(name, padded.data(), kLayerNameSize);
    EXPECT_EQ(CheckLayerName(name, c.longName), c.result) << c.name << " / " << c.longName;
  }
  const struct {
    const char* candidate;
    int result;
  } shortCases[] = {{" l1 ", kLayerNameTaken}, {"ground~0", kLayerNameTaken}, {"Ground~1", kLayerNameValid},
                    {"   ", kLayerNameBlank}, {"a/b", kLayerNameBadChar}};
  for (const auto& c : shortCases) EXPECT_EQ(CheckShortLayerName(c.candidate), c.result) << c.candidate;
}

// Long names, numbered short names and zone layers made one after the other: each name is the
// expected one, and no two layers ever share a name.
TEST_F(LayerNamesTest, ShorteningAtTheEightAndNineCharacterBoundary) {
  // Fewer than 9 characters once trimmed: the long name itself, untrimmed, padded or cut to 8.
  // From 9 on: numbered.
  const struct {
    const char* longName;
    const char* name;  // all 8 characters
  } cases[] = {
      {"ABCDEFG", "ABCDEFG "},
      {"ABCDEFGH", "ABCDEFGH"},
      {"ABCDEFGHI", "ABCDEF~0"},
      {"ABCDEFGHIJ", "ABCDEF~0"},
      {"ABCDEFGH ", "ABCDEFGH"},     // the blank does not count
      {" ABCDEFGH", " ABCDEFG"},     // untrimmed, so cut
      {"  ABCDEFG  ", "  ABCDEF"},
      {" ABCDEFGHI", "_ABCDE~0"},    // 9 once trimmed: numbered, the blank of the prefix replaced
  };
  for (const auto& c : cases) {
    char name[kLayerNameSize];
    ShortenLayerName(c.longName, name);
    EXPECT_EQ(Name(name), c.name) << "'" << c.longName << "'";
  }
}

TEST_F(LayerNamesTest, NamingTable) {
  for (int n = 2; n <= 9; ++n) d.NewLayer("Ground~" + std::to_string(n));
  for (int n = 0; n <= 99; ++n) d.NewLayer((n < 10 ? "Parkin~" : "Parki~") + std::to_string(n));
  d.NewLayer("1CON");
  d.NewLayer("3W");
  const struct {
    const char* what;  // "long <name>": a layer with that long name; "zone <z> <kind>": FindZoneLayer
                       // with create; "w <z>": zone z's "CON" layer with the suffix W, made by hand
    const char* expected;
  } steps[] = {
      {"long GroundFloorWalls", "Ground~0"},
      {"long GroundFloorWalls", "Ground~1"},
      {"long GroundFloorWalls", "Groun~10"},
      {"long GroundFloorWalls", "Groun~11"},
      {"long ParkingLevelMinusOne", "Park~100"},  // all 100 two-digit candidates are taken
      {"long ParkingLevelMinusOne", "Park~101"},
      {"long My Long Name", "My_Lon~0"},          // a blank may not be in a name
      {"long Pl.anFloor", "Pl_anF~0"},
      {"long Short", "Short"},
      {"zone 1 CON", "1CON~0"},                   // a plain layer 1CON is there
      {"zone 1 con", "1CON~0"},                   // found again, not made again
      {"zone 4 ROM", "4ROM"},
      {"w 2", "2W"},
      {"zone 3 CON", "3W~0"},                     // the suffix of zone 2; a plain 3W is there
      {"zone 5 CON", "5W"},
  };
  for (const auto& step : steps) {
    const std::string what = step.what;
    TLayerRecord layer;
    if (what.rfind("long ", 0) == 0) {
      EXPECT_EQ(AddLongNamed(what.substr(5)), step.expected) << what;
    } else if (what.rfind("zone ", 0) == 0) {
      ASSERT_TRUE(FindZoneLayer(layer, what.substr(5, 1), what.substr(7), true)) << what;
      EXPECT_EQ(Trimmed(Name(layer.name)), step.expected) << what;
    } else {
      ASSERT_EQ(CreateLayer(layer), kCreateLayerOk);
      std::memcpy(layer.name, "2W      ", kLayerNameSize);
      TAttributeRecord zone;
      InitAttribute(zone, kAttrString);
      zone.name = TShortString(kZoneAttribute);
      zone.str = TShortString("@" + what.substr(2) + "@CON@W");
      ASSERT_TRUE(AddAttribute(zone, layer.attrHead, layer.attrTail));
      WriteLayer(layer);
    }
    Names();
  }
  TLayerRecord made;
  ASSERT_TRUE(FindZoneLayer(made, "5", "CON", false));
  TShortString z, k, s;
  ASSERT_TRUE(GetLayerZone(made, z, 80, k, 80, s, 80));
  EXPECT_EQ(z.Str() + "|" + k.Str() + "|" + s.Str(), "5|CON|W");

  EXPECT_EQ(Names().size(), static_cast<std::size_t>(DrawingState().layerCount));
  EXPECT_EQ(testing::TInvariantChecker().Check(), "");
}

TEST_F(LayerNamesTest, LongNamesNotesAndTheDisplayName) {
  const TEntityAddress a = d.NewLayer("Ground~0");
  TLayerRecord layer;
  ASSERT_TRUE(ReadLayer(a, layer));
  TShortString text = "untouched";
  EXPECT_FALSE(GetLayerLongName(a, text));
  EXPECT_EQ(text, "") << "no long name: empty";
  GetLayerDisplayName(layer, text);
  EXPECT_EQ(text, "Ground~0");

  SetLayerLongName(a, "GroundFloorWalls");
  SetLayerLongName(a, "GroundFloorWallsWest");  // the attribute is rewritten, not added again
  SetLayerNote(a, "Poznámka");
  ASSERT_TRUE(ReadLayer(a, layer));
  GetLayerDisplayName(layer, text);
  EXPECT_EQ(text, "GroundFloorWallsWest");
  ASSERT_TRUE(GetLayerNote(a, text));
  EXPECT_EQ(text, "Poznámka");
  int attributes = 0;
  for (TEntityAddress at = layer.attrHead; !IsNilAddress(at); ++attributes) {
    TAttributeRecord attribute;
    ASSERT_TRUE(ReadAttribute(attribute, at));
    at = attribute.next;
  }
  EXPECT_EQ(attributes, 2);

  // Without "~" the 8-character name is shown even with a long name.
  TLayerRecord l0;
  ASSERT_TRUE(ReadLayer(d.layers[0], l0));
  SetLayerLongName(l0.addr, "Something");
  GetLayerDisplayName(l0, text);
  EXPECT_EQ(text, "L0");

  // A layer that cannot be read: nothing written, the text untouched.
  TEntityAddress bad{200, 3};
  text = "keep";
  SetLayerLongName(bad, "x");
  EXPECT_FALSE(GetLayerLongName(bad, text));
  EXPECT_EQ(text, "keep");
  EXPECT_EQ(testing::TInvariantChecker().Check(), "");
}

TEST_F(LayerNamesTest, PointAttributesNamedByMessages) {
  const TEntityAddress line = d.AddLine(d.layers[0], 1);
  TEntityRecord record;
  ASSERT_TRUE(ReadEntity(record, line));
  std::int32_t x = 9, y = 9, z = 9;
  EXPECT_FALSE(GetEntityPointAttribute(record, Msg(166), x, y, z));
  EXPECT_EQ(x + y + z, 0);

  SetEntityPointAttribute(record, Msg(166), 1, -2, 3);
  ASSERT_TRUE(ReadEntity(record, line));
  ASSERT_TRUE(GetEntityPointAttribute(record, Msg(166), x, y, z));
  EXPECT_EQ((std::vector<int>{x, y, z}), (std::vector<int>{1, -2, 3}));
  TAttributeRecord attribute;
  ASSERT_TRUE(FindAttribute(record.attrHead, "{166}", attribute)) << "named by the message's text";

  // Halves go to the even integer.
  attribute.Pnt = {2.5f, -2.5f, 3.5f};
  ASSERT_TRUE(WriteAttribute(attribute));
  ASSERT_TRUE(GetEntityPointAttribute(record, Msg(166), x, y, z));
  EXPECT_EQ((std::vector<int>{x, y, z}), (std::vector<int>{2, -2, 4}));

  SetEntityPointAttribute(record, Msg(166), 7, 8, 9);  // rewritten in place
  ASSERT_TRUE(ReadEntity(record, line));
  EXPECT_TRUE(SameAddress(record.attrHead, record.attrTail));
  DeleteEntityAttributeByMessage(record, Msg(166));
  ASSERT_TRUE(ReadEntity(record, line));
  EXPECT_TRUE(IsNilAddress(record.attrHead));
  EXPECT_FALSE(GetEntityPointAttribute(record, Msg(166), x, y, z));
  EXPECT_EQ(testing::TInvariantChecker().Check(), "");
}

}  // namespace
}  // namespace kv
