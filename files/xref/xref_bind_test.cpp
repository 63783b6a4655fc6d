#include "files/xref/xref_bind.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "database/layers/layer_name_lookup.h"
#include "database/store/reference_stores.h"
#include "database/undo/undo_journal.h"
#include "files/testing/xref_harness.h"
#include "geometry/matrices.h"

namespace kv {
namespace {

using testing::AttachReference;
using testing::TReferenceFile;
using testing::TXrefHarness;

// LISTED and L1 (a layer the drawing has) shown, UNLISTED not; one line on each.
void WriteBindDrawing(const std::string& file) {
  TReferenceFile f(file);
  f.Line(f.Layer("LISTED"), {1, 1, 0}, {2, 2, 0});
  f.Line(f.Layer("UNLISTED"), {3, 3, 0}, {4, 4, 0});
  f.Line(f.Layer("L1"), {5, 5, 0}, {6, 6, 0});
}

TMat4 Placement() {
  TMat4 m = MakeScale(2, 2, 2);
  PostMulMatrix(m, MakeTranslation(100, 0, 0));
  return m;
}

struct TLayerSeen {
  bool exists = false;
  bool visible = false;
  std::int32_t count = 0;
  std::int16_t colour = 0;
  TVec3 first{};  // the first line's start
};

TLayerSeen Seen(const char* name) {
  TLayerSeen seen;
  TEntityAddress at;
  TLayerRecord layer;
  if (!FindLayerByNameCaseless(name, at) || !ReadLayer(at, layer)) return seen;
  seen.exists = true;
  seen.visible = layer.Visible;
  seen.count = layer.cnt;
  seen.colour = layer.color;
  TEntityRecord e;
  if (!IsNilAddress(layer.first) && ReadEntity(e, layer.first)) seen.first = e.pt1;
  return seen;
}

// Listed only: the listed layers come over visible, the others stay behind; otherwise the
// unlisted ones come over hidden. An existing layer keeps its own settings. One undo brings the
// reference back, loaded, and takes the layers and copies away.
TEST(XrefBind, CopiesPlacedEntitiesOntoLayersAndUndoesAsOneStep) {
  for (const bool listedOnly : {true, false}) {
    SCOPED_TRACE(listedOnly);
    TXrefHarness h;
    TLayerRecord l1;
    ASSERT_TRUE(ReadLayer(h.layers[1], l1));
    l1.color = 7;
    l1.Visible = true;
    ASSERT_TRUE(WriteLayer(l1));
    WriteBindDrawing(h.Ref("A.VX6"));
    TEntityRecord e = AttachReference(h.Ref("A.VX6"), {"LISTED", "L1"}, Placement());
    ASSERT_NE(LoadedReferenceStore(e), nullptr);

    EXPECT_TRUE(BindXref(e, listedOnly, TReferenceFile::Identity(), false));
    EXPECT_TRUE(TXrefHarness::Xrefs().empty());
    const TLayerSeen listed = Seen("LISTED"), unlisted = Seen("UNLISTED"), kept = Seen("L1");
    EXPECT_TRUE(listed.exists && listed.visible);
    EXPECT_EQ(listed.count, 1);
    EXPECT_NEAR(listed.first.x, 102, 1e-3);
    EXPECT_NEAR(listed.first.y, 2, 1e-3);
    EXPECT_EQ(unlisted.exists, !listedOnly);
    EXPECT_FALSE(unlisted.visible);
    EXPECT_EQ(kept.colour, 7);
    EXPECT_EQ(kept.count, 1);
    EXPECT_NEAR(kept.first.x, 110, 1e-3);
    EXPECT_EQ(h.SwapCopies(), 0);
    EXPECT_EQ(CheckDrawingStore(), kCheckSound);

    Undo();
    const std::vector<TEntityRecord> back = TXrefHarness::Xrefs();
    ASSERT_EQ(back.size(), 1U);
    EXPECT_NE(LoadedReferenceStore(back[0]), nullptr);
    EXPECT_TRUE(XrefListsLayer(back[0], "LISTED"));
    EXPECT_FALSE(Seen("LISTED").exists);
    EXPECT_FALSE(Seen("UNLISTED").exists);
    EXPECT_EQ(Seen("L1").count, 0);
    EXPECT_EQ(Seen("L1").colour, 7);
    EXPECT_EQ(CheckDrawingStore(), kCheckSound);
  }
}

// A drawing too full to take more stops the bind with a box; the reference stays.
TEST(XrefBind, StoppedBindKeepsTheReference) {
  TXrefHarness h;
  WriteBindDrawing(h.Ref("A.VX6"));
  TEntityRecord e = AttachReference(h.Ref("A.VX6"), {"LISTED", "L1"});
  SetStoreCapacity(DrawingStore(), DrawingStore().UsedTotal, 1);
  h.ClearShown();
  EXPECT_FALSE(BindXref(e, true, TReferenceFile::Identity(), false));
  EXPECT_EQ(h.BoxTexts().size(), 1U);
  ASSERT_EQ(TXrefHarness::Xrefs().size(), 1U);
  EXPECT_NE(LoadedReferenceStore(TXrefHarness::Xrefs()[0]), nullptr);
  SetStoreLimits();
  EXPECT_EQ(CheckDrawingStore(), kCheckSound);
}

}  // namespace
}  // namespace kv
