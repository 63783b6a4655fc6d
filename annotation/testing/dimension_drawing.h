#pragma once
// A new drawing for the tests of the dimension commands: the annotation harness with a new drawing's
// dimension settings in the ROMAN vector font, undo journals open, one drawing unit per pixel from
// the origin; helpers that add entities, each its own closed group as a command leaves it, and read a
// layer back.
#include <gtest/gtest.h>

#include <vector>

#include "annotation/testing/annotation_harness.h"
#include "annotation/testing/new_drawing_settings.h"
#include "database/access/entity_access.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/zoom_table.h"
#include "database/records/entity_init.h"
#include "database/undo/undo_journal.h"
#include "display/pipeline/view_window.h"
#include "foundation/modes/function_keys.h"

namespace kv::testing {

class TDimensionDrawing : public ::testing::Test {
 protected:
  TDimensionDrawing() {
    UseNewDrawingSettings();
    InitUndoJournals();
    ClearUndoJournals();
    DrawingSettings().SetString(settings_at::kDimFont, kSettingsFontNameMax, "ROMAN");
    ZoomTable().SetOrigin(0, 0);
    ZoomTable().SetCurrentFactor(1);
    UpdateViewWindow();
  }
  ~TDimensionDrawing() override { CloseUndoJournals(); }

 public:
  static TDrawingSettings& S() { return DrawingSettings(); }
  static TVec3 V(float x, float y) { return MakeVec(x, y, 0); }
  void Key(int n) { h.Key(FunctionKeyCode(n)); }

  // Stored on the layer (the current one by default), outside any undo step.
  TEntityRecord Add(TEntityRecord r, TEntityAddress layer = {}) {
    if (IsNilAddress(layer)) layer = S().CurrentLayer();
    EXPECT_TRUE(AddEntity(r, CurrentEntityStyle(), layer));
    CloseLayerGroup(layer);
    return r;
  }
  TEntityRecord AddLine(TVec3 a, TVec3 b, TEntityAddress layer = {}) {
    TEntityRecord r;
    InitEntityRecord(r, TEntityType::line);
    r.pt1 = a;
    r.pt2 = b;
    return Add(r, layer);
  }
  TEntityRecord Line(float x1, float y1, float x2, float y2) { return AddLine(V(x1, y1), V(x2, y2)); }
  TEntityRecord Circle(float x, float y, float radius) {
    TEntityRecord r;
    InitEntityRecord(r, TEntityType::circle);
    r.Center = MakeVec(x, y, 0);
    r.Radius = radius;
    return Add(r);
  }
  TEntityRecord Arc(float x, float y, float radius, float start, float end) {
    TEntityRecord r;
    InitEntityRecord(r, TEntityType::arc);
    r.Center = MakeVec(x, y, 0);
    r.Radius = radius;
    r.Startang = start;
    r.Endang = end;
    return Add(r);
  }

  std::vector<TEntityRecord> Entities(TEntityAddress layer) {
    std::vector<TEntityRecord> out;
    for (TEntityAddress a : h.Chain(layer)) {
      TEntityRecord r;
      if (ReadEntity(r, a)) out.push_back(r);
    }
    return out;
  }
  std::vector<TEntityRecord> Entities() { return Entities(S().CurrentLayer()); }
  // The entities of the type stored after the first `skip` of the current layer.
  std::vector<TEntityRecord> Of(TEntityType type, std::size_t skip = 0) {
    std::vector<TEntityRecord> out;
    const std::vector<TEntityRecord> all = Entities();
    for (std::size_t i = skip; i < all.size(); ++i)
      if (all[i].type == type) out.push_back(all[i]);
    return out;
  }
  int Count(TEntityType type, TEntityAddress layer) {
    int n = 0;
    for (const TEntityRecord& r : Entities(layer)) n += r.type == type;
    return n;
  }
  int Count(TEntityType type) { return Count(type, S().CurrentLayer()); }

  TAnnotationHarness h;
};

// The linear dimensioning tools' drawing: no automatic line increment and a text size of 8, so that
// chains and leaders are measured in round numbers.
class TDimensionToolDrawing : public TDimensionDrawing {
 protected:
  TDimensionToolDrawing() {
    S().SetFlag(settings_at::kDimBaselineAuto, false);
    S().SetReal(settings_at::kDimTextSize, 8);
  }
};

}  // namespace kv::testing
