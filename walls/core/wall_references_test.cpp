#include "walls/core/wall_references.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "database/access/entity_access.h"
#include "database/records/wall_items.h"
#include "database/store/record_store.h"
#include "walls/testing/wall_fixture.h"

namespace kv {
namespace {

using testing::TWallFixture;

void Name(char (&name)[kLayerNameLength], const std::string& text) {
  std::string padded = text;
  padded.resize(kLayerNameLength, ' ');
  std::copy(padded.begin(), padded.end(), name);
}

// A reference names the entity by its layer's stored name and its number, which it is given when it
// had none; the reference finds it again, also with the name's blanks cut or its case changed.
// Number 0, a layer nobody has and a number nobody on the layer has find nothing.
TEST(WallReferences, AReferenceFindsItsEntityAndNothingElse) {
  TWallFixture d;
  d.AddLine(d.layers[1], 5);
  TEntityRecord line;
  ASSERT_TRUE(ReadEntity(line, d.AddLine(d.layers[1], 7)));
  char name[kLayerNameLength];
  std::int32_t number = 0;
  GetEntityReference(line, name, number);
  EXPECT_EQ(std::string(name, kLayerNameLength), "L1      ");
  EXPECT_GT(number, 0);
  TEntityRecord stored;
  ASSERT_TRUE(ReadEntity(stored, line.addr));
  EXPECT_EQ(stored.index, number) << "the number is stored";

  TEntityRecord found;
  ASSERT_TRUE(FindEntityByReference(found, name, number));
  EXPECT_TRUE(SameAddress(found.addr, line.addr));
  char lower[kLayerNameLength];
  Name(lower, "l1");
  EXPECT_TRUE(FindEntityByReference(found, lower, number));
  EXPECT_TRUE(SameAddress(found.addr, line.addr));

  char unknown[kLayerNameLength];
  Name(unknown, "NOSUCH");
  EXPECT_FALSE(FindEntityByReference(found, name, 0));
  EXPECT_FALSE(FindEntityByReference(found, unknown, number));
  EXPECT_FALSE(FindEntityByReference(found, name, number + 100));
  Name(lower, "L0");
  EXPECT_FALSE(FindEntityByReference(found, lower, number)) << "numbers are the layer's own";
}

// A dimension link names its dimension and stands before the wall's first opening, junction or
// roof cut at or beyond the wall's start; removing the links of a dimension removes all of them,
// duplicates too, and leaves the others.
TEST(WallReferences, DimensionLinksAreAddedInPlaceAndRemovedWithTheirDuplicates) {
  TWallFixture d;
  TEntityRecord wall = d.AddWall(TWallFixture::AlongX(0, 100, 20));
  d.AddItem(wall, TWallFixture::Opening(wall, 3, 40));
  TEntityRecord first, second;
  ASSERT_TRUE(ReadEntity(first, d.AddLine(d.layers[1], 1)));
  ASSERT_TRUE(ReadEntity(second, d.AddLine(d.layers[1], 2)));
  ASSERT_TRUE(AddWallDimLink(wall, first));
  ASSERT_TRUE(AddWallDimLink(wall, second));
  ASSERT_TRUE(AddWallDimLink(wall, first));
  ASSERT_TRUE(ReadEntity(first, first.addr));
  ASSERT_TRUE(ReadEntity(second, second.addr));

  const auto chain = [&] {
    TEntityRecord stored;
    EXPECT_TRUE(ReadEntity(stored, wall.addr));
    std::vector<std::string> items;
    ForEachWallItem(stored, [&](const TEntityRecord& item) {
      items.push_back(item.type == TEntityType::wallOpen
                          ? "opening"
                          : std::string(item.LyrNm, kLayerNameLength) + std::to_string(item.Index));
      return true;
    });
    return items;
  };
  const std::string a = "L1      " + std::to_string(first.index), b = "L1      " + std::to_string(second.index);
  EXPECT_EQ(chain(), (std::vector<std::string>{a, b, a, "opening"}));
  RemoveWallDimLink(wall, first);
  EXPECT_EQ(chain(), (std::vector<std::string>{b, "opening"}));
}

}  // namespace
}  // namespace kv
