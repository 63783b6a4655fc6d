/*
 * Checks the browser's model without a window, on a small drawing written to the store. The
 * fixture adds the records, and each test sets flags, calls BuildTree and compares the tree as
 * indented text or picks a node by its child indices to ask for its grid. Separate tests cover a
 * cyclic attribute chain, wall items, the button layout, the button lists and the object builder's
 * answers to nil addresses. Flag changes need a new BuildTree before the tree shows them, while a
 * new GridFor is enough for the value flags and sorting.
 */
#include "database/objects/object_browser.h"

#include <gtest/gtest.h>

#include "database/access/entity_access.h"
#include "database/objects/object_builder.h"
#include "database/records/attributes.h"
#include "database/records/wall_items.h"
#include "database/symbols/symbol_defs.h"
#include "database/testing/drawing_fixture.h"
#include "platform/text/locale.h"

namespace kv {
namespace {

// Two layers: L0 holds a line with an integer attribute and a polygon, L1 an arc; one symbol
// definition "DOOR".
class ObjectBrowserTest : public ::testing::Test {
 protected:
  ObjectBrowserTest() {
    // The expected coordinates are written with a point, so the separator is fixed here and reset
    // in the destructor.
    platform::SetDecimalSeparator('.');
    line_ = d_.AddLine(d_.layers[0], 1);
    TEntityRecord line;
    // Reads the stored line back, as its record is needed for the ends of its attribute chain.
    EXPECT_TRUE(ReadEntity(line, line_));
    TAttributeRecord attribute;
    InitAttribute(attribute, kAttrInteger);
    attribute.name = "COUNT";
    EXPECT_TRUE(AddAttribute(attribute, line.attrHead, line.attrTail));
    attribute_ = attribute.addr;
    // AddAttribute works on the chain ends in the local record. The tree starts from attrHead as
    // stored, so the line has to be written back for the attribute to be found.
    EXPECT_TRUE(UpdateEntity(line));

    TEntityRecord polygon = testing::TDrawingFixture::Polygon(3, 0);
    EXPECT_TRUE(AddEntity(polygon, CurrentEntityStyle(), d_.layers[0]));
    TEntityRecord arc;
    arc.type = TEntityType::arc;
    arc.Center = {1, 2, 0};
    arc.Radius = 3;
    arc.Endang = 1;
    EXPECT_TRUE(AddEntity(arc, CurrentEntityStyle(), d_.layers[1]));
    arc_ = arc.addr;

    EXPECT_TRUE(AddSymbolDef(symbol_));
    // Only the address of the new definition is known, so the record is read, named and written
    // again.
    TSymbolDefRecord def;
    EXPECT_TRUE(ReadSymbolDef(def, symbol_));
    def.name = "DOOR";
    EXPECT_TRUE(WriteSymbolDef(def));
  }
  ~ObjectBrowserTest() override { platform::ResetDecimalSeparator(); }

  // Each node as its text and picture, indented by depth.
  static void Dump(const TObjectTreeNode& node, int depth, std::vector<std::string>& out) {
    // The text is copied as it is: a layer name keeps its padding, so "L0" with six blanks and the
    // separating blank shows seven blanks before its picture number.
    out.push_back(std::string(static_cast<std::size_t>(2 * depth), ' ') + node.text + " " +
                  std::to_string(node.image));
    for (const auto& child : node.children) Dump(child, depth + 1, out);
  }
  std::vector<std::string> Tree() const {
    std::vector<std::string> out;
    Dump(model_.Root(), 0, out);
    return out;
  }

  // Two layers, L0 and L1. The store exists before the model and outlives it.
  testing::TDrawingFixture d_{2};
  TEntityAddress line_, attribute_, arc_, symbol_;
  TObjectBrowserModel model_;
};

TEST_F(ObjectBrowserTest, TreeHoldsLayersSymbolsEntitiesAndAttributes) {
  model_.BuildTree();
  // An entity's number is its type plus 6: the line, type 1, shows 7 and the arc, type 4, shows
  // 10. The attribute comes directly below its line and before the polygon, as children precede
  // the next sibling.
  EXPECT_EQ(Tree(), (std::vector<std::string>{"Drawing 0", "  Layer 5", "    L0       4", "      TEntityLine 7",
                                              "        TAttributInt 1", "      TEntityPolygon 20", "    L1       4",
                                              "      TEntityArc 10", "  Symbole 3", "    DOOR 2"}));
  // The first index picks the layer group, the second the layer L0.
  const TObjectTreeNode& layer = model_.Root().children[0].children[0];
  EXPECT_TRUE(layer.hasData);
  EXPECT_EQ(layer.kind, kKindLayer);
  EXPECT_TRUE(SameAddress(layer.address, d_.layers[0]));
  const TObjectTreeNode& line = layer.children[0];
  EXPECT_EQ(line.kind, 1);
  EXPECT_TRUE(SameAddress(line.address, line_));
  EXPECT_EQ(line.children[0].kind, kKindAttribute);
  EXPECT_TRUE(SameAddress(line.children[0].address, attribute_));
  // The root and the groups stand for no record, so they must not offer an address.
  EXPECT_FALSE(model_.Root().hasData);
  EXPECT_FALSE(model_.Root().children[0].hasData);
}

TEST_F(ObjectBrowserTest, KindFlagsFilterTheTree) {
  // The click changes only the flag; the tree follows with the next BuildTree.
  model_.ClickKindButton(1, false);  // lines, with their attributes
  model_.BuildTree();
  EXPECT_EQ(Tree(), (std::vector<std::string>{"Drawing 0", "  Layer 5", "    L0       4", "      TEntityPolygon 20",
                                              "    L1       4", "      TEntityArc 10", "  Symbole 3", "    DOOR 2"}));
  // The line flag is still off, as flags add up from step to step. Without layers and definitions
  // everything below them goes too, but the two groups stay.
  model_.ClickKindButton(kKindLayer, false);
  model_.ClickKindButton(kKindSymbolDef, false);
  model_.BuildTree();
  EXPECT_EQ(Tree(), (std::vector<std::string>{"Drawing 0", "  Layer 5", "  Symbole 3"}));
  model_.ClickKindButton(kKindLayerGroup, false);
  model_.ClickKindButton(kKindSymbolGroup, false);
  model_.BuildTree();
  // The root depends on no flag and is what remains.
  EXPECT_EQ(Tree(), (std::vector<std::string>{"Drawing 0"}));
}

TEST_F(ObjectBrowserTest, GridShowsTheSelectedRecordFilteredAndSorted) {
  model_.BuildTree();
  // No node, the root and a group are the three ways to have no record.
  EXPECT_FALSE(model_.GridFor(nullptr).visible);
  EXPECT_FALSE(model_.GridFor(&model_.Root()).visible);
  EXPECT_FALSE(model_.GridFor(&model_.Root().children[0]).visible);

  // Layer group, then L1, then its only entity. The reference stays valid through the test, since
  // BuildTree is not called again.
  const TObjectTreeNode& arc = model_.Root().children[0].children[1].children[0];
  TPropertyGrid grid = model_.GridFor(&arc);
  ASSERT_TRUE(grid.visible);
  // The header and 25 property lines, 26 rows in all.
  ASSERT_EQ(grid.rows.size(), 1u + 1 + 17 + 2 + 5);
  EXPECT_EQ(grid.rows[0], std::make_pair(std::string("Eigenschaft"), std::string("Inhalt")));
  EXPECT_EQ(grid.rows[1], std::make_pair(std::string("Class"), std::string("TEntityArc")));
  // The header is row 0 and 1 + 17 + 2 = 20 lines come first, so row 21 is the first of the last
  // five.
  EXPECT_EQ(grid.rows[21], std::make_pair(std::string("Center"), std::string("(1.00,2.00,0.00)")));

  model_.ClickValueKindButton(0, true);  // "Sortiert"
  grid = model_.GridFor(&arc);
  // Refers to grid itself, so it searches whatever was assigned last. The header is row 0, so a
  // property that is found gives at least 1.
  auto row = [&](std::string_view name) {
    for (std::size_t i = 0; i < grid.rows.size(); ++i) {
      if (grid.rows[i].first == name) return static_cast<int>(i);
    }
    return -1;
  };
  EXPECT_LT(row("Center"), row("Class"));
  EXPECT_LT(row("base"), row("CCW"));  // letters compare without case

  // Button tags are one above the value kinds, as tag 0 sorts.
  model_.ClickValueKindButton(kValueDouble + 1, false);  // "TDouble"
  grid = model_.GridFor(&arc);
  EXPECT_EQ(row("Radius"), -1);
  EXPECT_EQ(row("factor"), -1);
  // Lines of other value kinds must survive the filter.
  EXPECT_GT(row("Center"), 0);
  EXPECT_GT(row("CCW"), 0);
  model_.ClickValueKindButton(kValueString + 1, false);  // the Class line goes with the strings
  // The flag for doubles is still off, so this grid lacks both kinds.
  grid = model_.GridFor(&arc);
  EXPECT_EQ(row("Class"), -1);

  // Layer group, L0, the line, its attribute. The attribute and the definition below reach
  // GridFor's own cases for these kinds, apart from the entities.
  const TObjectTreeNode& attribute = model_.Root().children[0].children[0].children[0].children[0];
  grid = model_.GridFor(&attribute);
  EXPECT_GT(row("int"), 0);
  const TObjectTreeNode& symbol = model_.Root().children[1].children[0];
  grid = model_.GridFor(&symbol);
  EXPECT_GT(row("serialno"), 0);

  // A record that gives no object hides the grid.
  TObjectTreeNode unknown = arc;
  SetNilAddress(unknown.address);
  EXPECT_FALSE(model_.GridFor(&unknown).visible);
}

TEST_F(ObjectBrowserTest, AttributeCycleEndsTheWalk) {
  TAttributeRecord attribute;
  ASSERT_TRUE(ReadAttribute(attribute, attribute_));
  attribute.next = attribute.addr;  // a damaged chain that runs round
  ASSERT_TRUE(WriteAttribute(attribute));
  model_.BuildTree();
  const TObjectTreeNode& line = model_.Root().children[0].children[0].children[0];
  // More than one child shows that the walk really went round the loop, with the same attribute
  // appearing again.
  EXPECT_GT(line.children.size(), 1u);
  // The number of slots in the store is the walk's step limit, so it also bounds the children.
  EXPECT_LE(static_cast<std::int32_t>(line.children.size()), d_.Store().BlockCount * kSlotsPerBlock);
}

TEST_F(ObjectBrowserTest, WallItemsHangBelowTheirWall) {
  TEntityRecord wall;
  wall.type = TEntityType::wall;
  wall.Bound.front = 1000;
  wall.Bound.width = 30;
  // Nil ends mark a wall that has no items yet.
  SetNilAddress(wall.firstItem);
  SetNilAddress(wall.lastItem);
  ASSERT_TRUE(AddEntity(wall, CurrentEntityStyle(), d_.layers[1]));
  TEntityRecord opening;
  opening.type = TEntityType::wallOpen;
  opening.Bound.back = 100;
  opening.Bound.front = 200;
  SetNilAddress(opening.ownerWall);
  ASSERT_TRUE(AddWallItem(opening, wall));
  // AddWallItem is given the local wall record, which is then written back, so that the tree finds
  // the opening from the stored wall.
  ASSERT_TRUE(UpdateEntity(wall));
  model_.BuildTree();
  const TObjectTreeNode& layer = model_.Root().children[0].children[1];
  // The arc and the wall: the opening must not appear beside them as an entity of the layer.
  ASSERT_EQ(layer.children.size(), 2u);
  const TObjectTreeNode& wallNode = layer.children[1];
  EXPECT_EQ(wallNode.text, "TEntityWall");
  ASSERT_EQ(wallNode.children.size(), 1u);
  EXPECT_EQ(wallNode.children[0].text, "TEntityWallOpen");
  EXPECT_EQ(wallNode.children[0].image, 33 + kImageEntityBase);
  // An item is opened by the same default case as an entity of a layer.
  EXPECT_TRUE(model_.GridFor(&wallNode.children[0]).visible);

  // Hides only the openings, type 33; the wall itself must stay at its place.
  model_.ClickKindButton(33, false);
  model_.BuildTree();
  EXPECT_TRUE(model_.Root().children[0].children[1].children[1].children.empty());
}

TEST(ObjectBrowserButtons, RowsWrapAtThePanelWidth) {
  struct Case {
    int count, width;
    std::vector<std::pair<int, int>> positions;
    int height;
  };
  // In the last case the panel is narrower than a single button. Each button then closes its row,
  // since 0 + 42 > 10, so there is one per row and the height is 2 * 22 = 44.
  const Case cases[] = {
      {0, 100, {}, 0},
      {3, 100, {{0, 0}, {22, 0}, {44, 0}}, 22},
      // 44 + 42 > 80: the fourth starts a new row.
      {4, 80, {{0, 0}, {22, 0}, {44, 0}, {0, 22}}, 44},
      // The row is full after the third button and nothing follows: no empty row is added.
      {3, 80, {{0, 0}, {22, 0}, {44, 0}}, 22},
      {2, 10, {{0, 0}, {0, 22}}, 44},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.count << " in " << c.width);
    const TButtonLayout layout = LayoutButtonRow(c.count, c.width);
    EXPECT_EQ(layout.positions, c.positions);
    EXPECT_EQ(layout.height, c.height);
  }
}

TEST(ObjectBrowserButtons, KindAndValueKindButtons) {
  testing::FreshContext context;
  TObjectBrowserModel model;
  const auto kinds = model.KindButtons();
  // Kinds -5 to -1 take the indices 0 to 4, and as kind 0 has no button, index 5 is entity type 1.
  ASSERT_EQ(kinds.size(), 36u);
  EXPECT_EQ(kinds[0].tag, kKindAttribute);
  EXPECT_EQ(kinds[0].hint, "Attribut");
  // The group is the kind plus 7, so -5 gives 2.
  EXPECT_EQ(kinds[0].group, 2);
  EXPECT_EQ(kinds[0].image, kImageAttribute);
  EXPECT_EQ(kinds[2].hint, "SymbolDefList");
  EXPECT_EQ(kinds[3].hint, "TLayer");
  EXPECT_EQ(kinds[5].tag, 1);
  EXPECT_EQ(kinds[5].hint, "TEntityLine");
  EXPECT_EQ(kinds.back().tag, 37);
  for (const auto& b : kinds) EXPECT_TRUE(b.down);

  const auto values = model.ValueKindButtons();
  // The sort button and eleven value kinds.
  ASSERT_EQ(values.size(), 12u);
  EXPECT_EQ(values[0].hint, "Sortiert");
  // Sorting starts off, while the value kinds all start shown.
  EXPECT_FALSE(values[0].down);
  EXPECT_EQ(values[1].hint, "TPoint");
  EXPECT_EQ(values[1].group, 2);
  EXPECT_EQ(values[11].hint, "TBooleanArray");
  EXPECT_TRUE(values[11].down);
}

TEST(ObjectBuilder, NamesAndMissingRecords) {
  EXPECT_EQ(RecordKindName(kKindDrawing), "Drawing");
  EXPECT_EQ(RecordKindName(kKindAttribute), "Attribut");
  EXPECT_EQ(RecordKindName(kKindSymbolDef), "TSymbolDef");
  EXPECT_EQ(RecordKindName(kKindLayerGroup), "SymbolDefList");
  // Kind 12 has no button but can still be asked for its name.
  EXPECT_EQ(RecordKindName(12), "unkonwn");
  EXPECT_EQ(RecordKindName(32), "TEntityWall");

  testing::TDrawingFixture d(1);
  TEntityAddress nil;
  SetNilAddress(nil);
  // All four creators answer a nil address with null, which GridFor turns into a hidden grid.
  EXPECT_EQ(CreateEntityObject(nil), nullptr);
  EXPECT_EQ(CreateAttributeObject(nil), nullptr);
  EXPECT_EQ(CreateSymbolDefObject(nil), nullptr);
  EXPECT_EQ(CreateLayerObject(nil), nullptr);
  auto layer = CreateLayerObject(d.layers[0]);
  ASSERT_NE(layer, nullptr);
  // Shows the form of a property line: name, "#", tag, "=" and value. PropertyGridOf makes of it
  // "name" in the first column and the padded "L0      " in the second.
  EXPECT_EQ(layer->GetProperties()[6], "name#s__=L0      ");
}

}  // namespace
}  // namespace kv
