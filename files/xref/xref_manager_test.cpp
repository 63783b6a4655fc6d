/*
 * Runs the manager and the list of missing references against small drawings written to the
 * harness folder. Each test edits or queues rows by index, applies, and then reads the entities
 * anew, since the records fetched earlier are stale. Results are checked in the stored attributes,
 * the loaded stores and the soundness of the drawing store, and two tests also undo their changes.
 */
#include "files/xref/xref_manager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "database/store/reference_stores.h"
#include "database/undo/undo_journal.h"
#include "files/testing/xref_harness.h"
#include "files/xref/xref_orphans.h"

namespace kv {
namespace {

using testing::AddReferenceEntity;
using testing::AttachReference;
using testing::TReferenceFile;
using testing::TXrefHarness;

// The order of creation fixes the layer indices the tests use: WALLS is 0 and NOTES is 1. The
// extra layer marks a file as rewritten.
void WriteManagedDrawing(const std::string& file, bool extraLayer = false) {
  TReferenceFile f(file);
  f.Line(f.Layer("WALLS"), {0, 0, 0}, {10, 0, 0});
  f.Line(f.Layer("NOTES"), {0, 0, 0}, {0, 10, 0});
  if (extraLayer) f.Line(f.Layer("NEW"), {5, 5, 0}, {6, 6, 0});
}

std::vector<std::string> ManagerRowTexts(const std::vector<TXrefItem>& rows) {
  std::vector<std::string> texts;
  for (const TXrefItem& r : rows) texts.push_back(r.text);
  return texts;
}

// The manager upper-cases the whole path, folder included, so the expected text must be treated
// alike.
std::string UpperText(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Two references to one file are two rows; a row queued and taken back gets no action; the rows
// left have their layers and highlight written on apply.
TEST(XrefManager, RowsQueueAndApplyTheirLayersAndHighlight) {
  TXrefHarness h;
  WriteManagedDrawing(h.Ref("A.VX6"));
  AttachReference(h.Ref("A.VX6"), {"WALLS"});
  AttachReference(h.Ref("A.VX6"), {"WALLS"});
  TXrefManager m;
  m.Fill();
  const std::string row = UpperText(h.Ref("A.VX6"));
  EXPECT_EQ(ManagerRowTexts(m.Rows()), (std::vector<std::string>{row, row + "(1)"}));
  m.Queue(TXrefAction::remove, {1});
  EXPECT_EQ(ManagerRowTexts(m.Queued(TXrefAction::remove)), (std::vector<std::string>{row + "(1)"}));
  // The index counts within the remove queue. The row returns to the end of the list, which here
  // is its old place 1.
  m.Unqueue(TXrefAction::remove, {0});
  EXPECT_TRUE(m.Queued(TXrefAction::remove).empty());
  m.Select({1});
  ASSERT_NE(m.CurrentItem(), nullptr);
  ASSERT_EQ(m.CurrentItem()->layers.size(), 2U);
  EXPECT_TRUE(m.CurrentItem()->layers[0].shown);
  // Swaps the shown layer of the second reference only, so the first can show that edits do not
  // spread between references to one file.
  m.SetLayerShown(0, false);
  m.SetLayerShown(1, true);
  m.SetHighlight(true, 4, 2, 100.0F);
  m.Apply();
  const std::vector<TEntityRecord> xrefs = TXrefHarness::Xrefs();
  ASSERT_EQ(xrefs.size(), 2U);
  EXPECT_TRUE(XrefListsLayer(xrefs[0], "WALLS"));
  EXPECT_FALSE(XrefListsLayer(xrefs[1], "WALLS"));
  EXPECT_TRUE(XrefListsLayer(xrefs[1], "NOTES"));
  const TXrefDisplayAttributes a = GetXrefDisplayAttrs(xrefs[1]);
  EXPECT_EQ(a.hilite, 1);
  EXPECT_EQ(a.colour, 4);
  EXPECT_EQ(a.lineType, 2);
  EXPECT_FLOAT_EQ(a.spacing, 100);
  // Apply writes the untouched row as well, and its highlight must stay off.
  EXPECT_EQ(GetXrefDisplayAttrs(xrefs[0]).hilite, 0);
  EXPECT_EQ(CheckDrawingStore(), kCheckSound);
}

// Reload resets the shown layers to the file's visible ones, refresh keeps them; delete goes in an
// undo step and comes back with its store.
TEST(XrefManager, ReloadRefreshAndAnUndoableDelete) {
  TXrefHarness h;
  WriteManagedDrawing(h.Ref("A.VX6"));
  WriteManagedDrawing(h.Ref("B.VX6"));
  WriteManagedDrawing(h.Ref("C.VX6"));
  AttachReference(h.Ref("A.VX6"), {"WALLS"});
  AttachReference(h.Ref("B.VX6"), {"WALLS"});
  AttachReference(h.Ref("C.VX6"), {"WALLS"});
  // A and B are replaced after they were loaded, so the layer NEW can come only from reading the
  // file again.
  for (const char* name : {"A.VX6", "B.VX6"}) {
    std::filesystem::remove(h.Ref(name));
    WriteManagedDrawing(h.Ref(name), true);
  }
  TXrefManager m;
  m.Fill();
  // Each move takes out row 0 and the next file slides into its place: A is refreshed, B reloaded
  // and C removed.
  m.Queue(TXrefAction::refresh, {0});
  m.Queue(TXrefAction::reload, {0});
  m.Queue(TXrefAction::remove, {0});
  m.Apply();
  std::vector<TEntityRecord> xrefs = TXrefHarness::Xrefs();
  ASSERT_EQ(xrefs.size(), 2U);
  EXPECT_TRUE(XrefListsLayer(xrefs[0], "WALLS"));
  EXPECT_FALSE(XrefListsLayer(xrefs[0], "NEW"));
  EXPECT_TRUE(XrefListsLayer(xrefs[1], "NEW"));
  // A and B have one copy each; the deleted C must leave none behind.
  EXPECT_EQ(h.SwapCopies(), 2);
  EXPECT_EQ(CheckDrawingStore(), kCheckSound);
  // One undo reverts the whole Apply, so C is back and all three references must have a store.
  Undo();
  xrefs = TXrefHarness::Xrefs();
  ASSERT_EQ(xrefs.size(), 3U);
  for (const TEntityRecord& e : xrefs) EXPECT_NE(LoadedReferenceStore(e), nullptr);
  EXPECT_EQ(CheckDrawingStore(), kCheckSound);
}

// The missing references at any depth are listed; a new folder loads the chosen one; a top-level
// row is deleted undoably, a nested one is not the drawing's to delete.
TEST(XrefOrphans, ListRepathAndDelete) {
  TXrefHarness h;
  std::filesystem::create_directory(h.Ref("moved"));
  WriteManagedDrawing(h.Ref("moved/B.VX6"));
  {
    TReferenceFile a(h.Ref("A.VX6"));
    // A.VX6 itself exists and loads, so only the reference inside it is missing.
    a.Xref(a.Layer("REFS"), h.Ref("GONE.VX6"), {"WALLS"});
  }
  // B.VX6 lies only in the moved folder, so both references to it are missing. Placing A between
  // them shows that rows follow the drawing's order, with the nested one in the middle.
  AddReferenceEntity(h.Ref("B.VX6"));
  AddReferenceEntity(h.Ref("A.VX6"));
  AddReferenceEntity(h.Ref("B.VX6"));
  // The result is not checked, as files are missing on purpose.
  LoadAllXrefs();
  TXrefOrphans o;
  o.Fill();
  ASSERT_EQ(o.Rows().size(), 3U);
  EXPECT_EQ(o.Rows()[0].text, h.Ref("B.VX6"));
  EXPECT_EQ(o.Rows()[1].text, h.Ref("GONE.VX6"));
  EXPECT_TRUE(o.Rows()[1].nested);
  EXPECT_EQ(o.Rows()[2].text, h.Ref("B.VX6") + "(1)");

  // Only the chosen row is relinked; the second reference to B stays missing although it names the
  // same file.
  o.Repath({0}, h.Ref("moved") + "/");
  ASSERT_EQ(o.Rows().size(), 2U);
  EXPECT_NE(LoadedReferenceStore(TXrefHarness::Xrefs()[0]), nullptr);

  // Emptied so that the last text read below comes from Delete.
  h.ClearShown();
  // Row 0 is now the nested GONE, which stays and brings up the message; row 1 is the second B,
  // which goes.
  o.Delete({0, 1});
  EXPECT_EQ(o.Rows().size(), 1U);
  EXPECT_TRUE(o.Rows()[0].nested);
  EXPECT_EQ(h.InfoTexts().back(), "{6841}");
  // Left are the relinked B and A; the undo below brings back the third.
  EXPECT_EQ(TXrefHarness::Xrefs().size(), 2U);
  EXPECT_EQ(CheckDrawingStore(), kCheckSound);
  Undo();
  EXPECT_EQ(TXrefHarness::Xrefs().size(), 3U);
  EXPECT_EQ(CheckDrawingStore(), kCheckSound);
}

}  // namespace
}  // namespace kv
