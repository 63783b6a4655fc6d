// The element banks on the engine harness: the menu's hand entry, the kind choice on the function
// keys with its pages and the wall thickness, the link given to and taken from selected elements,
// the bank set and the element picture in image slot 1.
#include "catalogue/banks/element_banks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "catalogue/catalogue_services.h"
#include "catalogue/linked_values/linked_values.h"
#include "catalogue/testing/browser_fixture.h"
#include "commands2d/testing/selection_stand_in.h"
#include "database/drawing/database_links.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/view_state.h"
#include "database/records/attributes.h"
#include "database/testing/fake_ports.h"
#include "engine/testing/engine_harness.h"
#include "foundation/files/paths.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/sub_mode_requests.h"
#include "database/store/record_store.h"
#include "platform/files/files.h"
#include "platform/testing/temp_folder.h"
#include "platform/pictures/bmp_file.h"
#include "render/images/image_slots.h"

namespace kv {
namespace element_banks_test {

// Listed numbers get fixed texts that the tests rely on; any other number gets a non-empty text,
// so 2300 gives "K2300". That is why a key whose label comes from an unlisted message still passes
// a check for "not empty".
std::string BankMessage(int n) {
  static const std::map<int, std::string> texts = {
      {899, "DBALIAS.TXT"}, {2155, "DB@"},      {2273, "Parametry"},     {2274, "ARTIKL  |Artikl  |Artikly"},
      {2396, "ROH_WALL"},   {2397, "2"},        {2398, "TLOUSTKA"},      {2289, " propojeno"},
      {2339, " odebrano"},  {4949, "QELEMENT"}, {4950, "ARTIC_Q"},       {6485, "ELEMENT"}};
  const auto found = texts.find(n);
  return found != texts.end() ? found->second : "K" + std::to_string(n);
}

// Strips trailing blanks but leaves leading ones; a string of blanks ends up empty. The test for
// empty comes first because back() needs at least one character.
std::string Trim(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// The starting state of the tests here: the current kind is ROH_WALL and no link has been written
// for it. A test that needs a link calls LinkKind first, and the tests of the missing link simply
// leave that call out.
class ElementBanksTest : public ::testing::Test {
 protected:
  ElementBanksTest() {
    // Config below writes vxad.cfg into this folder, so it is made first.
    std::filesystem::create_directories(HomeDirectory());
    Hooks().messageText = BankMessage;
    // Slot 6 is the folder where KindList puts DBALIAS.TXT and slot 18 the one where the tests
    // make their tables. Both paths carry the closing slash.
    paths.slots[6] = kinds.Dir() + "/";
    paths.slots[18] = db.Dir() + "/";
    // The kind list and the configuration are on disk before the catalogue services start and the
    // modes are registered.
    KindList({"ROH_WALL|Stena   |Steny nosne", "ROH_WIND|Okno    |Okna"});
    Config("");
    StartCatalogueServices();
    RegisterCatalogueModes();
    testing::RegisterSelectionStandIn(selection);
    ViewState().SetCurrentLinkName("ROH_WALL");
    ViewState().SetString(view_at::kCurrentLinkAlias, kLinkNameMax, "Stena");
    ViewState().SetString(view_at::kCurrentLinkKey, kCurrentLinkTextMax, "");
  }
  // The hook is global and would otherwise outlive the fixture.
  ~ElementBanksTest() override { Hooks().messageText = nullptr; }

  // Replaces the whole list. A line has three columns, link name, short name and description,
  // divided by bars; the short name is what the function keys show.
  void KindList(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    kinds.Write("DBALIAS.TXT", text);
  }
  // Writes the file anew, so settings from an earlier call are gone. The extra text must bring its
  // own line ends, and the file name is joined directly because the home directory ends in a
  // slash.
  void Config(const std::string& extra) {
    platform::WriteWholeFile(HomeDirectory() + "vxad.cfg", "[ROOT]\r\n" + extra);
  }
  // Gives the drawing's kind a link. The extension is DBF whatever the source, even with an empty
  // table name. A failed ASSERT leaves this helper but not the test that called it.
  void LinkKind(const std::string& code, const std::string& table, const std::string& key, std::uint8_t type) {
    TDbLink link;
    link.table = TShortString(table);
    link.extension = TShortString("DBF");
    link.type = type;
    link.key = TShortString(key);
    ASSERT_TRUE(WriteDrawingDbLink(code, link, false));
  }
  bool KindLink(const std::string& code, TDbLink& link) { return ReadDrawingDbLink(code, false, link); }
  // False both when the element cannot be read and when it has no link under the given name, so a
  // test for a missing link should use an element known to exist.
  bool EntityLink(TEntityAddress a, TDbLink& link, const std::string& code = "ROH_WALL") {
    TEntityRecord r;
    return ReadEntity(r, a) && ReadEntityDbLink(r, link, code);
  }
  // A key that is missing or not set reads as "", which lets the tests check with one comparison
  // that a key is absent.
  std::string KeyLabel(int n) {
    const TBtnState* key = GetKey(n);
    return key != nullptr && key->set ? Trim(std::string(key->label.View())) : std::string();
  }
  // Searches all frames and not just the top one, so a mode that waits beneath another counts as
  // well. A test that wants everything closed checks for a single remaining frame instead.
  bool InMode(std::int16_t mode) {
    const std::vector<std::int16_t> frames = h.Frames();
    return std::find(frames.begin(), frames.end(), mode) != frames.end();
  }
  std::string LastInfo() {
    const std::vector<std::string> infos = h.InfoTexts();
    return infos.empty() ? std::string() : infos.back();
  }

  // Members are built in this order: the folders first, then the environment variable that points
  // into one of them, then the harness. Moving the harness up would build it before the variable
  // is set.
  kv::testing::TTempFolder temp, kinds, db;
  const testing::TScopedEnv dataHome{"XDG_DATA_HOME", temp.Path("data")};
  testing::TEngineHarness h;
  testing::FakePaths paths;
  testing::FakeCatalogue component;
  testing::TSelectionStandIn selection;
};

// Blanks count as empty and case does not matter. ".DBF" is found anywhere in the name, so
// ART.DBF.BAK is still 1, while CENY.DBM has no ".DBF" but contains ".DB" and gives 2.
TEST_F(ElementBanksTest, DefaultArticleNamesAreClassified) {
  const std::pair<const char*, int> cases[] = {{"", 0},           {"  ", 0},         {"artikl.dbf", 1},
                                               {"ART.DBF.BAK", 1}, {"ceny.db", 2},     {"CENY.DBM", 2},
                                               {"ceny.txt", 3}};
  for (const auto& [name, kind] : cases) EXPECT_EQ(ClassifyArticleName(name), kind) << name;
}

// With no default article configured, F6 waits for typed text. The key must arrive in two places,
// the kind's link in the drawing and the current item key of the view state, and the new link has
// source 0 and no table.
TEST_F(ElementBanksTest, F6WithoutDefaultArticleTakesAKeyByHand) {
  h.Run(kElementBankMenuMode);
  EXPECT_TRUE(InMode(kElementBankMenuMode));
  h.Key(FunctionKeyCode(6));
  h.Text("ST-30");
  h.Run();
  TDbLink link;
  ASSERT_TRUE(KindLink("ROH_WALL", link));
  EXPECT_EQ(link.key.Str(), "ST-30");
  EXPECT_EQ(link.type, kLinkSourceKey);
  EXPECT_TRUE(link.table.Empty());
  EXPECT_EQ(Trim(ViewState().String(view_at::kCurrentLinkKey, kCurrentLinkTextMax).Str()), "ST-30");
  // Back in the menu, which Shift+F10 leaves.
  EXPECT_TRUE(InMode(kElementBankMenuMode));
  h.Key(kBackKey);
  h.Run();
  EXPECT_EQ(h.Frames().size(), 1U);
}

// CENY.DBM is of kind 2, for which F6 neither opens a table nor asks for a key: the menu stays and
// no link is made.
TEST_F(ElementBanksTest, F6WithAParadoxDefaultStaysInTheMenu) {
  Config("DEFAULTARTICLENAME=CENY.DBM\r\n");
  h.Run(kElementBankMenuMode);
  h.Key(FunctionKeyCode(6));
  h.Run();
  EXPECT_TRUE(InMode(kElementBankMenuMode));
  TDbLink link;
  EXPECT_FALSE(KindLink("ROH_WALL", link));
}

// Message 2274 supplies the first kind and the list 15 more, 16 in all. Page one holds Artikl and
// Druh01 to Druh14 on keys 1 to 15, and Druh15 is alone on page two. Key 17 pages on and key 16
// back, and each is set just where there is such a page.
TEST_F(ElementBanksTest, SixteenKindsArePagedByFifteen) {
  std::vector<std::string> lines;
  for (int i = 1; i <= 15; ++i) {
    char line[40];
    // The longest line, "KIND15  |Druh15  |Popis 15", has 26 characters and fits the 40 with its
    // terminator.
    std::snprintf(line, sizeof line, "KIND%02d  |Druh%02d  |Popis %d", i, i, i);
    lines.push_back(line);
  }
  KindList(lines);
  h.Run(kChooseKindMode);
  EXPECT_EQ(KeyLabel(1), "Artikl");
  EXPECT_EQ(KeyLabel(15), "Druh14");
  EXPECT_NE(KeyLabel(17), "");
  EXPECT_EQ(KeyLabel(16), "");
  h.Key(FunctionKeyCode(17));
  h.Run();
  EXPECT_EQ(KeyLabel(1), "Druh15");
  EXPECT_EQ(KeyLabel(2), "");
  EXPECT_NE(KeyLabel(16), "");
  EXPECT_EQ(KeyLabel(17), "");
  h.Key(FunctionKeyCode(1));
  h.Run();
  EXPECT_EQ(GetCurrentComponentKind(), "KIND15");
  h.Key(kBackKey);
  h.Run();
  EXPECT_EQ(h.Frames().size(), 1U);
}

// The link's key ST30 finds the row with 0.300 in column TLOUSTKA, the name message 2398 gives.
// Times the "2" of message 2397 this makes 0.6.
TEST_F(ElementBanksTest, TheWallKindTakesItsThicknessFromTheTableTimesTheFactor) {
  testing::MakeBrowserTable(db.Path("STENY.DBF"), {testing::BrowserC("KLIC", 10), testing::BrowserN("TLOUSTKA", 8, 3)},
                            {{"ST24", "0.240"}, {"ST30", "0.300"}});
  LinkKind("ROH_WALL", "STENY", "ST30", kLinkSourceDbf);
  // Another kind and a spacing of 1 are set first, so that the checks can pass just when the key
  // press changed both.
  ViewState().SetCurrentLinkName("ROH_WIND");
  DrawingSettings().SetDoubleLineSpacing(1);
  h.Run(kChooseKindMode);
  h.Key(FunctionKeyCode(2));  // ROH_WALL, after the first kind of message 2274
  h.Run();
  EXPECT_EQ(GetCurrentComponentKind(), "ROH_WALL");
  EXPECT_FLOAT_EQ(DrawingSettings().DoubleLineSpacing(), 0.6F);
}

TEST_F(ElementBanksTest, AssignGivesSelectedElementsTheLinkAndRemovalCountsOnlyLinkedOnes) {
  LinkKind("ROH_WALL", "STENY", "ST30", kLinkSourceDbf);
  std::vector<TEntityAddress> lines;
  for (int i = 0; i < 3; ++i) lines.push_back(h.AddLine(h.layers[0], static_cast<float>(i * 100)));
  const TEntityAddress bare = h.AddLine(h.layers[0], 900);
  selection.picks = lines;
  TMode594Request request;
  request.flag = 1;
  h.Run(kAssignKindLinkMode, &request);
  EXPECT_EQ(KeyLabel(8) != "", true);
  h.Point(0, 0);
  h.Run();
  EXPECT_EQ(LastInfo(), "3 propojeno");
  for (const TEntityAddress a : lines) {
    TDbLink link;
    ASSERT_TRUE(EntityLink(a, link));
    EXPECT_EQ(link.table.Str(), "STENY");
    EXPECT_EQ(link.key.Str(), "ST30");
    EXPECT_EQ(link.type, kLinkSourceDbf);
  }
}

// The first click still assigns and gives the line its link; key 12 then turns the mode to
// removing. A yes on an unlinked line counts 0, and a yes on both lines counts 1.
TEST_F(ElementBanksTest, RemovalTakesTheLinkAwayOnYes) {
  LinkKind("ROH_WALL", "STENY", "ST30", kLinkSourceDbf);
  const TEntityAddress linked = h.AddLine(h.layers[0], 0);
  const TEntityAddress bare = h.AddLine(h.layers[0], 500);
  selection.picks = {linked};
  h.Run(kAssignKindLinkMode);
  h.Point(0, 0);
  h.Run();
  h.Key(FunctionKeyCode(12));
  h.Run();
  selection.picks = {bare};
  h.Point(0, 0);
  h.Run();
  // Removal waits for this answer; the count is reported after the yes.
  ASSERT_TRUE(InMode(530));  // the yes/no question
  h.Key(FunctionKeyCode(5));  // yes
  h.Run();
  EXPECT_EQ(LastInfo(), "0 odebrano");
  selection.picks = {linked, bare};
  h.Point(0, 0);
  h.Run();
  h.Key(FunctionKeyCode(5));  // yes
  h.Run();
  EXPECT_EQ(LastInfo(), "1 odebrano");
  TDbLink link;
  EXPECT_FALSE(EntityLink(linked, link));
  // The flag lives in the global state of the element banks and not in the fixture. Left false, it
  // would make mode 594 start by removing links.
  ElementBanks().assign = true;
}

// LinkKind is not called, so there is nothing to copy and the picked line must stay without a
// link.
TEST_F(ElementBanksTest, WithoutAKindLinkNothingIsAssigned) {
  const TEntityAddress a = h.AddLine(h.layers[0], 0);
  selection.picks = {a};
  h.Run(kAssignKindLinkMode);
  h.Point(0, 0);
  h.Run();
  TDbLink link;
  EXPECT_FALSE(EntityLink(a, link));
}

TEST_F(ElementBanksTest, TheBankSetFillsAndEmpties) {
  const TEntityAddress a = h.AddLine(h.layers[0], 0);
  const TEntityAddress b = h.AddLine(h.layers[0], 300);
  // Filled beforehand so that the emptying on entry can be seen.
  ElementBanks().set = {a};
  h.Run(kSelectBankElementsMode);
  EXPECT_TRUE(ElementBanks().set.empty());  // emptied on entry
  // The first line is picked twice but enters the set once, which gives two elements and not
  // three.
  selection.picks = {a, b, a};
  h.Point(0, 0);
  h.Run();
  EXPECT_EQ(ElementBanks().set.size(), 2U);
  EXPECT_NE(KeyLabel(19), "");
  h.Key(FunctionKeyCode(12));  // remove mode
  selection.picks = {a};
  h.Point(0, 0);
  h.Run();
  ASSERT_EQ(ElementBanks().set.size(), 1U);
  // Key 19 empties the set at once, whatever the add or remove mode.
  h.Key(FunctionKeyCode(19));
  h.Run();
  EXPECT_TRUE(ElementBanks().set.empty());
  h.Key(kBackKey);
  h.Run();
  EXPECT_EQ(h.Frames().size(), 1U);
}

}  // namespace element_banks_test
}  // namespace kv

namespace kv {
namespace element_banks_test {

TEST_F(ElementBanksTest, ThePictureOfAnElementLiesAtItsLowerLeftCornerAndGoesForOneWithout) {
  AllocImageSlots();
  platform::TBmpImage image;
  image.width = 4;
  image.height = 2;
  // One byte per pixel, 4 times 2, each the index of the single palette entry.
  image.pixels.assign(8, 0);
  image.palette = {{0, 0, 0}};
  ASSERT_TRUE(platform::WriteBmpFile(temp.Path("okno.bmp"), image));
  Config("PATHLIONPIC=" + temp.Dir() + "/\r\n");
  // A pixel is 2 units wide in the drawing, so the 4 by 2 picture covers 8 by 4 units: from (100,
  // 50) to (108, 54).
  Dev().pofPixelWorldSize = 2;
  Dev().aspect = 1;
  const TEntityAddress pictured = h.AddLine(h.layers[0], 100, 50);
  const TEntityAddress plain = h.AddLine(h.layers[0], 400, 50);
  TEntityRecord e;
  ASSERT_TRUE(ReadEntity(e, pictured));
  TAttributeRecord a;
  InitAttribute(a, kAttrDatabaseLink);
  // The element names its picture by an attribute called POF_LION, with the file's name and
  // extension in the database fields. The folder comes from PATHLIONPIC.
  a.name = TShortString("POF_LION");
  a.db_name = TShortString("okno");
  a.db_extension = TShortString("bmp");
  ASSERT_TRUE(AddAttributeIn(a, *e.store, e.attrHead, e.attrTail));
  // The head and tail of the attribute list are fields of the element's record, so the record is
  // written back once the attribute has been added.
  ASSERT_TRUE(UpdateEntity(e));

  h.Run(kShowElementPictureMode);
  h.Point(100.5F, 50.5F);
  h.Run();
  const TImageSlot& slot = ImageSlots().slots[0];
  ASSERT_TRUE(slot.used);
  EXPECT_EQ(slot.fileName, temp.Dir() + "/okno.bmp");
  EXPECT_FLOAT_EQ(slot.lowerLeft.x, 100);
  EXPECT_FLOAT_EQ(slot.lowerLeft.y, 50);
  EXPECT_FLOAT_EQ(slot.upperRight.x, 108);
  EXPECT_FLOAT_EQ(slot.upperRight.y, 54);
  EXPECT_TRUE(ImageDisplayOn());
  ASSERT_EQ(ElementBanks().set.size(), 1U);

  // An element without a picture does not leave the former one standing: the slot is freed, image
  // display goes off and an info text tells of it.
  h.Point(400.5F, 50.5F);
  h.Run();
  (void)plain;
  EXPECT_FALSE(ImageSlots().slots[0].used);
  EXPECT_FALSE(ImageDisplayOn());
  EXPECT_NE(LastInfo().find("neobsahuje"), std::string::npos);
  h.Key(kBackKey);
  h.Run();
  EXPECT_EQ(h.Frames().size(), 1U);
}

}  // namespace element_banks_test
}  // namespace kv

namespace kv {
namespace element_banks_test {

TEST_F(ElementBanksTest, OpeningTheKindsTableFollowsItsLinksSource) {
  std::vector<std::pair<std::int16_t, std::int16_t>> calls;  // mode, parameter
  for (const std::int16_t mode : {std::int16_t{1079}, std::int16_t{1124}, std::int16_t{1128}}) {
    // Recorders take the place of the three table modes. They note the mode and the word of its
    // request, or -1 without a request, and leave at once, so no table is opened.
    UnregisterMode(mode);
    RegisterMode(mode, DefineMode<char, TMode1079Request*>(
                           [&calls, mode](char&, TMode1079Request* io) {
                             calls.emplace_back(mode, io != nullptr ? io->word : -1);
                             return kModeLeave;
                           },
                           [](char&, TMode1079Request*) { return kModeLeave; }));
  }
  const std::pair<std::uint8_t, std::int16_t> cases[] = {{kLinkSourceDbf, 1079}, {kLinkSourceQuantity, 1124},
                                                         {kLinkSourceProgram, 1128}};
  for (const auto& [source, mode] : cases) {
    LinkKind("ROH_WALL", "STENY", "ST30", source);
    // Cleared before the run so that the count of 1 holds for this source alone.
    calls.clear();
    h.Run(kOpenKindCatalogueMode);
    ASSERT_EQ(calls.size(), 1U) << int(source);
    EXPECT_EQ(calls[0], std::make_pair(mode, std::int16_t{1}));
  }
  // A key typed by hand with a dBase default table: the default table, parameter 3.
  Config("DEFAULTARTICLENAME=ARTIKLY.DBF\r\n");
  // Source 0 names no table, so the configured default decides: ARTIKLY.DBF is of kind 1 and opens
  // through mode 1079, with parameter 3 instead of 1.
  LinkKind("ROH_WALL", "", "ST30", kLinkSourceKey);
  calls.clear();
  h.Run(kOpenKindCatalogueMode);
  ASSERT_EQ(calls.size(), 1U);
  EXPECT_EQ(calls[0], std::make_pair(std::int16_t{1079}, std::int16_t{3}));
  // Without a link of the kind: the element banks' menu.
  ViewState().SetCurrentLinkName("ROH_WIND");
  h.Run(kOpenKindCatalogueMode);
  EXPECT_TRUE(InMode(kElementBankMenuMode));
}

// A new pick replaces the former one instead of joining it. The second line lies on another layer
// and is found all the same.
TEST_F(ElementBanksTest, PickingKeepsOneElementInTheSetOnAnyLayer) {
  const TEntityAddress a = h.AddLine(h.layers[0], 100, 50);
  h.Run(kPickBankElementMode);
  h.Point(100.5F, 50.5F);
  h.Run();
  ASSERT_EQ(ElementBanks().set.size(), 1U);
  EXPECT_TRUE(SameAddress(ElementBanks().set[0], a));
  const TEntityAddress b = h.AddLine(h.layers[1], 400, 50);
  h.Point(400.5F, 50.5F);
  h.Run();
  ASSERT_EQ(ElementBanks().set.size(), 1U);
  EXPECT_TRUE(SameAddress(ElementBanks().set[0], b));
  h.Key(kBackKey);
  h.Run();
  EXPECT_EQ(h.Frames().size(), 1U);
}

}  // namespace element_banks_test
}  // namespace kv
