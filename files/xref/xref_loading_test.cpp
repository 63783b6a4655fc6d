#include "files/xref/xref_loading.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "database/store/reference_stores.h"
#include "files/testing/xref_harness.h"

namespace kv {
namespace {

using testing::AddReferenceEntity;
using testing::AttachReference;
using testing::TReferenceFile;
using testing::TXrefHarness;

void WriteTwoLayerDrawing(const std::string& file, int extraLines = 0, bool extraLayer = false) {
  TReferenceFile f(file);
  const int walls = f.Layer("WALLS");
  f.Line(walls, {0, 0, 0}, {10, 0, 0});
  for (int i = 0; i < extraLines; ++i) f.Line(walls, {0, float(i + 1), 0}, {10, float(i + 1), 0});
  f.Line(f.Layer("notes"), {0, 0, 0}, {0, 10, 0});
  if (extraLayer) f.Line(f.Layer("NEW"), {5, 5, 0}, {6, 6, 0});
}

std::vector<std::string> ListedLayers(const TEntityRecord& e) {
  std::vector<std::string> names;
  for (const char* name : {"WALLS", "NOTES", "NEW"})
    if (XrefListsLayer(e, name)) names.push_back(name);
  return names;
}

// What a drawing from elsewhere names is copied only when it is a regular file of whole blocks
// within the limit: anything else counts as missing and nothing waits on it.
TEST(XrefLoading, OnlyRegularWholeBlockFilesAreCopied) {
  TXrefHarness h;
  WriteTwoLayerDrawing(h.Ref("A.VX6"));
  ASSERT_EQ(mkfifo(h.Ref("PIPE.VX6").c_str(), 0600), 0);
  std::filesystem::create_directory(h.Ref("FOLDER.VX6"));
  h.Folder().Write("ODD.VX6", std::string(4097, '\0'));
  {
    std::ofstream huge(h.Ref("HUGE.VX6"), std::ios::binary);
    huge.seekp(kMaxXrefFileSize + kXrefFileBlock - 1);
    huge.put('\0');
  }
  const struct {
    std::string file;
    bool loads;
  } cases[] = {
      {h.Ref("A.VX6"), true},   {h.Ref("PIPE.VX6"), false}, {h.Ref("FOLDER.VX6"), false}, {"/dev/zero", false},
      {h.Ref("ODD.VX6"), false}, {h.Ref("HUGE.VX6"), false}, {h.Ref("NONE.VX6"), false},
  };
  for (const auto& c : cases) AddReferenceEntity(c.file);
  // A link put where the swap copy would go is never written through: the copy takes another name.
  const std::string planted = platform::PrivateFolder() + Sys().drawingName.Str() + ".A";
  ASSERT_EQ(symlink(h.Ref("target").c_str(), planted.c_str()), 0);
  EXPECT_FALSE(LoadAllXrefs());
  EXPECT_FALSE(std::filesystem::exists(h.Ref("target")));
  EXPECT_EQ(TXrefHarness::Attribute(TXrefHarness::Xrefs()[0], kXrefSwapAttribute),
            platform::PrivateFolder() + Sys().drawingName.Str() + ".A(1)");
  std::filesystem::remove(planted);
  const std::vector<TEntityRecord> xrefs = TXrefHarness::Xrefs();
  ASSERT_EQ(xrefs.size(), std::size(cases));
  for (std::size_t i = 0; i < xrefs.size(); ++i) {
    SCOPED_TRACE(cases[i].file);
    EXPECT_EQ(LoadedReferenceStore(xrefs[i]) != nullptr, cases[i].loads);
    EXPECT_EQ(XrefFileExists(cases[i].file), cases[i].loads);
  }
  EXPECT_EQ(h.SwapCopies(), 1);
  // The one loaded keeps the layers it listed; its extents cover them.
  TAttributeRecord max;
  ASSERT_TRUE(FindXrefAttribute(xrefs[0], kXrefMaxAttribute, max));
  EXPECT_TRUE(ListedLayers(xrefs[0]).empty());
  EXPECT_EQ(CheckDrawingStore(), kCheckSound);
}

// The walk for references reads only the reference drawings and texts among the drawing's lines, in
// chain order, as the whole walk meets them; every reference among them is loaded.
TEST(XrefLoading, ReferencesAmongOtherEntitiesAreFoundAndLoaded) {
  TXrefHarness h;
  WriteTwoLayerDrawing(h.Ref("A.VX6"));
  WriteTwoLayerDrawing(h.Ref("B.VX6"), 2);
  const auto line = [](float y) {
    TEntityRecord r;
    r.type = TEntityType::line;
    r.pt1 = {0, y, 0};
    r.pt2 = {5, y, 0};
    EXPECT_TRUE(AddEntity(r, CurrentEntityStyle(), DrawingSettings().CurrentLayer()));
  };
  line(1);
  TEntityRecord text;
  text.type = TEntityType::chars;
  text.txt = TShortString("POPIS");
  text.txtsiz = 2;
  ASSERT_TRUE(AddEntity(text, CurrentEntityStyle(), DrawingSettings().CurrentLayer()));
  line(2);
  AddReferenceEntity(h.Ref("A.VX6"));
  for (int i = 0; i < 50; ++i) line(3 + i);
  AddReferenceEntity(h.Ref("B.VX6"));
  line(60);
  std::vector<std::int32_t> whole, references;
  const auto key = [](const TEntityRecord& e) { return (e.addr.block << 16) | e.addr.offset; };
  WalkStoreLayers(DrawingStore(), [&](TLayerRecord& layer) {
    WalkLayerEntities(DrawingStore(), layer, [&](TEntityRecord& e) {
      if (e.type == TEntityType::xref || e.type == TEntityType::chars) whole.push_back(key(e));
      return true;
    });
    WalkLayerReferences(DrawingStore(), layer, [&](TEntityRecord& e) {
      references.push_back(key(e));
      return true;
    });
    return true;
  });
  EXPECT_EQ(references, whole);
  EXPECT_EQ(references.size(), 3U);
  EXPECT_TRUE(LoadAllXrefs());
  const std::vector<TEntityRecord> xrefs = TXrefHarness::Xrefs();
  ASSERT_EQ(xrefs.size(), 2U);
  for (const TEntityRecord& x : xrefs) EXPECT_NE(LoadedReferenceStore(x), nullptr);
  EXPECT_EQ(h.SwapCopies(), 2);
}

// A chain deeper than the limit stops loading at the limit; each nested copy is its own swap file.
TEST(XrefLoading, NestingEndsAtTheDepthLimit) {
  TXrefHarness h;
  const int files = kMaxReferenceDepth + 4;
  for (int i = 0; i < files; ++i) {
    TReferenceFile f(h.Ref("R" + std::to_string(i) + ".VX6"));
    const int layer = f.Layer("REFS");
    f.Line(layer, {0, 0, 0}, {1, 1, 0});
    if (i + 1 < files) f.Xref(layer, h.Ref("R" + std::to_string(i + 1) + ".VX6"), {"REFS"});
  }
  AddReferenceEntity(h.Ref("R0.VX6"));
  EXPECT_TRUE(LoadAllXrefs());
  EXPECT_EQ(LoadedReferenceStoreCount(), kMaxReferenceDepth);
  EXPECT_EQ(h.SwapCopies(), kMaxReferenceDepth);
  EXPECT_EQ(h.BoxesCaptioned("Referenční výkresy nenalezeny").size(), 1U);
  CloseAllReferenceStores();
  EXPECT_EQ(h.SwapCopies(), 0);
}

// A reload reads the file anew: refreshing keeps the shown layers, reloading lists the visible
// ones; the old copy goes with its store.
TEST(XrefLoading, ReloadReadsTheFileAgainAndRefreshKeepsTheShownLayers) {
  TXrefHarness h;
  WriteTwoLayerDrawing(h.Ref("A.VX6"));
  TEntityRecord e = AttachReference(h.Ref("A.VX6"), {"WALLS"});
  ASSERT_NE(LoadedReferenceStore(e), nullptr);
  std::filesystem::remove(h.Ref("A.VX6"));
  WriteTwoLayerDrawing(h.Ref("A.VX6"), 1, true);
  ReloadAllXrefs(true);
  e = TXrefHarness::Xrefs()[0];
  EXPECT_EQ(ListedLayers(e), (std::vector<std::string>{"WALLS"}));
  TLayerRecord walls;
  ASSERT_TRUE(ReadLayerIn(*LoadedReferenceStore(e), FirstLayerOfStore(*LoadedReferenceStore(e)), walls));
  EXPECT_EQ(walls.cnt, 2);
  ReloadAllXrefs(false);
  e = TXrefHarness::Xrefs()[0];
  EXPECT_EQ(ListedLayers(e), (std::vector<std::string>{"WALLS", "NOTES", "NEW"}));
  EXPECT_EQ(h.SwapCopies(), 1);
  EXPECT_EQ(CheckDrawingStore(), kCheckSound);
}

// A reference whose file is gone is relinked to another folder holding a file of that name.
TEST(XrefLoading, RelinkTakesTheFileFromAnotherFolder) {
  TXrefHarness h;
  std::filesystem::create_directory(h.Ref("moved"));
  WriteTwoLayerDrawing(h.Ref("moved/B.VX6"));
  TEntityRecord e = AddReferenceEntity(h.Ref("B.VX6"));
  EXPECT_FALSE(LoadAllXrefs());
  e = TXrefHarness::Xrefs()[0];
  ASSERT_EQ(LoadedReferenceStore(e), nullptr);
  RelinkXref(e, h.Ref("moved") + "/", false);
  e = TXrefHarness::Xrefs()[0];
  EXPECT_NE(LoadedReferenceStore(e), nullptr);
  EXPECT_EQ(TXrefHarness::Attribute(e, kXrefFileAttribute), h.Ref("moved/B.VX6"));
  EXPECT_EQ(CheckDrawingStore(), kCheckSound);
}

}  // namespace
}  // namespace kv
