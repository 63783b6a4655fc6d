#include "files/xref/xref_insert.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <string>

#include "database/store/reference_stores.h"
#include "files/testing/xref_harness.h"
#include "geometry/matrices.h"

namespace kv {
namespace {

using testing::TReferenceFile;
using testing::TXrefHarness;

// A drawing of one layer with one line from (0, 0) to (10, 0).
void WriteLineDrawing(const std::string& file) {
  TReferenceFile f(file);
  f.Line(f.Layer("WALLS"), {0, 0, 0}, {10, 0, 0});
}

void ExpectPoint(const TVec3& p, float x, float y) {
  EXPECT_NEAR(p.x, x, 1e-3);
  EXPECT_NEAR(p.y, y, 1e-3);
}

const std::string kCycleCaption = "Nekonečný referenční řetězec";
const std::string kMissingCaption = "Referenční výkresy nenalezeny";

// The scale typed, the angle pointed from the picked insertion point, and key 1's placement at the
// origin whatever the reference-point flag says.
TEST(XrefInsert, PlacesByPointScaleAndPointedAngleOrAtTheOrigin) {
  {
    TXrefHarness h;
    WriteLineDrawing(h.Ref("A.VX6"));
    h.Key(h.F(4));
    h.Text("0.5");
    h.Key(h.F(3));
    h.Point(100, 50);
    h.Point(100, 150);
    h.Insert(h.Ref("A.VX6"));
    ASSERT_EQ(TXrefHarness::Xrefs().size(), 1U);
    const TEntityRecord e = TXrefHarness::Xrefs()[0];
    ASSERT_NE(LoadedReferenceStore(e), nullptr);
    ExpectPoint(TransformPoint({10, 0, 0}, e.modmat), 100, 55);
    ExpectPoint(TransformPoint({0, 0, 0}, e.modmat), 100, 50);
    EXPECT_EQ(TXrefHarness::Attribute(e, kXrefFileAttribute), h.Ref("A.VX6"));
    EXPECT_EQ(TXrefHarness::Attribute(e, kXrefLayerAttribute), "WALLS");
    EXPECT_EQ(CheckDrawingStore(), kCheckSound);
    // The settings stay in the drawing for the next insertion.
    const TXrefInsertParams kept = ReadXrefInsertParams();
    EXPECT_FLOAT_EQ(kept.scale, 0.5F);
    EXPECT_NEAR(kept.angle, M_PI / 2, 1e-5);
    EXPECT_EQ(kept.rotateByPointing, 1);
  }
  {
    TXrefHarness h;
    WriteLineDrawing(h.Ref("A.VX6"));
    h.Key(h.F(5));
    h.Key(h.F(1));
    h.Insert(h.Ref("A.VX6"));
    ASSERT_EQ(TXrefHarness::Xrefs().size(), 1U);
    const TEntityRecord e = TXrefHarness::Xrefs()[0];
    ExpectPoint(TransformPoint({10, 0, 0}, e.modmat), 10, 0);
    EXPECT_EQ(h.InfoTexts().back(), "{6835}");
  }
}

// The second reference to one file gets a swap copy of its own; the incompatibility warning comes
// only with the first reference the drawing gets.
TEST(XrefInsert, SecondReferenceGetsItsOwnCopyAndNoSecondWarning) {
  TXrefHarness h;
  WriteLineDrawing(h.Ref("A.VX6"));
  for (int i = 0; i < 2; ++i) {
    h.Key(h.F(1));
    h.Insert(h.Ref("A.VX6"));
  }
  const std::vector<TEntityRecord> xrefs = TXrefHarness::Xrefs();
  ASSERT_EQ(xrefs.size(), 2U);
  EXPECT_EQ(TXrefHarness::Attribute(xrefs[0], kXrefSwapAttribute), "NOVY.A");
  EXPECT_EQ(TXrefHarness::Attribute(xrefs[1], kXrefSwapAttribute), "NOVY.A(1)");
  EXPECT_EQ(h.SwapCopies(), 2);
  EXPECT_EQ(h.BoxesCaptioned("Hinweis").size(), 1U);
  EXPECT_EQ(CheckDrawingStore(), kCheckSound);
}

// What ends the mode without a reference: a name beyond 80 characters, the back key (after a scale
// too small to take); nothing is left in the swap folder.
TEST(XrefInsert, RefusedNamesAndTheBackKeyInsertNothing) {
  TXrefHarness h;
  const std::string folder = h.Ref("");
  const std::string longName = folder + std::string(81 - folder.size() - 4, 'a') + ".VX6";
  ASSERT_EQ(longName.size(), 81U);
  WriteLineDrawing(longName);
  h.Insert(longName);
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
  EXPECT_EQ(h.BoxTexts(),
            (std::vector<std::string>{
                platform::Utf8ToAnsi("Kompletní jméno souboru s referenčním výkresem smí mít maximálně 80 znaků.")}));

  WriteLineDrawing(h.Ref("A.VX6"));
  h.Key(h.F(4));
  h.Text("0.0000001");
  h.Key(h.F(20));
  h.Insert(h.Ref("A.VX6"));
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
  EXPECT_NE(std::find(h.InfoTexts().begin(), h.InfoTexts().end(), "{1620}"), h.InfoTexts().end());
  EXPECT_FLOAT_EQ(ReadXrefInsertParams().scale, 1);
  EXPECT_TRUE(TXrefHarness::Xrefs().empty());
  EXPECT_EQ(h.SwapCopies(), 0);
}

// Nested references: loaded in turn; a chain leading back is refused with the box naming the
// drawing that holds the reference; a drawing referencing itself loads one level; a drawing open
// elsewhere is read from its in-use file.
TEST(XrefInsert, NestedReferencesLoadAndCyclesAreRefused) {
  const struct {
    const char* what;
    int stores;        // loaded after the insertion
    const char* cycle; // the drawing the cycle box names, nullptr none
  } cases[] = {
      {"A holds C", 2, nullptr},
      {"A holds B holds A", 2, "B.VX6"},
      {"A holds A", 1, "A.VX6"},
      {"A open elsewhere", 1, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TXrefHarness h;
    const std::string what = c.what;
    std::string inserted = h.Ref("A.VX6");
    if (what == "A holds C") {
      WriteLineDrawing(h.Ref("C.VX6"));
      TReferenceFile a(h.Ref("A.VX6"));
      a.Xref(a.Layer("REFS"), h.Ref("C.VX6"), {"WALLS"});
    } else if (what == "A holds B holds A") {
      TReferenceFile a(h.Ref("A.VX6"));
      a.Xref(a.Layer("REFS"), h.Ref("B.VX6"), {"REFS"});
      TReferenceFile b(h.Ref("B.VX6"));
      b.Xref(b.Layer("REFS"), h.Ref("A.VX6"), {"REFS"});
    } else if (what == "A holds A") {
      TReferenceFile a(h.Ref("A.VX6"));
      a.Xref(a.Layer("REFS"), h.Ref("A.VX6"), {"REFS"});
    } else {
      WriteLineDrawing(h.Ref("A.VX$"));
    }
    h.Key(h.F(1));
    h.Insert(inserted);
    ASSERT_EQ(TXrefHarness::Xrefs().size(), 1U);
    EXPECT_EQ(LoadedReferenceStoreCount(), c.stores);
    const std::vector<std::string> cycles = h.BoxesCaptioned(kCycleCaption);
    if (c.cycle) {
      ASSERT_FALSE(cycles.empty());
      EXPECT_NE(cycles[0].find("\"" + h.Ref(c.cycle) + "\""), std::string::npos) << cycles[0];
    } else {
      EXPECT_TRUE(cycles.empty());
    }
    EXPECT_TRUE(h.BoxesCaptioned(kMissingCaption).empty());
    // The refused reference is marked so, apart from one that is simply not loaded.
    int refused = 0;
    if (TRecordStore* a = LoadedReferenceStore(TXrefHarness::Xrefs()[0])) {
      WalkStoreLayers(*a, [&](TLayerRecord& layer) {
        WalkLayerEntities(*a, layer, [&](TEntityRecord& e) {
          if (const TRecordStore* nested = LoadedReferenceStore(e)) {
            WalkStoreLayers(*const_cast<TRecordStore*>(nested), [&](TLayerRecord& l) {
              WalkLayerEntities(*const_cast<TRecordStore*>(nested), l, [&](TEntityRecord& n) {
                refused += IsRefusedReference(n);
                return true;
              });
              return true;
            });
          }
          refused += IsRefusedReference(e);
          return true;
        });
        return true;
      });
    }
    EXPECT_EQ(refused, c.cycle ? 1 : 0);
    EXPECT_EQ(CheckDrawingStore(), kCheckSound);
  }
}

}  // namespace
}  // namespace kv
