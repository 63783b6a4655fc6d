/*
 * These tests check that database-link attributes are recognised, that reference drawings sharing
 * a file name are told apart, and that link keys are labelled. Each one stores real entities in a
 * drawing fixture and then asks the query about the record. The link tests first install a message
 * hook that makes message 2155 read "DB@", because that text is the prefix being looked for.
 */
#include "building/info/entity_links.h"

#include <gtest/gtest.h>

#include "database/access/entity_access.h"
#include "database/records/attributes.h"
#include "database/records/entity_init.h"
#include "database/testing/drawing_fixture.h"
#include "foundation/core/system_variables.h"
#include "geometry/matrices.h"

namespace kv {
namespace {

TEST(EntityLinks, ALinkIsAnAttributeNamedWithThePrefix) {
  testing::TDrawingFixture d;
  Hooks().messageText = [](int n) { return n == 2155 ? std::string("DB@") : std::string(); };
  TEntityRecord line = testing::TDrawingFixture::Line(1, 2);
  ASSERT_TRUE(AddEntity(line, CurrentEntityStyle(), d.layers[0]));
  EXPECT_FALSE(HasDbLink(line));
  // The attributes pile up on the same line, so the answer may turn true only at the third pass.
  // "XDB@WALL" holds the prefix in the middle and must not count.
  for (const char* name : {"COUNT", "XDB@WALL", "DB@WALL"}) {
    TAttributeRecord a;
    InitAttribute(a, kAttrInteger);
    a.name = TShortString(name);
    ASSERT_TRUE(AddAttribute(a, line.attrHead, line.attrTail));
    ASSERT_TRUE(StoreEntity(line, false, false, false));
    EXPECT_EQ(HasDbLink(line), std::string(name) == "DB@WALL") << name;
  }
}

}  // namespace
}  // namespace kv

namespace kv {
namespace {

TEST(EntityLinks, AReferenceDrawingIsNamedWithItsPlace) {
  testing::TDrawingFixture d;
  std::vector<TEntityRecord> xrefs;
  for (int i = 0; i < 3; ++i) {
    TEntityRecord r;
    InitEntityRecord(r, TEntityType::xref);
    SetIdentity(r.modmat);
    r.symname = TShortString("PLAN.VX6");
    ASSERT_TRUE(AddEntity(r, CurrentEntityStyle(), d.layers[i % 2]));
    TAttributeRecord a;
    InitAttribute(a, kAttrString);
    a.name = TShortString("VX-XREF");
    // The attribute is in lower case while symname is in capitals, so the expected names show
    // which of the two is used.
    a.str = TShortString("plan.vx6");
    ASSERT_TRUE(AddAttribute(a, r.attrHead, r.attrTail));
    ASSERT_TRUE(StoreEntity(r, false, false, false));
    xrefs.push_back(r);
  }
  // Layer L0 holds the first and third, L1 the second: the walk goes layer by layer.
  EXPECT_EQ(XrefDisplayName(xrefs[0]), "plan.vx6");
  EXPECT_EQ(XrefDisplayName(xrefs[2]), "plan.vx6(1)");
  EXPECT_EQ(XrefDisplayName(xrefs[1]), "plan.vx6(2)");
}

}  // namespace
}  // namespace kv

#include "database/drawing/database_links.h"
#include "database/testing/fake_ports.h"
#include "foundation/modes/key_menu.h"
#include "foundation/text/text_builders.h"

namespace kv {
namespace {

// A link's key carries the kind list's short name of its kind; a kind the list lacks keeps its code.
TEST(EntityLinks, LinkKeysShowTheKindsShortName) {
  testing::TDrawingFixture d;
  Hooks().messageText = [](int n) { return n == 2155 ? std::string("DB@") : std::string(); };
  testing::FakeCatalogue catalogue;
  // Only "WALL" gets a short name; "OKNO" stays out of the catalogue to reach the fallback.
  catalogue.shortNames["WALL"] = "Zed";
  TEntityRecord line = testing::TDrawingFixture::Line(1, 2);
  ASSERT_TRUE(AddEntity(line, CurrentEntityStyle(), d.layers[0]));
  for (const char* name : {"WALL", "OKNO"}) {
    TDbLink link;
    link.table = TShortString("ZDI");
    link.key = TShortString("K1");
    ASSERT_TRUE(WriteEntityDbLink(line, link, name));
  }
  ShowDbLinkKeys(line, true);
  const auto label = [](int n) {
    const TBtnState* key = GetKey(n);
    return key == nullptr ? std::string() : std::string(key->label.View());
  };
  // Labels are filled with blanks to 8 characters, so "Zed" is followed by five.
  EXPECT_EQ(label(1), "Zed     ");
  EXPECT_EQ(label(2), "OKNO    ");
  Hooks().messageText = nullptr;
}

}  // namespace
}  // namespace kv
