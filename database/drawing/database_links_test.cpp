/*
 * Checks the named database links of a drawing and its entities: writing, reading back, copying
 * and deleting them, looking up aliases, and the quantity links with their settings mode. The
 * fixture builds a drawing with one line on its first layer and sets up fakes, whose recorded
 * calls some tests compare. A link enters the drawing through WriteDrawingDbLink, is copied from
 * there to the line's attribute chain, and is mostly compared as the single string that Text
 * makes. Link names and the attribute prefix come from message texts, so the fixture's table has
 * to agree with the names used in the tests.
 */
#include "database/drawing/database_links.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

#include "database/access/entity_access.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/id_blobs.h"
#include "database/records/attributes.h"
#include "database/store/stored_bytes.h"
#include "database/testing/drawing_fixture.h"
#include "database/testing/fake_ports.h"
#include "foundation/core/system_variables.h"
#include "foundation/files/paths.h"
#include "foundation/testing/fake_ports.h"

namespace kv {
namespace {

using testing::TDrawingFixture;

TDbLink Link(std::string table, std::string extension, std::uint8_t type, std::string key) {
  TDbLink link;
  link.table = TShortString(table);
  link.extension = TShortString(extension);
  link.type = type;
  link.key = TShortString(key);
  return link;
}

// An empty link gives ". 0 ". std::to_string promotes the 8-bit type to int, so type 2 prints as
// the digit 2 and not as a control character.
std::string Text(const TDbLink& l) {
  return l.table.Str() + "." + l.extension.Str() + " " + std::to_string(l.type) + " " + l.key.Str();
}

class DbLinkTest : public ::testing::Test {
 protected:
  DbLinkTest() {
    // The map is ready here because members are built before the constructor body runs. A number
    // without an entry comes back in braces, so {6961} in an expected text stands for message
    // 6961.
    Hooks().messageText = [this](int n) {
      const auto found = texts.find(n);
      return found != texts.end() ? found->second : "{" + std::to_string(n) + "}";
    };
    // Path 6 is where the alias file is looked up; the temporary folder starts without one, and
    // only the alias test writes it.
    SetConfiguredPath(6, aliases.Dir() + "/");
    line = d.AddLine(d.layers[0], 1);
  }

  // Reads the line afresh from the store, so a test sees what was really written and not its own
  // record. EXPECT is used because ASSERT needs a function returning void.
  TEntityRecord Line() {
    TEntityRecord r;
    EXPECT_TRUE(ReadEntity(r, line));
    return r;
  }
  // Counts by walking the drawing's attribute chain from its head. The limit of 100 ends the walk
  // if a broken chain runs in a circle, and a failed read ends it too.
  int DrawingAttributes() {
    int n = 0;
    TEntityAddress at = DrawingSettings().AttributeHead();
    for (TAttributeRecord r; !IsNilAddress(at) && n < 100 && ReadAttribute(r, at); at = r.next) ++n;
    return n;
  }

  TDrawingFixture d{1};
  testing::FakeCatalogue catalogue;
  testing::FakeEngine engine;
  testing::FakeStatus status;
  testing::FakeInfoLine infoLine;
  testing::TTempFolder aliases{"kv_alias"};
  // 2155 is the prefix of link attributes, 2274 a built-in alias entry, 899 the name of the alias
  // file; 4949, 4950 and 6065 give link names.
  std::map<int, std::string> texts = {{2155, "DB@"},     {2274, "ARTIKL  |Artikl"}, {899, "alias.txt"},
                                      {4949, "QELEMENT"}, {4950, "ARTIC_Q"},         {6065, "PRVEK"}};
  TEntityAddress line;
};

TEST_F(DbLinkTest, DrawingLinksAreWrittenOnceAndReadBack) {
  ASSERT_TRUE(WriteDrawingDbLink("WAND", Link("WALLS", "DBFX", 2, "W-100"), false));
  TDbLink link;
  // Lower case on purpose: the link written as WAND must be found whatever the case of the name.
  ASSERT_TRUE(ReadDrawingDbLink("wand", false, link));
  // The extension field holds 3 characters, on appending and on updating alike.
  EXPECT_EQ(Text(link), "WALLS.DBF 2 W-100");
  ASSERT_TRUE(WriteDrawingDbLink("WAND", Link("WALLS2", "DBASE", 0, "W-200"), false));
  ASSERT_TRUE(ReadDrawingDbLink("WAND", false, link));
  EXPECT_EQ(Text(link), "WALLS2.DBA 0 W-200");
  // Still one attribute after two writes: the second updated the first in place instead of
  // appending another.
  EXPECT_EQ(DrawingAttributes(), 1);
  TAttributeRecord record;
  // The stored name is the prefix from message 2155 followed by the link name.
  ASSERT_TRUE(FindAttribute(DrawingSettings().AttributeHead(), "DB@WAND", record));
  EXPECT_EQ(record.typ, kAttrDatabaseLink);

  // Absent: empty and false.
  link = Link("X", "Y", 1, "Z");
  EXPECT_FALSE(ReadDrawingDbLink("OTHER", false, link));
  EXPECT_EQ(Text(link), ". 0 ");
}

TEST_F(DbLinkTest, ALongTableNameIsRefusedNotCut) {
  ASSERT_TRUE(WriteDrawingDbLink("A", Link("ABCDEFGH", "DBF", 0, "1"), false));
  // Cut to 8, "ABCDEFGHIJ" would name the table of "ABCDEFGH".
  EXPECT_FALSE(WriteDrawingDbLink("A", Link("ABCDEFGHIJ", "DBF", 0, "2"), false));
  // A has an attribute to update and B has none, so both the updating and the appending path must
  // refuse the ten-character name.
  EXPECT_FALSE(WriteDrawingDbLink("B", Link("ABCDEFGHIJ", "DBF", 0, "2"), false));
  TDbLink link;
  ASSERT_TRUE(ReadDrawingDbLink("A", false, link));
  EXPECT_EQ(Text(link), "ABCDEFGH.DBF 0 1");
  EXPECT_FALSE(ReadDrawingDbLink("B", false, link));
  // Only A's attribute exists; the refused B left nothing behind.
  EXPECT_EQ(DrawingAttributes(), 1);
  ASSERT_FALSE(status.calls.empty());
  EXPECT_EQ(status.calls.back(), "info {6961}ABCDEFGHIJ");

  TAttributeRecord record;
  InitAttribute(record, kAttrDatabaseLink);
  // Nine characters, one more than the table field takes.
  EXPECT_FALSE(SetDbLinkAttribute(record, "LONGTABLE", "DBF", "K", 0, 0));
  // The two numbers differ so that a swap would show: the first goes to art_type, the second to
  // db_type.
  ASSERT_TRUE(SetDbLinkAttribute(record, "SHORT", "ABCDE", "K", 1, 3));
  EXPECT_EQ(record.db_extension.Str(), "ABC");
  EXPECT_EQ(record.art_type, 1);
  EXPECT_EQ(record.db_type, 3);
}

TEST_F(DbLinkTest, TheCurrentLinkAndItsAlias) {
  // The entries cover a name without a bar, blanks after the alias and blanks before the bar; the
  // blanks must not reach the result.
  aliases.Write("alias.txt", "SHORT\r\nFENSTER |Okno      \r\nTUER    |Dveře\r\n");
  const struct {
    std::string name;
    std::string alias;
  } cases[] = {{"ARTIKL", "Artikl"}, {"FENSTER", "Okno"}, {"TUER", "Dveře"}, {"SHORT", "SHORT"}, {"NONE", "NONE"}};
  for (const auto& c : cases) {
    // Cleared on each pass, so that the comparison below proves one write causes exactly one call.
    catalogue.calls.clear();
    ASSERT_TRUE(WriteDrawingDbLink(c.name, Link("T1", "DBF", 0, "KEY-0123456789-ABCDEF"), true)) << c.name;
    const TViewState& view = ViewState();
    EXPECT_EQ(view.CurrentLinkName().Str(), c.name);
    // ARTIKL is not in the file and gets its alias from message 2274. SHORT has no alias part and
    // NONE no entry, so both show the link name itself.
    EXPECT_EQ(view.String(view_at::kCurrentLinkAlias, 8).Str(), c.alias) << c.name;
    // The key has 21 characters, of which the view state gives back the first 17.
    EXPECT_EQ(view.String(view_at::kCurrentLinkKey, 17).Str(), "KEY-0123456789-AB");
    EXPECT_EQ(view.String(view_at::kCurrentLinkTable, 17).Str(), "T1.DBF");
    EXPECT_EQ(catalogue.calls, std::vector<std::string>{"component info"});
  }
  TDbLink link;
  // With true the current link is read and the name plays no part.
  ASSERT_TRUE(ReadDrawingDbLink("ignored", true, link));
  EXPECT_EQ(link.table.Str(), "T1");

  // Without the file only message 2274 answers.
  TShortString alias;
  std::filesystem::remove(aliases.Path("alias.txt"));
  EXPECT_TRUE(ResolveDbAlias("ARTIKL", alias));
  EXPECT_FALSE(ResolveDbAlias("FENSTER", alias));
}

TEST_F(DbLinkTest, EntityLinksAndTheirCopies) {
  TEntityRecord r = Line();
  // No current link has been set yet, so there is nothing to copy.
  EXPECT_FALSE(CopyDefaultDbLinkToEntity(r));
  // The true makes this the current link, which is what the default copy takes.
  ASSERT_TRUE(WriteDrawingDbLink("PRVEK", Link("ITEMS", "DBF", 0, "P-009"), true));
  ASSERT_TRUE(CopyDefaultDbLinkToEntity(r));
  // Appending wrote the entity back with its new chain.
  TEntityRecord stored = Line();
  TDbLink link;
  ASSERT_TRUE(ReadEntityDbLink(stored, link, "PRVEK"));
  EXPECT_EQ(Text(link), "ITEMS.DBF 0 P-009");

  // By message 6065, with the key advancing in the drawing for the next entity.
  QuantitySwitches().keyIncrement = true;
  ASSERT_TRUE(CopyDbLinkByMessageToEntity(r));
  ASSERT_TRUE(ReadEntityDbLink(Line(), link, "PRVEK"));
  // The entity gets the key as it stood before the advance; the drawing then holds the next one,
  // with the carry and the width kept: P-009 becomes P-010.
  EXPECT_EQ(link.key.Str(), "P-009");
  ASSERT_TRUE(ReadDrawingDbLink("PRVEK", false, link));
  EXPECT_EQ(link.key.Str(), "P-010");
  // Database type 1 keeps its key.
  ASSERT_TRUE(WriteDrawingDbLink("PRVEK", Link("ITEMS", "DBF", 1, "P-020"), false));
  ASSERT_TRUE(CopyDbLinkByMessageToEntity(r));
  ASSERT_TRUE(ReadDrawingDbLink("PRVEK", false, link));
  EXPECT_EQ(link.key.Str(), "P-020");

  ASSERT_TRUE(DeleteEntityDbLink(r, "PRVEK"));
  // One deletion empties the chain although three copies were made, so the later copies replaced
  // the link instead of adding to it.
  EXPECT_TRUE(IsNilAddress(r.attrHead));
  EXPECT_FALSE(ReadEntityDbLink(r, link, "PRVEK"));
  EXPECT_FALSE(DeleteEntityDbLink(r, "PRVEK"));
}

TEST_F(DbLinkTest, QuantityLinks) {
  struct Case {
    std::uint8_t mode;
    const char* attribute;  // what HasQuantityLink looks for
    const char* copied;     // the link name the copy takes
  };
  // In mode 2 the names differ: QBGRUPP is looked for, while the entity's link is named ARTIC_Q.
  const Case cases[] = {{1, "QELEMENT", "QELEMENT"}, {2, "QBGRUPP", "ARTIC_Q"}, {0, "ARTIC_Q", "ARTIC_Q"}};
  for (const Case& c : cases) {
    catalogue.mode = c.mode;
    // Must fail before the write: the links left by earlier passes do not count for this mode.
    EXPECT_FALSE(HasQuantityLink()) << int(c.mode);
    ASSERT_TRUE(WriteDrawingDbLink(c.attribute, Link("QTY", "DBF", 0, "Q"), false));
    EXPECT_TRUE(HasQuantityLink()) << int(c.mode);
  }

  TEntityRecord r = Line();
  ViewState().SetQuantityKey("Q-77");
  catalogue.mode = 1;
  // State 2 refuses the copy even though the link exists; state 1 lets it through.
  ViewState().SetQuantityLinkState(2);
  EXPECT_FALSE(CopyQuantityDbLinkToEntity(r));
  ViewState().SetQuantityLinkState(1);
  for (const Case& c : cases) {
    catalogue.mode = c.mode;
    ASSERT_TRUE(CopyQuantityDbLinkToEntity(r)) << int(c.mode);
    TDbLink link;
    ASSERT_TRUE(ReadEntityDbLink(r, link, c.copied)) << int(c.mode);
    // Table and type come from the drawing's link, but the key is the view state's Q-77 and not
    // the stored Q.
    EXPECT_EQ(Text(link), "QTY.DBF 0 Q-77");
  }
}

TEST_F(DbLinkTest, QuantityLengthAndKeyIncrementFromBlob17) {
  LoadQuantityLength();
  LoadQuantityKeyIncrement();
  // Without the blob the length falls back to 720 / 0.79375, about 907.09, and the increment is
  // off.
  EXPECT_FLOAT_EQ(QuantitySwitches().length, 720.0f / 0.79375f);
  EXPECT_FALSE(QuantitySwitches().keyIncrement);
  // Six bytes: the length as a float at 0 and the increment flag at 4, where 255 means on.
  TIdBlob<6> blob{};
  PutF32(blob.data(), 0, 500.0f);
  blob[4] = 255;
  ASSERT_TRUE(WriteIdBlob17(blob));
  LoadQuantityLength();
  LoadQuantityKeyIncrement();
  EXPECT_EQ(QuantitySwitches().length, 500.0f);
  EXPECT_TRUE(QuantitySwitches().keyIncrement);
}

// Mode 1142, driven as the engine will: each answer says what comes next.
TEST_F(DbLinkTest, QuantityLinkSettingsMode) {
  using R = TQuantityRequest;
  QuantitySwitches().length = 100;
  TQuantityLinkSettingsMode mode;
  ASSERT_EQ(mode.Enter(), R::KeyOrPoint);
  EXPECT_EQ(mode.Length(), 100.0f);
  EXPECT_EQ(mode.Menu().title, 6447);
  EXPECT_FALSE(mode.Menu().linkOn);

  // F1 without a quantity link: the element bank is called, then the menu again.
  EXPECT_EQ(mode.OnKey(kQuantityKeyF1), R::ElementBank);
  // State 3 waits for the element bank; OnReturn brings the mode back to state 1.
  EXPECT_EQ(mode.State(), 3);
  EXPECT_EQ(engine.calls, std::vector<std::string>{"info 6484"});
  EXPECT_EQ(catalogue.calls, std::vector<std::string>{"clear key"});
  EXPECT_EQ(mode.OnReturn(), R::KeyOrPoint);
  EXPECT_EQ(mode.State(), 1);

  ASSERT_TRUE(WriteDrawingDbLink("ARTIC_Q", Link("QTY", "DBF", 0, "Q"), false));
  // Now that the link exists, F1 switches the state from 0 to 1, and a later F1 switches it back
  // to 0.
  EXPECT_EQ(mode.OnKey(kQuantityKeyF1), R::KeyOrPoint);
  EXPECT_EQ(ViewState().QuantityLinkState(), 1);
  EXPECT_TRUE(mode.Menu().linkOn && mode.Menu().fixedKeyOn);
  ViewState().SetQuantityLinkState(2);
  EXPECT_FALSE(mode.Menu().fixedKeyOn);
  // F2 turns the fixed key on again by taking state 2 back to 1.
  EXPECT_EQ(mode.OnKey(kQuantityKeyF2), R::KeyOrPoint);
  EXPECT_EQ(ViewState().QuantityLinkState(), 1);
  EXPECT_EQ(mode.OnKey(kQuantityKeyF1), R::KeyOrPoint);
  EXPECT_EQ(ViewState().QuantityLinkState(), 0);

  EXPECT_EQ(mode.OnKey(kQuantityKeyF4), R::KeyOrPoint);
  EXPECT_EQ(mode.KeyIncrementFlag(), 255);
  EXPECT_TRUE(QuantitySwitches().keyIncrement);
  EXPECT_TRUE(mode.Menu().keyIncrementOn);
  EXPECT_EQ(mode.OnKey(kQuantityKeyF5), R::Length);
  EXPECT_EQ(TQuantityLinkSettingsMode::LengthPrompt(), 6449);
  EXPECT_EQ(mode.OnLength(250, true), R::KeyOrPoint);
  EXPECT_EQ(QuantitySwitches().length, 250.0f);
  // A key without a function, like a point, leaves the mode waiting for input.
  EXPECT_EQ(mode.OnKey(400), R::KeyOrPoint);
  EXPECT_EQ(mode.OnPoint(), R::KeyOrPoint);

  // Leaving keeps both in blob 17, so that they come back with the drawing.
  EXPECT_EQ(mode.OnKey(kQuantityKeyBack), R::Leave);
  // Resets the switches in memory, so that the values checked below can only come from the blob.
  QuantitySwitches() = TQuantitySwitches();
  LoadQuantityLength();
  LoadQuantityKeyIncrement();
  EXPECT_EQ(QuantitySwitches().length, 250.0f);
  EXPECT_TRUE(QuantitySwitches().keyIncrement);
  TQuantityLinkSettingsMode again;
  again.Enter();
  EXPECT_EQ(again.Length(), 250.0f);
  EXPECT_EQ(again.KeyIncrementFlag(), 255);
}

}  // namespace
}  // namespace kv
